// The custom filter and custom sort windows and their main-window commands: drops build the text,
// OK and Cancel, the default filter, the sort order and its restore at the next start, and the
// clean end when the file cannot be opened exclusively.
#include "talkgroup_window_fixture.h"

#include "core/custom_sort.h"
#include "ui/dialogs/custom_filter_form.h"
#include "ui/dialogs/custom_index_form.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace qv;
using V = std::vector<std::string>;

namespace {

// Drops a dragged list on the expression box the way a mouse drop arrives.
void dropOnMemo(ui::TCustomFilterForm& f, QComboBox* list) {
    // The data carries just the list's object name, under the form's own type. The form has to
    // find the list by that name and work out the text to insert from its current entry.
    QMimeData mime;
    mime.setData(ui::TCustomFilterForm::kListMimeType, list->objectName().toUtf8());
    // A text edit is a scroll area, which gets its mouse and drag events through the viewport.
    QWidget* target = f.CustomFilterMemo->viewport();
    const QPointF at(5, 5);
    // Both events keep a pointer to the mime data. sendEvent returns only after delivery, so
    // objects on the stack last long enough.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
struct CustomFilterWindow : test::TalkgroupWindow {};

} // namespace

// Opens the filter window four times in one run, and each round starts from the filter the round
// before left in force.
TEST_F(CustomFilterWindow, DropsBuildTheTextAndOkAppliesIt) {
    start();
    // The hook runs in place of the user at the dialog, and its return value is the dialog's
    // result. The cast relies on the command opening the filter window, which the dialogsShown
    // check confirms.
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TCustomFilterForm&>(d);
        f.CustomFilterMemo->setPlainText("");
        // A text field goes in as Upper(System) and the value metro as "METRO", so the comparison
        // ignores case. The numeric field Channel goes in bare.
        f.FieldsComboBox->setCurrentText("System");
        dropOnMemo(f, f.FieldsComboBox);
        // Operator and conjunction are dropped with the entries they start on, which give = and
        // .AND. in the result.
        dropOnMemo(f, f.OperatorComboBox);
        f.ValueComboBox->setEditText("metro");
        dropOnMemo(f, f.ValueComboBox);
        dropOnMemo(f, f.ConjunctionComboBox);
        f.FieldsComboBox->setCurrentText("Channel");
        dropOnMemo(f, f.FieldsComboBox);
        // The typed text has to follow the last drop, wherever that left the cursor.
        f.CustomFilterMemo->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.CustomFilterMemo, ">5");
        EXPECT_EQ(f.CustomFilterMemo->toPlainText(), "Upper(System)=\"METRO\".AND.Channel>5");
        f.OKButton->click();
        return f.result();
    };
    form->action(ui::Command::EditCustomFilter)->trigger();
    EXPECT_EQ(dialogsShown, QStringList{"TCustomFilterForm"});
    EXPECT_EQ(panel(1), "Upper(System)=\"METRO\".AND.Channel>5");
    // Two of the four records pass, and the panel shows them as the number listed with the total
    // in brackets: 2 (4).
    EXPECT_EQ(talkgroups(), (V{"100", "200"}));
    EXPECT_EQ(panel(3), "2 (4)");
    EXPECT_TRUE(settings->ReadString("FilterView", "Window Width", "").size() > 0)
        << "placement written on close";

    // A refused text keeps the window open with the cursor where it went wrong; the filter in force
    // and the status bar stay as they were.
    nextDialog = [this](QDialog& d) {
        auto& f = static_cast<ui::TCustomFilterForm&>(d);
        EXPECT_EQ(f.CustomFilterMemo->toPlainText(), "Upper(System)=\"METRO\".AND.Channel>5")
            << "the current filter";
        QSignalSpy closed(&f, &QDialog::finished);
        // The doubled > is the fault. Upper(System)="METRO" takes 21 characters, " .AND. " brings
        // it to 28, Channel to 35, and the second > is character 37.
        f.CustomFilterMemo->setPlainText("Upper(System)=\"METRO\" .AND. Channel>>5");
        f.OKButton->click();
        EXPECT_EQ(closed.count(), 0) << "still open to mend";
        EXPECT_EQ(prompter.log,
                  QStringList{"message: Invalid Query Expression: unexpected '>' at character 37."});
        // The message counts characters from 1 and the cursor from 0, so character 37 is position
        // 36.
        EXPECT_EQ(f.CustomFilterMemo->textCursor().selectionStart(), 36);
        EXPECT_EQ(f.CustomFilterMemo->textCursor().selectedText(), ">");
        // The refused OK left the window open, so the hook has to close it before returning a
        // result.
        f.CancelButton->click();
        return f.result();
    };
    form->action(ui::Command::EditCustomFilter)->trigger();
    EXPECT_EQ(panel(1), "Upper(System)=\"METRO\".AND.Channel>5");
    EXPECT_EQ(panel(3), "2 (4)");

    // Escape in the text closes the window as Cancel does: what was typed is not applied.
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TCustomFilterForm&>(d);
        QSignalSpy closed(&f, &QDialog::finished);
        f.CustomFilterMemo->setPlainText("Channel>9");
        // The key goes to the text box, which has the focus while typing, and must still reach the
        // dialog.
        QTest::keyClick(f.CustomFilterMemo, Qt::Key_Escape);
        EXPECT_EQ(closed.count(), 1);
        return f.result();
    };
    form->action(ui::Command::EditCustomFilter)->trigger();
    EXPECT_EQ(panel(1), "Upper(System)=\"METRO\".AND.Channel>5");
    EXPECT_EQ(panel(3), "2 (4)");

    // OK with an empty text removes the custom filter.
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TCustomFilterForm&>(d);
        // Clear only empties the text; the filter stays in force until OK is clicked.
        f.ClearButton->click();
        EXPECT_TRUE(f.CustomFilterMemo->toPlainText().isEmpty());
        f.OKButton->click();
        return f.result();
    };
    form->action(ui::Command::EditCustomFilter)->trigger();
    EXPECT_EQ(panel(3), "4 (4)");
}

// Pressing and releasing are sent apart, so the state between them can be checked: the list may
// open only once the press has turned out not to be a drag.
TEST_F(CustomFilterWindow, AClickStillOpensAListThatDragsOnAPress) {
    ui::TCustomFilterForm f(*settings, "");
    f.show();
    QTest::mousePress(f.FieldsComboBox, Qt::LeftButton);
    EXPECT_FALSE(f.FieldsComboBox->view()->isVisible()) << "held back: this press may start a drag";
    QTest::mouseRelease(f.FieldsComboBox, Qt::LeftButton);
    EXPECT_TRUE(f.FieldsComboBox->view()->isVisible());
    // An open popup grabs mouse and keyboard in Qt, so it is closed before the next box is tried.
    f.FieldsComboBox->hidePopup();
    QTest::mouseClick(f.ValueComboBox->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(f.ValueComboBox->lineEdit(), "abc");
    EXPECT_EQ(f.ValueComboBox->currentText(), "abc") << "the value's text is still typed into";
}

TEST_F(CustomFilterWindow, SavedDefaultSurvivesCancelAndARestart) {
    start();
    // With nothing stored yet the command applies an empty filter, so all four records stay
    // listed.
    form->action(ui::Command::UseCustomFilter)->trigger();
    EXPECT_EQ(panel(3), "4 (4)") << "no saved default shows every record";
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TCustomFilterForm&>(d);
        f.CustomFilterMemo->setPlainText("Upper(User)=\"CITY\"");
        f.SaveButton->click();
        // A dialog's result stays 0 until it is accepted, so this would fail if Save acted like
        // OK.
        EXPECT_FALSE(f.result()) << "Save keeps the window open";
        f.CancelButton->click();
        return f.result();
    };
    form->action(ui::Command::EditCustomFilter)->trigger();
    EXPECT_EQ(panel(3), "4 (4)") << "Cancel applies nothing";
    // Closing and destroying the form ends the first run; the next start has to find the filter in
    // what was stored.
    form->close();
    form.reset();

    start();
    form->action(ui::Command::UseCustomFilter)->trigger();
    EXPECT_EQ(panel(1), "Upper(User)=\"CITY\"");
    EXPECT_EQ(talkgroups(), (V{"100", "4123"}));
    form->ClearFilters1Click();
    EXPECT_EQ(panel(3), "4 (4)");
}

namespace {
struct CustomSortWindow : test::TalkgroupWindow {};
} // namespace

// Works on the window alone, with its own prompter and sort object, so no database is opened.
TEST_F(CustomSortWindow, ListButtonsBuildTheSortOn) {
    core::ScriptedPrompter p;
    core::CustomSort sort(*settings, p);
    ui::TCustomIndexForm f(sort);
    // Picks a field by its exact name. value(0) gives null when there is no match, which leaves
    // nothing selected, and Use then adds nothing.
    auto pick = [&](const char* field) {
        f.ListBox1->setCurrentItem(f.ListBox1->findItems(field, Qt::MatchExactly).value(0));
        f.UseButton->click();
    };
    f.UseButton->click();
    EXPECT_EQ(f.entries(), QStringList{}) << "nothing selected, nothing used";
    // A field stays available after it has been used: the list becomes System, Channel, Date,
    // Channel.
    pick("System");
    pick("Channel");
    pick("Date");
    pick("Channel");
    f.ListBox2->setCurrentRow(0);
    f.MoveUpButton->click();
    EXPECT_EQ(f.ListBox2->currentRow(), 0) << "nothing above the top";
    // System is on row 0 and changes places with Channel below it, and the selection goes along to
    // row 1.
    f.MoveDownButton->click();
    EXPECT_EQ(f.entries(), (QStringList{"Channel", "System", "Date", "Channel"}));
    EXPECT_EQ(f.ListBox2->currentRow(), 1) << "the selection follows";
    // Removes the second Channel. Moving the remaining one down from the top then gives System,
    // Channel, Date.
    f.ListBox2->setCurrentRow(3);
    f.DontUseButton->click();
    f.ListBox2->setCurrentRow(0);
    f.MoveDownButton->click();
    EXPECT_EQ(f.entries(), (QStringList{"System", "Channel", "Date"}));
    // OK asks one question, whether to store the sort as the default, and takes its answer from
    // here.
    p.answers = {true};
    f.OKButton->click();
    // All parts are joined into one text key in list order. Str pads a number on the left and DTOS
    // writes a date year first, so both sort correctly as text.
    EXPECT_EQ(sort.expression, "Upper(System) + Upper(Str(Channel)) + Upper(DTOS(DATE))");
    EXPECT_EQ(settings->ReadInteger("Custom Index", "Field Count", 0), 3) << "Yes stored it as the default";
    f.ClearButton->click();
    EXPECT_TRUE(f.entries().isEmpty());
}

TEST_F(CustomSortWindow, SortButtonOrdersAndTheNextStartComesBackSorted) {
    start();
    EXPECT_TRUE(form->UseNormalIndex->isChecked());
    EXPECT_TRUE(form->UseCustomIndex->isEnabled());
    // The order before a custom sort, which switching back to the normal index must restore.
    EXPECT_EQ(talkgroups(), (V{"100", "200", "4123", "300"}));
    form->UseCustomIndex->click();
    EXPECT_TRUE(form->UseCustomIndex->isChecked());
    EXPECT_EQ(talkgroups(), (V{"200", "100", "4123", "300"})) << "system, bank, channel";
    EXPECT_EQ(panel(1), "SYSTEM=\"\"AND USER=\"\"AND CLASS=\"\"") << "the filter row is applied again";
    // Closes while sorted; the next start has to come up sorted without a click.
    form->close();
    form.reset();

    start();
    EXPECT_TRUE(form->UseCustomIndex->isChecked());
    EXPECT_EQ(talkgroups(), (V{"200", "100", "4123", "300"}));
    form->UseNormalIndex->click();
    EXPECT_TRUE(form->UseNormalIndex->isChecked());
    EXPECT_EQ(talkgroups(), (V{"100", "200", "4123", "300"}));
    // The fallback is true, so this passes only if false was really stored.
    EXPECT_FALSE(settings->ReadBool("Custom Index", "Sorted", true));
}

TEST_F(CustomSortWindow, EmptyExpressionOpensTheWindowWhoseOkSorts) {
    // Written before the start: no finished expression, but one stored field under a key numbered
    // from 0.
    settings->WriteString("Custom Index", "Default", "");
    settings->WriteInteger("Custom Index", "Field Count", 1);
    settings->WriteString("Custom Index", "0", "Talkgroup");
    start();
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TCustomIndexForm&>(d);
        EXPECT_EQ(f.entries(), QStringList{"Talkgroup"});
        f.OKButton->click();
        return f.result();
    };
    form->UseCustomIndex->click();
    EXPECT_EQ(prompter.log, QStringList{"message: No Custom Index Defined."});
    EXPECT_EQ(dialogsShown, QStringList{"TCustomIndexForm"});
    EXPECT_TRUE(form->UseCustomIndex->isChecked());
    // Sorted by talkgroup, 300 now comes before 4123.
    EXPECT_EQ(talkgroups(), (V{"100", "200", "300", "4123"}));
}

TEST_F(CustomSortWindow, FailedExclusiveOpenEndsTheProgramCleanly) {
    start();
    // A second handle on the same file, kept open to the end of the test, so the exclusive open
    // the sort needs must fail.
    engine::Table beaconlog;
    beaconlog.setPath(form->Table1().path());
    beaconlog.open();
    int ended = 0;
    // Counts the request to end and closes the form, in place of ending the test process.
    form->endProgram = [&] {
        ++ended;
        form->close();
    };
    form->UseCustomIndex->click();
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].contains("Cannot Open Table In Exclusive Mode"));
    EXPECT_TRUE(form->Table1().isOpen());
    EXPECT_TRUE(form->UseNormalIndex->isChecked());
    // The fallback of -1 makes a missing entry fail the check.
    EXPECT_GE(settings->ReadInteger("DBFieldNumber", "0", -1), 1)
        << "closing wrote the grid with the file open";
    EXPECT_FALSE(settings->ReadBool("Custom Index", "Sorted", false));
}
