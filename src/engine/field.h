// Field layout of a DBF record, shared by the file reader, expressions and indexes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::engine {

// Raised for I/O failures and files the engine refuses; the message names the file and the fault.
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct FieldDef {
    std::string name;  // as stored in the file (upper case for the tables we create)
    char type = 'C';   // C N F L D, and read as text: I B Y T M G (also '+', '@', 'O', 'Q', 'V', 'W')
    uint8_t width = 0; // bytes in the record
    uint8_t decimals = 0;
    uint32_t offset = 0; // from the start of the record; byte 0 of a record is the deletion flag
};

using FieldList = std::vector<FieldDef>;

// A field or tag name we write: a letter, then letters, digits or underscores, 10 at most.
bool validName(std::string_view name);

// Case-insensitive (ASCII) lookup; -1 when absent.
int findField(const FieldList& fields, std::string_view name);

} // namespace qv::engine
