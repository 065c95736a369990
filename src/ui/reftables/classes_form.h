// TClassesForm: the classes table, with the colour list bound to Color and the priority.
#pragma once

#include "ui/reftables/reference_form.h"

class QComboBox;
class QLineEdit;

namespace qv::reftables {
class ClassesTable;
}

namespace qv::ui {

class TClassesForm : public ReferenceForm {
    Q_OBJECT
  public:
    TClassesForm(reftables::ClassesTable& classes, core::SettingsStore& settings, core::Prompter& prompter,
                 QWidget* parent = nullptr);

    reftables::ClassesTable& classes() { return classes_; }

    void ComboBox1Change(int index);

    QLineEdit* ClassDBEdit;
    QComboBox* ComboBox1;
    QLineEdit* PriorityDBEdit;

  protected:
    void loadRecordExtras() override;

  private:
    reftables::ClassesTable& classes_;
};

} // namespace qv::ui
