// One DBF table: file, current record, order, filter and events, with the operations the
// program's table code relies on (CreateNew ... CopyFileText). Plain C++, no Qt.
#pragma once

#include "engine/cdx.h"
#include "engine/dbf_header.h"
#include "engine/expression.h"
#include "engine/file_io.h"

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::engine {

struct Date {
    int year = 0, month = 0, day = 0; // all 0: empty
    bool empty() const { return year == 0; }
    bool operator==(const Date&) const = default;
};

class TagIndex; // in-memory index tag, table_index.h
namespace cdx {
class IndexEditor; // changes to an index file in place, cdx_edit.h
}

class Table {
  public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- creating a table file: CreateNew, then CreateField per field, then CreateExec.
    // `kind` 2 is FoxPro. Return non-zero on success.
    int CreateNew(const std::string& path, int kind, int fieldCount);
    int CreateField(const std::string& name, char type, int width, int decimals);
    int CreateExec();

    // ---- where the table is and how it is opened
    void setPath(const std::string& path);
    void setDirectory(const std::string& directory); // kept with its trailing separator
    void setFileName(const std::string& fileName);
    std::string path() const { return directory_ + fileName_; }
    const std::string& directory() const { return directory_; }
    const std::string& fileName() const { return fileName_; }
    void setExclusive(bool exclusive) { exclusive_ = exclusive; }
    bool exclusive() const { return exclusive_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // Throws EngineError naming the file and the fault when it cannot be opened or read safely.
    void open();
    void close();
    bool isOpen() const { return file_.isOpen(); }
    // Faults found while reading a file that could still be read (record counts, markers, values).
    const std::vector<std::string>& faults() const { return faults_; }
    // Throws when another program shortened the file while it was being read: what was read past
    // its new end came back as zeros and is not the table's. The engine's own loops ask; so must
    // callers that read records through recordData() before they use what they read.
    void checkShortened() const;
    bool shortenedWhileRead() const { return map_.shortened(); }

    // Removes a closed table and its index file from disk.
    static bool DeleteTable(const std::string& path);

    // ---- structure
    const FieldList& fields() const { return header_.fields; }
    int fieldIndex(std::string_view name) const { return findField(header_.fields, name); }
    uint8_t version() const { return header_.version; }
    uint8_t codePage() const { return header_.codePage; }

    // ---- index tags
    int IndexTag(const std::string& tag, const std::string& expression, bool unique, bool descending);
    int TagArea(const std::string& tag); // tag number (1-based) or 0
    int SetOrder(int tagNumber);         // 0 selects file order; returns 0 when not set
    int IndexOrder() const { return order_; }
    void IndexClose(); // file order
    struct TagInfo {
        std::string name, expression;
        bool unique, descending;
        std::string forExpression; // the tag holds only the records that meet it; empty: all
    };
    std::vector<TagInfo> tags() const; // in tag-number order
    // Tags of the index file that this program cannot keep up to date (an expression it cannot
    // evaluate). They stay in the file as they are; faults() says why.
    std::vector<TagInfo> foreignTags() const;

    // ---- filter, counts, search
    bool Query(const std::string& expression); // false: refused, the filter in force stays
    const std::string& queryExpression() const { return filterText_; }
    long QueryRecCount(); // visible records
    long RecCount() const { return recordCount_; }
    long Locate(const std::string& expression, bool continueFromCurrent); // recno, 0 none, -1 invalid
    bool LocateField(std::string_view field, std::string_view value);     // first visible, ignoring case
    void SetDeleted(bool hideDeleted);
    bool deletedHidden() const { return hideDeleted_; }
    const std::string& lastError() const { return lastError_; }

    // ---- navigation (Delphi-like: Next at the last record sets Eof and stays there)
    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    long RecNo() const { return recno_; }
    bool GoTo(long recno);
    using Bookmark = long;
    Bookmark bookmark() const { return recno_; }
    bool gotoBookmark(Bookmark b) { return GoTo(b); }
    void Refresh();
    bool isVisible(long recno) const;
    // Visible records in the current order, for views that need random access by row.
    std::vector<uint32_t> visibleRecords();
    // Calls `visit` with each visible record in the current order until it returns false, holding
    // no list of them: a tag not read into memory is walked in the index file a few pages at a
    // time, so the first records come at once whatever the size of the table. Records that other
    // writers add meanwhile may or may not be visited; none is visited twice. `visit` must not
    // change records: a filter a tag answers chooses its records before the first visit.
    void forEachVisible(const std::function<bool(long recno)>& visit);
    // Changes whenever records, order, filter or the deleted setting change.
    uint64_t generation() const { return generation_; }

    // ---- editing
    State state() const { return state_; }
    void Append();
    void Insert() { Append(); }
    void Edit();
    bool Post(); // false when the before-post event refused; the record stays in edit mode
    void Cancel();
    void Delete(); // marks the current record
    void Recall(); // clears the mark
    bool Deleted() const;
    int Pack();

    // Bulk loops: tag upkeep and index-file writes wait until the outermost endBatch(), and the
    // writers' lock is held from beginBatch() to there. When the index file cannot be written at
    // the end, every change of the batch is undone and endBatch() throws saying so.
    void beginBatch();
    void endBatch();
    // Ends the outermost batch taking back every change made in it (records written and appended),
    // for callers that change all or nothing. Also after an endBatch() that threw.
    void rollbackBatch() noexcept;

    // ---- field access on the current record (or the edit buffer)
    std::string getString(std::string_view field) const; // C without trailing blanks; others as text
    long long getInteger(std::string_view field) const;
    double getFloat(std::string_view field) const;
    bool getBool(std::string_view field) const;
    Date getDate(std::string_view field) const;
    bool isEmpty(std::string_view field) const;
    void setString(std::string_view field, std::string_view text);
    void setInteger(std::string_view field, long long value);
    void setFloat(std::string_view field, double value);
    void setBool(std::string_view field, bool value);
    void setDate(std::string_view field, const Date& date);
    void clearField(std::string_view field);

    // Index-based access for views: any record without moving the current one.
    const uint8_t* recordData(long recno) const; // null when out of range
    const uint8_t* currentData() const;          // the edit buffer while editing
    std::string fieldText(int fieldIndex, const uint8_t* record) const;

    // ---- copies
    int AppendFrom(const std::string& path, int kind);
    int CopyFile(const std::string& path);
    int CopyFileText(const std::string& path, int kind);
    // Receives percent progress (0-100) of a copy.
    void SetGaugeHook(std::function<void(int percent)> hook) { gauge_ = std::move(hook); }

    // ---- events; the record rules attach here so every path runs them
    std::function<bool(Table&)> beforeInsert; // false aborts the insert
    std::function<void(Table&)> afterInsert;
    std::function<bool(Table&)> beforePost; // false aborts the post silently
    std::function<void(Table&)> afterPost;
    std::function<void(Table&)> afterDelete;

  private:
    int fieldOrThrow(std::string_view name) const;
    uint8_t* writableBuffer(std::string_view field, int& index);
    void requireOpen() const;
    void removeLeftovers();
    // `consistent`: read under the readers' lock, so records past the header's count are not
    // another writer's work in progress.
    void loadRecords(bool consistent = true);
    void checkRecords();
    void writeRecord(long recno, const uint8_t* data);
    void appendRecord(const uint8_t* data);
    void requireWritable() const;
    // Write sections hold the writers' lock; they nest.
    void beginWrite();
    void endWrite();
    struct WriteSection {
        explicit WriteSection(Table& t) : table(t) { table.beginWrite(); }
        ~WriteSection() { table.endWrite(); }
        Table& table;
    };
    // Read sections hold the readers' side of that lock (PosixFile::lockReads); they nest, and
    // inside a write section they take nothing, the writers' lock covering them.
    struct ReadSection {
        explicit ReadSection(Table& t);
        ~ReadSection();
        Table& table;
    };
    bool readLocked() const { return readHeld_ || writeDepth_ > 0; }
    // Records other writers appended since the count was read join this view. `strict`: a count
    // the file does not hold is an error (a writer relies on it) rather than left as it was.
    void adoptAppendedRecords(bool strict = true);
    void markCurrent(uint8_t mark);
    void truncateRecords(long count) noexcept;
    void restoreRecord(long recno, const uint8_t* data) noexcept;
    void undoBatch() noexcept;
    void restampAfterUndo() noexcept;
    void touch() {
        ++generation_;
        visibleCountValid_ = false;
    }

    // tags
    void ensureTagsLoaded();
    void ensureTagBuilt(TagIndex& tag);
    void updateTagsFor(long recno, const uint8_t* oldData, const uint8_t* newData);
    // The index file's stamp (which state of the table it describes).
    bool indexStampMatches(const PosixFile& index, const FileVersion& table) const;
    // The stamp names a table of this very size and time under another identity: the table and
    // its index were copied together (cp -p, a backup put back).
    bool indexStampNamesACopy(const PosixFile& index, const FileVersion& table) const;
    // The copy's cheap check: a few records, first and last among them, are where each tag puts them.
    bool tagsHoldSampleRecords(PosixFile& index);
    bool walkIndexFile(TagIndex& tag, const std::function<bool(long)>& offer);
    // The records the filter can accept, in record order, from the stretch of a tag whose keys
    // begin with the text the filter asks for; false when no tag can tell (read every record).
    const std::vector<uint32_t>* filterCandidates();
    bool fewerReadsThanAll(const std::vector<uint32_t>& only) const;
    void readRecords(const std::vector<uint32_t>* only, const std::function<void(const uint8_t*)>& visit);
    [[noreturn]] void failShortened() const;
    bool candidatesFromIndexFile(TagIndex& tag, const std::vector<uint8_t>& low, const std::string& prefix,
                                 size_t most, std::vector<uint32_t>& out);
    void stampIndexFile();
    std::array<uint8_t, cdx::kStampSize> markTable();
    void beginIndexedWrite();
    void noteTagOffsets();
    // A record a write changed, with its bytes from before (null: appended by the write).
    struct RecordChange {
        uint32_t recno;
        const uint8_t* before;
    };
    // Brings the index file in step with changed records: their entries move in place, or the
    // whole file is written anew when that is cheaper or the file did not describe the table.
    void writeIndexChanges(const std::vector<RecordChange>& changes);
    bool rebuildCheaper(size_t changedRecords) const;
    // False when an entry is not where the order puts it (the file is then written whole).
    bool moveEntriesInPlace(const std::vector<RecordChange>& changes);
    bool movePlainEntries(cdx::IndexEditor& editor, TagIndex& tag, const std::vector<RecordChange>& changes);
    bool moveUniqueEntries(cdx::IndexEditor& editor, TagIndex& tag, const std::vector<RecordChange>& changes);
    void saveIndexFile();
    std::vector<cdx::Tag> indexImage();
    std::string indexPath() const;
    void reopenAfterReplace();
    TagIndex* currentTag();

    // navigation helpers over the current order
    long positionCount() const;
    long recnoAt(TagIndex* tag, long position) const;
    long positionOf(TagIndex* tag, long recno);
    void moveFrom(long position, int step);

    std::string directory_, fileName_;
    bool exclusive_ = false;
    bool readOnly_ = false;
    PosixFile file_;
    DbfHeader header_;
    std::vector<uint8_t> headerBytes_; // as read: copies and pack keep what we do not own
    long recordCount_ = 0;
    FileMapping map_; // the file, records read as they are touched
    const uint8_t* records() const { return map_.data() ? map_.data() + header_.headerLength : nullptr; }
    bool eofMarkerMissing_ = false;
    std::vector<std::string> faults_;

    std::vector<std::unique_ptr<TagIndex>> tags_;
    bool tagsLoaded_ = false;
    bool indexFileDirty_ = false;
    bool indexDamaged_ = false;          // unreadable index file: left as it is, never written over
    std::vector<cdx::Tag> foreignTags_;  // as read, written back unchanged
    bool foreignEntriesPending_ = false; // their entries not read yet (read when the file is rewritten)
    FileVersion tagsVersion_;            // the table as the tags built in memory describe it
    bool indexWasCurrent_ = false;       // the index file described the table before this write
    int writeDepth_ = 0;
    int readDepth_ = 0;
    bool readHeld_ = false;
    long batchStartCount_ = 0;
    bool batchLocked_ = false;
    std::map<long, std::vector<uint8_t>> batchUndo_; // edited records as before the batch
    int order_ = 0;
    int batchDepth_ = 0;

    std::unique_ptr<Expression> filter_;
    struct Candidates {
        bool valid = false, told = false;
        uint64_t generation = 0;
        FileVersion version;
        std::vector<uint32_t> recnos;
    } candidates_; // filterCandidates() for the filter and table as they were
    std::string filterText_;
    bool hideDeleted_ = true;
    long visibleCount_ = 0;
    bool visibleCountValid_ = false;

    long recno_ = 0;
    bool bof_ = true, eof_ = true;
    State state_ = State::Inactive;
    std::vector<uint8_t> buffer_; // edit/insert buffer
    uint64_t generation_ = 0;
    std::string lastError_;
    std::function<void(int)> gauge_;

    // CreateNew state
    std::string createPath_;
    int createKind_ = 0, createExpected_ = 0;
    FieldList createFields_;
};

// RAII batch for bulk loops. Its end writes the index file and can fail: the error is thrown from
// the destructor, unless an exception is already on its way out (that one is the one to report).
class TableBatch {
  public:
    explicit TableBatch(Table& t) : t_(t), uncaught_(std::uncaught_exceptions()) { t_.beginBatch(); }
    ~TableBatch() noexcept(false) {
        if (std::uncaught_exceptions() > uncaught_) {
            try {
                t_.endBatch();
            } catch (...) {
            }
            return;
        }
        t_.endBatch();
    }

  private:
    Table& t_;
    int uncaught_;
};

} // namespace qv::engine
