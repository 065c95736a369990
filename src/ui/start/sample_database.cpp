#include "ui/start/sample_database.h"

#include "core/prompter.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <set>

namespace qv::ui {

using engine::Table;

QString sampleDirectory() {
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/quorvane/sample";
    for (const QString& dir : {installed, QStringLiteral(QV_SAMPLE_DIR)})
        if (QFileInfo::exists(dir + "/" + kSampleFileName)) return QDir::cleanPath(dir);
    return {};
}

namespace {

// Copies whole or not at all: a copy that fails half-way leaves the target as it was.
bool copyWhole(const QString& from, const QString& to, QString* why) {
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = from + ": " + in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
        *why = to + ": " + out.errorString();
        return false;
    }
    return true;
}

std::string key(const std::string& text) {
    QString k = QString::fromLatin1(text.c_str()).trimmed().toUpper();
    return k.toStdString();
}

// The values of `field` in every record of `table`, trimmed and upper-cased.
std::set<std::string> keysOf(Table& table, const char* field) {
    std::set<std::string> keys;
    const long at = table.RecNo();
    for (table.First(); !table.Eof(); table.Next())
        keys.insert(key(table.getString(field)));
    if (at > 0) table.GoTo(at);
    return keys;
}

// Appends every record of the sample table `name` whose `field` the user's table lacks (or, with
// `only`, whose field is one of those); returns the keys added.
std::set<std::string> addMissing(const QString& sampleDir, const char* name, Table* target, const char* field,
                                 const std::set<std::string>* only = nullptr) {
    std::set<std::string> added;
    if (!target || !target->isOpen()) return added;
    Table sample;
    sample.setPath((sampleDir + "/" + name).toStdString());
    sample.setReadOnly(true);
    sample.open();
    const std::set<std::string> present = only ? std::set<std::string>{} : keysOf(*target, field);
    for (sample.First(); !sample.Eof(); sample.Next()) {
        const std::string k = key(sample.getString(field));
        if (only ? !only->count(k) : present.count(k) > 0) continue;
        target->Append();
        for (const auto& f : sample.fields())
            if (target->fieldIndex(f.name) >= 0) target->setString(f.name, sample.getString(f.name));
        if (target->Post()) {
            added.insert(k);
        } else {
            target->Cancel();
        }
    }
    return added;
}

} // namespace

QString provideSampleDatabase(const QString& sampleDir, const QString& dataDir,
                              const SampleReferenceTables& tables, core::Prompter& prompter) {
    if (sampleDir.isEmpty()) {
        prompter.message("The sample database is not installed with this copy of the program.",
                         core::Prompter::Icon::Warning);
        return {};
    }
    const QString target = QDir(dataDir).filePath(kSampleFileName);
    bool copy = true;
    if (QFileInfo::exists(target))
        copy = prompter.question(QString("%1 is already in %2.\n\nReplace it with a fresh copy of the sample "
                                         "database? Choose No to open the file that is there.")
                                     .arg(kSampleFileName, QDir::toNativeSeparators(dataDir)));
    if (copy) {
        QString why;
        const QString index = QString(kSampleFileName).replace(".DBF", ".CDX");
        // The index goes first: a table whose index could not be replaced would not match it.
        const bool copied = copyWhole(sampleDir + "/" + index, QDir(dataDir).filePath(index), &why) &&
                            copyWhole(sampleDir + "/" + kSampleFileName, target, &why);
        if (!copied) {
            prompter.message("The sample database could not be copied into the data folder.",
                             core::Prompter::Icon::Error, {}, why);
            return {};
        }
    }

    // The sample's system, frequencies, users and classes, added where the user lacks them.
    const bool hadOwn = [&] {
        for (Table* t : {tables.systems, tables.users, tables.classes})
            if (t && t->isOpen() && t->RecCount() > 0) return true;
        return false;
    }();
    QStringList added;
    try {
        const auto systems = addMissing(sampleDir, "QVSYSTMS.DBF", tables.systems, "System");
        addMissing(sampleDir, "QVFREQS.DBF", tables.frequencies, "System", &systems);
        const auto users = addMissing(sampleDir, "QVUSERS.DBF", tables.users, "User");
        const auto classes = addMissing(sampleDir, "QVCLSSES.DBF", tables.classes, "Class");
        const auto counted = [](size_t n, const char* one, const char* many) {
            return n == 1 ? QString("1 %1").arg(one) : QString("%1 %2").arg(n).arg(many);
        };
        if (!systems.empty())
            added << counted(systems.size(), "system with its frequencies", "systems with their frequencies");
        if (!users.empty()) added << counted(users.size(), "user", "users");
        if (!classes.empty()) added << counted(classes.size(), "class", "classes");
    } catch (const engine::EngineError& e) {
        prompter.message("The sample's systems, users and classes could not all be added.",
                         core::Prompter::Icon::Warning, {}, QString::fromLatin1(e.what()));
    }
    if (hadOwn && !added.isEmpty()) {
        const QString last = added.takeLast();
        const QString list = added.isEmpty() ? last : added.join(", ") + " and " + last;
        prompter.message("The sample's " + list +
                             " were added to your reference tables, beside your own entries.",
                         core::Prompter::Icon::Information);
    }
    return target;
}

} // namespace qv::ui
