#include "ui/main/main_commands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <stdexcept>

namespace qv::ui {

void MainCommands::build(QMenuBar* bar) {
    QMenu* menu = nullptr;
    QString title;
    for (const CommandRow& r : kMainCommands) {
        if (!menu || title != r.menu) {
            title = r.menu;
            menu = bar->addMenu(title);
            // "Filte&r" -> "Filter1", as the other menus' items are named.
            menu->setObjectName(QString(title).remove('&') + "1");
        }
        if (r.separatorBefore) menu->addSeparator();
        QAction* a = menu->addAction(r.text);
        a->setObjectName(r.objectName);
        if (*r.shortcut) a->setShortcut(QKeySequence(r.shortcut));
        a->setCheckable(r.checkable);
        a->setChecked(r.checked);
        a->setEnabled(false); // until something hooks it
        actions_[r.id] = a;
    }
}

Command commandNamed(const QString& objectName) {
    for (const CommandRow& r : kMainCommands)
        if (objectName == QLatin1String(r.objectName)) return r.id;
    throw std::logic_error("no menu command named " + objectName.toStdString());
}

QAction* MainCommands::action(Command id) const {
    return actions_.at(id);
}

const CommandRow& MainCommands::row(Command id) const {
    for (const CommandRow& r : kMainCommands)
        if (r.id == id) return r;
    throw std::logic_error("a command without a row in kMainCommands");
}

void MainCommands::hook(Command id, std::function<void()> run, std::function<bool()> alsoNeeds) {
    QAction* a = action(id);
    QObject::connect(a, &QAction::triggered, a, std::move(run));
    hooked_[id] = alsoNeeds ? std::move(alsoNeeds) : [] { return true; };
    // A command hooked while a file is already open (the start-up file) is enabled at once.
    enable(fileOpen_, writable_);
}

bool MainCommands::isHooked(Command id) const {
    return hooked_.count(id) > 0;
}

void MainCommands::enable(bool fileOpen, bool writable) {
    fileOpen_ = fileOpen;
    writable_ = writable;
    for (const auto& [id, alsoNeeds] : hooked_) {
        bool on = true;
        switch (row(id).needs) {
        case Needs::Nothing:
            break;
        case Needs::File:
            on = fileOpen;
            break;
        case Needs::WritableFile:
            on = fileOpen && writable;
            break;
        }
        action(id)->setEnabled(on && alsoNeeds());
    }
    for (const auto& observer : fileObservers_)
        observer(fileOpen);
}

} // namespace qv::ui
