// The index tags of a table: loading and checking the .CDX, keeping tags in step with the records,
// writing the index file, IndexTag and the order.
#include "engine/table.h"

#include "engine/codepage.h"
#include "engine/table_index.h"

#include <algorithm>
#include <array>

namespace qv::engine {

// ------------------------------------------------------------------ tags

void Table::ensureTagsLoaded() {
    if (tagsLoaded_ || !isOpen()) return;
    tagsLoaded_ = true;
    const std::string cdxPath = indexPath();
    const std::string cdxName = fileNameOf(cdxPath);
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
        // What we cannot read we cannot keep up to date, but it may still be another program's.
        faults_.push_back(cdxName + ": " + e.what() +
                          "; the index file is left as it is and not kept up to date");
        indexDamaged_ = true;
        return;
    }
    bool agrees = true;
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
            foreignTags_.push_back(std::move(t));
            continue;
        }
        auto tag = std::make_unique<TagIndex>(upperAscii(t.name), t.expression, t.unique, t.descending,
                                              std::move(expr), t.forExpression, std::move(condition));
        tag->build(data_.data(), recordCount_, header_.recordLength);
        if (!tag->sameEntries(t)) agrees = false;
        tags_.push_back(std::move(tag));
    }
    std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    if (!agrees) {
        faults_.push_back(cdxName + ": index did not match the table; rebuilt");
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

std::vector<cdx::Tag> Table::indexImage() {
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
    replaceFileAtomically(cdxPath, cdx::write(indexImage()));
    if (!(header_.tableFlags & kFlagStructuralIndex)) {
        uint8_t flags = header_.tableFlags | kFlagStructuralIndex;
        file_.writeAt(28, &flags, 1);
        header_.tableFlags = flags;
        headerBytes_[28] = flags;
    }
    indexFileDirty_ = false;
}

void Table::updateTagsFor(long recno, const uint8_t* oldData, const uint8_t* newData) {
    ensureTagsLoaded();
    if (tags_.empty()) return;
    bool changed = false;
    for (auto& t : tags_) {
        if (batchDepth_ > 0 || !t->built()) {
            t->invalidate();
            changed = true;
            continue;
        }
        changed |= t->update(oldData, newData, static_cast<uint32_t>(recno));
    }
    if (!changed) return;
    indexFileDirty_ = true;
    try {
        saveIndexFile();
    } catch (...) {
        // The tags in memory moved ahead of the file; the caller undoes the record, these follow.
        for (auto& t : tags_)
            t->invalidate();
        throw;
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
    tag->build(data_.data(), recordCount_, header_.recordLength);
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
    if (release.locked && (recordCount_ > batchStartCount_ || !batchUndo_.empty()) && !tags_.empty())
        indexFileDirty_ = true;
    try {
        for (auto& t : tags_)
            ensureTagBuilt(*t);
        saveIndexFile();
    } catch (const EngineError& e) {
        if (!release.locked) throw;
        const long added = recordCount_ - batchStartCount_;
        const size_t changed = batchUndo_.size();
        undoBatch();
        throw EngineError(std::string(e.what()) +
                          "; the table is as it was before: " + std::to_string(added) + " added and " +
                          std::to_string(changed) + " changed records were taken back");
    }
    batchUndo_.clear();
}

void Table::undoBatch() noexcept {
    for (const auto& [recno, bytes] : batchUndo_)
        if (recno <= recordCount_) restoreRecord(recno, bytes.data());
    if (recordCount_ > batchStartCount_) truncateRecords(batchStartCount_);
    batchUndo_.clear();
    for (auto& t : tags_)
        t->invalidate();
    indexFileDirty_ = false;
    touch();
    if (recno_ > recordCount_) First();
}

} // namespace qv::engine
