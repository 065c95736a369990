// TSystemsForm: the systems table with its trunk-type list, fleet-map blocks and base/offset.
#pragma once

#include "ui/reftables/reference_form.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qv::reftables {
class SystemsTable;
}

namespace qv::ui {

class TSystemsForm : public ReferenceForm {
    Q_OBJECT
  public:
    TSystemsForm(reftables::SystemsTable& systems, core::SettingsStore& settings, core::Prompter& prompter,
                 QWidget* parent = nullptr);

    reftables::SystemsTable& systems() { return systems_; }

    // Shows the blocks or the base/offset fields for the selected trunk type.
    void ShowTypeStuff();
    void UnidenTypeComboBoxChange(int index);

    QLineEdit* SystemDBEdit;
    QComboBox* BrandDBComboBox;
    QComboBox* TypeDBComboBox;
    QLineEdit* NotesDBEdit;
    QLineEdit* DataFileDBEdit;
    QComboBox* UnidenTypeComboBox;
    QLineEdit* EnabledSLs;
    std::array<QLabel*, 8> BlockLabels;
    std::array<QLineEdit*, 8> BlockDBEdits;
    QLabel* BaseLabel;
    QLineEdit* BaseDBEdit;
    QLabel* OffSetLabel;
    QLineEdit* OffSetDBEdit;

  protected:
    void loadRecordExtras() override;

  private:
    reftables::SystemsTable& systems_;
    QWidget* blocksGroup_;
    QWidget* baseOffsetGroup_;
};

} // namespace qv::ui
