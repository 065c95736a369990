// The DBF file header: reading it from bytes with every check a lying file needs, and writing it.
#pragma once

#include "engine/field.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv::engine {

struct DbfHeader {
    uint8_t version = 0x03;
    uint8_t year = 0, month = 1, day = 1; // last update, year since 1900
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t tableFlags = 0;  // 0x01 structural .CDX, 0x02 memo, 0x04 database container
    uint8_t codePage = 0x03; // 0x03 Windows-1252
    FieldList fields;
};

inline constexpr uint8_t kFlagStructuralIndex = 0x01;
inline constexpr uint8_t kCodePage1252 = 0x03;

// Parses and checks a header. `fileSize` is the size of the whole file; `name` is used in errors.
// Throws EngineError naming the file and the fault for anything that cannot be read safely.
DbfHeader parseDbfHeader(const uint8_t* data, size_t available, uint64_t fileSize, const std::string& name);

// Header bytes for the tables we write: FoxPro kind, fields from offset 1, 0x0D terminator and,
// for a Visual FoxPro file, the 263-byte backlink area kept.
std::vector<uint8_t> buildDbfHeader(const DbfHeader& header);

// Writes today's date into a header's last-update bytes.
void stampUpdateDate(uint8_t* header);

// Lays out offsets and the record length from the widths; checks names and types of a new table.
void layoutFields(FieldList& fields);
bool isKnownFieldType(char type);

} // namespace qv::engine
