#include "engine/table.h"

#include "engine/codepage.h"
#include "engine/large_buffer.h"
#include "engine/table_index.h"
#include "engine/value_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::engine {

namespace {

constexpr size_t kMaxKeyLength = 240;
constexpr size_t kMaxFaultsListed = 20;

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}

bool validName(const std::string& name) {
    if (name.empty() || name.size() > 10) return false;
    unsigned char first = name[0];
    if (!std::isalpha(first)) return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::string upperAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

} // namespace

Table::Table() = default;

Table::~Table() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; the record buffer of an unposted edit is dropped like Cancel.
    }
}

// ------------------------------------------------------------------ creation

int Table::CreateNew(const std::string& path, int kind, int fieldCount) {
    lastError_.clear();
    createFields_.clear();
    createPath_.clear();
    if (path.empty() || fieldCount <= 0 || fieldCount > 255 || (kind != 2 && kind != 1 && kind != 3)) {
        lastError_ = "CreateNew: bad file name, kind or field count";
        return 0;
    }
    createPath_ = path;
    createKind_ = kind;
    createExpected_ = fieldCount;
    return 1;
}

int Table::CreateField(const std::string& name, char type, int width, int decimals) {
    if (createPath_.empty()) return 0;
    FieldDef f;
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
        if (width < 1 || width > 20 || decimals < 0 || (decimals > 0 && decimals > width - 2)) width = -1;
        break;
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
    uint32_t length = 1;
    for (const auto& f : h.fields) length += f.width;
    if (length > 65535) {
        lastError_ = "CreateExec: record too long";
        return 0;
    }
    h.recordLength = static_cast<uint16_t>(length);
    try {
        std::vector<uint8_t> bytes = buildDbfHeader(h);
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
    createPath_.clear();
    createFields_.clear();
    return 1;
}

// ------------------------------------------------------------------ location, open, close

void Table::setPath(const std::string& path) {
    directory_ = directoryOf(path);
    fileName_ = fileNameOf(path);
}

void Table::setDirectory(const std::string& directory) {
    directory_ = directory;
    if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
}

void Table::setFileName(const std::string& fileName) { fileName_ = fileName; }

std::string Table::indexPath() const {
    std::string p = path();
    auto dot = p.find_last_of('.');
    auto slash = p.find_last_of('/');
    std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? p.substr(0, dot) : p;
    std::string ext = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? p.substr(dot + 1) : "";
    // Keep an existing index file whatever its letter case; new ones follow the table's extension.
    for (const char* candidate : {".CDX", ".cdx", ".Cdx"})
        if (fileExists(stem + candidate)) return stem + candidate;
    bool lower = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return !std::isupper(c); });
    return stem + (lower ? ".cdx" : ".CDX");
}

void Table::requireOpen() const {
    if (!isOpen()) throw EngineError((fileName_.empty() ? std::string("table") : path()) + ": table is not open");
}

void Table::open() {
    if (isOpen()) return;
    const std::string p = path();
    faults_.clear();
    bool writable = !readOnly_;
    try {
        file_.open(p, writable);
    } catch (const EngineError&) {
        // A read-only file can still be browsed when shared.
        if (!writable || exclusive_ || !fileExists(p)) throw;
        file_.open(p, false);
        writable = false;
    }
    if (!file_.lock(exclusive_)) {
        file_.close();
        throw EngineError(p + ": the table is in use " + (exclusive_ ? "and cannot be opened exclusively" : "exclusively elsewhere"));
    }
    try {
        const uint64_t size = file_.size();
        std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, 65536 + 32)));
        file_.readAt(0, head.data(), head.size());
        header_ = parseDbfHeader(head.data(), head.size(), size, fileName_);
        loadRecords();
        checkRecords();
    } catch (...) {
        file_.close();
        data_.clear();
        throw;
    }
    tags_.clear();
    tagsLoaded_ = false;
    indexFileDirty_ = false;
    order_ = 0;
    batchDepth_ = 0;
    filter_.reset();
    filterText_.clear();
    state_ = State::Browse;
    touch();
    First();
}

void Table::loadRecords() {
    const uint64_t size = file_.size();
    const uint64_t recLen = header_.recordLength;
    uint64_t whole = (size - header_.headerLength) / recLen;
    if (whole > header_.recordCount) {
        // Bytes after an end marker that sits where the header's count says are padding, not
        // records (some tools round files up); a record appended by a writer that died before
        // updating the count stands where that marker was.
        uint8_t at = 0;
        const uint64_t expectedEnd = header_.headerLength + uint64_t(header_.recordCount) * recLen;
        if (file_.readSome(expectedEnd, &at, 1) == 1 && at == 0x1A) {
            faults_.push_back(fileName_ + ": data after the end-of-file marker ignored");
            whole = header_.recordCount;
        }
    }
    if (whole != header_.recordCount)
        faults_.push_back(fileName_ + ": header says " + std::to_string(header_.recordCount) + " records, " +
                          std::to_string(whole) + " whole records on disk");
    recordCount_ = static_cast<long>(whole);
    data_.clear(); // nothing to keep: the read below replaces every byte
    reserveLarge(data_, static_cast<size_t>(whole * recLen));
    data_.resize(static_cast<size_t>(whole * recLen));
    if (!data_.empty()) file_.readAt(header_.headerLength, data_.data(), data_.size());
    const uint64_t end = header_.headerLength + whole * recLen;
    uint8_t marker = 0;
    eofMarkerMissing_ = !(size > end && file_.readSome(end, &marker, 1) == 1 && marker == 0x1A);
    if (eofMarkerMissing_) faults_.push_back(fileName_ + ": end-of-file marker missing");
}

void Table::checkRecords() {
    const size_t recLen = header_.recordLength;
    size_t listed = 0, total = 0;
    auto note = [&](long recno, const std::string& what) {
        ++total;
        if (listed < kMaxFaultsListed) {
            faults_.push_back(fileName_ + ": record " + std::to_string(recno) + ": " + what);
            ++listed;
        }
    };
    // Only numbers and dates can hold faulty text; this runs over every record on every open.
    std::vector<const FieldDef*> checked;
    for (const auto& f : header_.fields)
        if (f.type == 'N' || f.type == 'F' || f.type == 'D') checked.push_back(&f);
    for (long r = 0; r < recordCount_; ++r) {
        const uint8_t* rec = data_.data() + r * recLen;
        if (rec[0] != ' ' && rec[0] != '*') note(r + 1, "bad deletion flag");
        for (const FieldDef* f : checked) {
            const auto* p = rec + f->offset;
            if (f->type != 'D' && !numericTextValid(p, f->width))
                note(r + 1, "bad number in " + f->name);
            else if (f->type == 'D' && !dateTextValid(p))
                note(r + 1, "invalid date in " + f->name);
        }
    }
    if (total > listed)
        faults_.push_back(fileName_ + ": " + std::to_string(total - listed) + " more faulty values");
}

void Table::close() {
    if (!isOpen()) return;
    if (batchDepth_ > 0) {
        batchDepth_ = 1;
        endBatch();
    }
    file_.close();
    data_.clear();
    data_.shrink_to_fit();
    tags_.clear();
    tagsLoaded_ = false;
    filter_.reset();
    filterText_.clear();
    order_ = 0;
    recno_ = 0;
    recordCount_ = 0;
    bof_ = eof_ = true;
    state_ = State::Inactive;
    buffer_.clear();
    touch();
}

bool Table::DeleteTable(const std::string& path) {
    Table t;
    t.setPath(path);
    std::string cdx = t.indexPath();
    bool ok = removeFile(path);
    if (fileExists(cdx)) removeFile(cdx);
    return ok;
}

void Table::Refresh() {
    if (!isOpen() || state_ != State::Browse) return;
    const uint64_t expected = header_.headerLength + uint64_t(recordCount_) * header_.recordLength;
    const uint64_t size = file_.size();
    if (size == expected || size == expected + 1) {
        // Same length: re-read the records another open may have edited in place.
        if (!data_.empty()) file_.readAt(header_.headerLength, data_.data(), data_.size());
    } else {
        loadRecords();
    }
    for (auto& t : tags_) t->invalidate();
    touch();
}

// ------------------------------------------------------------------ record I/O

void Table::writeRecord(long recno, const uint8_t* rec) {
    if (!file_.writable()) throw EngineError(path() + ": table is read-only");
    const size_t recLen = header_.recordLength;
    file_.writeAt(header_.headerLength + uint64_t(recno - 1) * recLen, rec, recLen);
    std::memcpy(data_.data() + size_t(recno - 1) * recLen, rec, recLen);
}

void Table::writeHeaderCount() {
    uint8_t bytes[4];
    put32(bytes, static_cast<uint32_t>(recordCount_));
    file_.writeAt(4, bytes, 4);
    header_.recordCount = static_cast<uint32_t>(recordCount_);
}

void Table::appendRecord(const uint8_t* rec) {
    if (!file_.writable()) throw EngineError(path() + ": table is read-only");
    const size_t recLen = header_.recordLength;
    // The record and the end marker go first and the count last, so a crash in between leaves
    // a whole record that the next open believes, never a count that points past the data.
    std::vector<uint8_t> out(rec, rec + recLen);
    out.push_back(0x1A);
    file_.writeAt(header_.headerLength + uint64_t(recordCount_) * recLen, out.data(), out.size());
    if (data_.size() + recLen > data_.capacity())
        reserveLarge(data_, std::max(data_.size() + recLen, 2 * data_.capacity()));
    data_.insert(data_.end(), rec, rec + recLen);
    ++recordCount_;
    writeHeaderCount();
    eofMarkerMissing_ = false;
}

const uint8_t* Table::recordData(long recno) const {
    if (recno < 1 || recno > recordCount_) return nullptr;
    return data_.data() + size_t(recno - 1) * header_.recordLength;
}

const uint8_t* Table::currentData() const {
    if (state_ == State::Edit || state_ == State::Insert) return buffer_.data();
    return recordData(recno_);
}

// ------------------------------------------------------------------ tags

void Table::ensureTagsLoaded() {
    if (tagsLoaded_ || !isOpen()) return;
    tagsLoaded_ = true;
    const std::string cdxPath = indexPath();
    if (!fileExists(cdxPath)) {
        if (header_.tableFlags & kFlagStructuralIndex) faults_.push_back(fileName_ + ": index file missing");
        return;
    }
    std::vector<cdx::Tag> onDisk;
    try {
        PosixFile f;
        f.open(cdxPath, false);
        std::vector<uint8_t> bytes(static_cast<size_t>(f.size()));
        f.readAt(0, bytes.data(), bytes.size());
        const FieldList& fl = header_.fields;
        onDisk = cdx::read(bytes.data(), bytes.size(), [&fl](const std::string& expr) {
            try {
                return Expression::parse(expr, fl)->keyType();
            } catch (const ExpressionError&) {
                return 'C';
            }
        });
    } catch (const EngineError& e) {
        faults_.push_back(fileNameOf(cdxPath) + ": " + e.what());
        indexFileDirty_ = true;
        return;
    }
    bool agrees = true;
    for (const auto& t : onDisk) {
        std::unique_ptr<Expression> expr;
        try {
            expr = Expression::parse(t.expression, header_.fields);
        } catch (const ExpressionError& e) {
            faults_.push_back(fileNameOf(cdxPath) + ": tag " + t.name + " dropped: " + e.what());
            agrees = false;
            continue;
        }
        if (expr->keyLength() == 0 || expr->keyLength() > kMaxKeyLength) {
            agrees = false;
            continue;
        }
        auto tag = std::make_unique<TagIndex>(upperAscii(t.name), t.expression, t.unique, t.descending, std::move(expr));
        tag->build(data_.data(), recordCount_, header_.recordLength);
        if (!tag->sameEntries(t)) agrees = false;
        tags_.push_back(std::move(tag));
    }
    std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    if (!agrees) {
        faults_.push_back(fileNameOf(cdxPath) + ": index did not match the table; rebuilt");
        indexFileDirty_ = true;
        saveIndexFile();
    }
}

void Table::ensureTagBuilt(TagIndex& tag) {
    if (!tag.built()) tag.build(data_.data(), recordCount_, header_.recordLength);
}

TagIndex* Table::currentTag() {
    if (order_ <= 0 || order_ > static_cast<int>(tags_.size())) return nullptr;
    TagIndex* t = tags_[size_t(order_ - 1)].get();
    ensureTagBuilt(*t);
    return t;
}

void Table::saveIndexFile() {
    if (!indexFileDirty_ || batchDepth_ > 0 || !file_.writable()) return;
    // Never write beside a table that lied on open until the user changes it.
    const std::string cdxPath = indexPath();
    if (tags_.empty()) {
        if (fileExists(cdxPath)) removeFile(cdxPath);
        if (header_.tableFlags & kFlagStructuralIndex) {
            header_.tableFlags &= ~kFlagStructuralIndex;
            file_.writeAt(28, &header_.tableFlags, 1);
        }
        indexFileDirty_ = false;
        return;
    }
    std::vector<cdx::Tag> image;
    image.reserve(tags_.size());
    for (auto& t : tags_) {
        ensureTagBuilt(*t);
        image.push_back(t->toCdx());
    }
    replaceFileAtomically(cdxPath, cdx::write(image));
    if (!(header_.tableFlags & kFlagStructuralIndex)) {
        header_.tableFlags |= kFlagStructuralIndex;
        file_.writeAt(28, &header_.tableFlags, 1);
    }
    indexFileDirty_ = false;
}

void Table::updateTagsFor(long recno, const uint8_t* oldData, const uint8_t* newData) {
    ensureTagsLoaded();
    if (tags_.empty()) return;
    std::array<uint8_t, kMaxKeyLength> oldKey{}, newKey{};
    for (auto& t : tags_) {
        if (batchDepth_ > 0 || !t->built()) {
            t->invalidate();
            continue;
        }
        t->expression().key(newData, newKey.data());
        if (oldData) t->expression().key(oldData, oldKey.data());
        t->replace(oldKey.data(), newKey.data(), static_cast<uint32_t>(recno), oldData != nullptr);
    }
    indexFileDirty_ = true;
    saveIndexFile();
}

int Table::IndexTag(const std::string& tagName, const std::string& expression, bool unique, bool descending) {
    lastError_.clear();
    if (!isOpen() || state_ != State::Browse) {
        lastError_ = "IndexTag: table not open";
        return 0;
    }
    if (!exclusive_ || !file_.writable()) {
        lastError_ = "IndexTag: the table must be open exclusively";
        return 0;
    }
    const std::string name = upperAscii(tagName);
    if (!validName(name)) {
        lastError_ = "IndexTag: bad tag name '" + tagName + "'";
        return 0;
    }
    std::unique_ptr<Expression> expr;
    try {
        expr = Expression::parse(expression, header_.fields);
    } catch (const ExpressionError& e) {
        lastError_ = std::string("IndexTag: ") + e.what();
        return 0;
    }
    if (expr->keyLength() == 0 || expr->keyLength() > kMaxKeyLength) {
        lastError_ = "IndexTag: key longer than " + std::to_string(kMaxKeyLength) + " bytes";
        return 0;
    }
    ensureTagsLoaded();
    std::erase_if(tags_, [&](const auto& t) { return t->name() == name; });
    auto tag = std::make_unique<TagIndex>(name, expression, unique, descending, std::move(expr));
    tag->build(data_.data(), recordCount_, header_.recordLength);
    tags_.push_back(std::move(tag));
    std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    indexFileDirty_ = true;
    try {
        saveIndexFile();
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    int number = TagArea(name);
    order_ = number;
    touch();
    First();
    return number;
}

int Table::TagArea(const std::string& tagName) {
    if (!isOpen()) return 0;
    ensureTagsLoaded();
    const std::string name = upperAscii(tagName);
    for (size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i]->name() == name) return static_cast<int>(i + 1);
    return 0;
}

int Table::SetOrder(int tagNumber) {
    if (!isOpen()) return 0;
    ensureTagsLoaded();
    if (tagNumber < 0 || tagNumber > static_cast<int>(tags_.size())) return 0;
    order_ = tagNumber;
    touch();
    return tagNumber == 0 ? 1 : tagNumber;
}

void Table::IndexClose() {
    order_ = 0;
    touch();
}

std::vector<Table::TagInfo> Table::tags() const {
    const_cast<Table*>(this)->ensureTagsLoaded();
    std::vector<TagInfo> out;
    for (const auto& t : tags_) out.push_back({t->name(), t->expressionText(), t->unique(), t->descending()});
    return out;
}

void Table::beginBatch() { ++batchDepth_; }

void Table::endBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ > 0) return;
    if (!isOpen()) return;
    for (auto& t : tags_) ensureTagBuilt(*t);
    saveIndexFile();
}

// ------------------------------------------------------------------ filter, counts, search

bool Table::isVisible(long recno) const {
    const uint8_t* rec = recordData(recno);
    if (!rec) return false;
    if (hideDeleted_ && rec[0] == '*') return false;
    return !filter_ || filter_->test(rec);
}

bool Table::Query(const std::string& expression) {
    lastError_.clear();
    std::string_view text = expression;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) {
        filter_.reset();
        filterText_.clear();
    } else {
        try {
            auto e = Expression::parse(text, header_.fields);
            if (e->type() != ValueType::Logical) throw ExpressionError("not a logical expression");
            filter_ = std::move(e);
            filterText_ = std::string(text);
        } catch (const ExpressionError&) {
            lastError_ = "Invalid Query Expression";
            return false;
        }
    }
    touch();
    if (isOpen()) First();
    return true;
}

void Table::SetDeleted(bool hideDeleted) {
    hideDeleted_ = hideDeleted;
    touch();
}

long Table::positionCount() const {
    if (order_ > 0 && order_ <= static_cast<int>(tags_.size())) return tags_[size_t(order_ - 1)]->size();
    return recordCount_;
}

long Table::recnoAt(TagIndex* tag, long position) const {
    if (!tag) return position + 1;
    return tag->recnoAt(tag->descending() ? tag->size() - 1 - position : position);
}

long Table::QueryRecCount() {
    if (!isOpen()) return 0;
    if (visibleCountValid_) return visibleCount_;
    TagIndex* tag = currentTag();
    long n = 0;
    if (tag && tag->unique()) {
        for (long i = 0; i < tag->size(); ++i) n += isVisible(tag->recnoAt(i));
    } else if (!filter_ && !hideDeleted_) {
        n = recordCount_;
    } else {
        const size_t recLen = header_.recordLength;
        const uint8_t* rec = data_.data();
        for (long r = 0; r < recordCount_; ++r, rec += recLen) {
            if (hideDeleted_ && rec[0] == '*') continue;
            if (!filter_ || filter_->test(rec)) ++n;
        }
    }
    visibleCount_ = n;
    visibleCountValid_ = true;
    return n;
}

std::vector<uint32_t> Table::visibleRecords() {
    std::vector<uint32_t> out;
    if (!isOpen()) return out;
    TagIndex* tag = currentTag();
    const long n = positionCount();
    out.reserve(static_cast<size_t>(visibleCountValid_ ? visibleCount_ : n));
    for (long i = 0; i < n; ++i) {
        long r = recnoAt(tag, i);
        if (isVisible(r)) out.push_back(static_cast<uint32_t>(r));
    }
    visibleCount_ = static_cast<long>(out.size());
    visibleCountValid_ = true;
    return out;
}

// Where the current record sits in the order: the logical position to step forward from and the
// one to step back from. A record that is not in a unique tag sits between two entries.
long Table::positionOf(TagIndex* tag, long recno) {
    if (!tag) return recno - 1;
    std::array<uint8_t, kMaxKeyLength> key{};
    tag->expression().key(recordData(recno), key.data());
    long lb = tag->lowerBound(key.data(), static_cast<uint32_t>(recno));
    return lb;
}

void Table::moveFrom(long position, int step) {
    TagIndex* tag = currentTag();
    const long n = positionCount();
    for (long i = position; i >= 0 && i < n; i += step) {
        long r = recnoAt(tag, i);
        if (isVisible(r)) {
            recno_ = r;
            bof_ = eof_ = false;
            return;
        }
    }
    if (step > 0) eof_ = true;
    else bof_ = true;
}

void Table::First() {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    recno_ = 0;
    moveFrom(0, +1);
    if (recno_ == 0) bof_ = eof_ = true;
    else bof_ = true;
}

void Table::Last() {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    recno_ = 0;
    ensureTagsLoaded();
    moveFrom(positionCount() - 1, -1);
    if (recno_ == 0) bof_ = eof_ = true;
    else eof_ = true;
}

void Table::Next() {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    if (recno_ == 0) {
        First();
        return;
    }
    TagIndex* tag = currentTag();
    long start;
    if (!tag) {
        start = recno_;
    } else {
        long lb = positionOf(tag, recno_);
        bool exact = lb < tag->size() && tag->recnoAt(lb) == static_cast<uint32_t>(recno_);
        start = tag->descending() ? tag->size() - lb : (exact ? lb + 1 : lb);
    }
    long before = recno_;
    moveFrom(start, +1);
    if (eof_) recno_ = before;
    else bof_ = false;
}

void Table::Prior() {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    if (recno_ == 0) {
        Last();
        return;
    }
    TagIndex* tag = currentTag();
    long start;
    if (!tag) {
        start = recno_ - 2;
    } else {
        long lb = positionOf(tag, recno_);
        bool exact = lb < tag->size() && tag->recnoAt(lb) == static_cast<uint32_t>(recno_);
        start = tag->descending() ? tag->size() - 1 - lb + (exact ? -1 : 0) : lb - 1;
    }
    long before = recno_;
    moveFrom(start, -1);
    if (bof_) recno_ = before;
    else eof_ = false;
}

bool Table::GoTo(long recno) {
    if (!isOpen() || recno < 1 || recno > recordCount_) return false;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return false;
    recno_ = recno;
    bof_ = eof_ = false;
    return true;
}

long Table::Locate(const std::string& expression, bool continueFromCurrent) {
    lastError_.clear();
    if (!isOpen()) return 0;
    std::unique_ptr<Expression> e;
    try {
        e = Expression::parse(expression, header_.fields);
        if (e->type() != ValueType::Logical) throw ExpressionError("not a logical expression");
    } catch (const ExpressionError&) {
        lastError_ = "Invalid Query Expression";
        return -1;
    }
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return 0;
    TagIndex* tag = currentTag();
    long start = 0;
    if (continueFromCurrent && recno_ > 0) {
        if (!tag) {
            start = recno_;
        } else {
            long lb = positionOf(tag, recno_);
            bool exact = lb < tag->size() && tag->recnoAt(lb) == static_cast<uint32_t>(recno_);
            start = tag->descending() ? tag->size() - lb : (exact ? lb + 1 : lb);
        }
    }
    const long n = positionCount();
    for (long i = start; i < n; ++i) {
        long r = recnoAt(tag, i);
        if (isVisible(r) && e->test(recordData(r))) {
            recno_ = r;
            bof_ = eof_ = false;
            return r;
        }
    }
    return 0;
}

bool Table::LocateField(std::string_view field, std::string_view value) {
    if (!isOpen()) return false;
    const int idx = fieldOrThrow(field);
    auto same = [](std::string_view a, std::string_view b) {
        while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (upper1252(static_cast<unsigned char>(a[i])) != upper1252(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return false;
    TagIndex* tag = currentTag();
    const long n = positionCount();
    for (long i = 0; i < n; ++i) {
        long r = recnoAt(tag, i);
        if (isVisible(r) && same(fieldText(idx, recordData(r)), value)) {
            recno_ = r;
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------------ editing

void Table::Edit() {
    requireOpen();
    if (state_ == State::Edit || state_ == State::Insert) return;
    if (!file_.writable()) throw EngineError(path() + ": table is read-only");
    const uint8_t* rec = recordData(recno_);
    if (!rec) throw EngineError(path() + ": no current record to edit");
    buffer_.assign(rec, rec + header_.recordLength);
    state_ = State::Edit;
}

void Table::Append() {
    requireOpen();
    if (!file_.writable()) throw EngineError(path() + ": table is read-only");
    if (state_ != State::Browse && !Post()) return;
    if (beforeInsert && !beforeInsert(*this)) return;
    buffer_.assign(header_.recordLength, ' ');
    state_ = State::Insert;
    if (afterInsert) afterInsert(*this);
}

bool Table::Post() {
    requireOpen();
    if (state_ == State::Browse) return true;
    if (beforePost && !beforePost(*this)) return false;
    // Tags must reflect the file before the write so the entry can move from old key to new.
    ensureTagsLoaded();
    if (state_ == State::Insert) {
        appendRecord(buffer_.data());
        recno_ = recordCount_;
        bof_ = eof_ = false;
        state_ = State::Browse;
        touch();
        updateTagsFor(recno_, nullptr, recordData(recno_));
    } else {
        std::vector<uint8_t> old(recordData(recno_), recordData(recno_) + header_.recordLength);
        writeRecord(recno_, buffer_.data());
        state_ = State::Browse;
        touch();
        updateTagsFor(recno_, old.data(), recordData(recno_));
    }
    buffer_.clear();
    if (afterPost) afterPost(*this);
    return true;
}

void Table::Cancel() {
    if (state_ == State::Edit || state_ == State::Insert) state_ = State::Browse;
    buffer_.clear();
}

bool Table::Deleted() const {
    const uint8_t* rec = currentData();
    return rec && rec[0] == '*';
}

void Table::Delete() {
    requireOpen();
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    Cancel();
    const uint8_t* rec = recordData(recno_);
    if (!rec) throw EngineError(path() + ": no current record to delete");
    std::vector<uint8_t> copy(rec, rec + header_.recordLength);
    copy[0] = '*';
    writeRecord(recno_, copy.data());
    touch();
    if (hideDeleted_) {
        long gone = recno_;
        Next();
        if (recno_ == gone) {
            Prior();
            if (recno_ == gone) {
                recno_ = 0;
                bof_ = eof_ = true;
            }
        }
    }
    if (afterDelete) afterDelete(*this);
}

void Table::Recall() {
    requireOpen();
    const uint8_t* rec = recordData(recno_);
    if (!rec || rec[0] != '*') return;
    std::vector<uint8_t> copy(rec, rec + header_.recordLength);
    copy[0] = ' ';
    writeRecord(recno_, copy.data());
    touch();
}

void Table::reopenAfterReplace() {
    file_.close();
    file_.open(path(), true);
    file_.lock(exclusive_);
}

int Table::Pack() {
    lastError_.clear();
    if (!isOpen()) return 0;
    if (!exclusive_ || !file_.writable()) {
        lastError_ = "Pack: the table must be open exclusively";
        return 0;
    }
    if (state_ != State::Browse) Cancel();
    ensureTagsLoaded();
    const size_t recLen = header_.recordLength;
    std::vector<uint8_t> kept;
    reserveLarge(kept, data_.size());
    for (long r = 0; r < recordCount_; ++r) {
        const uint8_t* rec = data_.data() + size_t(r) * recLen;
        if (rec[0] != '*') kept.insert(kept.end(), rec, rec + recLen);
    }
    try {
        DbfHeader h = header_;
        h.recordCount = static_cast<uint32_t>(kept.size() / recLen);
        if (h.version != 0x30 && h.version != 0x31 && h.version != 0x32) h.tableFlags &= ~0x02;
        std::vector<uint8_t> head = buildDbfHeader(h);
        {
            AtomicReplacement out(path());
            out.file().writeAt(0, head.data(), head.size());
            std::vector<uint8_t> tail(kept);
            tail.push_back(0x1A);
            out.file().writeAt(head.size(), tail.data(), tail.size());
            out.commit();
        }
        reopenAfterReplace();
        header_ = h;
        header_.headerLength = static_cast<uint16_t>(head.size());
        data_ = std::move(kept);
        recordCount_ = static_cast<long>(h.recordCount);
        eofMarkerMissing_ = false;
        for (auto& t : tags_) t->invalidate();
        indexFileDirty_ = true;
        saveIndexFile();
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    touch();
    First();
    return 1;
}

// ------------------------------------------------------------------ fields

int Table::fieldOrThrow(std::string_view name) const {
    int idx = findField(header_.fields, name);
    if (idx < 0) throw EngineError(path() + ": no field named " + std::string(name));
    return idx;
}

uint8_t* Table::writableBuffer(std::string_view field, int& index) {
    index = fieldOrThrow(field);
    if (state_ != State::Edit && state_ != State::Insert)
        throw EngineError(path() + ": the table is not in edit or insert mode");
    return buffer_.data() + header_.fields[size_t(index)].offset;
}

std::string Table::fieldText(int fieldIndex, const uint8_t* record) const {
    if (!record || fieldIndex < 0 || fieldIndex >= static_cast<int>(header_.fields.size())) return {};
    return valueText(header_.fields[size_t(fieldIndex)], record);
}

std::string Table::getString(std::string_view field) const { return fieldText(fieldOrThrow(field), currentData()); }

long long Table::getInteger(std::string_view field) const {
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
    if (rec) valueDate(header_.fields[size_t(idx)], rec, d.year, d.month, d.day);
    return d;
}

bool Table::isEmpty(std::string_view field) const { return getString(field).empty(); }

void Table::setString(std::string_view field, std::string_view text) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    setValueText(header_.fields[size_t(idx)], p, text);
}

void Table::setInteger(std::string_view field, long long value) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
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
    if (f.type == 'L') *p = value ? 'T' : 'F';
    else setValueNumber(f, p, value ? 1 : 0);
}

void Table::setDate(std::string_view field, const Date& date) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    setValueDate(header_.fields[size_t(idx)], p, date.year, date.month, date.day);
}

void Table::clearField(std::string_view field) {
    int idx;
    uint8_t* p = writableBuffer(field, idx);
    std::memset(p, ' ', header_.fields[size_t(idx)].width);
}

// ------------------------------------------------------------------ copies

int Table::AppendFrom(const std::string& sourcePath, int kind) {
    lastError_.clear();
    (void)kind;
    if (!isOpen() || !file_.writable() || state_ != State::Browse) {
        lastError_ = "AppendFrom: table not open for writing";
        return 0;
    }
    try {
        Table source;
        source.setPath(sourcePath);
        source.setReadOnly(true);
        source.open();
        struct Pair {
            const FieldDef* from;
            const FieldDef* to;
        };
        std::vector<Pair> pairs;
        for (const auto& to : header_.fields) {
            int i = findField(source.fields(), to.name);
            if (i >= 0) pairs.push_back({&source.fields()[size_t(i)], &to});
        }
        ensureTagsLoaded();
        TableBatch batch(*this);
        std::vector<uint8_t> rec(header_.recordLength);
        for (long r = 1; r <= source.RecCount(); ++r) {
            const uint8_t* src = source.recordData(r);
            std::fill(rec.begin(), rec.end(), ' ');
            rec[0] = src[0] == '*' ? '*' : ' ';
            for (const auto& pr : pairs) {
                uint8_t* dst = rec.data() + pr.to->offset;
                if (pr.from->type == pr.to->type && pr.from->width == pr.to->width &&
                    pr.from->decimals == pr.to->decimals) {
                    std::memcpy(dst, src + pr.from->offset, pr.to->width);
                    continue;
                }
                try {
                    if (pr.to->type == 'C' && pr.from->type == 'C')
                        setValueText(*pr.to, dst, rawCharacter(*pr.from, src));
                    else
                        setValueText(*pr.to, dst, valueText(*pr.from, src));
                } catch (const EngineError&) {
                    std::memset(dst, ' ', pr.to->width); // a value that does not fit stays empty
                }
            }
            appendRecord(rec.data());
            for (auto& t : tags_) t->invalidate();
        }
        indexFileDirty_ = true;
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    touch();
    First();
    return 1;
}

int Table::CopyFile(const std::string& target) {
    lastError_.clear();
    if (!isOpen()) {
        lastError_ = "CopyFile: table not open";
        return 0;
    }
    if (target == path()) {
        lastError_ = "CopyFile: cannot copy a table onto itself";
        return 0;
    }
    try {
        ensureTagsLoaded();
        DbfHeader h = header_;
        h.recordCount = static_cast<uint32_t>(recordCount_);
        h.tableFlags = tags_.empty() ? 0 : kFlagStructuralIndex;
        std::vector<uint8_t> head = buildDbfHeader(h);
        AtomicReplacement out(target);
        out.file().writeAt(0, head.data(), head.size());
        const size_t recLen = header_.recordLength;
        const long chunk = std::max<long>(1, recordCount_ / 100);
        int reported = -1;
        for (long r = 0; r < recordCount_; r += chunk) {
            long n = std::min(chunk, recordCount_ - r);
            out.file().writeAt(head.size() + size_t(r) * recLen, data_.data() + size_t(r) * recLen, size_t(n) * recLen);
            int percent = static_cast<int>((r + n) * 100 / std::max<long>(1, recordCount_));
            if (gauge_ && percent != reported) gauge_(reported = percent);
        }
        const uint8_t marker = 0x1A;
        out.file().writeAt(head.size() + data_.size(), &marker, 1);
        out.commit();
        Table probe;
        probe.setPath(target);
        const std::string targetIndex = probe.indexPath();
        if (tags_.empty()) {
            if (fileExists(targetIndex)) removeFile(targetIndex);
        } else {
            std::vector<cdx::Tag> image;
            for (auto& t : tags_) {
                ensureTagBuilt(*t);
                image.push_back(t->toCdx());
            }
            replaceFileAtomically(targetIndex, cdx::write(image));
        }
        if (gauge_ && reported != 100) gauge_(100);
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    return 1;
}

int Table::CopyFileText(const std::string& target, int kind) {
    lastError_.clear();
    (void)kind; // 21: comma-delimited, the only text layout we write
    if (!isOpen()) {
        lastError_ = "CopyFileText: table not open";
        return 0;
    }
    try {
        std::vector<uint8_t> out;
        for (uint32_t r : visibleRecords()) {
            const uint8_t* rec = recordData(r);
            bool first = true;
            for (const auto& f : header_.fields) {
                if (f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == '0') continue;
                if (!first) out.push_back(',');
                first = false;
                std::string v = delimitedText(f, rec);
                out.insert(out.end(), v.begin(), v.end());
            }
            out.push_back('\r');
            out.push_back('\n');
        }
        replaceFileAtomically(target, out);
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    return 1;
}

} // namespace qv::engine
