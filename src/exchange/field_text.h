// The text forms in which exports write field values, and the escapes of the two formats that
// need one.
#pragma once

#include "engine/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qv::exchange {

// A number as stored, in its shortest decimal form: no blanks, no trailing zeros after the point,
// no point without decimals, a leading 0 before the point (7, 851.0125, 0.5). Empty stays empty.
std::string shortestNumber(std::string_view stored);

// Reads fields of any record by name without moving the table's current record. A field the
// table does not have reads as empty text.
class RecordReader {
  public:
    RecordReader(const engine::Table& table, const std::vector<const char*>& names);
    // Text form of field `index` (position in `names`): C without trailing blanks, numbers in
    // their shortest form, dates MM/DD/YYYY, logicals "T"/"F" (empty when blank).
    std::string text(const uint8_t* record, size_t index) const;
    void appendText(std::string& out, const uint8_t* record, size_t index) const;
    bool flag(const uint8_t* record, size_t index) const; // a set logical
    bool has(size_t index) const { return fields_[index] != nullptr; }

  private:
    std::vector<const engine::FieldDef*> fields_;
};

// `&`, `<`, `>` and `"` as entities, so a value cannot open markup in a page.
void appendHtmlEscaped(std::string& out, std::string_view value);
// A CSV value: in double quotes with inner quotes doubled when it holds a comma, a double quote or
// a line break; otherwise as it is.
void appendCsvValue(std::string& out, std::string_view value);

// ASCII and Windows-1252 letters compared without regard to case, as the engine's UPPER() does.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
std::string upperText(std::string_view text);

// The records of `table` in its current order, under no filter (deleted ones hidden as the table
// says). The filter in force and the current record are put back afterwards.
std::vector<uint32_t> allRecordsInOrder(engine::Table& table);

} // namespace qv::exchange
