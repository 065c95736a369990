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
        auto tag = std::make_unique<TagIndex>(upperAscii(t.name), t.expression, t.unique, t.descending,
                                              std::move(expr));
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
    for (const auto& t : tags_)
        out.push_back({t->name(), t->expressionText(), t->unique(), t->descending()});
    return out;
}

void Table::beginBatch() {
    ++batchDepth_;
}

void Table::endBatch() {
    if (batchDepth_ == 0) return;
    if (--batchDepth_ > 0) return;
    if (!isOpen()) return;
    for (auto& t : tags_)
        ensureTagBuilt(*t);
    saveIndexFile();
}

} // namespace qv::engine
