#include "core/app_info.h"

namespace qv::core {
// The build's date and time identify it, as users quote it in reports.
const char* versionText() {
    return "0.1.0 (built " __DATE__ " " __TIME__ ")";
}
const char* engineVersionText() {
    return "Quorvane DBF engine 0.1 (FoxPro tables, CDX indexes)";
}
} // namespace qv::core
