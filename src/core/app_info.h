#pragma once

namespace qv::core {
// The program title used as the caption of every message box.
inline constexpr const char* kProgramTitle = "Quorvane for Windows";
const char* versionText();
} // namespace qv::core
