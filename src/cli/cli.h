// quorvane-cli: shared plumbing of the commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qv::core {
struct FieldLayout;
}
namespace qv::engine {
class Table;
}

namespace qv::cli {

using Args = std::vector<std::string>;

// Bad input: the message goes to stderr as one line and the program exits with 2.
struct UsageError {
    std::string message;
};

// Removes "--name" from args; true when it was there.
bool takeFlag(Args& args, const std::string& name);
// Removes "--name VALUE" (or "--name=VALUE") from args; empty optional value when absent.
bool takeOption(Args& args, const std::string& name, std::string& value);
void expectPositional(const Args& args, size_t count, const char* usage);

// --data DIR, else the user's data folder, the one the program keeps its snapshots in (resolved as
// the program resolves it; the first snapshot written makes it).
std::string dataFolderOption(Args& args);

// Every command that creates a file calls this first: an existing file is replaced only when the
// command was given --force, so a script never overwrites data by mistake.
void refuseExisting(const std::string& path, bool force);

// A value read as UTF-8, in the table's code page (Windows-1252). Text holding a character that code
// page has not is refused with the line and field named, since the table would store "?" instead.
// Bytes that are not UTF-8 at all are taken as Windows-1252 bytes as they are.
std::string tableText(const std::string& utf8, const std::string& field, long line);

// Tab-separated rows from standard input, every one checked against the layout before the caller
// writes the first, so bad input adds nothing: more values than fields, text the table cannot hold,
// or a value its field does not take is refused with the line named. Values come back in the
// table's code page; empty lines are skipped when skipEmptyLines.
std::vector<std::vector<std::string>> readCheckedRows(const std::vector<core::FieldLayout>& layout,
                                                      bool skipEmptyLines);

// Appends `count` records, each filled by `fill(i)` after Append (the record rules run as usual), in
// one batch: all of them or, when a write fails (a full disk), none: those already written are
// taken back and the error names the table and says that no `what` was added.
void appendAllOrNothing(engine::Table& t, size_t count, const std::function<void(size_t)>& fill,
                        const std::string& what);

// Makes a new table at `target` with `make(path)`, which leaves it closed and returns why it failed
// (empty: made, index included). A table made without its index (a full disk) is removed and the
// command fails, so exit 0 always leaves a table ready for use. A table that exists (--force) is
// replaced only by a complete new one: it is made beside it and renamed over it.
void makeNewTable(const std::string& target, const std::function<std::string(const std::string& path)>& make);

// Each command file registers its commands with a static CommandRegistration, so adding a
// command never touches main.cpp. `usage` is the one-line synopsis of the command list; `help`, when
// given, is what "quorvane-cli CMD --help" prints below the synopsis (options, input, exit codes).
using CommandFunction = int (*)(Args);
struct CommandRegistration {
    CommandRegistration(const char* name, CommandFunction run, const char* usage, const char* help = nullptr);
};

} // namespace qv::cli
