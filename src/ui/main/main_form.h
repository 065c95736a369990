// The main window: the open talkgroup database, its grid and record panel, the filter row, the
// status bar and every menu of the program.
#pragma once

#include "core/find_records.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "ui/main/main_commands.h"
#include "ui/widgets/grid_cursor.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QTableView;
class QToolButton;

namespace qv::core {
class CustomSort;
class SettingsStore;
class Prompter;
struct MassChangeOptions;
} // namespace qv::core

namespace qv::ui {

class DBNavigator;
class FilterRow;
class RecordPanel;
class TableModel;

// Where the reference lists come from: a table per list, or null when it could not be opened.
struct ReferenceTables {
    std::function<engine::Table*()> systems, users, classes;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
  public:
    TMainForm(core::SettingsStore& settings, core::Prompter& prompter, QWidget* parent = nullptr);
    ~TMainForm() override;

    engine::Table& Table1() { return db_.table(); }
    core::TalkgroupDatabase& database() { return db_; }
    core::TalkgroupRules& rules() { return rules_; }
    void setReferenceTables(ReferenceTables tables) { refs_ = std::move(tables); }
    // The menu commands; windows built elsewhere hook their items here (see main_commands.h).
    MainCommands& commands() { return commands_; }
    QAction* action(Command id) const { return commands_.action(id); }
    QAction* action(const QString& objectName) const { return commands_.action(commandNamed(objectName)); }
    // By objectName, for hooks written before the command table; an unknown name throws.
    void hookAction(const QString& objectName, std::function<void()> run,
                    bool /*needsFile: the table says*/ = false) {
        commands_.hook(commandNamed(objectName), std::move(run));
    }

    void OpenStartupFile();
    void PopulateFilterCB();
    void ApplyFilterClick();
    void ClearFilters1Click();
    void UpdateRecordCount();
    void EnableMenus();
    void ShowDeletedRecords1Click();
    void Pack1Click();
    void RepairDamagedFile1Click();
    void New1Click();
    void Open1Click();
    // Opens `path` as File > Open does once its dialog has chosen it.
    void openFile(const QString& path);
    void TableViewButtonClick();
    void RecordViewButtonClick();
    void Copy1Click();
    void Paste1Click();
    void UndeleteRecord1Click();
    void InsertNewRecord1Click();
    void OptionsClick();
    // Custom filter and custom sort.
    void EditCustomFilter1Click();
    void UseCustomFilter1Click(); // also the filter row's "&Use Default Custom Filter"
    void UseCustomIndexClick();
    void UseNormalIndexClick();
    void EditCustomIndexClick();
    // Find, mass change and bulk delete.
    void Find1Click();
    void FindNext1Click();
    void MassChange1Click();
    void MassChangeSelectedRowsClick();
    void DeleteAllVisiblewithCurrentFilter1Click();
    void DeleteAllSelectedRows1Click();
    void SelectNone1Click();
    // Tools.
    void SizeCodeHelper1Click();
    void Conversions1Click();
    // Writes the settings kept at exit (also called by closeEvent).
    void saveSettings();
    // Brings the window to the front (a second start of the program asked for it).
    void restoreFromAnotherInstance();

    // The file dialogs, replaceable by tests: return the chosen path or empty for Cancel.
    std::function<QString(const QString& proposed)> chooseNewFile;
    std::function<QString()> chooseOpenFile;
    // Runs a modal window of this one (exec by default); tests fill in the window and answer.
    std::function<int(QDialog&)> runDialog;
    // Ends the program cleanly (settings written) after a failure it cannot go on from.
    std::function<void()> endProgram;

    // Re-reads everything shown from the table: grid rows, current row, panel, status panels.
    void syncFromTable();

    QTableView* DBGrid2;
    RecordPanel* Panel1;
    DBNavigator* DBNavigator1;
    FilterRow* filterRow;
    QComboBox* SystemFilterComboBox;
    QComboBox* UserFilterComboBox;
    QComboBox* ClassFilterComboBox;
    QToolButton* TableViewButton;
    QToolButton* RecordViewButton;
    QToolButton* UseNormalIndex;
    QToolButton* UseCustomIndex;
    QToolButton* EditCustomIndex;
    QToolButton* ApplyFilter;
    QLabel* StatusPanel[4];
    QLabel* ReadOnlyPanel; // shown while the open file must not be written

  signals:
    // A database was opened, created or saved under a new name, and is now the open file.
    void fileOpened(const QString& path);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void hookOwnCommands();
    void buildToolbar();
    void buildCentral();
    void designGridColumns();
    void applyColumns(const std::vector<int>& columns);
    void restoreGrid();
    QSize firstStartSize() const;
    void resetGridToFileOrder();
    void onFileFinished();
    void onNavigator(int button);
    void onGridRowChanged();
    bool postPending();          // stores panel edits and posts; false when the post failed
    bool leaveRecordForFilter(); // asks before posting what the user typed; drops an untouched insert
    void beginEdit();
    void openFileFromNotes();
    void deleteCurrentRecord(bool confirm);
    void setStatusText(const QString& text);
    void showEngineError(const QString& text);
    void applyCustomFilterExpression();
    void syncSortButtons();
    std::optional<core::MassChangeOptions> chooseMassChange(long count);
    std::vector<long> selectedRecnos() const;
    // Runs a bulk loop with the window's other input shut off and the counts refreshed once at the end.
    void runBulk(const std::function<void()>& loop);
    // Says in the grid why it is empty (the filter, the custom filter, deleted records, a new file).
    void updateEmptyNote();

    core::SettingsStore& settings_;
    core::Prompter& prompter_;
    core::TalkgroupDatabase db_;
    core::TalkgroupRules rules_;
    ReferenceTables refs_;
    TableModel* model_ = nullptr;
    bool firstShow_ = true;
    GridCursor cursor_; // keeps the grid and the record panel on the current record
    bool tableView_ = false;
    std::unique_ptr<core::CustomSort> customSort_;
    QString customFilterExpression_;
    bool customFilterInForce_ = false;
    QLabel* EmptyNote = nullptr;
    QString findExpression_;
    std::optional<core::FindCriteria> lastFind_; // what Find opens with
    MainCommands commands_;
    bool lastFindFound_ = true;
    QStringList userList_, classList_;
};

} // namespace qv::ui
