// Program-wide values read once at start and changed by the options dialog.
#pragma once

namespace qv::core {

struct ProgramOptions {
    int colorSource = 0;    // "*GRP.TXT Export"/"Color Source"
    int prioritySource = 0; // "*GRP.TXT Export"/"Priority Source"
    bool showHints = true;  // "View"/"Show Hints"
};

ProgramOptions& programOptions();

} // namespace qv::core
