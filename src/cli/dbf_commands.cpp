// The dbf-* commands: create, fill, index, inspect and query tables from scripts.
#include "cli/cli.h"

#include "engine/codepage.h"
#include "engine/expression.h"
#include "engine/table.h"
#include "engine/value_text.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace qv::cli {

using engine::EngineError;
using engine::Table;

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        out.push_back(cur);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

// Prints the table's faults as warnings when they are found: at open, and once more when the
// command ends (reading the index file finds its own), also when it ends with an error.
class OpenTable {
  public:
    OpenTable(const std::string& path, bool exclusive, bool readOnly) {
        t_.setPath(path);
        t_.setExclusive(exclusive);
        t_.setReadOnly(readOnly);
        t_.open();
        report();
    }
    ~OpenTable() { report(); }
    OpenTable(const OpenTable&) = delete;
    OpenTable& operator=(const OpenTable&) = delete;
    Table& operator*() { return t_; }
    Table* operator->() { return &t_; }
    void report() {
        for (; shown_ < t_.faults().size(); ++shown_)
            std::fprintf(stderr, "warning: %s\n", engine::cp1252ToUtf8(t_.faults()[shown_]).c_str());
    }

  private:
    Table t_;
    size_t shown_ = 0;
};

// A filter the table can use, or the reason and place it cannot.
std::string checkedFilter(const Table& t, const std::string& utf8) {
    const std::string text = engine::utf8ToCp1252(utf8);
    try {
        if (engine::Expression::parse(text, t.fields())->type() != engine::ValueType::Logical)
            throw engine::ExpressionError("not a logical expression");
    } catch (const engine::ExpressionError& e) {
        throw UsageError{"Invalid Query Expression: " + engine::cp1252ToUtf8(e.what())};
    }
    return text;
}

long parseRecno(const std::string& s) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v <= 0) throw UsageError{"not a record number: " + s};
    return v;
}

// A value typed for a field, as the field stores it, written into `record` at the field's place;
// or the reason it cannot be stored, after `where` ("line 3, field NAME"). `line` names the line in
// the message about a character the table's code page has not (0: no line).
void storeValue(const engine::FieldDef& f, uint8_t* record, const std::string& utf8, const std::string& where,
                long line) {
    std::string value, fault;
    if (!engine::utf8ToCp1252Exactly(utf8, value, fault)) {
        if (fault.rfind("invalid UTF-8", 0) == 0) throw UsageError{where + ": " + fault};
        // The same sentence as the program's windows, naming the character.
        const auto bad = engine::firstUnstorable(utf8);
        char code[16];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(bad.codePoint));
        throw UsageError{(line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + "The " +
                         engine::cp1252ToUtf8(f.name) + " field holds \"" + bad.character + "\" (U+" + code +
                         "), which the table cannot store: it keeps only Windows-1252 characters."};
    }
    if (std::any_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
        throw UsageError{where + ": control characters are not allowed"};
    if (f.type == 'C' && value.find_last_not_of(' ') + 1 > f.width)
        throw UsageError{where + ": " + std::to_string(engine::cp1252ToUtf8(value).size()) +
                         " characters do not fit its width of " + std::to_string(f.width)};
    try {
        engine::setValueText(f, record + f.offset, value);
    } catch (const EngineError& e) {
        throw UsageError{where + ": " + engine::cp1252ToUtf8(e.what())};
    }
}

// A failed write, in the words the record commands share: what failed, then what was kept.
UsageError writeFailed(const EngineError& e, const std::string& kept) {
    return UsageError{engine::cp1252ToUtf8(e.what()) + "; " + kept};
}

// The records a command acts on: the numbers given, each checked against the table, or those the
// filter selects (deleted ones too when `withDeleted`).
std::vector<long> chosenRecords(Table& t, const Args& numbers, const std::string* filter, bool withDeleted) {
    std::vector<long> recnos;
    if (filter) {
        t.SetDeleted(!withDeleted);
        if (!t.Query(checkedFilter(t, *filter))) throw UsageError{"Invalid Query Expression"};
        t.forEachVisible([&](long r) {
            recnos.push_back(r);
            return true;
        });
        t.Query("");
        t.SetDeleted(true);
        return recnos;
    }
    for (const auto& n : numbers) {
        const long recno = parseRecno(n);
        if (recno > t.RecCount())
            throw UsageError{"no record " + n + " (the table has " + std::to_string(t.RecCount()) + ")"};
        recnos.push_back(recno);
    }
    return recnos;
}

int parseCount(const std::string& s, const std::string& what, const std::string& definition) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < 0 || v > 255)
        throw UsageError{"field '" + definition + "': " + what + " '" + s +
                         "' is not a number from 0 to 255"};
    return static_cast<int>(v);
}

// Writes stdout in large blocks: the query may print every field of 100,000 records. One buffer,
// reserved once and small enough to stay in cache: growing it by doubling would touch several
// megabytes of fresh pages for nothing. The first blocks are small: the first lines come at once,
// and a reader that stops early (`| head`) ends the program at the next write. In tag order each
// record sits on a page of its own, so a 256 KB block would map hundreds of megabytes of the table
// for lines nobody reads.
class Output {
  public:
    static constexpr size_t kSmallBlock = 4 << 10;
    static constexpr int kSmallBlocks = 64;
    static constexpr size_t kBlock = 256 << 10;
    Output() { buf_.reserve(kBlock + (64 << 10)); }
    ~Output() { flush(); }
    std::string& buffer() { return buf_; }
    void lineDone() {
        buf_.push_back('\n');
        if (buf_.size() > block_) flush();
    }
    void flush() {
        if (!buf_.empty()) {
            std::fwrite(buf_.data(), 1, buf_.size(), stdout);
            if (block_ == kSmallBlock) std::fflush(stdout);
        }
        buf_.clear();
        if (++flushes_ >= kSmallBlocks) block_ = kBlock;
    }

  private:
    std::string buf_;
    size_t block_ = kSmallBlock;
    int flushes_ = 0;
};

} // namespace

namespace {

int dbfCreate(Args args) {
    const char* use = "quorvane-cli dbf-create FILE --fields NAME:TYPE:WIDTH[:DEC],... [--force]";
    std::string spec;
    const bool force = takeFlag(args, "--force");
    if (!takeOption(args, "--fields", spec)) throw UsageError{std::string("usage: ") + use};
    expectPositional(args, 1, use);
    refuseExisting(args[0], force);
    Table t;
    auto defs = split(spec, ',');
    if (defs.empty()) throw UsageError{"no fields given"};
    if (!t.CreateNew(args[0], 2, static_cast<int>(defs.size()))) throw UsageError{t.lastError()};
    for (const auto& d : defs) {
        auto parts = split(d, ':');
        if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1)
            throw UsageError{"bad field definition '" + d + "' (NAME:TYPE:WIDTH[:DEC])"};
        if (std::any_of(d.begin(), d.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
            throw UsageError{"field '" + engine::cp1252ToUtf8(d) + "': control characters are not allowed"};
        int width = parts.size() > 2 ? parseCount(parts[2], "width", d) : 0;
        int dec = parts.size() > 3 ? parseCount(parts[3], "decimals", d) : 0;
        char type = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
        if (parts.size() < 3 && type != 'L' && type != 'D')
            throw UsageError{"field '" + d + "' needs a width"};
        if (!t.CreateField(parts[0], type, width, dec)) throw UsageError{t.lastError()};
    }
    if (!t.CreateExec()) throw UsageError{t.lastError()};
    return 0;
}

int dbfAppend(Args args) {
    expectPositional(args, 1, "quorvane-cli dbf-append FILE < records.tsv");
    OpenTable t(args[0], false, false);
    const auto& fields = t->fields();
    // Every line is checked before the first is written, so bad input adds nothing.
    std::vector<std::vector<uint8_t>> records;
    std::string line;
    long number = 0;
    size_t recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.width;
    while (std::getline(std::cin, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto values = split(line, '\t');
        if (line.empty()) values.assign(1, "");
        const std::string where = "line " + std::to_string(number);
        if (values.size() > fields.size())
            throw UsageError{where + ": " + std::to_string(values.size()) + " values for " +
                             std::to_string(fields.size()) + " fields"};
        std::vector<uint8_t> rec(recordLength, ' ');
        for (size_t i = 0; i < values.size(); ++i)
            storeValue(fields[i], rec.data(), values[i],
                       where + ", field " + engine::cp1252ToUtf8(fields[i].name), number);
        records.push_back(std::move(rec));
    }
    // One batch: other writers wait for its end, so the count before it is ours to compare with.
    t->beginBatch();
    const long start = t->RecCount();
    auto failed = [&](const EngineError& e) {
        const long kept = t->RecCount() - start;
        const std::string total = std::to_string(records.size());
        return writeFailed(e, kept == 0
                                  ? "none of the " + total + " records was appended"
                                  : std::to_string(kept) + " of " + total +
                                        " records were appended (lines 1 to " + std::to_string(kept) + ")");
    };
    try {
        for (const auto& rec : records) {
            t->Append();
            for (size_t i = 0; i < fields.size(); ++i)
                t->setString(fields[i].name,
                             std::string_view(reinterpret_cast<const char*>(rec.data() + fields[i].offset),
                                              fields[i].width));
            if (!t->Post()) throw UsageError{"record refused"};
        }
    } catch (const EngineError& e) {
        t->Cancel();
        try {
            t->endBatch(); // keeps and indexes the records before the failure, or takes all back
        } catch (const EngineError&) {
        }
        throw failed(e);
    }
    try {
        t->endBatch();
    } catch (const EngineError& e) {
        throw failed(e);
    }
    return 0;
}

int dbfIndex(Args args) {
    const char* use = "quorvane-cli dbf-index FILE TAG EXPR [--unique] [--descending]";
    bool unique = takeFlag(args, "--unique");
    bool descending = takeFlag(args, "--descending");
    expectPositional(args, 3, use);
    OpenTable t(args[0], true, false);
    if (!t->IndexTag(args[1], engine::utf8ToCp1252(args[2]), unique, descending))
        throw UsageError{engine::cp1252ToUtf8(t->lastError())};
    return 0;
}

// Deletes or recalls every record of `recnos` in one batch: all of them, or on a failed write none.
void markRecords(Table& t, const std::vector<long>& recnos, bool deleted) {
    t.SetDeleted(false); // a deleted record stays current, so the batch can go on from it
    t.beginBatch();
    try {
        for (long recno : recnos) {
            t.GoTo(recno);
            if (t.Deleted() == deleted) continue;
            if (deleted)
                t.Delete();
            else
                t.Recall();
        }
        t.endBatch();
    } catch (const EngineError& e) {
        t.rollbackBatch();
        throw writeFailed(e, std::string("no record was ") + (deleted ? "deleted" : "recalled"));
    }
}

int dbfDelete(Args args) {
    const char* use = "quorvane-cli dbf-delete FILE RECNO... | FILE --filter EXPR";
    std::string filter;
    const bool hasFilter = takeOption(args, "--filter", filter);
    if (args.empty() || (hasFilter ? args.size() != 1 : args.size() < 2))
        throw UsageError{std::string("usage: ") + use};
    OpenTable t(args[0], false, false);
    const std::vector<long> recnos =
        chosenRecords(*t, Args(args.begin() + 1, args.end()), hasFilter ? &filter : nullptr, true);
    markRecords(*t, recnos, true);
    return 0;
}

int dbfRecall(Args args) {
    const char* use = "quorvane-cli dbf-recall FILE RECNO... | FILE --filter EXPR";
    std::string filter;
    const bool hasFilter = takeOption(args, "--filter", filter);
    if (args.empty() || (hasFilter ? args.size() != 1 : args.size() < 2))
        throw UsageError{std::string("usage: ") + use};
    OpenTable t(args[0], false, false);
    const std::vector<long> recnos =
        chosenRecords(*t, Args(args.begin() + 1, args.end()), hasFilter ? &filter : nullptr, true);
    markRecords(*t, recnos, false);
    return 0;
}

int dbfUpdate(Args args) {
    const char* use = "quorvane-cli dbf-update FILE RECNO FIELD=VALUE... | FILE --filter EXPR FIELD=VALUE...";
    std::string filter;
    const bool hasFilter = takeOption(args, "--filter", filter);
    for (const auto& a : args)
        if (a.size() > 2 && a.rfind("--", 0) == 0)
            throw UsageError{"unknown option " + a + "; usage: " + use};
    const size_t firstAssignment = hasFilter ? 1 : 2;
    if (args.size() <= firstAssignment) throw UsageError{std::string("usage: ") + use};
    OpenTable t(args[0], false, false);
    // The new values, each checked as dbf-append checks it, before anything is written.
    const auto& fields = t->fields();
    size_t recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.width;
    std::vector<uint8_t> scratch(recordLength, ' ');
    std::vector<std::pair<int, std::string>> assignments; // field index, value as stored
    for (size_t i = firstAssignment; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0)
            throw UsageError{"not FIELD=VALUE: " + args[i] + "; usage: " + use};
        const std::string name = args[i].substr(0, eq);
        const int index = t->fieldIndex(engine::utf8ToCp1252(name));
        if (index < 0) throw UsageError{"no field named " + name};
        const engine::FieldDef& f = fields[size_t(index)];
        storeValue(f, scratch.data(), args[i].substr(eq + 1), "field " + engine::cp1252ToUtf8(f.name), 0);
        assignments.emplace_back(
            index, std::string(reinterpret_cast<const char*>(scratch.data() + f.offset), f.width));
    }
    std::vector<long> recnos = chosenRecords(*t, Args(args.begin() + 1, args.begin() + long(firstAssignment)),
                                             hasFilter ? &filter : nullptr, false);
    if (!hasFilter && recnos.size() != 1) throw UsageError{std::string("usage: ") + use};
    t->SetDeleted(false); // a deleted record is changed as it stands, as dbf-delete leaves it
    t->beginBatch();
    try {
        for (long recno : recnos) {
            t->GoTo(recno);
            t->Edit();
            for (const auto& [index, stored] : assignments)
                t->setString(fields[size_t(index)].name, stored);
            if (!t->Post()) throw EngineError("record refused");
        }
        t->endBatch();
    } catch (const EngineError& e) {
        t->Cancel();
        t->rollbackBatch();
        throw writeFailed(e, "no record was changed");
    }
    return 0;
}

int dbfPack(Args args) {
    expectPositional(args, 1, "quorvane-cli dbf-pack FILE");
    OpenTable t(args[0], true, false);
    if (!t->Pack()) throw UsageError{engine::cp1252ToUtf8(t->lastError())};
    return 0;
}

int dbfInfo(Args args) {
    expectPositional(args, 1, "quorvane-cli dbf-info FILE");
    OpenTable table(args[0], false, true);
    Table& t = *table;
    std::printf("version 0x%02X\n", t.version());
    std::printf("records %ld\n", t.RecCount());
    for (const auto& f : t.fields())
        std::printf("field %s %c %d %d\n", engine::cp1252ToUtf8(f.name).c_str(), f.type, f.width, f.decimals);
    // Tags we cannot keep up to date are listed too: they are in the file (a warning says why).
    auto tags = t.tags(), foreign = t.foreignTags();
    tags.insert(tags.end(), foreign.begin(), foreign.end());
    for (const auto& tag : tags) {
        std::string expression = engine::cp1252ToUtf8(tag.expression);
        if (!tag.forExpression.empty()) expression += " FOR " + engine::cp1252ToUtf8(tag.forExpression);
        std::printf("tag %s %s %s %s\n", tag.name.c_str(), tag.unique ? "unique" : "plain",
                    tag.descending ? "descending" : "ascending", expression.c_str());
    }
    return 0;
}

int dbfQuery(Args args) {
    const char* use = "quorvane-cli dbf-query FILE [--order TAG] [--filter EXPR] [--with-deleted] [--count] "
                      "[--fields A,B,...]";
    std::string order, filter, fieldList;
    bool hasOrder = takeOption(args, "--order", order);
    bool hasFilter = takeOption(args, "--filter", filter);
    bool withDeleted = takeFlag(args, "--with-deleted");
    bool countOnly = takeFlag(args, "--count");
    bool hasFields = takeOption(args, "--fields", fieldList);
    expectPositional(args, 1, use);
    OpenTable table(args[0], false, true);
    Table& t = *table;
    t.SetDeleted(!withDeleted);
    if (hasOrder) {
        int tag = t.TagArea(order);
        if (!tag) throw UsageError{"no tag named " + order};
        t.SetOrder(tag);
    }
    if (hasFilter && !t.Query(checkedFilter(t, filter))) throw UsageError{"Invalid Query Expression"};
    if (countOnly) {
        std::printf("%ld\n", t.QueryRecCount());
        return 0;
    }
    std::vector<int> columns;
    if (hasFields) {
        for (const auto& name : split(fieldList, ',')) {
            int i = t.fieldIndex(name);
            if (i < 0) throw UsageError{"no field named " + name};
            columns.push_back(i);
        }
    } else {
        for (size_t i = 0; i < t.fields().size(); ++i)
            columns.push_back(static_cast<int>(i));
    }
    Output out;
    std::string high; // a value with bytes above 127, on its way to UTF-8
    // Printed as the order is walked: the first lines come at once, whatever the table's size.
    t.forEachVisible([&](long r) {
        const uint8_t* rec = t.recordData(r);
        std::string& buf = out.buffer();
        const size_t lineStart = buf.size();
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c) buf.push_back('\t');
            // Values go straight into the output; ASCII, nearly all table text, is already UTF-8.
            const size_t start = buf.size();
            engine::appendValueText(buf, t.fields()[size_t(columns[c])], rec);
            if (std::any_of(buf.begin() + long(start), buf.end(), [](char ch) { return ch & 0x80; })) {
                high.assign(buf, start);
                buf.resize(start);
                engine::appendCp1252AsUtf8(buf, high);
            }
        }
        if (t.shortenedWhileRead()) {
            buf.resize(lineStart); // read from a page the file no longer has
            t.checkShortened();
        }
        out.lineDone();
        return true;
    });
    return 0;
}

const CommandRegistration registrations[] = {
    {"dbf-create", dbfCreate, "dbf-create FILE --fields NAME:TYPE:WIDTH[:DEC],... [--force]",
     "Creates an empty FoxPro-kind table. TYPE is C (text), N (number), F (float), D (date) or\n"
     "L (logical); D and L need no width. An existing FILE is refused (exit 2) unless\n"
     "--force is given, which replaces it and drops its old index file."},
    {"dbf-append", dbfAppend, "dbf-append FILE                      (tab-separated records on stdin)",
     "Appends one record per line of standard input: tab-separated UTF-8 values in field order;\n"
     "missing trailing values stay blank. Every line is checked first: a value that does not fit\n"
     "its field, or text the table cannot hold (outside Windows-1252), is refused with its line\n"
     "and field and nothing is appended (exit 2)."},
    {"dbf-index", dbfIndex, "dbf-index FILE TAG EXPR [--unique] [--descending]",
     "Builds (or rebuilds) the index tag TAG on the xBase key expression EXPR in the table's .CDX file.\n"
     "Needs the table to itself."},
    {"dbf-delete", dbfDelete, "dbf-delete FILE RECNO... | FILE --filter EXPR",
     "Marks records as deleted: each RECNO (1-based, in file order), or every record the xBase\n"
     "expression EXPR selects; dbf-pack removes them for good."},
    {"dbf-update", dbfUpdate, "dbf-update FILE RECNO FIELD=VALUE... | FILE --filter EXPR FIELD=VALUE...",
     "Sets fields of a record: the one numbered RECNO (1-based, in file order), or every record the\n"
     "xBase expression EXPR selects (deleted records left out). VALUE is UTF-8 text in the form\n"
     "dbf-append takes (MM/DD/YYYY dates, T/F logicals; empty clears the field). Every value is\n"
     "checked first: one that does not fit its field, or text the table cannot hold (outside\n"
     "Windows-1252), is refused with its field named and nothing is changed (exit 2). The index\n"
     "tags follow the new values."},
    {"dbf-recall", dbfRecall, "dbf-recall FILE RECNO... | FILE --filter EXPR",
     "Takes the deletion mark off records: each RECNO (1-based, in file order), or every deleted\n"
     "record the xBase expression EXPR selects."},
    {"dbf-pack", dbfPack, "dbf-pack FILE", "Removes the deleted records and rebuilds every index tag."},
    {"dbf-info", dbfInfo, "dbf-info FILE",
     "Prints the table's version byte, record count, fields (name, type, width, decimals) and tags."},
    {"dbf-query", dbfQuery,
     "dbf-query FILE [--order TAG] [--filter EXPR] [--with-deleted] [--count] [--fields A,B,...]",
     "Prints the records, one per line, tab-separated UTF-8 values: in the order of TAG, only those\n"
     "the xBase expression EXPR selects, deleted records only with --with-deleted, only the named\n"
     "fields with --fields. --count prints the number of records instead."},
};

} // namespace

} // namespace qv::cli
