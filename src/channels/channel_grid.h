// What the Channel Manager's grid shows: its columns (stored per position in the settings) and
// the text of a value in the bank file's display formats. The command-line listing shows the same.
#pragma once

#include "core/settings_store.h"
#include "engine/table.h"

#include <QString>
#include <vector>

namespace qv::channels {

struct GridColumn {
    int field; // 1..20, the bank file's field number
    QString title;
    int width = -1; // -1: the grid's own
};

const std::vector<GridColumn>& defaultGridColumns();
// The stored arrangement ("Channel Manager DBGridWidth", "...DBGridTitle", "...DBFieldNumber"),
// or the default columns when nothing valid is stored.
std::vector<GridColumn> storedGridColumns(const core::SettingsStore& settings);
void storeGridColumns(core::SettingsStore& settings, const std::vector<GridColumn>& columns);

// A field's value as the grid shows it: "###.0000" frequencies, "#.0000" steps, "###.0" tones,
// logicals "True"/"False", an empty field empty.
QString displayText(const engine::FieldDef& field, const uint8_t* record);

// The rows in the window's order, or with `all` every live row (also those the unique tag hides)
// in the same order.
std::vector<long> rowsInWindowOrder(engine::Table& table, bool all);

} // namespace qv::channels
