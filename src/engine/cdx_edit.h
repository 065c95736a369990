// Changes to a compact index file made in place, one entry at a time.
#pragma once

#include "engine/cdx_pages.h"
#include "engine/file_io.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace qv::engine::cdx {

// An entry goes into or out of its leaf page; pages split (new ones at the end of the file) or
// leave the tree, and their parents follow up to the root, so the cost grows with the depth of
// the tree, not with the number of keys. Pages are written in the layout every reader of the
// whole file expects. Every byte it overwrites is kept: rollback() puts the file back as it was.
class IndexEditor {
  public:
    explicit IndexEditor(PosixFile& file);

    // `headerOffset`: the tag's header. `keyType` 'C' pads keys with blanks, the others with zero
    // bytes. Keys are the tag's key length long.
    void insert(uint32_t headerOffset, char keyType, const uint8_t* key, uint32_t recno);
    // False when the tag does not hold the entry; nothing is written then.
    bool remove(uint32_t headerOffset, char keyType, const uint8_t* key, uint32_t recno);
    // The record number of the first entry with `key`, as the file stands with the edits so far.
    std::optional<uint32_t> find(uint32_t headerOffset, char keyType, const uint8_t* key);
    bool contains(uint32_t headerOffset, char keyType, const uint8_t* key, uint32_t recno);
    // Other bytes of the file, kept for rollback() as the pages are.
    void write(uint64_t offset, const uint8_t* bytes, size_t length);

    // Whether the last failure was the file refusing a write (rather than a page not understood).
    bool writeFailed() const { return writeFailed_; }
    // Puts back every byte written and the file's length. Best effort: it runs after a failure.
    void rollback() noexcept;

  private:
    struct Tag {
        uint32_t header, root;
        unsigned keyLength;
        uint8_t trail;
    };
    struct Step {
        uint32_t page;
        size_t index; // the child entry followed
    };
    using Node = detail::PageEntries;
    struct Link { // a child as its parent lists it: its last key and where it is
        std::vector<uint8_t> key;
        uint32_t recno, page;
    };
    using Page = std::array<uint8_t, 512>;

    Tag openTag(uint32_t headerOffset, char keyType);
    uint32_t descend(const Tag& t, const uint8_t* key, uint32_t recno, std::vector<Step>& path);
    const Page& page(uint32_t offset);
    void putPage(uint32_t offset, const Page& bytes);
    uint32_t newPage();
    void setLink(uint32_t page, bool right, uint32_t target);
    void setRoot(Tag& t, uint32_t page);
    Node decodeLeaf(const Tag& t, uint32_t offset);
    Node decodeInterior(const Tag& t, uint32_t offset);
    void replaceLeaf(Tag& t, const std::vector<Step>& path, uint32_t leaf, const Node& n);
    void replaceChild(Tag& t, const std::vector<Step>& path, int level, const std::vector<Link>& links);
    void writeEmptyRoot(uint32_t offset, const Tag& t);

    PosixFile& file_;
    uint64_t originalSize_, end_;
    std::map<uint32_t, Page> pages_;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> journal_; // bytes as they were, in order
    std::set<std::pair<uint64_t, size_t>> journaled_; // a page written again keeps its first copy
    bool writeFailed_ = false;
};

} // namespace qv::engine::cdx
