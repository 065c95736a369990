// quorvane-cli: the scriptable companion of Quorvane over the same table engine.
#include "cli/cli.h"
#include "cli/hand_on.h"

#include "engine/field.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>

namespace qv::cli {

bool takeFlag(Args& args, const std::string& name) {
    for (auto it = args.begin(); it != args.end(); ++it)
        if (*it == name) {
            args.erase(it);
            return true;
        }
    return false;
}

bool takeOption(Args& args, const std::string& name, std::string& value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
            value = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            return true;
        }
        if (args[i].rfind(name + "=", 0) == 0) {
            value = args[i].substr(name.size() + 1);
            args.erase(args.begin() + long(i));
            return true;
        }
    }
    return false;
}

void expectPositional(const Args& args, size_t count, const char* usage) {
    for (const auto& a : args)
        if (a.size() > 2 && a.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + a + "; usage: " + usage};
    if (args.size() != count) throw UsageError{std::string("usage: ") + usage};
}

} // namespace qv::cli

namespace {

struct Command {
    qv::cli::CommandFunction run;
    std::string usage;
    std::string help;
};

std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

void usage(FILE* out) {
    std::fputs("usage: quorvane-cli COMMAND [ARGS]\n", out);
    for (const auto& [name, command] : registry())
        std::fprintf(out, "  %s\n", command.usage.c_str());
    std::fputs(
        "\"quorvane-cli COMMAND --help\" tells more about one command.\n"
        "Exit status: 0 the job was done; 1 it could not be done (a table or the scanner failed it);\n"
        "2 bad input (arguments, an unreadable file, text the table cannot hold, a file that exists).\n",
        out);
}

// "quorvane-cli CMD --help": the synopsis and what the command says about itself, on standard output.
bool asksForHelp(int argc, char** argv) {
    if (argc == 3 && !std::strcmp(argv[2], "-h")) return true;
    for (int i = 2; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help")) return true;
    return false;
}

// An error that escapes where nothing can catch it (a destructor throwing while another error is on
// its way out) ends the command like any other failure: one line, exit 2, never an abort. Seeing
// this line means a path that should have caught the error did not.
[[noreturn]] void onUncaught() {
    std::string what = "unknown error";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
    }
    std::fflush(stdout);
    std::fprintf(stderr, "quorvane-cli: internal error: %s\n", what.c_str());
    std::_Exit(2);
}

} // namespace

qv::cli::CommandRegistration::CommandRegistration(const char* name, CommandFunction run, const char* usage,
                                                  const char* help) {
    registry()[name] = {run, usage, help ? help : ""};
}

int main(int argc, char** argv) {
    using namespace qv::cli;
    std::set_terminate(onUncaught);
#ifdef QV_CLI_FULL_PROGRAM
    // The list of commands and every command not carried here come from the full program.
    if (argc < 2 || !registry().contains(argv[1])) handOnToFullProgram(argv);
#endif
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    auto it = registry().find(argv[1]);
    if (it == registry().end()) {
        std::fprintf(stderr, "quorvane-cli: unknown command %s\n", argv[1]);
        return 2;
    }
    if (asksForHelp(argc, argv)) {
        std::printf("usage: quorvane-cli %s\n", it->second.usage.c_str());
        if (!it->second.help.empty()) std::printf("\n%s\n", it->second.help.c_str());
        return 0;
    }
    try {
        return it->second.run(Args(argv + 2, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
    } catch (const qv::engine::EngineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "error: the command failed\n");
    }
    return 2;
}
