// Help pages, opened by topic number in the program's own help window.
#pragma once

#include <QString>

namespace qv::ui {

// The folder holding the help pages: QUORVANE_HELP_DIR, else the one installed beside the
// program, else the source tree's.
QString helpDirectory();
// Path of the page for a topic (e.g. 911), or empty when it is missing.
QString helpPage(int topic);
// Shows the topic in the help window (see help_window.h).
void showHelpTopic(int topic);

} // namespace qv::ui
