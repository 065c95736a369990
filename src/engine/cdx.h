// FoxPro compound index (.CDX) files: the image of a whole file from tags, and tags from an image.
#pragma once

#include "engine/field.h"
#include "engine/file_io.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv::engine::cdx {

struct Tag {
    std::string name;          // upper case, at most 10 characters
    std::string expression;    // key expression text as given to IndexTag
    std::string forExpression; // condition; we always write none, but read what is there
    bool unique = false;
    bool descending = false;
    char keyType = 'C'; // 'C' blank-padded text; 'N'/'D' 8-byte key form; 'L' one byte
    uint16_t keyLength = 0;
    // Entries in ascending byte order of key, ties by record number (a descending tag is walked
    // from the end). keys holds recnos.size() * keyLength bytes.
    std::vector<uint8_t> keys;
    std::vector<uint32_t> recnos; // 1-based record numbers
    uint32_t headerOffset = 0;    // where read() found the tag's header
};

// Reserved bytes of the file's header where this program notes which state of the table the
// index file describes (FileVersion of the table). Other programs leave them or clear them;
// either way a table they changed no longer matches.
inline constexpr uint32_t kStampOffset = 448;
inline constexpr size_t kStampSize = 48;
std::array<uint8_t, kStampSize> stampFor(const FileVersion& table);

// The bytes of a complete .CDX file holding `tags` (tag directory sorted by name).
std::vector<uint8_t> write(const std::vector<Tag>& tags);

// Reads every tag of a .CDX image. keyTypeOf maps a tag's key expression to its key type so that
// trimmed trailing bytes are restored (blanks for 'C', zero bytes otherwise).
// Throws EngineError naming the fault when the image is truncated or inconsistent; never reads
// outside [data, data + size) and never loops forever on cyclic page links.
std::vector<Tag> read(const uint8_t* data, size_t size,
                      const std::function<char(const std::string& expression)>& keyTypeOf);
// The same from an index file, reading only the pages it needs: without entries, the tag
// directory and the tags' headers only. readEntries then reads one such tag's entries.
std::vector<Tag> read(const PosixFile& file,
                      const std::function<char(const std::string& expression)>& keyTypeOf, bool withEntries);
void readEntries(const PosixFile& file, Tag& tag);

} // namespace qv::engine::cdx
