// quorvane-cli: shared plumbing of the commands.
#pragma once

#include <string>
#include <vector>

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

// Each command file registers its commands with a static CommandRegistration, so adding a
// command never touches main.cpp.
using CommandFunction = int (*)(Args);
struct CommandRegistration {
    CommandRegistration(const char* name, CommandFunction run, const char* usage);
};

} // namespace qv::cli
