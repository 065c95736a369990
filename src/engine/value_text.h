// Reading and writing one field value in a record's bytes, as text, number, logical or date.
#pragma once

#include "engine/field.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::engine {

// Text forms: C without trailing blanks; N/F as stored without surrounding blanks (bad text reads
// as empty); L "T"/"F" (blank reads empty); D "MM/DD/YYYY" (blank or invalid reads empty);
// I, B, Y, T, M, G as readable text.
std::string valueText(const FieldDef& f, const uint8_t* record);
// valueText appended to `out`, for loops over many values that should not build a string each.
void appendValueText(std::string& out, const FieldDef& f, const uint8_t* record);
std::string rawCharacter(const FieldDef& f, const uint8_t* record);
long long valueInteger(const FieldDef& f, const uint8_t* record);
double valueFloat(const FieldDef& f, const uint8_t* record);
bool valueBool(const FieldDef& f, const uint8_t* record);
bool valueDate(const FieldDef& f, const uint8_t* record, int& year, int& month, int& day);

// Writers take a pointer to the field's bytes. Throw EngineError for text that the field cannot
// hold (not a number, not a date, a number too wide for the field).
void setValueText(const FieldDef& f, uint8_t* field, std::string_view text);
void setValueNumber(const FieldDef& f, uint8_t* field, double value);
void setValueDate(const FieldDef& f, uint8_t* field, int year, int month, int day);

// xBase delimited layout: C in double quotes, D as YYYYMMDD, L as T/F, numbers as stored.
std::string delimitedText(const FieldDef& f, const uint8_t* record);

bool numericTextValid(const uint8_t* p, size_t width);
bool dateTextValid(const uint8_t* p);

} // namespace qv::engine
