#include "engine/table.h"

#include "engine/bytes.h"
#include "engine/codepage.h"
#include "engine/large_buffer.h"
#include "engine/table_index.h"
#include "engine/value_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace qv::engine {

namespace {

constexpr size_t kMaxFaultsListed = 20;
constexpr size_t kRecordBytesCheckedAtOpen = size_t(1) << 20;
constexpr size_t kPackBlockBytes = size_t(1) << 20;

} // namespace

Table::Table() = default;

Table::~Table() {
    try {
        close();
    } catch (...) {
        // A destructor cannot report; the record buffer of an unposted edit is dropped like Cancel.
    }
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

void Table::setFileName(const std::string& fileName) {
    fileName_ = fileName;
}

std::string Table::indexPath() const {
    std::string p = path();
    auto dot = p.find_last_of('.');
    auto slash = p.find_last_of('/');
    std::string stem =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? p.substr(0, dot) : p;
    std::string ext =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? p.substr(dot + 1) : "";
    // Keep an existing index file whatever its letter case; new ones follow the table's extension.
    for (const char* candidate : {".CDX", ".cdx", ".Cdx"})
        if (fileExists(stem + candidate)) return stem + candidate;
    bool lower =
        !ext.empty() && std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return !std::isupper(c); });
    return stem + (lower ? ".cdx" : ".CDX");
}

void Table::requireOpen() const {
    if (!isOpen())
        throw EngineError((fileName_.empty() ? std::string("table") : path()) + ": table is not open");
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
        throw EngineError(p + ": the table is in use " +
                          (exclusive_ ? "and cannot be opened exclusively" : "exclusively elsewhere"));
    }
    if (writable) removeLeftovers();
    try {
        // The header, its count and the file's size from one state, between other writers' appends.
        ReadSection read(*this);
        const uint64_t size = file_.size();
        std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, 65536 + 32)));
        file_.readAt(0, head.data(), head.size());
        header_ = parseDbfHeader(head.data(), head.size(), size, fileName_);
        headerBytes_.assign(head.begin(), head.begin() + header_.headerLength);
        loadRecords(readLocked());
        checkRecords();
    } catch (...) {
        map_.reset();
        file_.close();
        throw;
    }
    tags_.clear();
    foreignTags_.clear();
    foreignEntriesPending_ = false;
    tagsVersion_ = {};
    tagsLoaded_ = false;
    indexFileDirty_ = false;
    indexDamaged_ = false;
    order_ = 0;
    batchDepth_ = 0;
    writeDepth_ = 0;
    filter_.reset();
    filterText_.clear();
    state_ = State::Browse;
    touch();
    First();
}

namespace {
std::string sizeText(uint64_t bytes) {
    if (bytes >= (uint64_t(10) << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (uint64_t(10) << 10)) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}
} // namespace

// A writer killed while it wrote a whole new table or index file (a pack, a rebuilt index) leaves
// its temporary beside them, as large as the file. Nothing else would ever remove it.
void Table::removeLeftovers() {
    std::vector<RemovedFile> removed = removeStaleReplacements(path());
    for (auto& r : removeStaleReplacements(indexPath()))
        removed.push_back(std::move(r));
    if (removed.empty()) return;
    std::string list;
    for (const auto& r : removed)
        list += (list.empty() ? "" : ", ") + r.name + " (" + sizeText(r.bytes) + ")";
    const std::string line = fileName_ + ": removed " +
                             (removed.size() == 1 ? std::string("a temporary file")
                                                  : std::to_string(removed.size()) + " temporary files") +
                             " left by an interrupted write: " + list + "\n";
    std::fputs(line.c_str(), stderr);
}

void Table::loadRecords(bool consistent) {
    const uint64_t size = file_.size();
    const uint64_t recLen = header_.recordLength;
    uint64_t whole = (size - header_.headerLength) / recLen;
    if (whole > header_.recordCount && !consistent) {
        // Read without the lock: records past the count are another writer's append in progress.
        whole = header_.recordCount;
    } else if (whole > header_.recordCount) {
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
    map_.cover(file_, header_.headerLength + whole * recLen);
    const uint64_t end = header_.headerLength + whole * recLen;
    uint8_t marker = 0;
    eofMarkerMissing_ = !(size > end && file_.readSome(end, &marker, 1) == 1 && marker == 0x1A);
    if (eofMarkerMissing_ && consistent) faults_.push_back(fileName_ + ": end-of-file marker missing");
}

Table::ReadSection::ReadSection(Table& t) : table(t) {
    if (table.readDepth_++ == 0 && table.writeDepth_ == 0) table.readHeld_ = table.file_.lockReads();
}

Table::ReadSection::~ReadSection() {
    if (--table.readDepth_ == 0 && table.readHeld_) {
        table.readHeld_ = false;
        if (table.writeDepth_ == 0) table.file_.unlockReads();
    }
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
    // Only numbers and dates can hold faulty text. Open looks at the first records only, so that
    // it costs the same for any size of table; a faulty value further on reads as empty when
    // it is read, as these do.
    std::vector<const FieldDef*> checked;
    for (const auto& f : header_.fields)
        if (f.type == 'N' || f.type == 'F' || f.type == 'D') checked.push_back(&f);
    const long checkedRecords = std::min<long>(recordCount_, long(kRecordBytesCheckedAtOpen / recLen) + 1);
    for (long r = 0; r < checkedRecords; ++r) {
        const uint8_t* rec = records() + r * recLen;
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
    checkShortened();
}

void Table::checkShortened() const {
    if (map_.shortened()) failShortened();
}

void Table::failShortened() const {
    throw EngineError(fileName_ + " was shortened by another program while being read");
}

void Table::close() {
    if (!isOpen()) return;
    if (batchDepth_ > 0) {
        batchDepth_ = 1;
        endBatch();
    }
    map_.reset();
    file_.close();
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
    ReadSection read(*this);
    const uint64_t size = file_.size();
    // The mapping already shows records another open edited in place; only the count may move.
    if (size != expected && size != expected + 1) {
        uint8_t count[4];
        file_.readAt(4, count, 4);
        header_.recordCount = get32(count);
        loadRecords(readLocked());
    }
    for (auto& t : tags_)
        t->invalidate();
    touch();
}

// ------------------------------------------------------------------ record I/O

void Table::requireWritable() const {
    if (!file_.writable()) throw EngineError(path() + ": table is read-only");
}

void Table::beginWrite() {
    if (writeDepth_++ == 0) {
        try {
            file_.lockWrites();
        } catch (...) {
            writeDepth_ = 0;
            throw;
        }
    }
}

void Table::endWrite() {
    if (writeDepth_ > 0 && --writeDepth_ == 0) file_.unlockWrites();
}

// Under the writers' lock the header's count is the truth: records another writer appended since
// we last looked join ours before anything is written after them.
void Table::adoptAppendedRecords(bool strict) {
    uint8_t bytes[4];
    file_.readAt(4, bytes, 4);
    const long onDisk = static_cast<long>(get32(bytes));
    if (onDisk <= recordCount_) return;
    const uint64_t end = header_.headerLength + uint64_t(onDisk) * header_.recordLength;
    if (file_.size() < end) {
        if (!strict) return;
        throw EngineError(path() + ": unexpected end of file");
    }
    map_.cover(file_, end);
    const long first = recordCount_ + 1;
    recordCount_ = onDisk;
    header_.recordCount = static_cast<uint32_t>(onDisk);
    for (auto& tag : tags_)
        for (long r = first; r <= recordCount_ && tag->built(); ++r)
            tag->update(nullptr, recordData(r), static_cast<uint32_t>(r));
    touch();
}

// Cuts the file back to `count` records with its end marker and count, as it was before records
// that could not be finished. Best effort: it runs after a failure and must not hide it.
void Table::truncateRecords(long count) noexcept {
    const uint64_t end = header_.headerLength + uint64_t(count) * header_.recordLength;
    try {
        file_.truncate(end + 1);
        const uint8_t marker = 0x1A;
        file_.writeAt(end, &marker, 1);
        uint8_t bytes[4];
        put32(bytes, static_cast<uint32_t>(count));
        file_.writeAt(4, bytes, 4);
    } catch (...) {
    }
    if (count < recordCount_) {
        recordCount_ = count;
        header_.recordCount = static_cast<uint32_t>(count);
        for (auto& tag : tags_)
            tag->invalidate();
        touch();
    }
}

// Puts a record's earlier bytes back after a failed change. Overwriting bytes the file already
// has needs no new room on the disk.
void Table::restoreRecord(long recno, const uint8_t* rec) noexcept {
    const size_t recLen = header_.recordLength;
    try {
        file_.writeAt(header_.headerLength + uint64_t(recno - 1) * recLen, rec, recLen);
    } catch (...) {
    }
    for (auto& tag : tags_)
        tag->invalidate();
    touch();
}

void Table::writeRecord(long recno, const uint8_t* rec) {
    requireWritable();
    const size_t recLen = header_.recordLength;
    const uint8_t* held = recordData(recno);
    std::vector<uint8_t> before(held, held + recLen); // the mapping shows what the write leaves
    if (batchDepth_ > 0 && recno <= batchStartCount_ && !batchUndo_.contains(recno))
        batchUndo_.emplace(recno, before);
    try {
        file_.writeAt(header_.headerLength + uint64_t(recno - 1) * recLen, rec, recLen);
    } catch (...) {
        restoreRecord(recno, before.data());
        throw;
    }
}

void Table::appendRecord(const uint8_t* rec) {
    requireWritable();
    WriteSection lock(*this);
    adoptAppendedRecords();
    const size_t recLen = header_.recordLength;
    // The record and the end marker go first and the count last, so a crash in between leaves
    // a whole record that the next open believes, never a count that points past the data.
    std::vector<uint8_t> out(rec, rec + recLen);
    out.push_back(0x1A);
    uint8_t count[4];
    put32(count, static_cast<uint32_t>(recordCount_ + 1));
    try {
        file_.writeAt(header_.headerLength + uint64_t(recordCount_) * recLen, out.data(), out.size());
        file_.writeAt(4, count, 4);
    } catch (...) {
        truncateRecords(recordCount_);
        throw;
    }
    map_.cover(file_, header_.headerLength + uint64_t(recordCount_ + 1) * recLen);
    ++recordCount_;
    header_.recordCount = static_cast<uint32_t>(recordCount_);
    eofMarkerMissing_ = false;
}

const uint8_t* Table::recordData(long recno) const {
    if (recno < 1 || recno > recordCount_) return nullptr;
    return records() + size_t(recno - 1) * header_.recordLength;
}

const uint8_t* Table::currentData() const {
    if (state_ == State::Edit || state_ == State::Insert) return buffer_.data();
    return recordData(recno_);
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
    WriteSection lock(*this);
    if (batchDepth_ == 0) beginIndexedWrite();
    if (state_ == State::Insert) {
        appendRecord(buffer_.data());
        const long recno = recordCount_;
        try {
            updateTagsFor(recno, nullptr, recordData(recno));
        } catch (...) {
            truncateRecords(recno - 1); // the index file could not follow: the record goes too
            throw;
        }
        recno_ = recno;
        bof_ = eof_ = false;
    } else {
        std::vector<uint8_t> old(recordData(recno_), recordData(recno_) + header_.recordLength);
        writeRecord(recno_, buffer_.data());
        try {
            updateTagsFor(recno_, old.data(), recordData(recno_));
        } catch (...) {
            restoreRecord(recno_, old.data());
            throw;
        }
    }
    state_ = State::Browse;
    touch();
    buffer_.clear();
    if (afterPost) afterPost(*this);
    return true;
}

// Sets or clears the deletion mark of the current record, with the tags whose FOR condition or
// key looks at it.
void Table::markCurrent(uint8_t mark) {
    requireWritable(); // before the writers' lock, which a read-only handle cannot take
    const uint8_t* rec = recordData(recno_);
    std::vector<uint8_t> old(rec, rec + header_.recordLength), changed = old;
    changed[0] = mark;
    ensureTagsLoaded();
    WriteSection lock(*this);
    if (batchDepth_ == 0) beginIndexedWrite();
    writeRecord(recno_, changed.data());
    try {
        updateTagsFor(recno_, old.data(), recordData(recno_));
    } catch (...) {
        restoreRecord(recno_, old.data());
        throw;
    }
    touch();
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
    if (!recordData(recno_)) throw EngineError(path() + ": no current record to delete");
    markCurrent('*');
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
    markCurrent(' ');
}

void Table::reopenAfterReplace() {
    map_.reset();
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
    try {
        ensureTagsLoaded();
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    if (!foreignTags_.empty()) {
        std::string names;
        for (const auto& f : foreignTags_)
            names += (names.empty() ? "" : ", ") + f.name;
        lastError_ = "Pack: " + fileNameOf(indexPath()) +
                     " holds tags this program cannot keep up to date (" + names +
                     "); packing would leave them pointing at the wrong records";
        return 0;
    }
    const size_t recLen = header_.recordLength;
    long keptCount = 0;
    std::vector<uint8_t> head = headerBytes_;
    bool committed = false;
    // The packed file is the table from here: its records, header and handle.
    auto adopt = [&] {
        reopenAfterReplace();
        map_.cover(file_, head.size() + uint64_t(keptCount) * recLen);
        headerBytes_ = head;
        header_.tableFlags = head[28];
        header_.recordCount = static_cast<uint32_t>(keptCount);
        recordCount_ = keptCount;
        eofMarkerMissing_ = false;
        indexFileDirty_ = false;
    };
    try {
        // The kept records stream from the table into the new file a block at a time, so that
        // memory stays the same for any size of table; the old file stays as it was until the
        // new one replaces it.
        AtomicReplacement out(path());
        const long perBlock = std::max<long>(1, long(kPackBlockBytes / recLen));
        std::vector<uint8_t> block(size_t(perBlock) * recLen), kept;
        kept.reserve(block.size());
        uint64_t at = head.size();
        for (long r = 0; r < recordCount_; r += perBlock) {
            const long n = std::min(perBlock, recordCount_ - r);
            file_.readAt(header_.headerLength + uint64_t(r) * recLen, block.data(), size_t(n) * recLen);
            kept.clear();
            for (long i = 0; i < n; ++i) {
                const uint8_t* rec = block.data() + size_t(i) * recLen;
                if (rec[0] != '*') kept.insert(kept.end(), rec, rec + recLen);
            }
            out.file().writeAt(at, kept.data(), kept.size());
            at += kept.size();
            keptCount += static_cast<long>(kept.size() / recLen);
        }
        const uint8_t marker = 0x1A;
        out.file().writeAt(at, &marker, 1);
        // Every header byte we do not own (Visual FoxPro field flags, auto-increment counters,
        // the database back-link) is copied as it was.
        put32(&head[4], static_cast<uint32_t>(keptCount));
        stampUpdateDate(head.data());
        out.file().writeAt(0, head.data(), head.size());
        // The packed table's index file is complete on disk before either name changes.
        std::unique_ptr<AtomicReplacement> index;
        const bool withIndex = !tags_.empty() && !indexDamaged_;
        if (withIndex) {
            PosixFile& packed = out.file();
            std::vector<uint8_t> chunk;
            auto read = [&](long first, long n) {
                chunk.resize(size_t(n) * recLen);
                packed.readAt(head.size() + uint64_t(first) * recLen, chunk.data(), chunk.size());
                return static_cast<const uint8_t*>(chunk.data());
            };
            for (auto& tag : tags_)
                tag->build(keptCount, header_.recordLength, read);
            std::vector<uint8_t> image = cdx::write(indexImage());
            // The new index file names the new table as the state it describes.
            FileVersion version;
            if (markVersion(packed, version)) {
                const auto stamp = cdx::stampFor(version);
                std::copy(stamp.begin(), stamp.end(), image.begin() + cdx::kStampOffset);
            }
            index = std::make_unique<AtomicReplacement>(indexPath());
            index->file().writeAt(0, image.data(), image.size());
            index->flush();
        }
        out.flush();
        out.commit();
        committed = true;
        if (index) {
            try {
                index->commit();
            } catch (const EngineError& e) {
                // The old index file now points at the wrong records.
                const std::string cdxPath = indexPath();
                removeFile(cdxPath);
                tags_.clear();
                head[28] &= ~kFlagStructuralIndex;
                try {
                    PosixFile f;
                    f.open(path(), true);
                    f.writeAt(28, &head[28], 1);
                } catch (const EngineError&) {
                }
                throw EngineError(std::string(e.what()) + "; the table was packed and its index file " +
                                  fileNameOf(cdxPath) + " removed, as it no longer fits");
            }
        }
        adopt();
        if (index) noteTagOffsets();
        tagsVersion_ = versionOf(file_);
    } catch (const EngineError& e) {
        if (committed) {
            adopt();
        } else {
            for (auto& tag : tags_)
                tag->invalidate();
            loadRecords();
        }
        lastError_ = e.what();
        touch();
        First();
        return 0;
    }
    touch();
    First();
    return 1;
}

} // namespace qv::engine
