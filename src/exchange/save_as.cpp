/*
 * Decides what a chosen save name means and copies the open database to a new file. A dialog
 * filter's position, counted from 1, supplies an extension where the name has none, and the final
 * extension picks the kind of output. Copying also switches databases: the same table object is
 * closed, pointed at the copy, indexed and opened again.
 */
#include "exchange/save_as.h"

#include "core/talkgroup_file.h"
#include "core/text_codec.h"

#include <QDir>
#include <QFileInfo>

namespace qv::exchange {

const QStringList& saveFilters() {
    // The first four stand in the order of the extensions in routeSaveAs, so the two lists must
    // change together.
    static const QStringList f = {"DBF (*.DBF)", "HTML (*.HTM)", "trunker.exe Text (*GRP.TXT) ",
                                  "Comma Delimited (*.CSV)", "All (*.*)"};
    return f;
}

int saveFilterIndex(const QString& selected) {
    for (int i = 0; i < saveFilters().size(); ++i)
        if (saveFilters()[i].trimmed() == selected.trimmed()) return i + 1;
    return 0;
}

SaveRoute routeSaveAs(const QString& chosen, int filterIndex, const QString& openDatabase) {
    SaveRoute r;
    const QString cleaned = QDir::cleanPath(chosen);
    if (!openDatabase.isEmpty() && cleaned.toUpper() == QDir::cleanPath(openDatabase).toUpper()) {
        r.itself = true;
        return r;
    }
    r.path = cleaned;
    // A name ending in a dot also has an empty suffix but is kept as typed. With filter 3 "metro"
    // becomes "metroGRP.TXT" and "metrogrp" becomes "metrogrp.TXT"; filters 0 and 5 add nothing.
    if (QFileInfo(cleaned).suffix().isEmpty() && !QFileInfo(cleaned).fileName().endsWith('.')) {
        static const char* const extensions[] = {".DBF", ".HTM", ".TXT", ".CSV"};
        if (filterIndex >= 1 && filterIndex <= 4) {
            // A group file is NAMEGRP.TXT, the form the import recognises.
            if (filterIndex == 3 && !QFileInfo(cleaned).fileName().endsWith("GRP", Qt::CaseInsensitive))
                r.path += "GRP";
            r.path += extensions[filterIndex - 1];
            r.extended = true;
        }
    }
    // Taken from the finished path, so a typed extension outweighs the filter: "list.csv" under
    // filter 1 is still Csv.
    const QString suffix = QFileInfo(r.path).suffix().toUpper();
    if (suffix == "DBF")
        r.kind = SaveKind::Database;
    else if (suffix == "HTM")
        r.kind = SaveKind::Html;
    else if (suffix == "TXT")
        r.kind = SaveKind::GrpTxt;
    else if (suffix == "CSV")
        r.kind = SaveKind::Csv;
    // The name with the added extension may be the open database too.
    if (r.extended && !openDatabase.isEmpty() &&
        r.path.toUpper() == QDir::cleanPath(openDatabase).toUpper()) {
        r.itself = true;
        r.kind = SaveKind::None;
    }
    return r;
}

bool CopyDatabaseAs(core::TalkgroupDatabase& db, const QString& target, core::SettingsStore& settings,
                    core::Prompter& prompter) {
    engine::Table& t = db.table();
    if (!t.isOpen()) return false;
    prompter.setProgressRange(0, 100);
    prompter.setProgress(0);
    t.SetGaugeHook([&prompter](int percent) {
        prompter.setProgress(percent);
        prompter.processEvents();
    });
    prompter.showStatus("Copying file...", false);
    const std::string path = QFileInfo(target).absoluteFilePath().toStdString();
    const int copied = t.CopyFile(path);
    // The hook holds a reference to prompter, which need not outlive this call, so it is removed
    // before either outcome is handled.
    t.SetGaugeHook(nullptr);
    if (!copied) {
        prompter.hideStatus();
        return false;
    }
    // The copy is opened as File, Open opens a file; then it gets its "Default" index built anew.
    t.close();
    const QFileInfo info(QString::fromStdString(path));
    t.setFileName(info.fileName().toStdString());
    t.setDirectory(QDir::toNativeSeparators(info.absolutePath() + "/").toStdString());
    bool indexed = false;
    try {
        t.setExclusive(true);
        t.open();
        prompter.setStatusLine1("Building Index...");
        prompter.processEvents();
        indexed = t.IndexTag("Default", core::kDefaultTagExpression, false, false) != 0;
        t.close();
    } catch (const engine::EngineError&) {
        t.close();
    }
    t.setExclusive(false);
    if (!indexed) prompter.message("Index Creation failed.", core::Prompter::Icon::Warning);
    // A failed index does not stop the copy from being opened; without a "Default" tag no order is
    // set.
    try {
        t.open();
        if (const int tag = t.TagArea("Default")) t.SetOrder(tag);
    } catch (const engine::EngineError& e) {
        prompter.hideStatus();
        prompter.message(core::fromTable(e.what()), core::Prompter::Icon::Error);
        // True although opening failed: the copy was made and the table has already left the old
        // database. The startup settings keep their earlier values, and onFinished is not called.
        return true;
    }
    settings.WriteString("Startup File", "Directory", QString::fromStdString(t.directory()));
    settings.WriteString("Startup File", "Table Name", QString::fromStdString(t.fileName()));
    prompter.hideStatus();
    if (db.onFinished) db.onFinished();
    return true;
}

} // namespace qv::exchange
