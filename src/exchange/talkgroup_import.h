// Talkgroup import: every line of a delimited text file becomes one new talkgroup record, its
// fields taken from the positions the user chose or from fixed values.
#pragma once

#include "core/prompter.h"
#include "exchange/import_values.h"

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

enum class TalkgroupPreset {
    None,
    // The talkgroup CSV of the large online radio databases: Decimal, Hex, Alpha Tag, Mode,
    // Description, Tag, Category, named in its header row.
    OnlineTalkgroups,
    // A *GRP.TXT group file: hexadecimal ID first, the name in quotes fourth.
    Grp,
};
// "online-talkgroups" or "grp"; false for another name.
bool talkgroupPresetByName(const QString& name, TalkgroupPreset& preset);

struct TalkgroupImportOptions {
    // As typed: a position from 1 or a column name of the header row; empty: no position.
    std::array<QString, ImportFieldCount> positions;
    QString system, user, cls; // used when their field has no position
    bool customCheck = false;  // Custom Check when it has no position
    bool fromHex = false;      // the talkgroup is hexadecimal in the file
    bool skipHeader = false;   // the first row is a header even if it names no known column
    TalkgroupPreset preset = TalkgroupPreset::None;
    ImportRunOptions run;
};

// What the first rows of the file show the import window.
struct ImportPreview {
    bool read = false; // false: error says why
    QString error;
    char delimiter = '\t';
    TextEncoding encoding = TextEncoding::Cp1252;
    bool header = false; // the first row names the columns
    QStringList items;   // positions 1..n: the header's names, or the first row's values
    bool listEnabled = false;
};
ImportPreview previewImportFile(const QString& path, TextEncoding encoding = TextEncoding::Detect);

// XXXXGRP.TXT: eleven characters with "GRP" (any case) as the 5th to 7th.
bool isGrpFileName(const QString& fileName);
// Talkgroup from position 1 in hexadecimal, channel name from position 4.
void applyGrpPreset(TalkgroupImportOptions& options);

struct ImportResult {
    ImportTally tally;
    long posted = 0; // records added or updated
    bool cancelled = false;
    bool failed = false; // nothing was changed: error says why (also when rows were refused)
    long line = 0;       // the line of the first refused row
    QString error;       // shown to the user already
};

// Reads and checks every row, then adds them to `table` (whose record rules are attached) with
// the status dialog's Cancel. A refused row (named by line, field and value) makes the import
// add nothing, unless options.run.keepGoing skips it; a row whose System and Talkgroup are
// stored already is skipped and counted, or replaces the stored row with options.run.update.
ImportResult ImportTalkgroups(engine::Table& table, core::TalkgroupRules* rules, const QString& path,
                              const TalkgroupImportOptions& options, core::Prompter& prompter);

} // namespace qv::exchange
