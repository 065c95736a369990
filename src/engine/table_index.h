// An index tag held in memory: its entries sorted by key, then record number.
#pragma once

#include "engine/cdx.h"
#include "engine/expression.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::engine {

// The longest key a tag may have, as FoxPro allows.
inline constexpr size_t kMaxKeyLength = 240;

class TagIndex {
  public:
    // A tag with a FOR condition holds only the records that meet it.
    TagIndex(std::string name, std::string expressionText, bool unique, bool descending,
             std::unique_ptr<Expression> expression, std::string forText = {},
             std::unique_ptr<Expression> forExpression = nullptr);

    const std::string& name() const { return name_; }
    const std::string& expressionText() const { return expressionText_; }
    bool unique() const { return unique_; }
    bool descending() const { return descending_; }
    const Expression& expression() const { return *expr_; }
    const std::string& forText() const { return forText_; }
    bool holds(const uint8_t* record) const { return !for_ || for_->test(record); }
    uint16_t keyLength() const { return keyLength_; }

    bool built() const { return built_; }
    void invalidate() { built_ = false; }
    // Where the tag's header sits in the index file, when the file's entries may be read instead
    // of building them; 0 for none.
    uint32_t fileOffset() const { return fileOffset_; }
    void setFileOffset(uint32_t offset) { fileOffset_ = offset; }
    // Takes entries read from the index file.
    void assign(std::vector<uint8_t> keys, std::vector<uint32_t> recnos);
    // The tag's key of a record into `key` (keyLength() bytes); false when the tag does not hold it.
    bool keyOf(const uint8_t* record, uint8_t* key) const;
    // Rebuilds every entry from the records (deleted ones included, as xBase indexes hold them).
    // `records(first, n)` gives records first .. first + n - 1 (0-based) side by side, valid
    // until its next call, so they can come from a file a block at a time.
    using RecordBlocks = std::function<const uint8_t*(long first, long n)>;
    void build(long count, uint16_t recordLength, const RecordBlocks& records);
    void build(const uint8_t* records, long count, uint16_t recordLength);

    long size() const { return static_cast<long>(recnos_.size()); }
    uint32_t recnoAt(long i) const { return recnos_[static_cast<size_t>(i)]; }
    const uint8_t* keyAt(long i) const { return keys_.data() + static_cast<size_t>(i) * keyLength_; }
    // First entry not before (key, recno).
    long lowerBound(const uint8_t* key, uint32_t recno) const;

    // Moves a record's entry after the record changed from `oldRecord` (null: it is new) to
    // `newRecord`; unique tags are rebuilt instead. False when the tag's entries stay as they were.
    bool update(const uint8_t* oldRecord, const uint8_t* newRecord, uint32_t recno);

    cdx::Tag toCdx() const;
    bool sameEntries(const cdx::Tag& tag) const;

  private:
    std::string name_, expressionText_;
    bool unique_, descending_;
    std::unique_ptr<Expression> expr_;
    std::string forText_;
    std::unique_ptr<Expression> for_;
    uint16_t keyLength_;
    bool built_ = false;
    uint32_t fileOffset_ = 0;
    std::vector<uint8_t> keys_;
    std::vector<uint32_t> recnos_;
};

} // namespace qv::engine
