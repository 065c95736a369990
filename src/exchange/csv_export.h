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

ExportResult ExportCsv(engine::Table& talkgroups, const QString& path, core::Prompter& prompter);

} // namespace qv::exchange
