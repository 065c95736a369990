#include "ui/reftables/reference_windows.h"

#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"

#include <QWidget>

namespace qv::ui {

ReferenceWindows::ReferenceWindows(const QString& directory, core::SettingsStore& settings,
                                   core::Prompter& prompter, QWidget* owner)
    : QObject(owner), tables_(std::make_unique<reftables::ReferenceTables>(prompter)) {
    const std::string dir = directory.toStdString();
    tables_->systems.openAtStart(dir);
    systems_ = new TSystemsForm(tables_->systems, settings, prompter, owner);
    tables_->frequencies.openAtStart(dir);
    frequencies_ = new TFrequenciesForm(tables_->frequencies, tables_->systems, prompter, owner);
    tables_->users.openAtStart(dir);
    users_ = new TUsersForm(tables_->users, settings, prompter, owner);
    tables_->classes.openAtStart(dir);
    classes_ = new TClassesForm(tables_->classes, settings, prompter, owner);
    for (ReferenceForm* form :
         {static_cast<ReferenceForm*>(systems_.data()), static_cast<ReferenceForm*>(users_.data()),
          static_cast<ReferenceForm*>(classes_.data())})
        connect(form, &ReferenceForm::closed, this, &ReferenceWindows::listsChanged);
}

ReferenceWindows::~ReferenceWindows() {
    // The windows read the tables: they go first.
    delete classes_.data();
    delete users_.data();
    delete frequencies_.data();
    delete systems_.data();
}

namespace {
engine::Table* openOrNull(reftables::ReferenceTable& t) {
    return t.isOpen() ? &t.table() : nullptr;
}
} // namespace

engine::Table* ReferenceWindows::SystemsTable() {
    return openOrNull(tables_->systems);
}
engine::Table* ReferenceWindows::FrequenciesTable() {
    return openOrNull(tables_->frequencies);
}
engine::Table* ReferenceWindows::UsersTable() {
    return openOrNull(tables_->users);
}
engine::Table* ReferenceWindows::ClassesTable() {
    return openOrNull(tables_->classes);
}

} // namespace qv::ui
