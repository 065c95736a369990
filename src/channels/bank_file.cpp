#include "channels/bank_file.h"

#include <QDir>
#include <QFileInfo>

namespace qv::channels {

using engine::EngineError;
using engine::Table;

const std::vector<core::FieldLayout>& bankFileLayout() {
    static const std::vector<core::FieldLayout> layout = {
        {"Bank", 'C', 4, 0},       {"Channel", 'N', 4, 0},   {"Mode", 'C', 3, 0},
        {"Frequency", 'N', 15, 9}, {"Tone", 'N', 10, 5},     {"Trunked", 'L', 1, 0},
        {"User", 'C', 20, 0},      {"Class", 'C', 20, 0},    {"Service", 'C', 44, 0},
        {"AlphaTag", 'C', 20, 0},  {"BankLO", 'L', 1, 0},    {"ChannelLO", 'L', 1, 0},
        {"Delay", 'L', 1, 0},      {"DelayAmt", 'N', 3, 0},  {"Attenuate", 'L', 1, 0},
        {"StepSize", 'N', 15, 9},  {"Tape", 'L', 1, 0},      {"SelectEnab", 'L', 1, 0},
        {"BeepAlert", 'L', 1, 0},  {"CustomLog", 'L', 1, 0},
    };
    return layout;
}

FieldKind fieldKind(const engine::FieldDef& f) {
    switch (f.type) {
    case 'C':
        return FieldKind::Text;
    case 'L':
        return FieldKind::Logical;
    case 'F':
    case 'B':
        return FieldKind::Float;
    case 'I':
        return FieldKind::Integer;
    case 'N':
        if (f.decimals > 0) return FieldKind::Float;
        if (f.width <= 4) return FieldKind::SmallInteger;
        return f.width <= 9 ? FieldKind::Integer : FieldKind::Float;
    default:
        return FieldKind::Other;
    }
}

bool fieldsHaveKinds(const engine::FieldList& fields, const std::vector<FieldKind>& kinds) {
    if (fields.size() != kinds.size()) return false;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (fieldKind(fields[i]) != kinds[i]) return false;
    return true;
}

bool hasBankFileLayout(const engine::FieldList& fields) {
    static const std::vector<FieldKind> kinds = [] {
        std::vector<FieldKind> k;
        for (const auto& f : bankFileLayout()) {
            engine::FieldDef d;
            d.type = f.type;
            d.width = uint8_t(f.width);
            d.decimals = uint8_t(f.decimals);
            k.push_back(fieldKind(d));
        }
        return k;
    }();
    return fieldsHaveKinds(fields, kinds);
}

QString proposeBankFileName(const QString& directory) {
    return core::proposeFileName(directory, "CHFILE");
}

namespace {

bool buildBankIndex(Table& table, core::Prompter& prompter) {
    if (table.IndexTag("Default", kBankTagExpression, true, false)) return true;
    prompter.message("Index Creation failed.", core::Prompter::Icon::Warning, {},
                     QString::fromStdString(table.lastError()));
    return false;
}

std::string fullPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
}

QString modeOf(const Table& t) {
    return QString::fromStdString(t.getString("Mode")).trimmed().toUpper();
}

} // namespace

bool isBankLabelRow(const Table& t) {
    return modeOf(t) == "BNK";
}
bool isPriorityRow(const Table& t) {
    return modeOf(t) == "PRI";
}

bool createBankFile(const QString& path, core::Prompter& prompter) {
    std::string why;
    switch (core::createTable(fullPath(path), bankFileLayout(), &why)) {
    case 1:
        prompter.message("Create failed", core::Prompter::Icon::None, {}, QString::fromStdString(why));
        return false;
    case 2:
        prompter.message("File New failed", core::Prompter::Icon::Warning, {}, QString::fromStdString(why));
        return false;
    }
    Table t;
    t.setPath(fullPath(path));
    t.setExclusive(true);
    try {
        t.open();
        buildBankIndex(t, prompter);
    } catch (const EngineError& e) {
        prompter.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
    }
    return true;
}

BankFile::BankFile(core::SettingsStore& settings, core::Prompter& prompter)
    : TableFile(core::TableLayout{bankFileLayout(), kBankTagExpression, true}, prompter),
      settings_(settings) {}

void BankFile::writeStartupKeys() {
    settings_.WriteString("Channel Manager Startup File", "Directory",
                          QString::fromStdString(table().directory()));
    settings_.WriteString("Channel Manager Startup File", "Table Name",
                          QString::fromStdString(table().fileName()));
}

void BankFile::finish(const QString& captionPrefix) {
    if (remembersStartupFile_) writeStartupKeys();
    caption_ = captionPrefix + QString::fromStdString(table().fileName());
    changed();
}

void BankFile::close() {
    if (table().state() != Table::State::Browse && table().isOpen()) table().Cancel();
    table().close();
    caption_.clear();
}

bool BankFile::openShared() {
    if (!reopen(false)) {
        table().close();
        return false;
    }
    ensureDefaultIndex();
    table().First();
    return true;
}

bool BankFile::newFile(const QString& path) {
    close();
    changed();
    if (!createBankFile(path, prompter_)) return false;
    return adoptNewFile(path);
}

bool BankFile::adoptNewFile(const QString& path) {
    close();
    table().setPath(fullPath(path));
    if (!openShared()) {
        changed();
        return false;
    }
    finish("Channel Manager - ");
    return true;
}

bool BankFile::openFile(const QString& path, bool remember) {
    const std::string full = fullPath(path);
    const core::TableProbe probe = core::probeTable(full);
    if (!probe.opened) {
        prompter_.message(core::engineText(probe.error), core::Prompter::Icon::Error);
        return false;
    }
    if (!hasBankFileLayout(probe.fields)) {
        prompter_.message(kNotBankFileText, core::Prompter::Icon::Information);
        return false;
    }
    close();
    table().setPath(full);
    if (!openShared()) {
        changed();
        return false;
    }
    if (remember) {
        finish("Channel Manager - ");
    } else {
        caption_ = "Channel Manager - " + QString::fromStdString(table().fileName());
        changed();
    }
    return true;
}

void BankFile::openStartupFile() {
    const QString dir = settings_.ReadString("Channel Manager Startup File", "Directory", "");
    const QString name = settings_.ReadString("Channel Manager Startup File", "Table Name", "");
    if (name.isEmpty() || !QFileInfo::exists(dir + name)) return;
    table().setDirectory(dir.toStdString());
    table().setFileName(name.toStdString());
    if (!openShared()) return;
    caption_ = "Channel Manager - " + name;
    changed();
}

BankFile::SaveAsResult BankFile::saveAs(const QString& chosen, int filterIndex) {
    if (!isOpen()) return SaveAsResult::NothingWritten;
    QString path = QFileInfo(chosen).absoluteFilePath();
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith('.')) {
        if (filterIndex == 0)
            path += ".DBF";
        else if (filterIndex == 1)
            path += ".CSV";
    }
    const QString current = QString::fromStdString(table().path());
    // Compared after the extension is settled, so "chfile1" onto CHFILE1.DBF is refused too.
    if (QString::compare(QDir::cleanPath(path), QDir::cleanPath(current), Qt::CaseInsensitive) == 0 ||
        QString::compare(QDir::cleanPath(chosen), QDir::cleanPath(current), Qt::CaseInsensitive) == 0) {
        prompter_.message("Cannot copy file to itself.", core::Prompter::Icon::Information);
        return SaveAsResult::Refused;
    }
    if (table().state() != Table::State::Browse) table().Post();
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == "CSV") {
        if (!table().CopyFileText(path.toStdString(), 21)) {
            prompter_.message(QString::fromStdString(table().lastError()), core::Prompter::Icon::Error);
            return SaveAsResult::Failed;
        }
        return SaveAsResult::WroteText;
    }
    if (ext != "DBF") return SaveAsResult::NothingWritten;

    busy(true);
    prompter_.showStatus("Copying file...", false);
    table().SetGaugeHook([this](int percent) {
        prompter_.setProgress(percent);
        prompter_.processEvents();
    });
    const bool copied = table().CopyFile(fullPath(path)) != 0;
    table().SetGaugeHook({});
    SaveAsResult result = SaveAsResult::Failed;
    if (copied) {
        close();
        table().setPath(fullPath(path));
        prompter_.setStatusLine1("Building Index...");
        busy(true);
        if (reopen(true)) buildDefaultTag(table());
        openShared();
        busy(false);
        if (isOpen()) {
            finish("Channel Manager for  - ");
            result = SaveAsResult::CopiedDbf;
        } else {
            changed();
        }
    } else {
        prompter_.hideStatus();
        prompter_.message(QString::fromStdString(table().lastError()), core::Prompter::Icon::Error);
    }
    prompter_.hideStatus();
    busy(false);
    return result;
}

bool BankFile::pack() {
    if (!isOpen()) return false;
    if (table().state() != Table::State::Browse) table().Post();
    // The row shown before stays current: its number drops by the deleted rows in front of it.
    long keep = table().RecNo();
    for (long r = table().RecNo() - 1; r >= 1; --r) {
        const uint8_t* rec = table().recordData(r);
        if (rec && rec[0] == '*') --keep;
    }
    const bool ok = TableFile::pack();
    if (isOpen() && (keep <= 0 || !table().GoTo(keep))) table().First();
    changed();
    return ok;
}

long BankFile::hiddenRowCount() {
    if (!isOpen()) return 0;
    long live = 0;
    for (long r = 1; r <= table().RecCount(); ++r) {
        const uint8_t* rec = table().recordData(r);
        if (rec && rec[0] != '*') ++live;
    }
    const long shown = table().IndexOrder() > 0 ? table().QueryRecCount() : live;
    return live > shown ? live - shown : 0;
}

} // namespace qv::channels
