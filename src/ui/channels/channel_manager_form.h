// The Channel Manager window: one bank file in a grid and an edit page, with the Easy Add rules,
// the row clipboard, and the Upload and Download pages over the channel flows.
#pragma once

#include "channels/bank_file.h"
#include "channels/channel_features.h"
#include "channels/channel_rules.h"
#include "ui/snapshots/snapshot_options.h"
#include "ui/widgets/grid_cursor.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableView;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core
namespace qv::scanner {
class ScannerLink;
}

namespace qv::ui {

class BoundList;
class ChannelTableModel;
class DBNavigator;
class RecentFilesMenu;

class TChannelManagerForm : public QDialog {
    Q_OBJECT
  public:
    // `users` and `classes` fill the edit page's lists; empty optional text means the table was not open.
    TChannelManagerForm(core::SettingsStore& settings, core::Prompter& prompter, scanner::ScannerLink& link,
                        QWidget* parent = nullptr);
    ~TChannelManagerForm() override;

    channels::BankFile& bankFile() { return file_; }
    engine::Table& ChannelTable() { return file_.table(); }
    channels::ChannelRules& rules() { return rules_; }

    // Where the user and class lists come from; null when the table is not open.
    std::function<const engine::Table*()> usersTable, classesTable;
    // File dialogs and the windows opened from here, replaceable by tests.
    std::function<QString(const QString& proposed, int* filterIndex)> chooseSaveFile;
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseImportFile; // unset: the open dialog of each import
    std::function<int(QDialog&)> runDialog;
    std::function<void()> onScannerConfiguration; // the configuration window (main window's)
    std::function<void()> onPrint;                // the printed channel report (TChannelPrintForm)

    // ---- the window's controls
    QMenuBar* MainMenu;
    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    DBNavigator* DBNavigator1;
    QLabel* DBStatusLabel;
    QPushButton* CancelImportButton;
    QProgressBar* ProgressBar;
    // Edit page
    QLineEdit *ChannelDBEdit, *FrequencyDBEdit, *AlphaTagDBEdit, *ServiceDBEdit;
    QComboBox *ModeDBComboBox, *TonesDBComboBox, *DelayAmountDBComboBox, *StepSizeDBComboBox, *UserDBComboBox,
        *ClassDBComboBox;
    QCheckBox *LockOutDBCheckBox, *DelayDBCheckBox, *TrunkedDBCheckBox, *AttenuateDBCheckBox,
        *RecordDBCheckBox, *BeepAlertDBCheckBox, *DBCheckBox1;
    QPushButton *ClearFieldsButton, *UploadThisChannelButton, *DownloadThisChannelButton;
    QLabel *TonesLabel, *StepSizeLabel, *DelayAmountLabel;
    // Upload page
    QComboBox *UploadToBankComboBox, *AlphaTagAlignmentComboBox;
    QSpinBox *UploadStartingAtSpinEdit, *UploadStoppingAtSpinEdit;
    QLabel* AlignmentLabel;
    QCheckBox *UploadStepSizesCheckBox, *UploadSelectedCheckBox;
    SnapshotOptionBoxes snapshotOptions; // remembered in the settings' "Snapshots" section
    // "Write every channel, even unchanged ones" (off: channels the snapshot shows unchanged are
    // passed over).
    QCheckBox* WriteAllChannelsCheckBox = nullptr;
    QPushButton *BitBtn1, *BitBtn3, *BitBtn2, *UploadButton, *StopUploadingButton;
    QStatusBar* UploadStatusBar;
    QLabel* UploadStatusPanel[2];
    // Download page
    QComboBox* DownLoadFromBankComboBox;
    QSpinBox *StartAtChannelSpinEdit, *StopAtChannelSpinEdit;
    QCheckBox *DownloadBlankChannelsCheckBox, *DownloadDelayAmountsCheckbox, *DownloadStepSizesCheckBox,
        *CheckForToneLockoutsCheckBox, *DownloadBeepAlertCheckBox, *DownloadPrioritiesCheckBox,
        *DownloadBankAlphaTagsCheckBox;
    QPushButton *DownLoadButton, *StopDownloadingButton;
    QStatusBar* StatusBar;
    QLabel* StatusPanel[2];

    QAction* action(const QString& objectName) const;

    // ---- handlers
    void New1Click();
    void Open1Click();
    // Opens `path` as Open does once its dialog has chosen it (Open Recent, a drop, a file handed
    // to the program).
    void openFile(const QString& path);
    // An upload, download or import is running: the file must not change under it.
    bool busy() const;
    void SaveAs1Click();
    void Pack1Click();
    void Copy1Click();
    void Paste1Click();
    void ClearFieldsButtonClick();
    void InsertRecord1Click();
    void DeleteRecord1Click(bool confirm = true);
    void Find1Click();
    void FindNext1Click();
    void MassChange1Click();
    void ImportTextFile1Click();
    void RestoreSnapshot1Click(); // the restore window over the Channel Manager's open port
    void ImportBeaconlogBankFile1Click();
    void UploadButtonClick();
    void UploadThisChannelButtonClick();
    void DownLoadButtonClick();
    void DownloadThisChannelButtonClick();
    void UploadToBankComboBoxChange();
    void DownLoadFromBankComboBoxChange();
    void SelectAllClick();
    void SelectRangeClick();
    void SelectNoneClick();
    // Enables the controls for the open state and re-reads the grid and the edit page.
    void EnableControls();
    void syncFromTable();
    std::vector<long> selectedRecnos() const;
    void selectRecnos(const std::vector<long>& recnos);
    const channels::ChannelFeatures& features() const { return features_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

  private:
    QString saveDialogTitle_; // the Save dialog's caption when it is not "Save As"
    void buildMenus();
    void buildEditPage(QWidget* page);
    void buildUploadPage(QWidget* page);
    void buildDownloadPage(QWidget* page);
    void applyModel();        // controls per model, limits and bank lists
    void followScannerName(); // the controls that depend on the name the scanner reported
    void restoreGrid();
    void saveGrid();
    void loadEditPage();
    BoundList* boundList(QComboBox* combo) const;
    void writeField(const char* field, const QString& text);
    bool postPending();
    void onNavigator(int button);
    void onGridRowChanged();
    void setStatus(const QString& text);
    bool askSaveFirst();
    void openDroppedFile(const QString& path);
    void runGuarded(const std::function<void()>& work);
    void setTransferRunning(bool running, bool upload);
    QPointer<QWidget> focusBeforeTransfer_; // where the keyboard goes back to after a run

    core::SettingsStore& settings_;
    core::Prompter& prompter_;
    scanner::ScannerLink& link_;
    channels::BankFile file_;
    channels::ChannelRules rules_;
    channels::ChannelFeatures features_;
    ChannelTableModel* model_ = nullptr;
    RecentFilesMenu* recentFiles_ = nullptr;
    std::vector<std::pair<BoundList*, const char*>> lists_; // the edit page's lists and their fields
    bool loading_ = false;
    GridCursor cursor_; // keeps the grid and the edit page on the current channel
    bool singleChannel_ = false;
    bool shown_ = false;
    QString findExpression_;
};

} // namespace qv::ui
