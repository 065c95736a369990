// Running the commands quorvane-cli does not carry itself.
#pragma once

namespace qv::cli {

// Runs quorvane-cli-qt in this process's place with the same arguments; never returns.
[[noreturn]] void handOnToFullProgram(char** argv);

} // namespace qv::cli
