#include "core/app_info.h"

namespace qv::core {
const char* versionText() { return "0.1.0"; }
} // namespace qv::core
