// The HTML report: one page with titles, a table of contents, and a section per run of the same
// system with its system data, frequencies and talkgroups. Written front to back as it goes.
#pragma once

#include "core/prompter.h"
#include "exchange/export_run.h"
#include "exchange/report_settings.h"

#include <QDateTime>
#include <string_view>

namespace qv::engine {
class Table;
}

namespace qv::exchange {

struct HtmlSources {
    engine::Table& talkgroups;        // walked in its current order under its filter
    engine::Table* systems = nullptr; // null or closed: no system data
    engine::Table* frequencies = nullptr;
};

// A talkgroup whose Custom Text is "NOPUB" or "NOPUBEMAIL" (any case) is left out of the page.
bool unpublished(std::string_view customText);

// `now` is the time printed under the titles (the current time when invalid).
ExportResult ExportHtmlReport(const HtmlSources& sources, const ReportSettings& settings, const QString& path,
                              core::Prompter& prompter, const QDateTime& now = {});

} // namespace qv::exchange
