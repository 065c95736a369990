#include "reftables/users_table.h"

namespace qv::reftables {

const TableLayout& usersLayout() {
    static const TableLayout layout{kUsersFile, {{"User", 'C', 20, 0}}, "UPPER(User)", true, "Error", true};
    return layout;
}

UsersTable::UsersTable(core::Prompter& prompter) : ReferenceTable(usersLayout(), prompter) {}

} // namespace qv::reftables
