// TFrequenciesForm: the frequencies of the systems, filtered by system, with Easy Add and the bulk
// delete of the frequencies in the filter. Always centred; it keeps no placement.
#pragma once

#include "ui/reftables/reference_form.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qv::reftables {
class FrequenciesTable;
class SystemsTable;
} // namespace qv::reftables

namespace qv::ui {

class TFrequenciesForm : public ReferenceForm {
    Q_OBJECT
  public:
    TFrequenciesForm(reftables::FrequenciesTable& frequencies, reftables::SystemsTable& systems,
                     core::Prompter& prompter, QWidget* parent = nullptr);

    reftables::FrequenciesTable& frequencies() { return frequencies_; }
    // The entries of the main window's system filter list, taken each time the window is shown.
    // Unset, they are "***ALL***" and the systems in the systems table's order.
    std::function<QStringList()> systemFilterEntries;

    void ApplyFilterClick();
    void DeleteAllClick();

    QComboBox* SystemFilterComboBox;
    QPushButton* ApplyFilterButton;
    QPushButton* DeleteAllButton;
    QPushButton* ImportButton;
    QComboBox* SystemDBLookupComboBox;
    QLineEdit* ChannelDBEdit;
    QLineEdit* FrequencyDBEdit;
    QLineEdit* CallSignDBEdit;
    QCheckBox* ControlDBCheckBox;
    QLineEdit* NotesDBEdit;
    QLineEdit* LocationDBEdit;
    QCheckBox* EasyAddCheckBox;
    QCheckBox* EasyAddFrequencyCheckBox;
    QCheckBox* EasyAddChannelCheckBox;

  protected:
    void prepareToShow() override;

  private:
    void fillSystemLists();

    reftables::FrequenciesTable& frequencies_;
    reftables::SystemsTable& systems_;
};

} // namespace qv::ui
