// The Channel Manager's mass change window: a "Change" box per field, delete, and sort with renumbering.
#pragma once

#include "channels/channel_mass_change.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv::core {
class SettingsStore;
}

namespace qv::ui {

// The window only gathers choices: options() hands them over as one struct, and the widgets are
// public so that code outside the class can reach them. They are raw pointers without
// initialisers, so none may be read before the constructor has set it.
class TCMMassChangeForm : public QDialog {
    Q_OBJECT
  public:
    TCMMassChangeForm(long selected, const QStringList& users, const QStringList& classes,
                      core::SettingsStore& settings, QWidget* parent = nullptr);
    ~TCMMassChangeForm() override;

    QCheckBox *ChangeUserCheckBox, *ChangeClassCheckBox, *ChangeServiceCheckBox, *ChangeModeCheckBox,
        *ChangeToneCheckBox, *ChangeAlphaTagCheckBox, *ChangeLockoutCheckBox, *ChangeDelayCheckBox,
        *ChangeDelayAmountCheckBox, *ChangeTrunkedCheckBox, *ChangeAttenuateCheckBox, *ChangeRecordCheckBox,
        *ChangeBeepAlertCheckBox, *ChangeStepSizeCheckBox, *ChangeCustomLogicCheckBox, *ChangeChannelCheckBox;
    QComboBox *UserComboBox, *ClassComboBox, *ModeComboBox, *ToneComboBox, *ChangeDelayAmountComboBox,
        *StepSizeComboBox, *SortByComboBox;
    QLineEdit *ServiceEdit, *AlphaTagEdit;
    QCheckBox *LockOutCheckBox, *DelayCheckBox, *TrunkedCheckBox, *AttenuateCheckBox, *RecordCheckBox,
        *BeepAlertCheckBox, *CustomLogicCheckBox, *DeleteChannelCheckBox, *SortByCheckBox,
        *DescendingCheckBox;
    QSpinBox* RenumberStartingAtSpinEdit;
    QLabel* SelectedChannelsLabel;
    QPushButton *OKButton, *CancelButton, *HelpButton;

    // Being const, it cannot alter the window's own members.
    channels::ChannelMassChangeOptions options() const;
    // Asks before a deletion; No leaves the window as Cancel would.
    std::function<bool()> confirmDelete;
    // Replaces the virtual QDialog::accept, so a call through a QDialog pointer lands here too.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Held by reference, so the store must outlive the window.
    core::SettingsStore& settings_;
    // Starts false for each new window object.
    bool placed_ = false;
};

} // namespace qv::ui
