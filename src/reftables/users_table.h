// The users table QVUSERS.DBF: the cities, businesses and departments that feed the User lists.
#pragma once

#include "reftables/reference_table.h"

namespace qv::reftables {

inline constexpr const char* kUsersFile = "QVUSERS.DBF";

const TableLayout& usersLayout();

class UsersTable : public ReferenceTable {
  public:
    explicit UsersTable(core::Prompter& prompter);
};

} // namespace qv::reftables
