// The four reference tables together, opened in program-start order from one directory.
#pragma once

#include "reftables/classes_table.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"
#include "reftables/users_table.h"

namespace qv::reftables {

struct ReferenceTables {
    explicit ReferenceTables(core::Prompter& prompter)
        : systems(prompter), frequencies(prompter), users(prompter), classes(prompter) {}

    SystemsTable systems;
    FrequenciesTable frequencies;
    UsersTable users;
    ClassesTable classes;

    struct Opened {
        std::string fileName;
        bool open;
        std::vector<std::string> steps;
    };
    // Systems, frequencies, users, classes: the order in which their windows are created.
    std::vector<Opened> openAll(const std::string& directory) {
        std::vector<Opened> out;
        for (ReferenceTable* t :
             {static_cast<ReferenceTable*>(&systems), static_cast<ReferenceTable*>(&frequencies),
              static_cast<ReferenceTable*>(&users), static_cast<ReferenceTable*>(&classes)}) {
            auto steps = t->openAtStart(directory);
            out.push_back({t->layout().fileName, t->isOpen(), std::move(steps)});
        }
        return out;
    }
};

} // namespace qv::reftables
