// Reading and setting the current record's fields by name.
#include "engine/table.h"

#include "engine/value_text.h"

#include <cstring>

namespace qv::engine {

// ------------------------------------------------------------------ fields

int Table::fieldOrThrow(std::string_view name) const {
    int idx = findField(header_.fields, name);
    // An unknown name is an exception here, not a return of 0 with lastError_ set as in the copy
    // and create methods.
    if (idx < 0) throw EngineError(path() + ": no field named " + std::string(name));
    return idx;
}

uint8_t* Table::writableBuffer(std::string_view field, int& index) {
    // The name is resolved before the state is tested, so an unknown field is reported even
    // outside edit or insert mode.
    index = fieldOrThrow(field);
    if (state_ != State::Edit && state_ != State::Insert)
        throw EngineError(path() + ": the table is not in edit or insert mode");
    // The setters write into buffer_, not into the table's file. The pointer is to the field's
    // first byte, and callers must stay within the field's width.
    return buffer_.data() + header_.fields[size_t(index)].offset;
}

std::string Table::fieldText(int fieldIndex, const uint8_t* record) const {
    // A missing record or an index out of range gives an empty string instead of throwing.
    if (!record || fieldIndex < 0 || fieldIndex >= static_cast<int>(header_.fields.size())) return {};
    return valueText(header_.fields[size_t(fieldIndex)], record);
}

std::string Table::getString(std::string_view field) const {
    return fieldText(fieldOrThrow(field), currentData());
}

long long Table::getInteger(std::string_view field) const {
    // Looked up before the record is, so a wrong name throws even when there is no current record;
    // a valid name then gives 0.
    const int idx = fieldOrThrow(field);
    const uint8_t* rec = currentData();
    return rec ? valueInteger(header_.fields[size_t(idx)], rec) : 0;
}

double Table::getFloat(std::string_view field) const {
    const int idx = fieldOrThrow(field);
    const uint8_t* rec = currentData();
    return rec ? valueFloat(header_.fields[size_t(idx)], rec) : 0.0;
}

bool Table::getBool(std::string_view field) const {
    const int idx = fieldOrThrow(field);
    const uint8_t* rec = currentData();
    return rec && valueBool(header_.fields[size_t(idx)], rec);
}

Date Table::getDate(std::string_view field) const {
    const int idx = fieldOrThrow(field);
    const uint8_t* rec = currentData();
    Date d;
    // Without a current record the date keeps the values a fresh Date has.
    if (rec) valueDate(header_.fields[size_t(idx)], rec, d.year, d.month, d.day);
    return d;
}

bool Table::isEmpty(std::string_view field) const {
    // Judged by the text, so it is also true when there is no current record.
    return getString(field).empty();
}

void Table::setString(std::string_view field, std::string_view text) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    // A value that does not fit raises EngineError from here to the caller; AppendFrom catches the
    // same error and blanks the field.
    setValueText(header_.fields[size_t(idx)], p, text);
}

void Table::setInteger(std::string_view field, long long value) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    // The number travels as a double, which holds every whole number exactly up to 2 to the 53rd.
    setValueNumber(header_.fields[size_t(idx)], p, static_cast<double>(value));
}

void Table::setFloat(std::string_view field, double value) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    setValueNumber(header_.fields[size_t(idx)], p, value);
}

void Table::setBool(std::string_view field, bool value) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    const FieldDef& f = header_.fields[size_t(idx)];
    // A logical field stores one letter, T or F; any other type is given the number 1 or 0 and
    // formatted by its own rules.
    if (f.type == 'L')
        *p = value ? 'T' : 'F';
    else
        setValueNumber(f, p, value ? 1 : 0);
}

void Table::setDate(std::string_view field, const Date& date) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    setValueDate(header_.fields[size_t(idx)], p, date.year, date.month, date.day);
}

void Table::clearField(std::string_view field) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    // Blanks exactly this field's bytes whatever its type, with no conversion that could refuse
    // the value.
    std::memset(p, ' ', header_.fields[size_t(idx)].width);
}

} // namespace qv::engine
