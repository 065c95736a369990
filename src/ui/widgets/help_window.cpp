/*
 * Shows help pages in a text browser with its own Back, Forward and Contents buttons. show picks
 * the window, creating it on first need, and showTopic loads the page into it and brings it to the
 * front. Calls made outside a modal window share one parentless window, while each modal window
 * gets a child of its own that later calls reuse.
 */
#include "ui/widgets/help_window.h"

#include "ui/widgets/help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::ui {

THelpWindow* THelpWindow::show(int topic) {
    // QPointer turns null when the window is destroyed, so the next call builds a new one instead
    // of using a dangling pointer.
    static QPointer<THelpWindow> mainHelp;
    QWidget* modal = QApplication::activeModalWidget();
    THelpWindow* window = nullptr;
    if (modal) {
        // Direct children only: a help window that belongs to a dialog nested deeper is not taken
        // for this one's.
        window = modal->findChild<THelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!window) window = new THelpWindow(modal);
    } else {
        if (!mainHelp) mainHelp = new THelpWindow(nullptr);
        window = mainHelp;
    }
    window->showTopic(topic);
    return window;
}

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent, Qt::Window) {
    setObjectName("THelpWindow");
    setWindowTitle("Help");
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* back = new QPushButton("&Back", this);
    back->setObjectName("BackButton");
    auto* forward = new QPushButton("&Forward", this);
    forward->setObjectName("ForwardButton");
    auto* contents = new QPushButton("&Contents", this);
    contents->setObjectName("ContentsButton");
    auto* close = new QPushButton("Close", this);
    for (QPushButton* b : {back, forward, contents})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    Browser = new QTextBrowser(this);
    Browser->setObjectName("HelpBrowser");
    Browser->setOpenExternalLinks(true);
    Browser->setSearchPaths({helpDirectory()});
    layout->addWidget(Browser, 1);
    // The history starts empty, and from here on the browser's signals switch the two buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, Browser, &QTextBrowser::forward);
    // The list of every page.
    connect(contents, &QPushButton::clicked, this, [this] {
        const QString index = helpDirectory() + "/index.html";
        // Without an index page the click leaves the current page in place.
        if (QFileInfo::exists(index)) Browser->setSource(QUrl::fromLocalFile(index));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    resize(720, 560);
}

void THelpWindow::showTopic(int topic) {
    const QString page = helpPage(topic);
    // The folder is escaped because setHtml would read a "<" or "&" in its name as markup.
    if (page.isEmpty())
        Browser->setHtml(QString("<p>The help pages are not installed (looked in %1).</p>")
                             .arg(QDir::toNativeSeparators(helpDirectory()).toHtmlEscaped()));
    else
        Browser->setSource(QUrl::fromLocalFile(page));
    // The static show(int) hides the inherited show(), hence the qualified call.
    QDialog::show();
    raise();
    activateWindow();
}

} // namespace qv::ui
