// The comma-delimited talkgroup file: sixteen values per record, no header line.
#pragma once

#include "core/prompter.h"
#include "exchange/export_run.h"

namespace qv::engine {
class Table;
}

namespace qv::exchange {

// The line of the record `recno` of `t`, without its line end.
std::string csvLine(const engine::Table& t, long recno);

struct CsvOptions {
    bool header = false; // a first line naming the sixteen values
    bool utf8 = false;   // UTF-8 with its byte-order mark instead of the table's Windows-1252
    // A value a spreadsheet would run as a formula (starting with = + - @) gets a leading
    // apostrophe, so opening the file runs nothing.
    bool safeFormulas = false;
};

// The header line the option writes: the names an import maps by.
std::string csvHeader();

ExportResult ExportCsv(engine::Table& talkgroups, const QString& path, core::Prompter& prompter,
                       const CsvOptions& options = {});

} // namespace qv::exchange
