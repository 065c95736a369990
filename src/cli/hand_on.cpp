// quorvane-cli carries the table commands alone, so that they start as fast as any small program;
// every other command (scanner, printing, the talkgroup and bank files) runs in quorvane-cli-qt,
// which has them all. It lies beside quorvane-cli in the build and under libexec when installed.
#include "cli/hand_on.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qv::cli {

void handOnToFullProgram(char** argv) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    const std::string name = QV_CLI_FULL_PROGRAM;
    for (const std::string& candidate : {dir + name, dir + QV_CLI_FULL_PROGRAM_FROM_BIN "/" + name}) {
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        ::execv(candidate.c_str(), argv);
        std::fprintf(stderr, "quorvane-cli: cannot run %s: %s\n", candidate.c_str(), std::strerror(errno));
        std::_Exit(2);
    }
    std::fprintf(stderr, "quorvane-cli: %s is missing beside %s; reinstall Quorvane\n", name.c_str(),
                 dir.c_str());
    std::_Exit(2);
}

} // namespace qv::cli
