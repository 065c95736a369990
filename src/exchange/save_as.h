// Save As: which writer a chosen file name goes to, and the copy of the open talkgroup database
// that becomes the open database and the start-up file.
#pragma once

#include "core/prompter.h"
#include "core/settings_store.h"

#include <QString>

namespace qv::core {
class TalkgroupDatabase;
}

namespace qv::exchange {

enum class SaveKind { None, Database, Html, GrpTxt, Csv };

// The save dialog's filter list, index 1 to 5 in this order.
const QStringList& saveFilters();
// The index (1-5) of a filter as a file dialog hands it back: dialogs drop the blank that ends the
// group-file filter's text, so texts are compared without surrounding blanks. 0 for none.
int saveFilterIndex(const QString& selectedFilter);

struct SaveRoute {
    SaveKind kind = SaveKind::None;
    QString path;          // with the extension the filter index added
    bool itself = false;   // the open database was chosen: "Cannot copy file to itself."
    bool extended = false; // an extension was added to the chosen name
};

// `openDatabase` is the open database's full path (empty when none is open).
SaveRoute routeSaveAs(const QString& chosen, int filterIndex, const QString& openDatabase);

// Copies the open database to `target`, opens the copy in its place with a fresh "Default" index
// and remembers it as the start-up file. False when the copy failed: the database that was open
// stays open.
bool CopyDatabaseAs(core::TalkgroupDatabase& db, const QString& target, core::SettingsStore& settings,
                    core::Prompter& prompter);

} // namespace qv::exchange
