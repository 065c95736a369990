#include "ui/widgets/help.h"

#include "ui/widgets/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace qv::ui {

QString helpDirectory() {
    const QString env = qEnvironmentVariable("QUORVANE_HELP_DIR");
    if (!env.isEmpty()) return env;
    const QString beside = QCoreApplication::applicationDirPath() + "/../share/quorvane/help";
    if (QFileInfo::exists(beside + "/index.html")) return QDir::cleanPath(beside);
    return QStringLiteral(QV_HELP_DIR);
}

QString helpPage(int topic) {
    const QString page = helpDirectory() + QString("/topic-%1.html").arg(topic);
    if (QFileInfo::exists(page)) return page;
    const QString index = helpDirectory() + "/index.html";
    return QFileInfo::exists(index) ? index : QString();
}

void showHelpTopic(int topic) {
    THelpWindow::show(topic);
}

} // namespace qv::ui
