#include "core/mass_change.h"

#include "core/prompter.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "engine/value_text.h"
#include "tools/talkgroup_id.h"

#include <QRegularExpression>

namespace qv::core {

using engine::EngineError;
using engine::Table;

namespace {
const char* const kSelectFirst = "Please select 1 or more rows first.";
}

QString expandTwoDigitYear(const QString& date) {
    static const QRegularExpression shortYear(R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2})\s*$)");
    const auto m = shortYear.match(date);
    if (!m.hasMatch()) return date;
    const int yy = m.captured(3).toInt();
    return QString("%1/%2/%3").arg(m.captured(1), m.captured(2)).arg(yy < 50 ? 2000 + yy : 1900 + yy);
}

BulkRecords::BulkRecords(Table& table, Prompter& prompter) : table_(table), prompter_(prompter) {}

bool BulkRecords::prepare(MassChangeOptions& o) {
    // Only mm/dd/yyyy or mm/dd/yy (or nothing, which empties the date): a year cut to three
    // digits or any other form is refused before a record changes.
    static const QRegularExpression dateForm(R"(^\s*(\d{1,2}/\d{1,2}/(\d{2}|\d{4}))?\s*$)");
    if (o.date && !dateForm.match(*o.date).hasMatch()) {
        prompter_.message(
            QString("'%1' is not a date for Date: type it as mm/dd/yyyy.").arg(o.date->trimmed()),
            Prompter::Icon::Error);
        return false;
    }
    if (o.date) *o.date = expandTwoDigitYear(*o.date);
    const std::pair<const char*, const std::optional<QString>*> typed[] = {{"Date", &o.date},
                                                                           {"CustomNum", &o.customNumber}};
    for (const auto& [name, text] : typed) {
        const int index = table_.fieldIndex(name);
        if (!*text || index < 0) continue;
        const engine::FieldDef& field = table_.fields()[size_t(index)];
        std::vector<uint8_t> scratch(field.width);
        try {
            engine::setValueText(field, scratch.data(), toTable(**text));
        } catch (const EngineError& e) {
            prompter_.message(fromTable(e.what()), Prompter::Icon::Error);
            return false;
        }
    }
    return true;
}

void BulkRecords::runLoop(size_t count, Result& result, bool batched,
                          const std::function<bool(size_t)>& step) {
    QString failure;
    // Tag upkeep and the index file wait for the end of the loop (what a TableBatch does), ended
    // by hand so that a failing index write is reported like any other, never from a destructor.
    if (batched) table_.beginBatch();
    try {
        for (size_t i = 0; i < count; ++i) {
            if (!step(i)) continue;
            ++result.records;
            prompter_.processEvents();
            if (prompter_.cancelRequested()) {
                result.cancelled = true;
                break;
            }
        }
    } catch (const EngineError& e) {
        failure = fromTable(e.what());
    }
    if (!failure.isEmpty()) table_.Cancel(); // the record in hand when the engine failed
    if (batched) {
        try {
            table_.endBatch();
        } catch (const EngineError& e) {
            if (failure.isEmpty()) failure = fromTable(e.what());
        }
    }
    prompter_.hideStatus();
    if (!failure.isEmpty()) prompter_.message(failure, Prompter::Icon::Error);
}

void BulkRecords::MyUpdateRecord(const MassChangeOptions& o, int& counter) {
    Table& t = table_;
    t.Edit();
    const std::pair<const char*, const std::optional<QString>*> texts[] = {
        {"System", &o.system},   {"User", &o.user},   {"Class", &o.cls},
        {"Service", &o.service}, {"Notes", &o.notes}, {"Bank", &o.bank}};
    for (const auto& [field, value] : texts)
        if (*value) t.setString(field, toTable(**value));
    if (o.renumberFrom) t.setInteger("Channel", counter++);
    if (o.lockout) t.setBool("Lockout", *o.lockout);
    if (o.date) t.setString("Date", toTable(*o.date));
    if (o.customText) t.setString("CustomTXT", toTable(*o.customText));
    if (o.customNumber) t.setString("CustomNum", toTable(*o.customNumber));
    if (o.customLog) t.setBool("CustomLog", *o.customLog);
    if (o.talkgroupConversion && *o.talkgroupConversion >= 0 &&
        *o.talkgroupConversion < tools::kTalkgroupConversionCount) {
        const auto conversion = static_cast<tools::TalkgroupConversion>(*o.talkgroupConversion);
        // A talkgroup the conversion does not accept stays as it is; the other changes still apply.
        if (auto converted = tools::convertTalkgroup(conversion, t.getString("Talkgroup")))
            t.setString("Talkgroup", *converted);
    }
    if (o.beepAlert) t.setBool("BeepAlert", *o.beepAlert);
    prompter_.setStatusLine1(fromTable(t.getString("Talkgroup")));
    prompter_.setProgress(++progress_);
    t.Post();
}

BulkRecords::Result BulkRecords::changeVisible() {
    Table& t = table_;
    const long count = t.QueryRecCount();
    std::optional<MassChangeOptions> options = chooseOptions ? chooseOptions(count) : std::nullopt;
    if (!options || !prepare(*options)) return {};
    if (!prompter_.question("Are you sure you want to change all of these records?")) return {};
    Result result{true};
    int counter = options->renumberFrom.value_or(1);
    const int order = t.IndexOrder();
    // File order: a changed key field must not move the record under the walk.
    t.IndexClose();
    prompter_.showStatus();
    prompter_.setCancelRequested(false);
    progress_ = 0;
    prompter_.setProgressRange(0, int(count));
    prompter_.setProgress(0);
    // When a changed record leaves the filter the walk could start again from the first visible
    // record. Every record before the current one has been changed or was never visible (and an
    // untouched record cannot become visible), so such a restart would only come back to the
    // changed records that stayed visible and change them a second time, converting or
    // renumbering them twice. One walk in file order reaches each record once.
    runLoop(size_t(t.RecCount()), result, true, [&](size_t i) {
        const long r = long(i) + 1;
        if (!t.isVisible(r)) return false;
        t.GoTo(r);
        MyUpdateRecord(*options, counter);
        return true;
    });
    if (restoreOrder)
        restoreOrder();
    else
        t.SetOrder(order);
    return result;
}

BulkRecords::Result BulkRecords::changeSelected(const std::vector<long>& recnos) {
    if (recnos.empty()) {
        prompter_.message(kSelectFirst);
        return {};
    }
    std::optional<MassChangeOptions> options =
        chooseOptions ? chooseOptions(long(recnos.size())) : std::nullopt;
    if (!options || !prepare(*options)) return {};
    if (!prompter_.question("Are you sure you want to Change All of these Selected records?")) return {};
    Result result{true};
    int counter = options->renumberFrom.value_or(1);
    prompter_.showStatus("Changing...");
    prompter_.setCancelRequested(false);
    progress_ = 0;
    prompter_.setProgressRange(0, int(recnos.size()));
    prompter_.setProgress(0);
    runLoop(recnos.size(), result, true, [&](size_t i) {
        if (!table_.GoTo(recnos[i])) return false;
        MyUpdateRecord(*options, counter);
        return true;
    });
    return result;
}

BulkRecords::Result BulkRecords::deleteVisible() {
    if (!prompter_.question("Are you sure you want to delete all of these records?")) return {};
    Result result{true};
    Table& t = table_;
    t.First();
    prompter_.showStatus("Deleting...");
    // Taken before the first deletion: with deleted records shown a deletion leaves the record
    // where it is, so walking by the cursor would never get past it.
    const std::vector<uint32_t> visible = t.visibleRecords();
    prompter_.setProgressRange(0, int(visible.size()));
    prompter_.setProgress(0);
    runLoop(visible.size(), result, false, [&](size_t i) {
        if (!t.GoTo(visible[i]) || t.Deleted()) return false;
        t.Delete();
        prompter_.setProgress(int(i + 1));
        return true;
    });
    if (clearFilters) clearFilters();
    return result;
}

BulkRecords::Result BulkRecords::deleteSelected(const std::vector<long>& recnos) {
    if (recnos.empty()) {
        prompter_.message(kSelectFirst);
        return {};
    }
    if (!prompter_.question("Are you sure you want to Delete All of these Selected records?")) return {};
    Result result{true};
    prompter_.showStatus("Deleting...");
    prompter_.setCancelRequested(false);
    prompter_.setProgressRange(0, int(recnos.size()));
    prompter_.setProgress(0);
    runLoop(recnos.size(), result, false, [&](size_t i) {
        if (!table_.GoTo(recnos[i])) return false;
        prompter_.setProgress(int(i));
        table_.Delete();
        return true;
    });
    return result;
}

} // namespace qv::core
