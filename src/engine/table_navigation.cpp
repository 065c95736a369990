// Moving through a table in its order under its filter: Query, counts, First/Next/..., Locate.
#include "engine/table.h"

#include "engine/cdx_walk.h"
#include "engine/codepage.h"
#include "engine/table_index.h"
#include "engine/value_text.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qv::engine {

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
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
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
        for (long i = 0; i < tag->size(); ++i)
            n += isVisible(tag->recnoAt(i));
    } else if (!filter_ && !hideDeleted_) {
        n = recordCount_;
    } else {
        // Read, not mapped: a count touches every record once, and on a large table faulting in
        // and unmapping every page of the mapping costs more than copying the records.
        const std::vector<uint32_t>* candidates = filterCandidates();
        if (candidates && !fewerReadsThanAll(*candidates)) candidates = nullptr;
        readRecords(candidates, [&](const uint8_t* rec) {
            if (hideDeleted_ && rec[0] == '*') return;
            if (!filter_ || filter_->test(rec)) ++n;
        });
    }
    checkShortened();
    visibleCount_ = n;
    visibleCountValid_ = true;
    return n;
}

namespace {

// Records are read in spans of up to 64 KB. A read costs about what copying 8 KB does (measured
// on a virtual machine, where a system call is dear), so a span goes on over shorter gaps.
constexpr size_t kSpanBytes = 64 << 10;
constexpr size_t kReadCostBytes = 8 << 10;

struct SpanPlan {
    long perSpan, gap;
    explicit SpanPlan(size_t recLen)
        : perSpan(std::max<long>(1, long(kSpanBytes / recLen))),
          gap(std::max<long>(1, long(kReadCostBytes / recLen))) {}
    // The index in `only` after the last record one read starting at only[i] takes.
    size_t end(const std::vector<uint32_t>& only, size_t i) const {
        const long first = only[i];
        long last = first;
        size_t next = i + 1;
        while (next < only.size() && long(only[next]) < first + perSpan && long(only[next]) - last <= gap)
            last = only[next++];
        return next;
    }
};

} // namespace

// Whether reading only these records (ascending) costs less than reading every record.
bool Table::fewerReadsThanAll(const std::vector<uint32_t>& only) const {
    const size_t recLen = header_.recordLength;
    const SpanPlan plan(recLen);
    size_t cost = 0;
    for (size_t i = 0; i < only.size();) {
        const size_t next = plan.end(only, i);
        cost += kReadCostBytes + size_t(only[next - 1] - only[i] + 1) * recLen;
        i = next;
    }
    const size_t all = size_t(recordCount_) * recLen;
    return cost < all + all / kSpanBytes * kReadCostBytes;
}

// Records in record order, copied a span at a time into a buffer that stays in the cache: every
// record (`only` null) or those numbered in `only` (ascending).
void Table::readRecords(const std::vector<uint32_t>* only, const std::function<void(const uint8_t*)>& visit) {
    const size_t recLen = header_.recordLength;
    if (recLen == 0 || recordCount_ <= 0) return;
    const SpanPlan plan(recLen);
    std::vector<uint8_t> span(static_cast<size_t>(plan.perSpan) * recLen);
    auto read = [&](long first, long last) {
        const size_t bytes = size_t(last - first + 1) * recLen;
        if (file_.readSome(header_.headerLength + uint64_t(first - 1) * recLen, span.data(), bytes) != bytes)
            failShortened();
        return bytes;
    };
    if (!only) {
        for (long first = 1; first <= recordCount_; first += plan.perSpan) {
            const size_t bytes = read(first, std::min(recordCount_, first + plan.perSpan - 1));
            for (size_t off = 0; off < bytes; off += recLen)
                visit(span.data() + off);
        }
        return;
    }
    for (size_t i = 0; i < only->size();) {
        const size_t next = plan.end(*only, i);
        const long first = long((*only)[i]);
        read(first, long((*only)[next - 1]));
        for (; i < next; ++i)
            visit(span.data() + size_t(long((*only)[i]) - first) * recLen);
    }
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
    checkShortened();
    visibleCount_ = static_cast<long>(out.size());
    visibleCountValid_ = true;
    return out;
}

void Table::forEachVisible(const std::function<bool(long recno)>& visit) {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    ensureTagsLoaded();
    auto offer = [&](long r) {
        if (!isVisible(r)) return true;
        checkShortened(); // what isVisible read may be a missing page's zeros
        return visit(r);
    };
    TagIndex* tag =
        order_ > 0 && order_ <= static_cast<int>(tags_.size()) ? tags_[size_t(order_ - 1)].get() : nullptr;
    if (!tag) {
        if (const std::vector<uint32_t>* candidates = filterCandidates()) {
            for (uint32_t r : std::vector<uint32_t>(*candidates)) // a visit may query the table again
                if (!offer(r)) return;
        } else {
            for (long r = 1; r <= recordCount_; ++r)
                if (!offer(r)) return;
        }
        checkShortened();
        return;
    }
    if (!tag->built() && tag->fileOffset() != 0 && !indexDamaged_ && walkIndexFile(*tag, offer)) return;
    ensureTagBuilt(*tag);
    for (long i = 0; i < tag->size(); ++i)
        if (!offer(recnoAt(tag, i))) return;
    checkShortened();
}

// The tag's entries straight from the index file, a few leaves per hold of the readers' lock.
// Between holds other writers may change the file: the walk then finds its place again after the
// last entry it gave. False when the file does not describe the table at the start (the caller
// walks the tag built from the records); when it stops describing it midway (a program that takes
// no lock), the walk goes on in the tag built from the records, after the same entry.
bool Table::walkIndexFile(TagIndex& tag, const std::function<bool(long)>& offer) {
    constexpr int kLeavesPerHold = 64;
    const char type = tag.expression().keyType();
    PosixFile f;
    std::unique_ptr<cdx::TagWalker> walker;
    std::vector<uint8_t> keys, lastKey;
    std::vector<uint32_t> recnos;
    uint32_t lastRecno = 0;
    FileVersion seen{};
    bool begun = false, more = true;
    while (more) {
        keys.clear();
        recnos.clear();
        bool current = false;
        {
            ReadSection read(*this);
            adoptAppendedRecords(false);
            const FileVersion now = versionOf(file_);
            try {
                if (!walker || now != seen) {
                    // A writer may have put a new file in the old one's place.
                    f.open(indexPath(), false);
                    walker = std::make_unique<cdx::TagWalker>(f, tag.fileOffset(), type, tag.descending());
                    current = indexStampMatches(f, now);
                    if (current && !begun)
                        walker->start();
                    else if (current)
                        walker->seekPast(lastKey.data(), lastRecno);
                } else {
                    current = true;
                }
                seen = now;
                for (int i = 0; current && i < kLeavesPerHold && (more = walker->next(keys, recnos)); ++i) {
                }
            } catch (const EngineError&) {
                current = false; // a page not understood: the records decide
            }
        }
        if (!current) {
            if (!begun) return false;
            // Midway: on in the tag built from the records, after the last entry given.
            ensureTagBuilt(tag);
            const long lb = tag.lowerBound(lastKey.data(), lastRecno);
            const bool exact = lb < tag.size() && tag.recnoAt(lb) == lastRecno &&
                               std::equal(lastKey.begin(), lastKey.end(), tag.keyAt(lb));
            const long from = tag.descending() ? tag.size() - lb : (exact ? lb + 1 : lb);
            for (long i = from; i < tag.size(); ++i)
                if (!offer(recnoAt(&tag, i))) return true;
            checkShortened();
            return true;
        }
        begun = true;
        for (uint32_t r : recnos)
            if (!offer(r)) return true;
        if (!recnos.empty()) {
            lastKey.assign(keys.end() - walker->keyLength(), keys.end());
            lastRecno = recnos.back();
        }
    }
    checkShortened();
    return true;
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
            checkShortened();
            recno_ = r;
            bof_ = eof_ = false;
            return;
        }
    }
    checkShortened();
    if (step > 0)
        eof_ = true;
    else
        bof_ = true;
}

void Table::First() {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    recno_ = 0;
    const std::vector<uint32_t>* candidates = currentTag() ? nullptr : filterCandidates();
    if (candidates) {
        const auto found =
            std::find_if(candidates->begin(), candidates->end(), [&](uint32_t r) { return isVisible(r); });
        checkShortened();
        if (found != candidates->end()) recno_ = *found;
    } else {
        moveFrom(0, +1);
    }
    if (recno_ == 0) {
        bof_ = eof_ = true;
    } else {
        bof_ = true;
        eof_ = false;
    }
}

void Table::Last() {
    if (!isOpen()) return;
    // A refused post keeps the record in edit mode; moving on would carry its buffer away.
    if (state_ != State::Browse && !Post()) return;
    recno_ = 0;
    ensureTagsLoaded();
    moveFrom(positionCount() - 1, -1);
    if (recno_ == 0)
        bof_ = eof_ = true;
    else
        eof_ = true;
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
    if (eof_)
        recno_ = before;
    else
        bof_ = false;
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
    if (bof_)
        recno_ = before;
    else
        eof_ = false;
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
            checkShortened();
            recno_ = r;
            bof_ = eof_ = false;
            return r;
        }
    }
    checkShortened();
    return 0;
}

bool Table::LocateField(std::string_view field, std::string_view value) {
    if (!isOpen()) return false;
    const int idx = fieldOrThrow(field);
    auto same = [](std::string_view a, std::string_view b) {
        while (!a.empty() && a.back() == ' ')
            a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ')
            b.remove_suffix(1);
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
            checkShortened();
            recno_ = r;
            bof_ = eof_ = false;
            return true;
        }
    }
    checkShortened();
    return false;
}

} // namespace qv::engine
