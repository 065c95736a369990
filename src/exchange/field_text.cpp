/*
 * Produces the text of field values for exports, along with escaping, case folding and a list of
 * records. RecordReader resolves field names to definitions once, then serves any record's bytes
 * by position, sending numeric fields through shortestNumber. The case functions work on
 * Windows-1252 text one byte at a time, so they must run before any conversion to UTF-8.
 */
#include "exchange/field_text.h"

#include "engine/codepage.h"
#include "engine/value_text.h"

#include <cstdio>
#include <cstdlib>

namespace qv::exchange {

std::string shortestNumber(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty()) return {};
    std::string out(s);
    const size_t point = out.find('.');
    // 007.500 is cut to 007.5 here and becomes 7.5 below, while 12. loses its point. Without a
    // point nothing is cut, so 100 keeps its zeros.
    if (point != std::string::npos) {
        size_t end = out.size();
        while (end > point + 1 && out[end - 1] == '0')
            --end;
        if (end == point + 1) --end;
        out.resize(end);
    }
    if (out[0] == '+') out.erase(0, 1);
    const size_t digits0 = !out.empty() && out[0] == '-' ? 1 : 0;
    // A stored -.0 has been cut to a bare minus by now; it gets a 0 here and ends as 0 through the
    // -0 test.
    if (out.size() == digits0 || out[digits0] == '.') out.insert(digits0, "0");
    // Leading zeros of the whole part go, as a number's text has none.
    while (out.size() > digits0 + 1 && out[digits0] == '0' && out[digits0 + 1] != '.')
        out.erase(digits0, 1);
    if (out == "-0") out = "0";
    size_t significant = 0;
    bool leading = true;
    for (char c : out) {
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++significant;
    }
    // A double keeps 15 significant digits reliably, so longer text is rounded:
    // 0.12345678901234567 has 17 and becomes 0.123456789012346. Zeros before the first other digit
    // do not count.
    if (significant > 15) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", std::strtod(out.c_str(), nullptr));
        return buf;
    }
    return out;
}

RecordReader::RecordReader(const engine::Table& table, const std::vector<const char*>& names) {
    for (const char* name : names) {
        const int i = table.fieldIndex(name);
        // An unknown name keeps its place as a null entry, so positions still match `names`. The
        // pointers lead into the table's own definitions, which must outlive the reader.
        fields_.push_back(i < 0 ? nullptr : &table.fields()[size_t(i)]);
    }
}

void RecordReader::appendText(std::string& out, const uint8_t* record, size_t index) const {
    const engine::FieldDef* f = fields_[index];
    if (!f) return;
    if (f->type == 'N' || f->type == 'F') {
        out += shortestNumber(engine::valueText(*f, record));
        return;
    }
    engine::appendValueText(out, *f, record);
}

std::string RecordReader::text(const uint8_t* record, size_t index) const {
    std::string out;
    appendText(out, record, index);
    return out;
}

bool RecordReader::flag(const uint8_t* record, size_t index) const {
    const engine::FieldDef* f = fields_[index];
    // A missing field counts as false, so the CSV line gets a 0 for it.
    return f && engine::valueBool(*f, record);
}

void appendHtmlEscaped(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
}

void appendCsvValue(std::string& out, std::string_view value) {
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(value);
        return;
    }
    out.push_back('"');
    for (char c : value) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (engine::upper1252(static_cast<unsigned char>(a[i])) !=
            engine::upper1252(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upperText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(engine::upper1252(static_cast<unsigned char>(c)));
    return out;
}

std::vector<uint32_t> allRecordsInOrder(engine::Table& table) {
    if (!table.isOpen()) return {};
    const std::string filter = table.queryExpression();
    if (filter.empty()) return table.visibleRecords();
    // The record number and the filter text are saved before Query replaces the filter. The record
    // is selected again only when the restored filter shows it.
    const long current = table.RecNo();
    table.Query("");
    std::vector<uint32_t> out = table.visibleRecords();
    table.Query(filter);
    if (current > 0 && table.isVisible(current)) table.GoTo(current);
    return out;
}

} // namespace qv::exchange
