// Copies between tables and files: AppendFrom, CopyFile, CopyFileText.
#include "engine/table.h"

#include "engine/bytes.h"
#include "engine/cdx.h"
#include "engine/table_index.h"
#include "engine/value_text.h"

#include <algorithm>
#include <cstring>

namespace qv::engine {

namespace {
// One mebibyte. CopyFile divides it by the record length to get whole records per block, so with
// 100-byte records a block holds 10485 of them.
constexpr size_t kCopyBlockBytes = size_t(1) << 20;
}

// ------------------------------------------------------------------ copies

int Table::AppendFrom(const std::string& sourcePath, int kind) {
    lastError_.clear();
    (void)kind;
    if (!isOpen() || !file_.writable() || state_ != State::Browse) {
        lastError_ = "AppendFrom: table not open for writing";
        return 0;
    }
    // The failure message subtracts this from recordCount_ to tell how many records got in before
    // the error.
    const long before = recordCount_;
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
        // Fields are matched by name, not by position. A destination field with no namesake in the
        // source gets no pair and stays blank, and a source field with none here is dropped. The
        // pairs point into both field lists, so neither list may change while the loop runs.
        for (const auto& to : header_.fields) {
            int i = findField(source.fields(), to.name);
            if (i >= 0) pairs.push_back({&source.fields()[size_t(i)], &to});
        }
        ensureTagsLoaded();
        TableBatch batch(*this);
        std::vector<uint8_t> rec(header_.recordLength);
        for (long r = 1; r <= source.RecCount(); ++r) {
            const uint8_t* src = source.recordData(r);
            // rec is reused for each record, so it is blanked first; otherwise a field without a
            // pair would carry whatever was there before.
            std::fill(rec.begin(), rec.end(), ' ');
            // Byte 0 is the deletion mark. Deleted records are copied too and stay deleted;
            // anything other than '*' becomes a space.
            rec[0] = src[0] == '*' ? '*' : ' ';
            for (const auto& pr : pairs) {
                uint8_t* dst = rec.data() + pr.to->offset;
                // Identical type, width and decimals mean the stored bytes already fit, so they
                // are copied unconverted. Any difference, such as N 8,2 into N 10,2, goes through
                // text instead.
                if (pr.from->type == pr.to->type && pr.from->width == pr.to->width &&
                    pr.from->decimals == pr.to->decimals) {
                    std::memcpy(dst, src + pr.from->offset, pr.to->width);
                    continue;
                }
                // Caught per field, so one value that cannot be converted blanks that field alone
                // and the rest of the record is still appended.
                try {
                    if (pr.to->type == 'C' && pr.from->type == 'C')
                        setValueText(*pr.to, dst, rawCharacter(*pr.from, src));
                    else
                        setValueText(*pr.to, dst, valueText(*pr.from, src));
                } catch (const EngineError&) {
                    std::memset(dst, ' ', pr.to->width); // a value that does not fit stays empty
                }
            }
            source.checkShortened(); // the record was read whole above: zeros are not appended
            appendRecord(rec.data());
            for (auto& t : tags_)
                t->invalidate();
        }
    } catch (const EngineError& e) {
        // Nothing here takes back the records already appended: a return of 0 can still leave the
        // table longer than before, which is why this path also ends with touch() and First().
        lastError_ = std::string(e.what()) + " (" + std::to_string(recordCount_ - before) +
                     " records were appended before it)";
        touch();
        First();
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
        // Must come before the header is prepared: whether tags_ is empty decides both the index
        // flag in the copy and whether an index file is written or removed.
        ensureTagsLoaded();
        // The header as it is, bytes we do not own included; only the count, date and index flag
        // describe the copy.
        std::vector<uint8_t> head = headerBytes_;
        put32(&head[4], static_cast<uint32_t>(recordCount_));
        stampUpdateDate(head.data());
        head[28] = static_cast<uint8_t>(tags_.empty() ? head[28] & ~kFlagStructuralIndex
                                                      : head[28] | kFlagStructuralIndex);
        // Everything up to commit() goes to out.file(). An exception on the way skips the commit,
        // so the target is not replaced by a partial copy.
        AtomicReplacement out(target);
        out.file().writeAt(0, head.data(), head.size());
        const size_t recLen = header_.recordLength;
        // Through a buffer rather than from the mapping: a page another program cut off reads as
        // zeros (and is noticed) instead of failing the write.
        const long chunk = std::max<long>(1, long(kCopyBlockBytes / recLen));
        std::vector<uint8_t> block(size_t(chunk) * recLen);
        // Starting at -1 lets the first percentage through even when it is 0; after that the gauge
        // is called only when the whole percent changes.
        int reported = -1;
        for (long r = 0; r < recordCount_; r += chunk) {
            // The last block may be shorter: 25000 records in chunks of 10485 go as 10485, 10485
            // and 4030, reported as 41, 83 and 100 percent.
            long n = std::min(chunk, recordCount_ - r);
            std::memcpy(block.data(), records() + size_t(r) * recLen, size_t(n) * recLen);
            // Checked after the memcpy and before the write, because only then is it known whether
            // the bytes just read were real.
            checkShortened();
            out.file().writeAt(head.size() + size_t(r) * recLen, block.data(), size_t(n) * recLen);
            int percent = static_cast<int>((r + n) * 100 / std::max<long>(1, recordCount_));
            if (gauge_ && percent != reported) gauge_(reported = percent);
        }
        // The DBF end-of-file byte, placed straight after the last record, or straight after the
        // header when there are no records.
        const uint8_t marker = 0x1A;
        out.file().writeAt(head.size() + size_t(recordCount_) * recLen, &marker, 1);
        checkShortened();
        out.commit();
        // The probe is never opened; it only works out which index path belongs to the target.
        Table probe;
        probe.setPath(target);
        const std::string targetIndex = probe.indexPath();
        // Without tags, an index file already lying beside the target would describe other
        // records, so it is removed.
        if (tags_.empty()) {
            if (fileExists(targetIndex)) removeFile(targetIndex);
        } else {
            std::vector<cdx::Tag> image;
            for (auto& t : tags_) {
                // toCdx() copies the keys and record numbers as the tag holds them, so the tag has
                // to be built first.
                ensureTagBuilt(*t);
                image.push_back(t->toCdx());
            }
            replaceFileAtomically(targetIndex, cdx::write(image));
        }
        // An empty table never enters the copy loop, so this is where its gauge reaches 100.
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
        // Unlike CopyFile, which takes each record in file order, this writes just the records
        // visibleRecords() returns, in the order it returns them.
        for (uint32_t r : visibleRecords()) {
            const uint8_t* rec = recordData(r);
            bool first = true;
            for (const auto& f : header_.fields) {
                // A skipped field leaves no empty column. That is why a flag and not the field
                // index decides on the comma: M, C, N gives two values and one comma.
                if (f.type == 'M' || f.type == 'G' || f.type == 'P' || f.type == '0') continue;
                if (!first) out.push_back(',');
                first = false;
                std::string v = delimitedText(f, rec);
                out.insert(out.end(), v.begin(), v.end());
            }
            out.push_back('\r');
            out.push_back('\n');
        }
        // The whole text is gathered in memory and checked before the target is replaced, so a
        // table found shortened leaves the target alone.
        checkShortened();
        replaceFileAtomically(target, out);
    } catch (const EngineError& e) {
        lastError_ = e.what();
        return 0;
    }
    return 1;
}

} // namespace qv::engine
