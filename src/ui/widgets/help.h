// Help pages, opened by topic number in the desktop's browser.
#pragma once

#include <QString>

namespace qv::ui {

// The folder holding the help pages: QUORVANE_HELP_DIR, else the one installed beside the
// program, else the source tree's.
QString helpDirectory();
// Path of the page for a topic (e.g. 911), or empty when it is missing.
QString helpPage(int topic);
void showHelpTopic(int topic);

} // namespace qv::ui
