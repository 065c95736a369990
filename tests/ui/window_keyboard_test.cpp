// The main window on the screen and under the keyboard: where it opens, how wide its fields grow,
// Enter and Escape in the record panel, the tab order, the dialogs it opens, the grid's columns and
// what it says when the grid is empty or a value is refused.
#include "talkgroup_window_fixture.h"

#include "ui/dialogs/custom_index_form.h"
#include "ui/dialogs/find_dialog_box.h"
#include "ui/main/record_panel.h"
#include "ui/widgets/table_model.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace qv;
using engine::Table;

namespace {

struct WindowAndKeys : test::TalkgroupWindow {
    QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    int column(const char* field) {
        auto* model = qobject_cast<ui::TableModel*>(form->DBGrid2->model());
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldAt(c) == form->Table1().fieldIndex(field)) return c;
        return -1;
    }
    QString cell(int row, const char* field) {
        return form->DBGrid2->model()->index(row, column(field)).data().toString();
    }
    bool toolbarOverflows() {
        for (auto* bar : form->findChildren<QToolBar*>())
            for (auto* b : bar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
                if (b->isVisible()) return true;
        return false;
    }
};

TEST_F(WindowAndKeys, FirstStartShowsTheWholeToolbarAndTheStoredPlaceComesBackOnScreen) {
    start();
    EXPECT_FALSE(toolbarOverflows());
    EXPECT_GE(form->DBGrid2->viewport()->height(), 12 * form->DBGrid2->verticalHeader()->defaultSectionSize())
        << "a dozen rows";
    EXPECT_TRUE(screenArea().contains(form->frameGeometry())) << "centred on the screen";
    const QModelIndex current = form->DBGrid2->currentIndex();
    ASSERT_TRUE(current.isValid()) << "the current record is highlighted from the start";
    EXPECT_TRUE(form->DBGrid2->selectionModel()->isRowSelected(current.row(), {}));

    // Closed somewhere and opened again: exactly there, however often.
    form->setGeometry(40, 60, 700, 520);
    for (int restart = 0; restart < 3; ++restart) {
        form->close();
        form.reset();
        start();
        EXPECT_EQ(form->geometry(), QRect(40, 60, 700, 520)) << "restart " << restart;
    }

    // A place from a larger or another screen is pulled back into reach, never smaller than needed.
    struct Stored {
        int left, top, width, height;
    } stored[] = {{-3000, 5000, 700, 520}, {100, 100, 9000, 9000}, {300, -800, 10, 10}};
    for (const Stored& s : stored) {
        form->close();
        form.reset();
        settings->WriteWindowPlacement("View", QRect(s.left, s.top, s.width, s.height));
        start();
        SCOPED_TRACE(QString("%1,%2 %3x%4").arg(s.left).arg(s.top).arg(s.width).arg(s.height).toStdString());
        EXPECT_TRUE(screenArea().contains(form->frameGeometry()));
        EXPECT_GE(form->width(), form->minimumSizeHint().width());
        EXPECT_GE(form->height(), form->minimumSizeHint().height());
    }
}

TEST_F(WindowAndKeys, WideWindowKeepsShortFieldsShort) {
    start();
    form->resize(1800, 1000);
    QApplication::processEvents();
    const int charWidth = form->Panel1->fontMetrics().averageCharWidth();
    EXPECT_LE(form->Panel1->BankDBEdit->width(), 6 * charWidth + 30);
    EXPECT_LE(form->Panel1->ChannelDBEdit->width(), 7 * charWidth + 30);
    EXPECT_LE(form->Panel1->TalkgroupDBEdit->width(), 13 * charWidth + 30);
    EXPECT_GE(form->Panel1->BankDBEdit->width(), 4 * charWidth) << "still shows four characters";
}

TEST_F(WindowAndKeys, EnterPostsEscapeCancelsAndTabFollowsTheLayout) {
    start();
    QApplication::setActiveWindow(form.get());
    auto& t = form->Table1();
    ui::RecordPanel* p = form->Panel1;
    const std::string before = t.getString("Talkgroup");
    p->TalkgroupDBEdit->setFocus();
    p->TalkgroupDBEdit->selectAll();
    QTest::keyClicks(p->TalkgroupDBEdit, "999");
    ASSERT_EQ(t.state(), Table::State::Edit);
    QTest::keyClick(p->TalkgroupDBEdit, Qt::Key_Return);
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(t.getString("Talkgroup"), "999");

    QTest::keyClicks(p->CHNameDBEdit, "Typed");
    ASSERT_EQ(t.state(), Table::State::Edit);
    QTest::keyClick(p->CHNameDBEdit, Qt::Key_Escape);
    EXPECT_EQ(t.state(), Table::State::Browse);
    EXPECT_EQ(p->CHNameDBEdit->text(), QString::fromStdString(t.getString("CH_Name")));
    EXPECT_FALSE(p->CHNameDBEdit->text().contains("Typed"));
    EXPECT_NE(before, "999");

    // Tab walks the left column, the right column, the check boxes, then Service and Notes.
    const QStringList expected = {
        "SystemDBComboBox",    "TalkgroupDBEdit",     "CHNameDBEdit",    "UserDBComboBox",
        "ClassDBComboBox",     "BankDBEdit",          "ChannelDBEdit",   "DateDBEdit",
        "TodayButton",         "CustomTXTDBEdit",     "CustomNumDBEdit", "LockoutDBCheckBox",
        "CustomLogDBCheckBox", "BeepAlertDBCheckBox", "ServiceDBEdit",   "NotesDBMemo"};
    p->SystemDBComboBox->setFocus();
    QStringList walked;
    for (int i = 0; i < expected.size(); ++i) {
        QWidget* w = QApplication::focusWidget();
        while (w && !expected.contains(w->objectName()))
            w = w->parentWidget();
        walked << (w ? w->objectName() : "?");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(walked, expected);
}

TEST_F(WindowAndKeys, DialogsOpenCentredOverTheWindowAndFindRemembersItsSearch) {
    start();
    form->setGeometry(60, 80, 700, 500);
    auto centredOverForm = [this](QDialog& d) {
        d.show();
        QApplication::processEvents();
        const QPoint off = d.frameGeometry().center() - form->frameGeometry().center();
        EXPECT_LE(off.manhattanLength(), 4) << d.objectName().toStdString();
        EXPECT_TRUE(screenArea().contains(d.frameGeometry()));
    };
    for (auto id : {ui::Command::Conversions, ui::Command::EditCustomFilter, ui::Command::SizeCodeHelper}) {
        nextDialog = [&](QDialog& d) {
            centredOverForm(d);
            return int(QDialog::Rejected);
        };
        form->action(id)->trigger();
    }
    EXPECT_EQ(dialogsShown, (QStringList{"TNumberConverterForm", "TCustomFilterForm", "TSizeCoderForm"}));

    nextDialog = [&](QDialog& d) {
        centredOverForm(d);
        auto& f = static_cast<ui::TMyFindDialogBox&>(d);
        f.FindTalkgroupEdit->setText("200");
        f.FromBeginningRadioButton->setChecked(true);
        return int(QDialog::Accepted);
    };
    form->action(ui::Command::Find)->trigger();
    EXPECT_EQ(form->Table1().getString("Talkgroup"), "200");
    nextDialog = [&](QDialog& d) {
        auto& f = static_cast<ui::TMyFindDialogBox&>(d);
        EXPECT_EQ(f.FindTalkgroupEdit->text(), "200");
        EXPECT_TRUE(f.FromBeginningRadioButton->isChecked());
        return int(QDialog::Rejected);
    };
    form->action(ui::Command::Find)->trigger();

    // The custom sort's field list shows every field without scrolling.
    nextDialog = [&](QDialog& d) {
        auto& f = static_cast<ui::TCustomIndexForm&>(d);
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(f.ListBox1->verticalScrollBar()->maximum(), 0) << f.ListBox1->count() << " fields";
        return int(QDialog::Rejected);
    };
    form->EditCustomIndex->click();
}

TEST_F(WindowAndKeys, GridColumnsShowWholeDatesTitlesAndPlainNumbers) {
    {
        Table db;
        db.setPath(path);
        db.open();
        db.First();
        db.Edit();
        db.setString("Date", "12/31/2001");
        db.setString("CustomNum", "3");
        db.Post();
        db.Next();
        db.Edit();
        db.setString("CustomNum", "2.5");
        db.Post();
    }
    start();
    form->UseNormalIndex->click();
    QTableView* grid = form->DBGrid2;
    auto row = [&](long recno) { return qobject_cast<ui::TableModel*>(grid->model())->rowOf(recno); };
    EXPECT_EQ(cell(row(1), "Date"), "12/31/2001");
    EXPECT_GE(grid->columnWidth(column("Date")), grid->fontMetrics().horizontalAdvance("12/31/2001"))
        << "the whole date shows";
    EXPECT_EQ(cell(row(1), "CustomNum"), "3");
    EXPECT_EQ(cell(row(2), "CustomNum"), "2.5");
    for (auto [field, title] :
         {std::pair{"CH_Name", "Ch. Name"}, {"CustomNum", "Custom #"}, {"System", "System"}}) {
        const int c = column(field);
        const QString shown = grid->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(shown, title);
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->fontMetrics().horizontalAdvance(shown))
            << "the title is not cut";
    }

    // A refused value names the field as the user knows it.
    grid->model()->setData(grid->model()->index(row(1), column("CustomNum")), "abc");
    ASSERT_FALSE(prompter.log.isEmpty());
    EXPECT_EQ(prompter.log.last(), "message: 'abc' is not a number for Custom #");
    form->Table1().GoTo(1);
    form->syncFromTable();
    EXPECT_EQ(form->Panel1->CustomNumDBEdit->text(), "3");
}

TEST_F(WindowAndKeys, AnEmptyGridSaysWhy) {
    start();
    auto* note = find<QLabel>("EmptyNote");
    EXPECT_FALSE(note->isVisible());
    form->SystemFilterComboBox->setEditText("Nowhere");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith("No records match System = \"Nowhere\""))
        << note->text().toStdString();
    form->ClearFilters1Click();
    EXPECT_FALSE(note->isVisible());
}

} // namespace
