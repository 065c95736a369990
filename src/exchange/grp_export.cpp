/*
 * Writes one text line per visible talkgroup record, with an ID, a colour, a priority and a name.
 * ExportGrpTxt first indexes the class table by upper-case name when either source setting is 0.
 * For each record it then gathers a GrpSources, lets grpColorPriority choose the two numbers and
 * has grpLine build the text. Those two functions touch no table or file, so they can be used by
 * themselves.
 */
#include "exchange/grp_export.h"

#include "engine/table.h"
#include "exchange/field_text.h"
#include "tools/talkgroup_id.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace qv::exchange {

GrpOptions GrpOptions::read(const core::SettingsStore& settings) {
    GrpOptions o;
    o.colorSource = settings.ReadInteger(kGrpSection, "Color Source", 0);
    o.prioritySource = settings.ReadInteger(kGrpSection, "Priority Source", 0);
    o.exportIdAsDecimal = settings.ReadBool(kGrpSection, "Export ID As Decimal", true);
    return o;
}

namespace {

// A Custom # value rounded half to even (2.5 gives 2, 3.5 gives 4); empty gives 0.
int roundedNumber(const std::string& text) {
    if (text.empty()) return 0;
    const double v = std::nearbyint(std::strtod(text.c_str(), nullptr));
    // The clamp comes before the conversion because turning a double outside the range of int into
    // an int is undefined; 3000000000 gives 2147483647.
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return int(v);
}

int numberOf(const std::string& text) {
    return text.empty() ? 0 : int(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

std::pair<int, int> grpColorPriority(const GrpOptions& o, const GrpSources& s) {
    // These fallbacks stand when the class is unknown or the source setting has an unlisted
    // number. With colour from a class holding 4 and 2, and priority from a Custom # of 2.5, the
    // result is colour 4 and priority 2.
    int color = kFallbackColor, priority = kFallbackPriority;
    if (s.classColorPriority) {
        if (o.colorSource == 0) color = s.classColorPriority->first;
        if (o.prioritySource == 0) priority = s.classColorPriority->second;
    }
    switch (o.colorSource) {
    case 1:
        color = roundedNumber(s.customNum);
        break;
    case 2:
        color = tools::readWholeInteger(s.customText).value_or(kFallbackColor);
        break;
    case 3:
        color = kFallbackColor;
        break;
    default:
        break;
    }
    switch (o.prioritySource) {
    case 1:
        priority = roundedNumber(s.customNum);
        break;
    case 2:
        // Text that is no whole integer gives priority 0 here, not the fallback 9; the colour case
        // above does use its fallback of 7.
        priority = tools::readWholeInteger(s.customText).value_or(0);
        break;
    case 3:
        priority = 0;
        break;
    default:
        break;
    }
    return {color, priority};
}

std::optional<std::string> grpLine(std::string_view talkgroup, std::string_view name, int color, int priority,
                                   bool exportIdAsDecimal) {
    const auto id = tools::readWholeInteger(talkgroup);
    if (!id) return std::nullopt;
    std::string out = tools::ValueToHex(*id);
    out += ',' + std::to_string(color) + ',' + std::to_string(priority) + ",\"";
    out.append(name);
    // Shorter names are padded to 19 characters so that the bracketed IDs line up; longer ones are
    // written whole. DISPATCH gets 11 spaces, and talkgroup 1234 follows as ( 1234), padded on the
    // left to five.
    if (name.size() < 19) out.append(19 - name.size(), ' ');
    if (exportIdAsDecimal) {
        out.push_back('(');
        if (talkgroup.size() < 5) out.append(5 - talkgroup.size(), ' ');
        out.append(talkgroup);
        out.push_back(')');
    }
    out += "\",339bc0df";
    return out;
}

ExportResult ExportGrpTxt(engine::Table& t, engine::Table* classes, const GrpOptions& options,
                          const QString& path, core::Prompter& prompter) {
    // The first class record of each name (ignoring case), read once rather than searched per record.
    std::unordered_map<std::string, std::pair<int, int>> classMap;
    if ((options.colorSource == 0 || options.prioritySource == 0) && classes && classes->isOpen()) {
        RecordReader c(*classes, {"Class", "Color", "Priority"});
        for (uint32_t r : allRecordsInOrder(*classes)) {
            const uint8_t* rec = classes->recordData(long(r));
            classMap.try_emplace(upperText(c.text(rec, 0)), numberOf(c.text(rec, 1)),
                                 numberOf(c.text(rec, 2)));
        }
    }

    ExportRun run(prompter, path);
    const std::vector<uint32_t> records = t.visibleRecords();
    if (!run.start("Generating Trunker *GRP.TXT File...", long(records.size()))) return {};
    RecordReader f(t, {"Talkgroup", "CH_Name", "Class", "CustomNum", "CustomTXT"});
    long written = 0;
    bool completed = true;
    for (uint32_t r : records) {
        const uint8_t* rec = t.recordData(long(r));
        GrpSources s;
        if (!classMap.empty()) {
            auto it = classMap.find(upperText(f.text(rec, 2)));
            if (it != classMap.end()) s.classColorPriority = it->second;
        }
        s.customNum = f.text(rec, 3);
        s.customText = f.text(rec, 4);
        const auto [color, priority] = grpColorPriority(options, s);
        // A talkgroup without a whole-integer ID gives no line and is not counted, yet the step
        // below still runs, so progress covers each record.
        if (auto line = grpLine(f.text(rec, 0), f.text(rec, 1), color, priority, options.exportIdAsDecimal)) {
            run.file().line(*line);
            ++written;
        }
        if (!run.step()) {
            completed = false;
            break;
        }
    }
    return run.finish(written, completed);
}

} // namespace qv::exchange
