#include "core/talkgroup_file.h"

#include "core/app_info.h"

#include <QDir>
#include <QFileInfo>

namespace qv::core {

using engine::EngineError;
using engine::Table;

const std::vector<FieldLayout>& talkgroupLayout() {
    static const std::vector<FieldLayout> layout = {
        {"System", 'C', 20, 0},    {"Talkgroup", 'C', 11, 0},  {"CH_Name", 'C', 16, 0},    {"User", 'C', 20, 0},
        {"Class", 'C', 20, 0},     {"Service", 'C', 44, 0},    {"Notes", 'C', 80, 0},      {"Bank", 'C', 4, 0},
        {"Channel", 'N', 5, 0},    {"Lockout", 'L', 1, 0},     {"Date", 'D', 8, 0},        {"CustomTXT", 'C', 20, 0},
        {"CustomNum", 'N', 9, 5},  {"CustomLog", 'L', 1, 0},   {"TalkgroupS", 'C', 11, 0}, {"BeepAlert", 'L', 1, 0},
        {"Record", 'L', 1, 0},
    };
    return layout;
}

QString proposeFileName(const QString& directory, const QString& prefix) {
    QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    for (int n = 1;; ++n) {
        QString name = prefix + QString::number(n) + ".DBF";
        if (!QFileInfo::exists(dir.filePath(name))) return name;
    }
}

int createTable(const std::string& path, const std::vector<FieldLayout>& layout, std::string* error) {
    Table t;
    if (!t.CreateNew(path, 2, static_cast<int>(layout.size()))) {
        if (error) *error = t.lastError();
        return 1;
    }
    for (const auto& f : layout) t.CreateField(f.name, f.type, f.width, f.decimals);
    if (!t.CreateExec()) {
        if (error) *error = t.lastError();
        return 2;
    }
    return 0;
}

ProbeResult probeTalkgroupFile(const std::string& path) {
    ProbeResult r;
    Table table2;
    table2.setPath(path);
    table2.setReadOnly(true);
    try {
        table2.open();
    } catch (const EngineError& e) {
        r.engineError = QString::fromStdString(e.what());
        return r;
    }
    r.opened = true;
    const auto& fields = table2.fields();
    if (fields.size() < 15 || fields.size() > 17) return r;
    for (size_t i = 0; i < fields.size(); ++i) {
        const char want = talkgroupLayout()[i].type;
        const char have = fields[i].type;
        const bool ok = want == 'N' ? (have == 'N' || have == 'F') : have == want;
        if (!ok) return r;
    }
    r.accepted = true;
    // A 16-field file lacks Record, which every new record sets: it is upgraded like a 15-field one.
    r.needsUpgrade = fields.size() < 17 || fields[2].width == 10;
    return r;
}

TalkgroupDatabase::TalkgroupDatabase(SettingsStore& settings, Prompter& prompter)
    : settings_(settings), prompter_(prompter) {}

QString TalkgroupDatabase::caption() const {
    if (!table1_.isOpen()) return kProgramTitle;
    return QString(kProgramTitle) + " - " + QString::fromStdString(table1_.fileName());
}

void TalkgroupDatabase::writeStartupKeys() {
    settings_.WriteString("Startup File", "Directory", QString::fromStdString(table1_.directory()));
    settings_.WriteString("Startup File", "Table Name", QString::fromStdString(table1_.fileName()));
}

void TalkgroupDatabase::finish() {
    writeStartupKeys();
    if (onFinished) onFinished();
}

void TalkgroupDatabase::close() {
    table1_.close();
    if (onClosed) onClosed();
}

void TalkgroupDatabase::openShared() {
    table1_.close();
    table1_.setExclusive(false);
    table1_.open();
}

bool TalkgroupDatabase::createDefaultTag() {
    if (table1_.IndexTag("Default", kDefaultTagExpression, false, false)) return true;
    prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
    return false;
}

bool TalkgroupDatabase::newFile(const QString& path) {
    close();
    std::string why;
    switch (createTable(path.toStdString(), talkgroupLayout(), &why)) {
    case 1:
        prompter_.message("Create failed", Prompter::Icon::None, {}, QString::fromStdString(why));
        return false;
    case 2:
        prompter_.message("File New failed", Prompter::Icon::Warning, {}, QString::fromStdString(why));
        return false;
    }
    busy(true);
    table1_.setPath(QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString());
    try {
        table1_.setExclusive(true);
        table1_.open();
        createDefaultTag();
        openShared();
    } catch (const EngineError& e) {
        table1_.close();
        busy(false);
        prompter_.message(QString::fromStdString(e.what()), Prompter::Icon::Error);
        return false;
    }
    table1_.SetOrder(table1_.TagArea("Default"));
    finish();
    busy(false);
    return true;
}

bool TalkgroupDatabase::openFile(const QString& path) {
    const std::string full = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
    ProbeResult probe = probeTalkgroupFile(full);
    if (!probe.opened) {
        prompter_.message(probe.engineError, Prompter::Icon::Error);
        return false;
    }
    if (!probe.accepted) {
        prompter_.message("Not a Quorvane File.", Prompter::Icon::Information);
        return false;
    }
    close();
    table1_.setPath(full);
    table1_.setExclusive(false);
    if (probe.needsUpgrade) UpgradeQVDBF();
    try {
        if (!table1_.isOpen()) table1_.open();
    } catch (const EngineError& e) {
        prompter_.message(QString::fromStdString(e.what()), Prompter::Icon::Error);
        return false;
    }
    EnsureDefaultIndex();
    finish();
    return true;
}

void TalkgroupDatabase::openStartupFile() {
    const QString dir = settings_.ReadString("Startup File", "Directory", "");
    const QString name = settings_.ReadString("Startup File", "Table Name", "");
    if (name.isEmpty() || !QFileInfo::exists(dir + name)) return;
    table1_.setDirectory(dir.toStdString());
    table1_.setFileName(name.toStdString());
    table1_.setExclusive(false);
    try {
        table1_.open();
        const auto& fields = table1_.fields();
        if (fields.size() < 17 || (fields.size() > 2 && fields[2].width == 10)) {
            table1_.close();
            UpgradeQVDBF();
            if (!table1_.isOpen()) table1_.open();
        }
    } catch (const EngineError& e) {
        table1_.close();
        prompter_.message(QString::fromStdString(e.what()), Prompter::Icon::Error);
        return;
    }
    EnsureDefaultIndex();
    finish();
}

void TalkgroupDatabase::EnsureDefaultIndex() {
    if (!table1_.isOpen()) return;
    if (int tag = table1_.TagArea("Default")) {
        table1_.SetOrder(tag);
        return;
    }
    exclusively([this] { createDefaultTag(); });
}

void TalkgroupDatabase::UpgradeQVDBF() {
    table1_.close();
    busy(true);
    const QString dir = QString::fromStdString(table1_.directory());
    const std::string oldPath = table1_.path();
    const std::string tempPath = (dir + proposeFileName(dir)).toStdString();
    status("Upgrading Database...");
    Table table2;
    table2.setPath(tempPath);
    auto done = [&] {
        busy(false);
        table2.close();
        // The temporary copy has served its purpose once the old name holds the new layout.
        Table::DeleteTable(tempPath);
        status("Database Upgraded...");
        prompter_.beep();
        status("");
    };
    switch (createTable(tempPath, talkgroupLayout())) {
    case 1:
        busy(false);
        prompter_.message(".DBF Create failed");
        return;
    case 2:
        busy(false);
        status("Database Upgrade Failed");
        prompter_.message("File Upgrade failed", Prompter::Icon::Warning);
        return;
    }
    try {
        table2.setExclusive(true);
        table2.open();
        if (!table2.IndexTag("Default", kDefaultTagExpression, false, false))
            prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
        table2.close();
        table2.setExclusive(false);
        table2.open();
        if (!table2.AppendFrom(oldPath, 2)) {
            prompter_.message(".DBF Upgrade AppendFrom failed", Prompter::Icon::None, {},
                              QString::fromStdString(table2.lastError()));
            done();
            return;
        }
        // The copy replaces the old file in one step: a crash leaves the old file or the new one.
        if (!table2.CopyFile(oldPath)) {
            status("Database Upgrade Failed");
            prompter_.message("File Upgrade failed", Prompter::Icon::Warning, {},
                              QString::fromStdString(table2.lastError()));
            done();
            return;
        }
        table2.close();
        table1_.setExclusive(true);
        table1_.open();
        table1_.SetOrder(table1_.TagArea("Default"));
        table1_.Pack();
        createDefaultTag();
        openShared();
    } catch (const EngineError& e) {
        prompter_.message(QString::fromStdString(e.what()), Prompter::Icon::Error);
    }
    if (table1_.isOpen()) finish();
    done();
}

bool TalkgroupDatabase::pack() {
    if (!table1_.isOpen()) return false;
    bool ok = false;
    exclusively([this, &ok] {
        table1_.SetOrder(table1_.TagArea("Default"));
        ok = table1_.Pack() != 0;
    });
    return ok;
}

void TalkgroupDatabase::exclusively(const std::function<void()>& work) {
    busy(true);
    try {
        table1_.close();
        table1_.setExclusive(true);
        table1_.open();
        work();
    } catch (const EngineError& e) {
        prompter_.message(QString::fromStdString(e.what()), Prompter::Icon::Error);
    }
    // Shared again whether or not the work could run, in the normal order.
    try {
        openShared();
        table1_.SetOrder(table1_.TagArea("Default"));
    } catch (const EngineError& e) {
        prompter_.message(QString::fromStdString(e.what()), Prompter::Icon::Error);
    }
    busy(false);
}

} // namespace qv::core
