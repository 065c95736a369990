// The four reference tables and their windows, created at program start in the program's order:
// each table is opened from the data folder just before its window is made. They live until
// the program ends; the windows are shown modally on demand.
#pragma once

#include "reftables/reference_tables.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::ui {

class TClassesForm;
class TFrequenciesForm;
class TSystemsForm;
class TUsersForm;

class ReferenceWindows : public QObject {
    Q_OBJECT
  public:
    // `directory`: the data folder the tables live in. The windows are children of `owner`.
    ReferenceWindows(const QString& directory, core::SettingsStore& settings, core::Prompter& prompter,
                     QWidget* owner);
    ~ReferenceWindows() override;

    reftables::ReferenceTables& tables() { return *tables_; }
    // The open tables other windows read; null while a table could not be opened.
    engine::Table* SystemsTable();
    engine::Table* FrequenciesTable();
    engine::Table* UsersTable();
    engine::Table* ClassesTable();

    TSystemsForm* SystemsForm() const { return systems_; }
    TFrequenciesForm* FrequenciesForm() const { return frequencies_; }
    TUsersForm* UsersForm() const { return users_; }
    TClassesForm* ClassesForm() const { return classes_; }

  signals:
    // The Systems, Users or Classes window closed: the main window refills its lists.
    void listsChanged();

  private:
    std::unique_ptr<reftables::ReferenceTables> tables_;
    QPointer<TSystemsForm> systems_;
    QPointer<TFrequenciesForm> frequencies_;
    QPointer<TUsersForm> users_;
    QPointer<TClassesForm> classes_;
};

} // namespace qv::ui
