// The check every command that creates a file makes first (plain C++: the table commands use it).
#include "cli/cli.h"

#include <filesystem>

namespace qv::cli {

void refuseExisting(const std::string& path, bool force) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) throw UsageError{path + " is a folder, not a file"};
    if (std::filesystem::exists(status) && !force)
        throw UsageError{path + " already exists; nothing was written (add --force to replace it)"};
}

} // namespace qv::cli
