/*
 * Supplies the grid's column arrangement, the text of its cells and the order of its rows. Columns
 * are kept in three settings sections under the same key, the position counted from 0. Cell text
 * is built from the raw record bytes and the field definition, and the row order comes either from
 * the table's visible records or from a sort done here over every live record.
 */
#include "channels/channel_grid.h"

#include "channels/channel_values.h"
#include "core/text_codec.h"
#include "engine/value_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>

namespace qv::channels {

const std::vector<GridColumn>& defaultGridColumns() {
    static const std::vector<GridColumn> columns = {
        {2, "Ch.#"},      {4, "Frequency"},     {3, "Mode"},    {10, "Alpha Tag"}, {5, "Tone"},
        {12, "Lock Out"}, {13, "Delay"},        {6, "Trunked"}, {15, "Attenuate"}, {17, "Tape"},
        {19, "Beep"},     {16, "Step Size"},    {7, "User"},    {8, "Class"},      {9, "Service"},
        {20, ""},         {14, "Delay Amount"},
    };
    return columns;
}

std::vector<GridColumn> storedGridColumns(const core::SettingsStore& settings) {
    // Positions are read from 0 until a field number is missing or outside 1..20, so a gap ends
    // the list: with 0, 1 and 3 stored, only 0 and 1 are used.
    std::vector<GridColumn> out;
    for (int i = 0;; ++i) {
        const QString key = QString::number(i);
        const int field = settings.ReadInteger("Channel Manager DBFieldNumber", key, -1);
        if (field < 1 || field > 20) break;
        GridColumn c{field, settings.ReadString("Channel Manager DBGridTitle", key, ""),
                     settings.ReadInteger("Channel Manager DBGridWidth", key, -1)};
        out.push_back(c);
    }
    return out.empty() ? defaultGridColumns() : out;
}

void storeGridColumns(core::SettingsStore& settings, const std::vector<GridColumn>& columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString key = QString::number(i);
        settings.WriteInteger("Channel Manager DBGridWidth", key, columns[i].width);
        settings.WriteString("Channel Manager DBGridTitle", key, columns[i].title);
        settings.WriteInteger("Channel Manager DBFieldNumber", key, columns[i].field);
    }
}

QString displayText(const engine::FieldDef& f, const uint8_t* record) {
    const std::string raw = engine::valueText(f, record);
    if (f.type == 'L') return raw == "T" ? "True" : raw == "F" ? "False" : QString();
    // This test comes before the number formats, so that a blank numeric field shows as blank and
    // not as 0.
    if (raw.empty()) return {};
    if (f.type == 'N' || f.type == 'F') {
        const double v = engine::valueFloat(f, record);
        const std::string name = f.name;
        // Compares the whole field name without regard to case; a different length is no match.
        auto is = [&](const char* n) {
            return std::equal(name.begin(), name.end(), n, n + std::strlen(n),
                              [](char a, char b) { return std::toupper(a) == std::toupper(b); });
        };
        if (is("FREQUENCY")) return frequencyDisplay(v);
        if (is("STEPSIZE")) return stepDisplay(v);
        if (is("TONE")) return toneDisplay(v);
        return QString::number(engine::valueInteger(f, record));
    }
    return core::fromTable(raw);
}

std::vector<long> rowsInWindowOrder(engine::Table& table, bool all) {
    std::vector<long> rows;
    for (uint32_t r : table.visibleRecords())
        rows.push_back(long(r));
    if (!all) return rows;
    // The hidden rows take their place after the shown row of the same key, in file order.
    const auto key = [&](long r) {
        // Channel is compared as a number, so channel 9 sorts before channel 10. The indexes count
        // from 0: fs[1] is the field that the grid columns call 2.
        const uint8_t* rec = table.recordData(r);
        const auto& fs = table.fields();
        QString bank = QString::fromStdString(engine::valueText(fs[0], rec)).toUpper();
        QString mode = QString::fromStdString(engine::valueText(fs[2], rec)).toUpper();
        return std::make_tuple(bank, engine::valueInteger(fs[1], rec), mode);
    };
    std::vector<std::pair<decltype(key(1)), long>> every;
    for (long r = 1; r <= table.RecCount(); ++r) {
        const uint8_t* rec = table.recordData(r);
        // An asterisk in the first byte marks a deleted xBase record.
        if (rec && rec[0] != '*') every.emplace_back(key(r), r);
    }
    // Stability keeps rows with equal keys in ascending record number, the order in which they
    // were collected.
    std::stable_sort(every.begin(), every.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.clear();
    for (const auto& e : every)
        rows.push_back(e.second);
    return rows;
}

} // namespace qv::channels
