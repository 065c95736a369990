// Talkgroup import: every line of a delimited text file becomes one new talkgroup record, its
// fields taken from the positions the user chose or from fixed values.
#pragma once

#include "core/prompter.h"

#include <QString>
#include <QStringList>
#include <array>

namespace qv::engine {
class Table;
}
namespace qv::core {
class TalkgroupRules;
}

namespace qv::exchange {

// The fields an import can fill, in the order they are filled.
enum ImportField {
    ISystem,
    ITalkgroup,
    IChName,
    IUser,
    IClass,
    IService,
    INotes,
    IBank,
    IChannel,
    ILockout,
    IDate,
    ICustomTxt,
    ICustomNum,
    ICustomLog,
    ImportFieldCount
};

struct ImportFieldInfo {
    const char* name; // the database field
    int longest;      // characters taken from the line
};
const std::array<ImportFieldInfo, ImportFieldCount>& importFields();
// The field of an import map name such as "CH_Name" or "customtxt"; -1 when none.
int importFieldByName(const QString& name);

struct TalkgroupImportOptions {
    std::array<QString, ImportFieldCount> positions; // as typed; empty: no position
    QString system, user, cls;                       // used when their field has no position
    bool customCheck = false;                        // Custom Check when it has no position
    bool fromHex = false;                            // the talkgroup is hexadecimal in the file
    bool skipHeader = false;
};

// What the first line of the file shows the import window.
struct ImportPreview {
    bool read = false; // false: error says why
    QString error;
    char delimiter = '\t';
    QStringList items; // positions 1..n
    bool listEnabled = false;
};
ImportPreview previewImportFile(const QString& path);

// XXXXGRP.TXT: eleven characters with "GRP" (any case) as the 5th to 7th.
bool isGrpFileName(const QString& fileName);
// Talkgroup from position 1 in hexadecimal, channel name from position 4.
void applyGrpPreset(TalkgroupImportOptions& options);

struct ImportResult {
    long posted = 0;
    bool cancelled = false;
    bool failed = false;
    long line = 0; // the line at which a failure stopped the import
    QString error; // shown to the user already
};

// Appends one record per line to `table` (whose record rules are attached), with the status
// dialog's Cancel. A conversion error stops the import at its line: the records posted before it
// stay, the line's record is not added.
ImportResult ImportTalkgroups(engine::Table& table, core::TalkgroupRules* rules, const QString& path,
                              const TalkgroupImportOptions& options, core::Prompter& prompter);

} // namespace qv::exchange
