#pragma once

namespace qv::core {
// The program title used as the caption of every message box.
inline constexpr const char* kProgramTitle = "Quorvane for Windows";
const char* versionText();
// The table engine's name and version, for the about window.
const char* engineVersionText();
} // namespace qv::core
