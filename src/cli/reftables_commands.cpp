// ref-init: the four reference tables created, upgraded and opened in a directory as program start
// does, with a line for every step taken.
#include "cli/cli.h"
#include "cli/console_prompter.h"

#include "reftables/reference_tables.h"

#include <cstdio>
#include <filesystem>

namespace qv::cli {

namespace {

// Goes on past a table that did not open, so the user sees the state of each one. Exit status 1
// then tells a script that at least one failed.
int refInit(Args args) {
    expectPositional(args, 1, "quorvane-cli ref-init DIR");
    std::error_code ec;
    // The error_code overload does not throw: a path that cannot be examined gives false and ends
    // in the same usage error as a missing one. The directory is not created here.
    if (!std::filesystem::is_directory(args[0], ec)) throw UsageError{args[0] + ": no such directory"};
    ConsolePrompter prompter;
    reftables::ReferenceTables tables(prompter);
    bool allOpen = true;
    for (const auto& opened : tables.openAll(args[0])) {
        for (const auto& line : opened.steps)
            std::printf("%s: %s\n", opened.fileName.c_str(), line.c_str());
        std::printf("%s: %s\n", opened.fileName.c_str(), opened.open ? "open" : "NOT OPEN");
        // Once false this stays false, whatever later tables report.
        allOpen = allOpen && opened.open;
    }
    // Warnings come after the lines for the tables, not between them.
    prompter.printWarnings();
    return allOpen ? 0 : 1;
}

const CommandRegistration registrations[] = {
    {"ref-init", refInit,
     "ref-init DIR                         (systems, frequencies, users, classes tables)",
     "Creates the reference tables QVSYSTMS.DBF, QVFREQS.DBF, QVUSERS.DBF and QVCLSSES.DBF in DIR\n"
     "when missing, upgrades older layouts and opens each as program start does, printing every\n"
     "step. Existing tables are kept. Exit 1 when a table could not be opened."},
};

} // namespace

} // namespace qv::cli
