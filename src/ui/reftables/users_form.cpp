#include "ui/reftables/users_form.h"

#include "reftables/users_table.h"
#include "ui/reftables/field_binder.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qv::ui {

TUsersForm::TUsersForm(reftables::UsersTable& users, core::SettingsStore& settings, core::Prompter& prompter,
                       QWidget* parent)
    : ReferenceForm(users, prompter, &settings, "UsersView", parent), users_(users) {
    setObjectName("TUsersForm");
    setWindowTitle("Users");
    UserDBEdit = new QLineEdit(this);
    UserDBEdit->setObjectName("UserDBEdit");
    auto* label = new QLabel("&User:", this);
    label->setBuddy(UserDBEdit);
    fields_->addWidget(label, 0, 0);
    fields_->addWidget(UserDBEdit, 0, 1);
    fields_->setColumnStretch(2, 1);
    UserDBEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    binder_->bind(UserDBEdit, "User");
    resize(460, 420);
    sync();
}

} // namespace qv::ui
