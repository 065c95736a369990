#include "ui/widgets/help.h"

#include "ui/widgets/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace qv::ui {

namespace {

// The page of each window, and of the parts of a window that have one of their own, by objectName.
// The numbered topics are those the windows' Help buttons open.
struct WindowHelp {
    const char* objectName;
    int topic;
};
constexpr WindowHelp kWindowHelp[] = {
    {"TMainForm", kContentsTopic},
    {"StartPanel", kStartPanelTopic},
    {"TSystemsForm", 1001},
    {"TFrequenciesForm", 1001},
    {"TUsersForm", 1001},
    {"TClassesForm", 1001},
    {"TOptionsDialogBox", 1002},
    {"TColorForm", 1002},
    {"TCustomIndexForm", 1004},
    {"TImportForm", 1007},
    {"TMassChangeForm", 1008},
    {"TMyFindDialogBox", 1009},
    {"TReportConfigurationForm", 1011},
    {"TUploadForm", 1012},
    {"TDownloadForm", 1013},
    {"TChannelManagerForm", 1014},
    {"TMyCMFindDialogBox", 1014},
    {"UploadTabSheet", kChannelUploadTopic},
    {"DownloadTabSheet", kChannelDownloadTopic},
    {"TSearchForm", 1015},
    {"TCHImportForm", 1016},
    {"TBLImportForm", 1016},
    {"TCustomFilterForm", 1020},
    {"TCMMassChangeForm", 1021},
    {"TAlphaTagForm", kAlphaTagsTopic},
    {"TScannerConfiguration", kScannerConfigurationTopic},
    {"TRestoreSnapshotForm", kSnapshotsTopic},
    {"TDifferencesForm", kVerifyTopic},
    {"TPrintForm", kPrintingTopic},
    {"TChannelPrintForm", kPrintingTopic},
    {"TFrequencyImportForm", kFrequencyImportTopic},
    {"TNumberConverterForm", kConverterTopic},
    {"TSizeCoderForm", kSizeCodeTopic},
};

// Pages that kept the names they were written under.
struct NamedPage {
    int topic;
    const char* file;
};
constexpr NamedPage kNamedPages[] = {
    {kAlphaTagsTopic, "alpha-tags.html"},
    {kChannelUploadTopic, "channel-upload.html"},
    {kChannelDownloadTopic, "channel-download.html"},
};

int ownTopic(const QWidget* w) {
    const QString name = w->objectName();
    if (name.isEmpty()) return 0;
    for (const WindowHelp& h : kWindowHelp)
        if (name == QLatin1String(h.objectName)) return h.topic;
    return 0;
}

} // namespace

QString helpDirectory() {
    const QString env = qEnvironmentVariable("QUORVANE_HELP_DIR");
    if (!env.isEmpty()) return env;
    const QString beside = QCoreApplication::applicationDirPath() + "/../share/quorvane/help";
    if (QFileInfo::exists(beside + "/index.html")) return QDir::cleanPath(beside);
    return QStringLiteral(QV_HELP_DIR);
}

QString helpPageName(int topic) {
    for (const NamedPage& p : kNamedPages)
        if (p.topic == topic) return QString::fromLatin1(p.file);
    return QString("topic-%1.html").arg(topic);
}

QString helpPage(int topic) {
    const QString page = helpDirectory() + "/" + helpPageName(topic);
    if (QFileInfo::exists(page)) return page;
    const QString index = helpDirectory() + "/index.html";
    return QFileInfo::exists(index) ? index : QString();
}

void showHelpTopic(int topic) {
    THelpWindow::show(topic);
}

int helpTopicFor(const QWidget* w) {
    // Up through the parents: a page of a window (the Upload page of the Channel Manager), the
    // window, then the window it was opened from (a message box or file dialog over it).
    for (; w; w = w->parentWidget())
        if (const int topic = ownTopic(w)) return topic;
    return kContentsTopic;
}

void showHelpFor(const QWidget* w) {
    showHelpTopic(helpTopicFor(w));
}

QStringList windowsWithHelp() {
    QStringList names;
    for (const WindowHelp& h : kWindowHelp)
        names << QString::fromLatin1(h.objectName);
    return names;
}

} // namespace qv::ui
