// Filters answered through a tag: FIELD = "x" (or UPPER(FIELD) = "x", alone or in an .AND.) over a
// table with a tag whose key begins with that field reads only the stretch of the tag whose keys
// begin with "x" and the records it names, instead of every record of the table.
#include "engine/table.h"

#include "engine/cdx_walk.h"
#include "engine/table_index.h"

#include <algorithm>
#include <cstring>

namespace qv::engine {

namespace {

// A unique tag keeps one record per key and a FOR tag only some: neither can vouch for the
// records it leaves out.
bool holdsEveryRecord(const TagIndex& tag) {
    return !tag.unique() && tag.forText().empty();
}

bool beginsWith(const uint8_t* key, const std::string& prefix) {
    return std::memcmp(key, prefix.data(), prefix.size()) == 0;
}

} // namespace

const std::vector<uint32_t>* Table::filterCandidates() {
    if (!filter_ || !isOpen()) return nullptr;
    ensureTagsLoaded();
    // Query moves to the first record and a count follows: one walk of the tag serves both.
    const FileVersion version = versionOf(file_);
    if (candidates_.valid && candidates_.generation == generation_ && candidates_.version == version)
        return candidates_.told ? &candidates_.recnos : nullptr;
    candidates_.valid = false;
    std::vector<uint32_t>& out = candidates_.recnos;
    out.clear();
    // Past an eighth of the table, reading the records in file order is cheaper than seeking them.
    const size_t most = static_cast<size_t>(recordCount_ / 8);
    bool told = false;
    for (auto& owned : tags_) {
        TagIndex& tag = *owned;
        if (!holdsEveryRecord(tag)) continue;
        const auto prefix = filter_->keyPrefixIn(tag.expression());
        if (!prefix || prefix->empty() || prefix->size() > tag.keyLength()) continue;
        std::vector<uint8_t> low(tag.keyLength(), 0); // before every key that begins with the prefix
        std::memcpy(low.data(), prefix->data(), prefix->size());
        told = true;
        if (tag.built()) {
            for (long i = tag.lowerBound(low.data(), 0);
                 told && i < tag.size() && beginsWith(tag.keyAt(i), *prefix); ++i) {
                out.push_back(tag.recnoAt(i));
                told = out.size() <= most;
            }
        } else {
            told = candidatesFromIndexFile(tag, low, *prefix, most, out);
        }
        if (told) std::sort(out.begin(), out.end());
        break;
    }
    if (!told) out = {};
    candidates_.told = told;
    candidates_.generation = generation_;
    candidates_.version = version;
    candidates_.valid = true;
    return told ? &out : nullptr;
}

// The tag's entries straight from the index file, when its stamp says it describes the table.
bool Table::candidatesFromIndexFile(TagIndex& tag, const std::vector<uint8_t>& low, const std::string& prefix,
                                    size_t most, std::vector<uint32_t>& out) {
    if (tag.fileOffset() == 0 || indexDamaged_) return false;
    try {
        ReadSection read(*this);
        adoptAppendedRecords(false);
        PosixFile f;
        f.open(indexPath(), false);
        if (!indexStampMatches(f, versionOf(file_))) return false;
        cdx::TagWalker walker(f, tag.fileOffset(), 'C', false);
        walker.seekPast(low.data(), 0);
        const size_t length = tag.keyLength();
        if (walker.keyLength() != length) return false;
        std::vector<uint8_t> keys;
        std::vector<uint32_t> recnos;
        while (walker.next(keys, recnos)) {
            for (size_t i = 0; i < recnos.size(); ++i) {
                if (!beginsWith(keys.data() + i * length, prefix)) return true;
                if (recnos[i] == 0 || long(recnos[i]) > recordCount_ || out.size() >= most) return false;
                out.push_back(recnos[i]);
            }
            keys.clear();
            recnos.clear();
        }
        return true;
    } catch (const EngineError&) {
        return false; // a page not understood: the records decide
    }
}

} // namespace qv::engine
