// Every window under the keyboard and a screen reader: each control it shows has an accessible name
// and description, Tab reaches it, F1 opens the window's own help page and Escape closes a dialog.
#include "talkgroup_window_fixture.h"
#include "trunked/trunked_fixture.h"

#include "channels/bank_file.h"
#include "core/custom_sort.h"
#include "exchange/frequency_import.h"
#include "exchange/report_settings.h"
#include "scanner/model_traits.h"
#include "snapshots/differences.h"
#include "ui/channels/bl_import_form.h"
#include "ui/channels/ch_import_form.h"
#include "ui/channels/channel_manager_form.h"
#include "ui/channels/cm_find_dialog_box.h"
#include "ui/channels/cm_mass_change_form.h"
#include "ui/channels/search_form.h"
#include "ui/dialogs/custom_filter_form.h"
#include "ui/dialogs/custom_index_form.h"
#include "ui/dialogs/find_dialog_box.h"
#include "ui/dialogs/mass_change_form.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/status_dialog.h"
#include "ui/exchange/color_form.h"
#include "ui/exchange/frequency_import_form.h"
#include "ui/exchange/import_form.h"
#include "ui/exchange/report_configuration_form.h"
#include "ui/main/record_panel.h"
#include "ui/print/channel_print_form.h"
#include "ui/print/print_form.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/scanner/scanner_configuration.h"
#include "ui/snapshots/differences_form.h"
#include "ui/snapshots/restore_snapshot_form.h"
#include "ui/start/start_panel.h"
#include "ui/tools/number_converter_form.h"
#include "ui/tools/size_coder_form.h"
#include "ui/trunked/alpha_tag_form.h"
#include "ui/trunked/download_form.h"
#include "ui/trunked/upload_form.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/help.h"
#include "ui/widgets/help_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

using namespace qv;

namespace {

// Gives the object name, the class and the window, so a failure message points to one control even
// when several windows are checked in a test.
QString describe(QWidget* w) {
    return QString("%1 (%2) in %3")
        .arg(w->objectName(), w->metaObject()->className(), w->window()->objectName());
}

// The control the keyboard focus is in: a list box's text box belongs to the list box.
QWidget* focusedControl() {
    QWidget* w = QApplication::focusWidget();
    // Climbs from the inner widget that has the focus to the first one that counts as a control.
    // It stops at the window, so the result can be the window itself, or null when nothing has the
    // focus.
    while (w && !ui::isInteractive(w) && !w->isWindow())
        w = w->parentWidget();
    return w;
}

bool exclusive(const QAbstractButton* b) {
    // A button group's own setting overrules autoExclusive, as it does in Qt. Null is allowed, so
    // callers can pass the result of a failed cast directly.
    return b && b->isCheckable() && (b->group() ? b->group()->exclusive() : b->autoExclusive());
}

bool exclusiveSiblings(QWidget* a, QWidget* b) {
    auto* x = qobject_cast<QAbstractButton*>(a);
    auto* y = qobject_cast<QAbstractButton*>(b);
    if (!exclusive(x) || !exclusive(y)) return false;
    // Buttons in a group belong together wherever they are placed, while buttons without one
    // exclude each other just within the same parent. If one has a group and the other has none,
    // the two groups differ and the answer is false.
    return x->group() || y->group() ? x->group() == y->group() : x->parentWidget() == y->parentWidget();
}

// The Alt key a text gives ("Ch. &Name:" gives N), or 0.
QChar altKey(const QString& text) {
    // A doubled ampersand is a literal one and is skipped as a pair: "Find && &Replace" gives R.
    // An ampersand at the end has no letter after it and gives no key.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// Two things reached by one Alt key in what is on screen: the key only moves the focus between them.
QStringList sharedAltKeys(QWidget& window) {
    // The map sorts by key, so the messages come in the same order on every run.
    QMap<QChar, QStringList> owners;
    auto add = [&](const QString& text, const QString& what) {
        if (const QChar key = altKey(text); !key.isNull()) owners[key] << what;
    };
    // Takes the titles on the menu bar and not the entries inside the menus, whose letters do not
    // compete with the window while the menu is closed.
    for (QMenuBar* bar : window.findChildren<QMenuBar*>())
        if (bar->isVisibleTo(&window))
            for (QAction* a : bar->actions())
                if (a->isVisible()) add(a->text(), "menu " + a->text());
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window)) continue;
        // A label without a buddy has no field to send the focus to, so it cannot compete for a
        // key. walk() reports such a label separately.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            add(label->text(), label->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text(), b->text());
        if (auto* tabs = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i), "page " + tabs->tabText(i));
    }
    QStringList faults;
    for (auto it = owners.begin(); it != owners.end(); ++it)
        if (it->size() > 1) faults << QString("Alt+%1 is shared by %2").arg(it.key(), it->join(", "));
    return faults;
}

// Walks the window as a keyboard and a screen reader would and says what fails; `where` names the
// state (a page of a tab widget, a file open or not).
QStringList walk(QWidget& window, const QString& where = {}) {
    // The checks go from static to live: captions, then names, descriptions and focus policy of
    // each visible control, then real Tab presses. Problems are collected instead of stopping at
    // the first, and get the window and state as a prefix just before returning.
    QStringList faults = sharedAltKeys(window);
    // A caption's Alt key reaches its field only through its buddy.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisibleTo(&window) && !altKey(label->text()).isNull() && !label->buddy())
            faults << "no buddy: label " + label->text();
    const QString at = where.isEmpty() ? window.objectName() : window.objectName() + " " + where;
    QList<QWidget*> shown;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!ui::isInteractive(w) || !w->isVisibleTo(&window)) continue;
        // Disabled controls are checked for name and description too, since they can become
        // enabled later. Just the Tab round below leaves them out.
        if (ui::accessibleNameOf(w).trimmed().isEmpty()) faults << "no name: " + describe(w);
        // A tab bar is read by its pages' names.
        if (ui::accessibleDescriptionOf(w).trimmed().isEmpty() && !qobject_cast<QTabBar*>(w))
            faults << "no description: " + describe(w);
        // Of buttons that exclude each other Tab stops at one and the arrow keys move on.
        const auto* b = qobject_cast<QAbstractButton*>(w);
        // Tests the Tab bit of the policy, so a control that takes the focus by click alone is
        // reported even when it is disabled and the round below would not look for it.
        if (!(w->focusPolicy() & Qt::TabFocus) && !exclusive(b))
            faults << "Tab never stops at " + describe(w);
        if (w->isEnabled()) shown << w;
    }
    // Without an enabled control there is nowhere to start the round, and first() on an empty list
    // is not allowed.
    if (shown.isEmpty()) {
        for (QString& f : faults)
            f = at + ": " + f;
        return faults;
    }

    // Tab from the first control all the way round: every control it passes is reachable.
    QApplication::setActiveWindow(&window);
    shown.first()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QList<QWidget*> reached;
    // The focused control is noted before each press, so the starting one is counted as well. The
    // limit of twice the controls plus four, 24 presses for ten controls, leaves room for inner
    // widgets that stop Tab separately, and it ends the loop when the focus is caught between a
    // few controls.
    for (int i = 0; i < 2 * shown.size() + 4 && QApplication::focusWidget(); ++i) {
        if (QWidget* w = focusedControl()) reached << w;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : shown) {
        // Tab stops at one button of an exclusive set, so the others count as reached when one of
        // their set was.
        const bool viaGroup =
            std::any_of(reached.begin(), reached.end(), [w](QWidget* r) { return exclusiveSiblings(w, r); });
        if (!reached.contains(w) && !viaGroup) faults << "Tab does not reach " + describe(w);
    }
    for (QString& f : faults)
        f = at + ": " + f;
    return faults;
}

// Looks at top-level windows first and then at every widget, which also finds a help window that
// has a parent. Returns the file name without its folder, or an empty text when no help is
// visible.
QString shownHelpPage() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<ui::THelpWindow*>(w); help && help->isVisible())
            return QFileInfo(help->Browser->source().toLocalFile()).fileName();
    for (QWidget* w : QApplication::allWidgets())
        if (auto* help = qobject_cast<ui::THelpWindow*>(w); help && help->isVisible())
            return QFileInfo(help->Browser->source().toLocalFile()).fileName();
    return {};
}

void closeHelp() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* help = qobject_cast<ui::THelpWindow*>(w)) help->hide();
}

// F1 in the window shows the window's own page, which exists.
QStringList f1OpensItsPage(QWidget& window, int topic) {
    QStringList faults;
    // A help window left open by an earlier check would make this one pass without F1 doing
    // anything.
    closeHelp();
    QApplication::setActiveWindow(&window);
    // The key goes to the widget with the focus, as it would from a keyboard, and has to find its
    // way up to the window's help. The topic passed in therefore counts only when nothing has the
    // focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    // The part of the window the focus is in may have a page of its own (the Channel Manager's Upload page).
    if (target != &window) topic = ui::helpTopicFor(target);
    QTest::keyClick(target, Qt::Key_F1);
    const QString page = ui::helpPageName(topic);
    // The two checks catch different mistakes: a page name without a file, and F1 opening some
    // other page.
    if (!QFileInfo::exists(ui::helpDirectory() + "/" + page))
        faults << window.objectName() + ": no help page " + page;
    if (shownHelpPage() != page) faults << window.objectName() + ": F1 showed '" + shownHelpPage() + "'";
    closeHelp();
    return faults;
}

// Everything a dialog must pass; each tab page of a tab widget is walked on its own.
QStringList check(QDialog& dialog, bool escapeCloses = true) {
    // The order matters. Controls must be on screen before they can be walked, and Escape comes
    // last because it closes the dialog that the earlier steps need.
    dialog.show();
    QApplication::processEvents();
    QStringList faults;
    const auto tabs = dialog.findChildren<QTabWidget*>();
    if (tabs.isEmpty()) faults << walk(dialog);
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            // Controls on a hidden page are not visible and walk() would pass over them, so each
            // page is brought to the front first.
            t->setCurrentIndex(i);
            QApplication::processEvents();
            faults << walk(dialog, "page " + t->tabText(i));
        }
    const int topic = ui::helpTopicFor(&dialog);
    // The contents page is the general one, so a dialog that resolves to it has no entry of its
    // own in the help.
    if (topic == ui::kContentsTopic) faults << dialog.objectName() + ": no help page of its own";
    faults << f1OpensItsPage(dialog, topic);
    if (escapeCloses) {
        // The help window opened by F1 may have become the active one, and Escape has to go to the
        // dialog.
        QApplication::setActiveWindow(&dialog);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
        if (dialog.isVisible()) faults << dialog.objectName() + ": Escape does not close it";
    }
    // Dialogs that stay open after Escape must not remain visible behind the next window's check.
    dialog.hide();
    return faults;
}

struct EveryWindow : test::TalkgroupWindow {
    // Declared before the scanner, which takes the prompter from it, so the tables are built first
    // and destroyed last.
    trunked::Tables tables;
    // The namespace is spelled from the root because this member's name hides qv::scanner inside
    // the struct. The settings come from the base class, which is already built at this point.
    trunked::Scanner scanner{tables.prompter, ::qv::scanner::BC780XLT, "BC780XLT", settings.get()};
};

// One form goes through three states, because each shows other controls: the record view, the
// table view and, once the database is closed, the start panel.
TEST_F(EveryWindow, MainWindowWithAndWithoutAFile) {
    start();
    QStringList faults = walk(*form, "record view");
    form->TableViewButtonClick();
    faults << walk(*form, "table view");
    form->RecordViewButtonClick();
    faults << f1OpensItsPage(*form, ui::kContentsTopic);

    // No file open: the start panel in place of the grid, with its own page.
    form->database().close();
    auto* panel =
        ui::installStartPanel(*form, nullptr, QString::fromStdString(dir.path().string()), prompter);
    // Closing the database directly goes past the form's own commands, so the menus have to be
    // brought into line with it here.
    form->EnableMenus();
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    faults << walk(*form, "start panel");
    // The Contents command depends on the focus: from a button of the start panel it must open the
    // panel's page and not the general contents.
    panel->SampleButton->setFocus();
    form->action(ui::Command::Contents)->trigger();
    EXPECT_EQ(shownHelpPage().toStdString(), ui::helpPageName(ui::kStartPanelTopic).toStdString());
    closeHelp();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(EveryWindow, DataWindows) {
    // Problems of all the windows are gathered and judged once at the end, so one run shows them
    // together. Each window lives in a block of its own and is destroyed before the next one
    // opens, which keeps its focus and its widgets out of the next check.
    QStringList faults;
    auto& refs = tables.refs;
    {
        ui::TSystemsForm w(refs.systems, *settings, prompter);
        faults << check(w);
    }
    {
        ui::TFrequenciesForm w(refs.frequencies, refs.systems, prompter);
        faults << check(w);
    }
    {
        ui::TUsersForm w(refs.users, *settings, prompter);
        faults << check(w);
    }
    {
        ui::TClassesForm w(refs.classes, *settings, prompter);
        faults << check(w);
    }
    const QStringList lists{"Metro", "State"};
    {
        ui::TMyFindDialogBox w(lists, lists, lists);
        faults << check(w);
    }
    {
        ui::TMassChangeForm w(3, lists, lists, lists);
        faults << check(w);
    }
    {
        core::CustomSort sort(*settings, prompter);
        ui::TCustomIndexForm w(sort);
        faults << check(w);
    }
    {
        ui::TCustomFilterForm w(*settings, "");
        // Escape empties the filter text here; Cancel closes.
        faults << check(w, false);
    }
    {
        ui::TOptionsDialogBox w(*settings);
        faults << check(w);
    }
    {
        // The progress window of long operations: F1 and Escape belong to the operation's window.
        ui::TStatusDialog w;
        // walk() is used instead of check(), which would demand a help page and closing by Escape.
        w.show();
        faults << walk(w);
        w.hide();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(EveryWindow, ScannerWindows) {
    QStringList faults;
    auto& refs = tables.refs;
    auto& link = scanner.link;
    {
        ui::TScannerConfiguration w(link, *settings);
        faults << check(w);
    }
    {
        // The scanner windows are opened and walked but their work is not started, so the link
        // only has to exist.
        ui::TUploadForm w(link, *settings, &tables.talkgroups, &refs.systems, &refs.frequencies.table());
        faults << check(w);
    }
    {
        ui::TDownloadForm w(link, *settings, &tables.talkgroups, &tables.rules, &refs.systems,
                            &refs.frequencies);
        faults << check(w);
    }
    {
        ui::TAlphaTagForm w(link, *settings);
        faults << check(w);
    }
    {
        ui::TSearchForm w(link, *settings, prompter);
        faults << check(w);
    }
    {
        ui::TRestoreSnapshotForm w(link, *settings, QString::fromStdString(dir.path().string()));
        faults << check(w);
    }
    {
        // One row of sample data, a channel whose frequency differs, so the form is walked with
        // something in its list.
        ui::TDifferencesForm w({{"12", "Frequency", "151.0000", "152.0000"}}, prompter);
        faults << check(w);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(EveryWindow, ChannelManagerAndItsWindows) {
    QStringList faults;
    {
        ui::TChannelManagerForm w(*settings, prompter, scanner.link);
        // Replaces the file dialog, which would wait for a user, and puts the new file into the
        // test's temporary folder.
        w.chooseSaveFile = [this](const QString&, int*) {
            return QString::fromStdString(dir.file("CHFILE1.DBF"));
        };
        w.New1Click();
        // Stops here if no file was opened, since the Tab order below is that of a page with a
        // file behind it.
        ASSERT_TRUE(w.bankFile().isOpen());
        // Tab reads the Edit page row by row.
        w.show();
        QApplication::setActiveWindow(&w);
        w.ChannelDBEdit->setFocus();
        QStringList walked;
        for (int i = 0; i < 10; ++i) {
            // The name is taken before Tab is pressed, so the list begins with the field given the
            // focus above and ten rounds give ten names. Compared as one text, it fixes the order
            // as well as the set.
            walked << focusedControl()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(walked.join(' ').toStdString(),
                  "ChannelDBEdit FrequencyDBEdit ModeDBComboBox TonesDBComboBox AlphaTagDBEdit "
                  "StepSizeDBComboBox UserDBComboBox ClassDBComboBox DelayAmountDBComboBox ServiceDBEdit");
        faults << check(w);
    }
    const QStringList lists{"Fireside", "Police"};
    {
        ui::TCMMassChangeForm w(2, lists, lists, *settings);
        faults << check(w);
    }
    {
        ui::TMyCMFindDialogBox w(lists, lists);
        faults << check(w);
    }
    {
        ui::TCHImportForm w("151.0,FIRE,Fireside", lists, lists);
        faults << check(w);
    }
    {
        ui::TBLImportForm w;
        faults << check(w);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST_F(EveryWindow, ExchangePrintAndToolWindows) {
    QStringList faults;
    // Opens the main form, whose table the print window below is built on.
    start();
    {
        ui::TImportForm w;
        w.FormShow({"Metro"}, {"Fireside"}, {"Police"});
        faults << check(w);
    }
    {
        exchange::FrequencyImportPreview preview;
        preview.items = {"FREQUENCY", "SYSTEM"};
        // The preview gets two items and an enabled list, so that the list has to be reachable; a
        // disabled one would be left out of the Tab round.
        preview.listEnabled = true;
        ui::TFrequencyImportForm w(preview, prompter);
        faults << check(w);
    }
    {
        exchange::ReportSettings report;
        ui::TReportConfigurationForm w(report, *settings);
        faults << check(w);
    }
    {
        ui::TColorForm w;
        faults << check(w);
    }
    {
        ui::TPrintForm w(form->Table1());
        faults << check(w);
    }
    {
        // The channel print form needs an open bank file, so one is created and opened first. The
        // bank is declared before the form and therefore outlives it.
        const std::string path = dir.file("CHFILE9.DBF");
        ASSERT_TRUE(channels::createBankFile(QString::fromStdString(path), prompter));
        channels::BankFile bank(*settings, prompter);
        ASSERT_TRUE(bank.openFile(QString::fromStdString(path), false));
        ui::TChannelPrintForm w(bank.table(), *settings);
        faults << check(w);
    }
    {
        // The print preview is the toolkit's own window: its toolbar too is reached by Tab.
        QPrinter printer;
        QPrintPreviewDialog w(&printer);
        w.show();
        QApplication::processEvents();
        // Just the walk applies here: the window has no page in this program's help.
        faults << walk(w);
        w.hide();
    }
    {
        ui::TNumberConverterForm w(*settings, prompter);
        faults << check(w);
    }
    {
        ui::TSizeCoderForm w(*settings);
        faults << check(w);
    }
    {
        // The ID takes the first keys, the readings are reached by Tab after it, and their colour is
        // said in words.
        ui::TSizeCoderForm w(*settings);
        w.show();
        QApplication::setActiveWindow(&w);
        // The window must put the focus in the ID field by itself, so nothing here sets it before
        // the check.
        EXPECT_EQ(QApplication::focusWidget(), w.Type2IDEdit);
        QTest::keyClicks(w.Type2IDEdit, "100");
        QTest::keyClick(w.Type2IDEdit, Qt::Key_Return);
        QTest::keyClick(w.Type2IDEdit, Qt::Key_Tab);
        // The first Tab leaves the ID field for one stop in between, and the second arrives at the
        // first reading.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w.Label[0]);
        // The labels count from zero and the size codes from one, so Label[3] reads out size code
        // 4. For ID 100 that reading is 000-00, which is shown in red; the description has to
        // carry the same hint in words for those who cannot see it.
        EXPECT_EQ(ui::accessibleNameOf(w.Label[3]).toStdString(), "Size code 4: 000-00");
        EXPECT_TRUE(ui::accessibleDescriptionOf(w.Label[3]).contains("less likely")) << "000-00 is red";
        EXPECT_FALSE(ui::accessibleDescriptionOf(w.Label[0]).contains("less likely")) << "001-02 is black";
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(HelpPages, EveryWindowsPageExistsAndTheHelpWindowIsReachable) {
    for (const QString& name : ui::windowsWithHelp()) {
        QWidget w;
        // A bare widget with the right object name is enough to find the topic, so the table of
        // pages can be checked without building the real windows.
        w.setObjectName(name);
        const QString page = ui::helpPageName(ui::helpTopicFor(&w));
        EXPECT_TRUE(QFileInfo::exists(ui::helpDirectory() + "/" + page))
            << name.toStdString() << " " << page.toStdString();
    }
    ui::THelpWindow* help = ui::THelpWindow::show(ui::kKeyboardTopic);
    // The help window is walked by itself, because the other tests look just at the page it shows.
    const QStringList faults = walk(*help);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    // Leaves no visible help window behind, which shownHelpPage() would find in a later test.
    help->hide();
}

} // namespace
