// Keeping the index file in step with record writes: the entries of the changed records move in
// place, a few pages each, for one record as for a batch; only a change of a large share of the
// records writes the file anew.
#include "engine/table.h"

#include "engine/cdx_edit.h"
#include "engine/table_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace qv::engine {

namespace {

// Above this share of the records (1/10), writing the file anew from sorted keys costs less than
// moving entries one at a time, each of which reads and writes a few pages.
constexpr long kRebuildShare = 10;
// So few changed records always move in place, whatever the size of the table.
constexpr size_t kAlwaysInPlace = 64;

using Key = std::array<uint8_t, kMaxKeyLength>;

// The record's key in the tag before and after the change, and whether the tag holds it then.
struct KeyMove {
    bool had = false, has = false;
    Key before{}, after{};
    bool moved(unsigned length) const {
        return had != has || (has && std::memcmp(before.data(), after.data(), length) != 0);
    }
};

KeyMove keyMove(const TagIndex& tag, const uint8_t* before, const uint8_t* after) {
    KeyMove m;
    m.had = before && tag.keyOf(before, m.before.data());
    m.has = after && tag.keyOf(after, m.after.data());
    return m;
}

} // namespace

bool Table::rebuildCheaper(size_t changedRecords) const {
    return changedRecords > std::max(kAlwaysInPlace, static_cast<size_t>(recordCount_ / kRebuildShare));
}

void Table::updateTagsFor(long recno, const uint8_t* oldData, const uint8_t* newData) {
    ensureTagsLoaded();
    if (batchDepth_ > 0) {
        // The batch's end moves the entries in the file; tags in memory are read again when needed.
        for (auto& t : tags_) {
            if (!keyMove(*t, oldData, newData).moved(t->keyLength())) continue;
            for (auto& u : tags_)
                u->invalidate();
            break;
        }
        return;
    }
    for (auto& t : tags_)
        if (t->built()) t->update(oldData, newData, static_cast<uint32_t>(recno));
    tagsVersion_ = versionOf(file_); // the tags in memory follow this write
    try {
        writeIndexChanges({{static_cast<uint32_t>(recno), oldData}});
    } catch (...) {
        // The tags in memory moved ahead of the file; the caller undoes the record, these follow.
        for (auto& t : tags_)
            t->invalidate();
        throw;
    }
}

void Table::writeIndexChanges(const std::vector<RecordChange>& changes) {
    if (tags_.empty()) {
        // Tags we cannot evaluate are not kept up to date; the file still describes the table
        // as far as it ever did.
        if (!foreignTags_.empty() && indexWasCurrent_) stampIndexFile();
        return;
    }
    if (indexWasCurrent_ && !rebuildCheaper(changes.size()) && moveEntriesInPlace(changes)) return;
    indexFileDirty_ = true;
    saveIndexFile();
}

// The file changes page by page; the stamp that closes the change is one of its writes, so a
// failure puts every page back and leaves the file as it was.
bool Table::moveEntriesInPlace(const std::vector<RecordChange>& changes) {
    for (const auto& t : tags_)
        if (t->fileOffset() == 0) return false;
    PosixFile f;
    f.open(indexPath(), true);
    cdx::IndexEditor editor(f);
    try {
        for (auto& t : tags_) {
            const bool placed =
                t->unique() ? moveUniqueEntries(editor, *t, changes) : movePlainEntries(editor, *t, changes);
            if (!placed) {
                editor.rollback();
                return false;
            }
        }
        const auto stamp = markTable();
        editor.write(cdx::kStampOffset, stamp.data(), stamp.size());
    } catch (const EngineError&) {
        editor.rollback();
        if (editor.writeFailed()) throw;
        return false; // a page not understood: the file is written whole instead
    }
    return true;
}

bool Table::movePlainEntries(cdx::IndexEditor& editor, TagIndex& tag,
                             const std::vector<RecordChange>& changes) {
    const uint32_t at = tag.fileOffset();
    const char type = tag.expression().keyType();
    for (const RecordChange& c : changes) {
        const KeyMove m = keyMove(tag, c.before, recordData(c.recno));
        if (!m.moved(tag.keyLength())) continue;
        if (m.had && !editor.remove(at, type, m.before.data(), c.recno)) return false;
        if (m.has) editor.insert(at, type, m.after.data(), c.recno);
    }
    return true;
}

// A unique tag holds each key once, for the lowest-numbered record that has it (as building it
// anew would). For every key a change touched, the holder it should have is the lowest of: the
// changed records that now have the key, and the holder it had if that record kept the key. When
// the holder gave the key up and no changed record lower than it took it, a record further on may
// have the key: one pass over the records finds every such key's new holder at once.
bool Table::moveUniqueEntries(cdx::IndexEditor& editor, TagIndex& tag,
                              const std::vector<RecordChange>& changes) {
    const uint32_t at = tag.fileOffset();
    const char type = tag.expression().keyType();
    const unsigned length = tag.keyLength();
    auto keyText = [length](const Key& k) {
        return std::string(reinterpret_cast<const char*>(k.data()), length);
    };
    std::unordered_set<uint32_t> moved;
    std::unordered_map<std::string, std::optional<uint32_t>> lowestNow; // every touched key
    for (const RecordChange& c : changes) {
        const KeyMove m = keyMove(tag, c.before, recordData(c.recno));
        if (!m.moved(length)) continue;
        moved.insert(c.recno);
        if (m.had) lowestNow.try_emplace(keyText(m.before));
        if (m.has) {
            auto& lowest = lowestNow[keyText(m.after)];
            if (!lowest || c.recno < *lowest) lowest = c.recno;
        }
    }
    struct Plan {
        std::optional<uint32_t> holder, wanted;
    };
    std::unordered_map<std::string, Plan> plans;
    std::unordered_map<std::string, std::optional<uint32_t>> orphaned; // keys whose holder left
    for (const auto& [key, lowest] : lowestNow) {
        Plan p;
        p.holder = editor.find(at, type, reinterpret_cast<const uint8_t*>(key.data()));
        p.wanted = lowest;
        if (p.holder && !moved.contains(*p.holder)) {
            if (!p.wanted || *p.holder < *p.wanted) p.wanted = p.holder;
        } else if (p.holder && !(p.wanted && *p.wanted <= *p.holder)) {
            orphaned.try_emplace(key); // records after the old holder may have the key
        }
        plans.emplace(key, p);
    }
    if (!orphaned.empty()) {
        size_t open = orphaned.size();
        const size_t recLen = header_.recordLength;
        const uint8_t* rec = records();
        Key k{};
        for (long r = 1; r <= recordCount_ && open > 0; ++r, rec += recLen) {
            if (moved.contains(static_cast<uint32_t>(r)) || !tag.keyOf(rec, k.data())) continue;
            auto it = orphaned.find(keyText(k));
            if (it == orphaned.end() || it->second) continue;
            it->second = static_cast<uint32_t>(r);
            --open;
        }
        checkShortened();
        for (const auto& [key, found] : orphaned) {
            Plan& p = plans[key];
            if (found && (!p.wanted || *found < *p.wanted)) p.wanted = found;
        }
    }
    for (const auto& [key, p] : plans) {
        if (p.holder == p.wanted) continue;
        const auto* k = reinterpret_cast<const uint8_t*>(key.data());
        if (p.holder && !editor.remove(at, type, k, *p.holder)) return false;
        if (p.wanted) editor.insert(at, type, k, *p.wanted);
    }
    return true;
}

} // namespace qv::engine
