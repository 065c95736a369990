// TUsersForm: the users table, one name per record.
#pragma once

#include "ui/reftables/reference_form.h"

class QLineEdit;

namespace qv::reftables {
class UsersTable;
}

namespace qv::ui {

class TUsersForm : public ReferenceForm {
    Q_OBJECT
  public:
    TUsersForm(reftables::UsersTable& users, core::SettingsStore& settings, core::Prompter& prompter,
               QWidget* parent = nullptr);

    reftables::UsersTable& users() { return users_; }

    QLineEdit* UserDBEdit;

  private:
    reftables::UsersTable& users_;
};

} // namespace qv::ui
