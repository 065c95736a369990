#include "ui/main/given_files.h"

#include "channels/bank_file.h"
#include "core/prompter.h"
#include "core/table_file.h"
#include "ui/channels/channel_manager_form.h"
#include "ui/dialogs/status_dialog.h"
#include "ui/main/main_form.h"
#include "ui/widgets/file_drop.h"
#include "ui/widgets/recent_files_menu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>

namespace qv::ui {

GivenFiles::GivenFiles(TMainForm& main, core::Prompter& prompter)
    : QObject(&main), main_(main), prompter_(prompter), retry_(new QTimer(this)) {
    retry_->setSingleShot(true);
    retry_->setInterval(250);
    connect(retry_, &QTimer::timeout, this, &GivenFiles::openPending);
}

GivenFiles::Kind GivenFiles::kindOf(const QString& path, QString* why) {
    const QFileInfo info(path);
    if (!info.exists()) return Kind::Missing;
    if (info.isDir()) return Kind::Folder;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why) *why = file.errorString();
        return Kind::Unreadable;
    }
    file.close();
    const core::TableProbe probe = core::probeTable(QDir::cleanPath(info.absoluteFilePath()).toStdString());
    return probe.opened && channels::hasBankFileLayout(probe.fields) ? Kind::BankFile : Kind::Other;
}

void GivenFiles::open(const QString& path) {
    pending_ << path;
    // Never from inside the caller (a socket's signal, a drop): what opens may run a window of its own.
    if (!retry_->isActive()) QTimer::singleShot(0, this, &GivenFiles::openPending);
}

bool GivenFiles::busy() const {
    if (QApplication::overrideCursor()) return true; // the hourglass of a long operation
    if (!main_.menuBar()->isEnabled()) return true;  // a bulk change shuts the window's input off
    if (const auto* status = main_.findChild<TStatusDialog*>(); status && status->isVisible()) return true;
    QWidget* modal = QApplication::activeModalWidget();
    if (qobject_cast<QMessageBox*>(modal) || qobject_cast<QProgressDialog*>(modal)) return true;
    if (auto* channels = qobject_cast<TChannelManagerForm*>(modal)) return channels->busy();
    return false;
}

void GivenFiles::openPending() {
    while (!pending_.isEmpty()) {
        if (busy()) {
            retry_->start();
            return;
        }
        openNow(pending_.takeFirst());
    }
}

void GivenFiles::openNow(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QString why;
    const Kind kind = kindOf(path, &why);
    switch (kind) {
    case Kind::Missing:
        prompter_.message(shown + " could not be opened: there is no such file.",
                          core::Prompter::Icon::Warning);
        return;
    case Kind::Folder:
        prompter_.message(shown + " is a folder, not a file. Open a database in it with File > Open.",
                          core::Prompter::Icon::Warning);
        return;
    case Kind::Unreadable:
        prompter_.message(shown + " could not be opened: " + why + ".", core::Prompter::Icon::Warning);
        return;
    case Kind::BankFile:
    case Kind::Other:
        break;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* channels = qobject_cast<TChannelManagerForm*>(modal); channels && kind == Kind::BankFile) {
        channels->openFile(path);
        return;
    }
    if (modal && modal != &main_) {
        // A window over the main one has the user's attention and may be working on the open file.
        prompter_.message(
            QString("%1 was not opened while the window \"%2\" is open. Close it, then open the "
                    "file again.")
                .arg(shown, modal->windowTitle()),
            core::Prompter::Icon::Information);
        return;
    }
    if (kind == Kind::BankFile) {
        if (openChannelManager) openChannelManager(path);
        return;
    }
    main_.openFile(path);
}

GivenFiles* installDesktopFiles(TMainForm& main, core::SettingsStore& settings, core::Prompter& prompter) {
    auto* given = new GivenFiles(main, prompter);
    auto* recent = new RecentFilesMenu(
        settings, "Recent Files", [given](const QString& path) { given->open(path); }, &main);
    QMenu* file = main.menuBar()->findChild<QMenu*>("File1");
    file->insertMenu(main.action(Command::SaveAs), recent);
    QObject::connect(&main, &TMainForm::fileOpened, recent,
                     [recent](const QString& path) { recent->files().add(path); });
    // The start-up file was opened before anyone listened.
    if (main.database().isOpen()) recent->files().add(QString::fromStdString(main.Table1().path()));
    acceptFileDrops(&main, [given](const QString& path) { given->open(path); });
    return given;
}

} // namespace qv::ui
