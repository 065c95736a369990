// The index tags of a table: loading and checking the .CDX, keeping tags in step with the records,
// writing the index file, IndexTag and the order.
#include "engine/table.h"

#include "engine/cdx_edit.h"
#include "engine/codepage.h"
#include "engine/table_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qv::engine {

// ------------------------------------------------------------------ tags

bool Table::indexStampMatches(const PosixFile& index, const FileVersion& table) const {
    std::array<uint8_t, cdx::kStampSize> stamp{};
    if (index.readSome(cdx::kStampOffset, stamp.data(), stamp.size()) != stamp.size()) return false;
    return stamp == cdx::stampFor(table);
}

// Notes in the index file that it describes the table as it is now. Called under the writers'
// lock once both files agree.
void Table::stampIndexFile() {
    const auto stamp = markTable();
    PosixFile f;
    f.open(indexPath(), true);
    f.writeAt(cdx::kStampOffset, stamp.data(), stamp.size());
}

// The table's version made unrepeatable, as the stamp to write; all zero (never matching) where
// the file system cannot tell later writes apart.
std::array<uint8_t, cdx::kStampSize> Table::markTable() {
    FileVersion v;
    std::array<uint8_t, cdx::kStampSize> stamp{};
    if (markVersion(file_, v)) stamp = cdx::stampFor(v);
    tagsVersion_ = versionOf(file_);
    return stamp;
}

// Before a writer changes records: tags built in memory from a table another program has
// changed since are dropped (they are read or built again when needed), and whether the index
// file was current is kept for the tag upkeep after the write.
void Table::beginIndexedWrite() {
    ensureTagsLoaded();
    const FileVersion now = versionOf(file_);
    if (now != tagsVersion_) {
        for (auto& t : tags_)
            t->invalidate();
        tagsVersion_ = now;
    }
    indexWasCurrent_ = false;
    if (indexDamaged_ || (tags_.empty() && foreignTags_.empty())) return;
    const std::string cdxPath = indexPath();
    if (!fileExists(cdxPath)) return;
    PosixFile f;
    f.open(cdxPath, false);
    indexWasCurrent_ = indexStampMatches(f, now);
}

void Table::ensureTagsLoaded() {
    if (tagsLoaded_ || !isOpen()) return;
    tagsLoaded_ = true;
    // The index file and the record count from one state: another writer's append is either
    // wholly in both or in neither.
    ReadSection read(*this);
    if (writeDepth_ == 0 && readLocked()) adoptAppendedRecords(false);
    const std::string cdxPath = indexPath();
    const std::string cdxName = fileNameOf(cdxPath);
    if (!fileExists(cdxPath)) {
        if (header_.tableFlags & kFlagStructuralIndex) faults_.push_back(fileName_ + ": index file missing");
        return;
    }
    std::vector<cdx::Tag> onDisk;
    const FieldList& fl = header_.fields;
    auto keyTypeOf = [&fl](const std::string& expr) {
        try {
            return Expression::parse(expr, fl)->keyType();
        } catch (const ExpressionError&) {
            return 'C';
        }
    };
    // An index file whose stamp names the table as it is was written for it: only its directory
    // is read now, and a tag's entries when its order is needed. One copied with its table is
    // trusted the same way once a few records are found where it puts them. Any other is read
    // whole and checked against the records.
    const FileVersion version = versionOf(file_);
    enum class Trust { Stamped, Copied, None } trust = Trust::None;
    PosixFile f;
    try {
        f.open(cdxPath, false);
        trust = indexStampMatches(f, version)      ? Trust::Stamped
                : indexStampNamesACopy(f, version) ? Trust::Copied
                                                   : Trust::None;
        onDisk = cdx::read(f, keyTypeOf, trust == Trust::None);
        if (trust == Trust::Stamped && !(versionOf(file_) == version && indexStampMatches(f, version))) {
            trust = Trust::None; // changed while read, by a writer that takes no lock
            onDisk = cdx::read(f, keyTypeOf, true);
        }
    } catch (const EngineError& e) {
        // What we cannot read we cannot keep up to date, but it may still be another program's.
        faults_.push_back(cdxName + ": " + e.what() +
                          "; the index file is left as it is and not kept up to date");
        indexDamaged_ = true;
        return;
    }
    tagsVersion_ = version;
    std::vector<std::pair<TagIndex*, uint32_t>> placed; // our tags and where the file holds them
    for (auto& t : onDisk) {
        std::unique_ptr<Expression> expr, condition;
        try {
            expr = Expression::parse(t.expression, header_.fields);
            if (expr->keyLength() == 0 || expr->keyLength() > kMaxKeyLength)
                throw ExpressionError("key of " + std::to_string(expr->keyLength()) + " bytes");
            if (expr->keyLength() != t.keyLength)
                throw ExpressionError("key of " + std::to_string(t.keyLength) + " bytes in the file, " +
                                      std::to_string(expr->keyLength()) + " from the expression");
            if (!t.forExpression.empty()) {
                condition = Expression::parse(t.forExpression, header_.fields);
                if (condition->type() != ValueType::Logical)
                    throw ExpressionError("FOR condition is not logical");
            }
        } catch (const ExpressionError& e) {
            faults_.push_back(cdxName + ": tag " + t.name + " is kept but not kept up to date: " + e.what());
            foreignTags_.push_back(t);
            continue;
        }
        auto tag = std::make_unique<TagIndex>(upperAscii(t.name), t.expression, t.unique, t.descending,
                                              std::move(expr), t.forExpression, std::move(condition));
        placed.emplace_back(tag.get(), t.headerOffset);
        tags_.push_back(std::move(tag));
    }
    std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    for (auto& [tag, offset] : placed)
        tag->setFileOffset(offset);
    if (trust == Trust::Copied && !tagsHoldSampleRecords(f)) {
        trust = Trust::None;
        try {
            onDisk = cdx::read(f, keyTypeOf, true);
        } catch (const EngineError&) {
            onDisk.clear(); // read whole before; unreadable now means it changed: rebuilt below
        }
    }
    bool agrees = true;
    if (trust == Trust::None) {
        for (auto& [tag, offset] : placed) {
            tag->build(records(), recordCount_, header_.recordLength);
            checkShortened();
            const auto it = std::find_if(onDisk.begin(), onDisk.end(),
                                         [&, o = offset](const cdx::Tag& t) { return t.headerOffset == o; });
            if (it == onDisk.end() || !tag->sameEntries(*it)) agrees = false;
        }
    }
    foreignEntriesPending_ = trust != Trust::None && !foreignTags_.empty();
    if (!agrees) {
        faults_.push_back(cdxName + ": index did not match the table; rebuilt");
        indexFileDirty_ = true;
        saveIndexFile();
    } else if (trust != Trust::Stamped && file_.writable() && batchDepth_ == 0) {
        // Checked and found right: the stamp spares the next open the check.
        WriteSection lock(*this);
        if (versionOf(file_) == version) stampIndexFile();
    }
}

bool Table::indexStampNamesACopy(const PosixFile& index, const FileVersion& table) const {
    std::array<uint8_t, cdx::kStampSize> stamp{};
    if (index.readSome(cdx::kStampOffset, stamp.data(), stamp.size()) != stamp.size()) return false;
    FileVersion named = table;
    named.device = ~table.device; // any other identity
    named.inode = ~table.inode;
    const auto expected = cdx::stampFor(named);
    // Magic, size and time as the table has them; device and inode (bytes 8 to 24) not.
    return std::equal(stamp.begin(), stamp.begin() + 8, expected.begin()) &&
           std::equal(stamp.begin() + 24, stamp.end(), expected.begin() + 24) &&
           stamp != cdx::stampFor(table);
}

bool Table::tagsHoldSampleRecords(PosixFile& index) {
    if (recordCount_ == 0) return true;
    constexpr long kSamples = 8;
    cdx::IndexEditor reader(index); // only looks
    try {
        for (const auto& tag : tags_) {
            const char type = tag->expression().keyType();
            std::array<uint8_t, kMaxKeyLength> key{};
            for (long i = 0; i < kSamples; ++i) {
                const long r = recordCount_ == 1 ? 1 : 1 + (recordCount_ - 1) * i / (kSamples - 1);
                if (!tag->keyOf(recordData(r), key.data())) continue;
                if (tag->unique()) {
                    const auto holder = reader.find(tag->fileOffset(), type, key.data());
                    if (!holder || *holder > uint32_t(r)) return false;
                } else if (!reader.contains(tag->fileOffset(), type, key.data(), uint32_t(r))) {
                    return false;
                }
            }
        }
    } catch (const EngineError&) {
        return false;
    }
    checkShortened();
    return true;
}

void Table::ensureTagBuilt(TagIndex& tag) {
    if (tag.built()) return;
    // The index file's entries when it still describes the table; else the records'.
    if (tag.fileOffset() != 0 && !indexDamaged_) {
        try {
            ReadSection read(*this);
            PosixFile f;
            f.open(indexPath(), false);
            const FileVersion now = versionOf(file_);
            if (indexStampMatches(f, now)) {
                cdx::Tag t;
                t.name = tag.name();
                t.expression = tag.expressionText();
                t.keyLength = tag.keyLength();
                t.keyType = tag.expression().keyType();
                t.headerOffset = tag.fileOffset();
                cdx::readEntries(f, t);
                if (versionOf(file_) == now && indexStampMatches(f, now)) {
                    if (now != tagsVersion_) {
                        for (auto& other : tags_)
                            other->invalidate();
                        tagsVersion_ = now;
                    }
                    tag.assign(std::move(t.keys), std::move(t.recnos));
                    return;
                }
            }
        } catch (const EngineError&) {
            // Built from the records below.
        }
    }
    const FileVersion now = versionOf(file_);
    if (now != tagsVersion_) {
        for (auto& other : tags_)
            other->invalidate();
        tagsVersion_ = now;
    }
    tag.build(records(), recordCount_, header_.recordLength);
    if (map_.shortened()) {
        tag.invalidate();
        checkShortened();
    }
}

TagIndex* Table::currentTag() {
    if (order_ <= 0 || order_ > static_cast<int>(tags_.size())) return nullptr;
    TagIndex* t = tags_[size_t(order_ - 1)].get();
    ensureTagBuilt(*t);
    return t;
}

std::vector<cdx::Tag> Table::indexImage() {
    if (foreignEntriesPending_) {
        // Tags we do not maintain go into a new file with the entries the old one holds.
        PosixFile f;
        f.open(indexPath(), false);
        for (auto& t : foreignTags_)
            cdx::readEntries(f, t);
        foreignEntriesPending_ = false;
    }
    std::vector<cdx::Tag> image;
    image.reserve(tags_.size() + foreignTags_.size());
    for (auto& t : tags_) {
        ensureTagBuilt(*t);
        image.push_back(t->toCdx());
    }
    image.insert(image.end(), foreignTags_.begin(), foreignTags_.end());
    return image;
}

void Table::saveIndexFile() {
    if (!indexFileDirty_ || batchDepth_ > 0 || !file_.writable() || indexDamaged_) return;
    WriteSection lock(*this);
    adoptAppendedRecords(); // the index file describes every record the table has
    const std::string cdxPath = indexPath();
    if (tags_.empty() && foreignTags_.empty()) {
        if (fileExists(cdxPath)) removeFile(cdxPath);
        if (header_.tableFlags & kFlagStructuralIndex) {
            uint8_t flags = header_.tableFlags & ~kFlagStructuralIndex;
            file_.writeAt(28, &flags, 1);
            header_.tableFlags = flags;
            headerBytes_[28] = flags;
        }
        indexFileDirty_ = false;
        return;
    }
    const std::vector<cdx::Tag> tags = indexImage();
    if (!(header_.tableFlags & kFlagStructuralIndex)) {
        uint8_t flags = header_.tableFlags | kFlagStructuralIndex;
        file_.writeAt(28, &flags, 1);
        header_.tableFlags = flags;
        headerBytes_[28] = flags;
    }
    // The stamp goes in with the file, so the new file is whole or absent, stamp included.
    std::vector<uint8_t> bytes = cdx::write(tags);
    const auto stamp = markTable();
    std::copy(stamp.begin(), stamp.end(), bytes.begin() + cdx::kStampOffset);
    replaceFileAtomically(cdxPath, bytes);
    indexFileDirty_ = false;
    noteTagOffsets();
}

// Where each tag's header sits in the index file just written, so that a tag dropped from memory
// is read back from the file instead of built from the records.
void Table::noteTagOffsets() {
    for (auto& t : tags_)
        t->setFileOffset(0);
    try {
        PosixFile f;
        f.open(indexPath(), false);
        for (const auto& onDisk : cdx::read(
                 f, [](const std::string&) { return 'C'; }, false))
            for (auto& t : tags_)
                if (t->name() == upperAscii(onDisk.name)) t->setFileOffset(onDisk.headerOffset);
    } catch (const EngineError&) {
        // The records then build them.
    }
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
    if (indexDamaged_) {
        // Indexing anew is the user's choice to replace what could not be read.
        faults_.push_back(fileNameOf(indexPath()) +
                          ": the damaged index file is replaced by one holding tag " + name);
        indexDamaged_ = false;
    }
    std::erase_if(tags_, [&](const auto& t) { return t->name() == name; });
    std::erase_if(foreignTags_, [&](const auto& t) { return upperAscii(t.name) == name; });
    auto tag = std::make_unique<TagIndex>(name, expression, unique, descending, std::move(expr));
    tag->build(records(), recordCount_, header_.recordLength);
    if (map_.shortened()) {
        lastError_ = fileName_ + " was shortened by another program while being read";
        return 0;
    }
    tags_.push_back(std::move(tag));
    std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    indexFileDirty_ = true;
    try {
        saveIndexFile();
    } catch (const EngineError& e) {
        // The file keeps its tags; so do we, read again when next needed.
        tags_.clear();
        foreignTags_.clear();
        tagsLoaded_ = false;
        indexFileDirty_ = false;
        order_ = 0;
        touch();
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
    for (const auto& t : tags_)
        out.push_back({t->name(), t->expressionText(), t->unique(), t->descending(), t->forText()});
    return out;
}

std::vector<Table::TagInfo> Table::foreignTags() const {
    const_cast<Table*>(this)->ensureTagsLoaded();
    std::vector<TagInfo> out;
    for (const auto& t : foreignTags_)
        out.push_back({t.name, t.expression, t.unique, t.descending, t.forExpression});
    return out;
}

void Table::beginBatch() {
    if (batchDepth_ == 0 && isOpen() && file_.writable()) {
        // The batch is one change to other writers: they wait for its end, so that a failure at
        // the end can take all of it back without taking theirs.
        beginWrite();
        try {
            beginIndexedWrite();
            adoptAppendedRecords();
        } catch (...) {
            endWrite();
            throw;
        }
        batchStartCount_ = recordCount_;
        batchUndo_.clear();
        batchLocked_ = true;
    }
    ++batchDepth_;
}

void Table::endBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ > 0) return;
    struct Release {
        Table& table;
        bool locked;
        ~Release() {
            if (locked) table.endWrite();
        }
    } release{*this, batchLocked_};
    batchLocked_ = false;
    if (!isOpen()) return;
    const size_t changed = batchUndo_.size() + size_t(std::max(0L, recordCount_ - batchStartCount_));
    try {
        if (indexFileDirty_) {
            saveIndexFile();
        } else if (release.locked && changed > 0) {
            if (rebuildCheaper(changed)) {
                indexFileDirty_ = true;
                saveIndexFile();
            } else {
                std::vector<RecordChange> changes;
                changes.reserve(changed);
                for (const auto& [recno, bytes] : batchUndo_)
                    changes.push_back({static_cast<uint32_t>(recno), bytes.data()});
                for (long r = batchStartCount_ + 1; r <= recordCount_; ++r)
                    changes.push_back({static_cast<uint32_t>(r), nullptr});
                writeIndexChanges(changes);
            }
        }
    } catch (const EngineError& e) {
        if (!release.locked) throw;
        const long added = recordCount_ - batchStartCount_;
        const size_t changed = batchUndo_.size();
        undoBatch();
        restampAfterUndo();
        throw EngineError(std::string(e.what()) +
                          "; the table is as it was before: " + std::to_string(added) + " added and " +
                          std::to_string(changed) + " changed records were taken back");
    }
    batchUndo_.clear();
}

void Table::rollbackBatch() noexcept {
    if (batchDepth_ == 0) return;
    batchDepth_ = 0;
    const bool locked = batchLocked_;
    batchLocked_ = false;
    if (isOpen() && locked) {
        undoBatch();
        restampAfterUndo();
    }
    if (locked) endWrite();
}

// After an undo the records are those the index file described at the batch's start (the batch
// writes the file only at its end, and a failed write there is put back): the stamp says so again,
// sparing the next open a check.
void Table::restampAfterUndo() noexcept {
    try {
        if (indexWasCurrent_ && !indexDamaged_ && fileExists(indexPath())) stampIndexFile();
    } catch (...) {
    }
}

void Table::undoBatch() noexcept {
    // A record still being written goes with the batch: posting it now could fail again, inside
    // the undo of the first failure.
    if (state_ != State::Browse) Cancel();
    for (const auto& [recno, bytes] : batchUndo_)
        if (recno <= recordCount_) restoreRecord(recno, bytes.data());
    if (recordCount_ > batchStartCount_) truncateRecords(batchStartCount_);
    batchUndo_.clear();
    for (auto& t : tags_)
        t->invalidate();
    indexFileDirty_ = false;
    touch();
    if (recno_ > recordCount_) {
        recno_ = 0;
        bof_ = eof_ = true;
        try {
            First();
        } catch (...) {
            // Reading the order may fail as the write did; the table stays at no record.
        }
    }
}

} // namespace qv::engine
