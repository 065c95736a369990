// Help pages, opened by topic number in the program's own help window.
//
// Every window's page is found from the window itself (helpTopicFor): F1 anywhere opens the page of
// the window it is pressed in, and a Help button shows the same page. A new window gets its page
// with one row in the table in help.cpp, keyed by the window's objectName.
#pragma once

#include <QString>

class QWidget;

namespace qv::ui {

// Topics of the pages the program adds to the numbered ones.
enum HelpTopic : int {
    kContentsTopic = 911,
    kStartPanelTopic = 2001,
    kScannerConfigurationTopic = 2002,
    kSimulatedScannersTopic = 2003,
    kSnapshotsTopic = 2004,
    kVerifyTopic = 2005,
    kPrintingTopic = 2006,
    kFrequencyImportTopic = 2007,
    kConverterTopic = 2008,
    kSizeCodeTopic = 2009,
    kAlphaTagsTopic = 2010,
    kChannelUploadTopic = 2011,
    kChannelDownloadTopic = 2012,
    kKeyboardTopic = 2013,
};

// The folder holding the help pages: QUORVANE_HELP_DIR, else the one installed beside the
// program, else the source tree's.
QString helpDirectory();
// The file name of a topic's page ("topic-911.html").
QString helpPageName(int topic);
// Path of the page for a topic (e.g. 911), or the contents page when it is missing, or empty when
// the pages are not installed.
QString helpPage(int topic);
// Shows the topic in the help window (see help_window.h).
void showHelpTopic(int topic);

// The topic of the part of a window `w` is in: the nearest of `w` and its parents with a page of
// its own; a window without one defers to the window it was opened from; the contents otherwise.
int helpTopicFor(const QWidget* w);
// Shows helpTopicFor(w).
void showHelpFor(const QWidget* w);
// The objectNames of the windows and window parts that have a page, for the tests.
QStringList windowsWithHelp();

} // namespace qv::ui
