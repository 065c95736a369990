#include "engine/dbf_header.h"

#include "engine/bytes.h"

#include <cstring>
#include <ctime>

namespace qv::engine {

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& fault) {
    throw EngineError(name + ": " + fault);
}

bool isVisualFoxPro(uint8_t version) {
    return version == 0x30 || version == 0x31 || version == 0x32;
}

} // namespace

bool isKnownFieldType(char type) {
    switch (type) {
    case 'C':
    case 'N':
    case 'F':
    case 'L':
    case 'D':
    case 'I':
    case 'B':
    case 'Y':
    case 'T':
    case 'M':
    case 'G':
    case '+':
    case '@':
    case 'O':
    case 'Q':
    case 'V':
    case 'W':
    case '0':
    case 'P':
        return true;
    default:
        return false;
    }
}

DbfHeader parseDbfHeader(const uint8_t* data, size_t available, uint64_t fileSize, const std::string& name) {
    if (fileSize < 33 || available < 32) fail(name, "file too short to be a table");
    DbfHeader h;
    h.version = data[0];
    h.year = data[1];
    h.month = data[2];
    h.day = data[3];
    h.recordCount = get32(data + 4);
    h.headerLength = static_cast<uint16_t>(get16(data + 8));
    h.recordLength = static_cast<uint16_t>(get16(data + 10));
    h.tableFlags = data[28];
    h.codePage = data[29];
    if (h.headerLength < 33) fail(name, "header length " + std::to_string(h.headerLength) + " is too small");
    if (h.headerLength > fileSize) fail(name, "header length overruns the file");
    if (h.headerLength > available) fail(name, "header not fully read");
    if (h.recordLength < 2) fail(name, "record length " + std::to_string(h.recordLength) + " is too small");

    uint32_t offset = 1;
    size_t pos = 32;
    bool terminated = false;
    while (pos < h.headerLength) {
        if (data[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + 32 > h.headerLength) fail(name, "field descriptors overrun the header");
        const uint8_t* d = data + pos;
        FieldDef f;
        size_t len = 0;
        while (len < 11 && d[len] != 0)
            ++len;
        f.name.assign(reinterpret_cast<const char*>(d), len);
        while (!f.name.empty() && f.name.back() == ' ')
            f.name.pop_back();
        f.type = static_cast<char>(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        if (f.name.empty()) fail(name, "field " + std::to_string(h.fields.size() + 1) + " has no name");
        if (!isKnownFieldType(f.type))
            fail(name, "field " + f.name + " has unknown type '" + std::string(1, f.type) + "'");
        if (f.width == 0) fail(name, "field " + f.name + " has zero width");
        // Binary and date types have one width in every xBase dialect; anything else is a lie
        // that would make readers step past the field.
        const int fixed = f.type == 'D' ? 8
                                        : (f.type == 'I'                                       ? 4
                                           : (f.type == 'B' || f.type == 'Y' || f.type == 'T') ? 8
                                                                                               : 0);
        if (fixed && f.width != fixed && !(f.type == 'T' && f.width == 14))
            fail(name, "field " + f.name + " of type " + std::string(1, f.type) + " has width " +
                           std::to_string(f.width));
        f.offset = offset;
        offset += f.width;
        h.fields.push_back(std::move(f));
        pos += 32;
    }
    if (!terminated) fail(name, "field descriptors overrun the header");
    if (h.fields.empty()) fail(name, "table has no fields");
    if (offset != h.recordLength)
        fail(name, "record length " + std::to_string(h.recordLength) + " disagrees with the fields (" +
                       std::to_string(offset) + ")");
    return h;
}

void stampUpdateDate(uint8_t* header) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    header[1] = static_cast<uint8_t>(tm.tm_year % 256);
    header[2] = static_cast<uint8_t>(tm.tm_mon + 1);
    header[3] = static_cast<uint8_t>(tm.tm_mday);
}

void layoutFields(FieldList& fields) {
    uint32_t offset = 1;
    for (auto& f : fields) {
        f.offset = offset;
        offset += f.width;
    }
}

std::vector<uint8_t> buildDbfHeader(const DbfHeader& h) {
    const bool vfp = isVisualFoxPro(h.version);
    const size_t length = 32 + 32 * h.fields.size() + 1 + (vfp ? 263 : 0);
    std::vector<uint8_t> out(length, 0);
    out[0] = h.version;
    stampUpdateDate(out.data());
    put32(&out[4], h.recordCount);
    put16(&out[8], static_cast<uint16_t>(length));
    put16(&out[10], h.recordLength);
    out[28] = h.tableFlags;
    out[29] = h.codePage;
    size_t pos = 32;
    for (const auto& f : h.fields) {
        std::memcpy(&out[pos], f.name.data(), std::min<size_t>(f.name.size(), 10));
        out[pos + 11] = static_cast<uint8_t>(f.type);
        if (vfp) put32(&out[pos + 12], f.offset);
        out[pos + 16] = f.width;
        out[pos + 17] = f.decimals;
        pos += 32;
    }
    out[pos] = 0x0D;
    return out;
}

} // namespace qv::engine
