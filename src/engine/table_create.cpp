// Creating a table file: CreateNew, CreateField per field, CreateExec.
#include "engine/table.h"

#include "engine/codepage.h"

#include <algorithm>

namespace qv::engine {

// ------------------------------------------------------------------ creation

int Table::CreateNew(const std::string& path, int kind, int fieldCount) {
    lastError_.clear();
    // A pending definition is dropped even if the new arguments are then refused. An empty
    // createPath_ is how CreateField and CreateExec know that no creation is under way.
    createFields_.clear();
    createPath_.clear();
    if (path.empty() || fieldCount <= 0 || fieldCount > 255 || (kind != 2 && kind != 1 && kind != 3)) {
        lastError_ = "CreateNew: bad file name, kind or field count";
        return 0;
    }
    // Only remembered here; no file is touched until CreateExec.
    createPath_ = path;
    createKind_ = kind;
    createExpected_ = fieldCount;
    return 1;
}

int Table::CreateField(const std::string& name, char type, int width, int decimals) {
    if (createPath_.empty()) return 0;
    FieldDef f;
    // Upper-cased before the checks, so "Name" and "NAME" count as a repeat.
    f.name = upperAscii(name);
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type)));
    if (!validName(f.name) || findField(createFields_, f.name) >= 0) {
        lastError_ = "CreateField: bad or repeated field name '" + name + "'";
        return 0;
    }
    switch (f.type) {
    case 'C':
        if (width < 1 || width > 255) width = -1; // the width byte holds up to 255; QVSYSTMS.DBF uses it
        decimals = 0;
        break;
    case 'N':
    case 'F':
        // Decimals need room for the point and one digit before it: width 5 allows at most 3, as
        // in 9.999. A width of -1 marks the field as refused for the test after the switch.
        if (width < 1 || width > 20 || decimals < 0 || (decimals > 0 && decimals > width - 2)) width = -1;
        break;
    // Logical and date fields have fixed widths, so the caller's width and decimals are ignored.
    case 'L':
        width = 1;
        decimals = 0;
        break;
    case 'D':
        width = 8;
        decimals = 0;
        break;
    default:
        width = -1;
    }
    // A refused field is not added, so CreateExec will find the count short unless a valid one is
    // supplied in its place.
    if (width < 0) {
        lastError_ = "CreateField: bad type, width or decimals for '" + name + "'";
        return 0;
    }
    f.width = static_cast<uint8_t>(width);
    f.decimals = static_cast<uint8_t>(decimals);
    createFields_.push_back(f);
    return 1;
}

int Table::CreateExec() {
    if (createPath_.empty() || static_cast<int>(createFields_.size()) != createExpected_) {
        lastError_ = "CreateExec: field count does not match CreateNew";
        return 0;
    }
    DbfHeader h;
    h.version = 0x03;
    h.codePage = kCodePage1252;
    h.fields = createFields_;
    layoutFields(h.fields);
    // Starts at 1 for the deletion mark: fields of 10 and 8 bytes make a record of 19. The sum is
    // kept in 32 bits so that it can be tested before it is narrowed to 16.
    uint32_t length = 1;
    for (const auto& f : h.fields)
        length += f.width;
    if (length > 65535) {
        lastError_ = "CreateExec: record too long";
        return 0;
    }
    h.recordLength = static_cast<uint16_t>(length);
    try {
        std::vector<uint8_t> bytes = buildDbfHeader(h);
        // With no records, the end-of-file byte directly follows the header.
        bytes.push_back(0x1A);
        replaceFileAtomically(createPath_, bytes);
        // A new table has no tags; an index file left by an older table of that name would lie.
        Table probe;
        probe.setPath(createPath_);
        std::string cdx = probe.indexPath();
        if (fileExists(cdx)) removeFile(cdx);
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    // Cleared only on success. After a failure the definition stays, so missing fields can still
    // be added or CreateExec called again.
    createPath_.clear();
    createFields_.clear();
    return 1;
}

} // namespace qv::engine
