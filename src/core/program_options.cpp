#include "core/program_options.h"

namespace qv::core {

ProgramOptions& programOptions() {
    static ProgramOptions options;
    return options;
}

} // namespace qv::core
