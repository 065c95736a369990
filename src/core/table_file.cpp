/*
 * Creates, probes, opens, packs and rebuilds database tables, with a set of POSIX file helpers
 * underneath. A rebuild fills a hidden scratch table beside the real one, flushes it, then renames
 * table and index into place in that order. The names left on disk therefore tell
 * recoverInterruptedRebuild how far a killed run got. The TableFile methods share table_, whose
 * path must be set first because the scratch name derives from it. Building the default tag and
 * packing need an exclusive open, so both close the table and reopen it around the work.
 */
#include "core/table_file.h"

#include "engine/codepage.h"
#include "engine/file_io.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::core {

using engine::EngineError;
using engine::Table;

// The && chain skips the remaining CreateField calls once one step fails, so lastError still holds
// the first reason. A refused field also returns 1, the same code as a refused CreateNew.
int createTable(const std::string& path, const std::vector<FieldLayout>& layout, std::string* error) {
    Table t;
    bool fieldsOk = t.CreateNew(path, 2, static_cast<int>(layout.size())) != 0;
    for (const auto& f : layout)
        fieldsOk = fieldsOk && t.CreateField(f.name, f.type, f.width, f.decimals) != 0;
    if (!fieldsOk) {
        if (error) *error = t.lastError();
        return 1;
    }
    if (!t.CreateExec()) {
        if (error) *error = t.lastError();
        return 2;
    }
    return 0;
}

// An engine error comes back as text in the result instead of as an exception, so callers test
// `opened` before they look at the fields.
TableProbe probeTable(const std::string& path) {
    TableProbe r;
    Table probe;
    probe.setPath(path);
    probe.setReadOnly(true);
    try {
        probe.open();
    } catch (const EngineError& e) {
        r.error = e.what();
        return r;
    }
    r.opened = true;
    r.fields = probe.fields();
    return r;
}

QString engineText(const std::string& what) {
    QString utf8 = QString::fromUtf8(what);
    // fromUtf8 puts U+FFFD where bytes are not valid UTF-8, which is taken as the sign of code
    // page 1252. For example, a lone byte 0xE9 is invalid UTF-8, so the whole text is converted
    // again and shows as é.
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromStdString(engine::cp1252ToUtf8(what));
}

// ------------------------------------------------------------------ files

namespace files {

namespace {

// `ok` is what tells an empty file from one that could not be opened, since both give an empty
// vector.
std::vector<char> readAll(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ok = !in.bad();
    return bytes;
}

// Reads errno, so it has to run before another system call can change it.
std::string systemError(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

} // namespace

// A file that cannot be read equals nothing: two missing files give false, although both byte
// vectors are empty.
bool sameContents(const std::string& a, const std::string& b) {
    bool okA = false, okB = false;
    auto bytesA = readAll(a, okA);
    auto bytesB = readAll(b, okB);
    return okA && okB && bytesA == bytesB;
}

// Writes the copy under a ".part" name and gives it the real name after its bytes are on disk, so
// an interrupted copy does not pass for a complete one. `error` is set for Failed but not for
// TargetExists.
CopyResult copyNoReplace(const std::string& from, const std::string& to, std::string& error) {
    if (engine::fileExists(to)) return CopyResult::TargetExists;
    bool ok = false;
    auto bytes = readAll(from, ok);
    if (!ok) {
        error = from + ": cannot read";
        return CopyResult::Failed;
    }
    const std::string temp = to + ".part";
    // O_TRUNC lets a retry reuse a ".part" file left behind by an interrupted copy.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = systemError(temp, "cannot create");
        return CopyResult::Failed;
    }
    // write() may take fewer bytes than offered. With 10000 bytes and a first write of 4096, done
    // becomes 4096 and the next call offers the remaining 5904. An interrupted call is repeated; a
    // result of 0 ends the loop so that it cannot spin. An empty source skips the loop and still
    // gives an empty copy.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool written = done == bytes.size() && ::fsync(fd) == 0;
    // The message is built here because close() and unlink() below may change errno.
    if (!written) error = systemError(temp, "cannot write");
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return CopyResult::Failed;
    }
    // link() refuses an existing name, so a backup that appeared meanwhile is never overwritten.
    CopyResult result = CopyResult::Copied;
    // After link() the file has two names, and the unlink below takes the temporary one away. When
    // rename() was used instead, that name is already gone and the unlink does nothing.
    if (::link(temp.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            result = CopyResult::TargetExists;
        } else if (engine::fileExists(to)) {
            result = CopyResult::TargetExists;
        } else if (::rename(temp.c_str(), to.c_str()) != 0) { // file systems without hard links
            error = systemError(to, "cannot create");
            result = CopyResult::Failed;
        }
    }
    ::unlink(temp.c_str());
    // The fsync above covered the file's bytes. Its new name is an entry in the directory, which
    // needs a sync of its own.
    if (result == CopyResult::Copied) flushDirectory(engine::directoryOf(to));
    return result;
}

// fsync works on a descriptor opened for reading, so no write access is needed here.
bool flush(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool flushDirectory(const std::string& directory) {
    // An empty directory string stands for the current directory, as for a bare file name.
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a directory and answer EINVAL; that counts as success because
    // there is nothing more to do.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// rename() swaps the name in one step: others see either the old file or the new one under `to`.
// Both paths must be on the same file system.
bool renameOver(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = systemError(to, "cannot replace");
    return false;
}

// An index file already on disk decides the name. Otherwise the case follows the table's
// extension: "calls.dbf" gives "calls.cdx", while "calls.DBF", "calls.Dbf" and a plain "calls"
// give "calls.CDX".
std::string indexFileOf(const std::string& tablePath) {
    const auto slash = tablePath.find_last_of('/');
    const auto dot = tablePath.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "/data.d/calls" the dot is at 5 and
    // the slash at 7, so the file has no extension.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? tablePath.substr(0, dot) : tablePath;
    for (const char* ext : {".CDX", ".cdx", ".Cdx"})
        if (engine::fileExists(stem + ext)) return stem + ext;
    const std::string ext = hasExt ? tablePath.substr(dot + 1) : "";
    bool lower = !ext.empty();
    // unsigned char matters because isupper is undefined for negative values, which a plain char
    // can hold for bytes from 0x80 up.
    for (unsigned char c : ext)
        lower = lower && !std::isupper(c);
    return stem + (lower ? ".cdx" : ".CDX");
}

void removeTableFiles(const std::string& tablePath) {
    // The index first: an index without its table is how a rebuild marks a finished rename.
    const std::string index = indexFileOf(tablePath);
    if (engine::fileExists(index)) engine::removeFile(index);
    if (engine::fileExists(tablePath)) engine::removeFile(tablePath);
}

} // namespace files

// ------------------------------------------------------------------ TableFile

TableFile::TableFile(TableLayout layout, Prompter& prompter)
    : prompter_(prompter), layout_(std::move(layout)) {}

void TableFile::reportEngineError(const std::string& what) {
    note("error: " + engineText(what).toStdString());
    prompter_.message(engineText(what), Prompter::Icon::Error);
}

// The mode has to be set before open(). Faults the engine lists after a successful open are passed
// on as warnings and do not make the open fail.
bool TableFile::openTable(bool exclusive) {
    table_.setExclusive(exclusive);
    try {
        table_.open();
    } catch (const EngineError& e) {
        reportEngineError(e.what());
        return false;
    }
    for (const auto& fault : table_.faults())
        note("warning: " + engineText(fault).toStdString());
    return true;
}

// A failed open does not bring the earlier mode back, so callers that still want the table must
// reopen it themselves, as pack and ensureDefaultIndex do.
bool TableFile::reopen(bool exclusive) {
    table_.close();
    return openTable(exclusive);
}

bool TableFile::setDefaultOrder() {
    // A tag number of 0 or less is taken as "no such tag", and the current order is then left
    // alone.
    const int tag = table_.TagArea(kDefaultTag);
    return tag > 0 && table_.SetOrder(tag) != 0;
}

// Takes the table as a parameter because it serves both table_ and the scratch table of a rebuild.
// A failure is reported here, and the caller decides whether to go on.
bool TableFile::buildDefaultTag(Table& table) {
    if (table.IndexTag(kDefaultTag, layout_.defaultKey, layout_.unique, false)) return true;
    note("error: Index Creation failed.");
    prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
    return false;
}

// True means the tag was there or has just been built. False does not mean the table is closed:
// when the exclusive open or the build fails, it may still be open in another order.
bool TableFile::ensureDefaultIndex() {
    if (!isOpen()) return false;
    if (setDefaultOrder()) return true;
    busy(true);
    bool built = false;
    if (reopen(true)) {
        built = buildDefaultTag(table_);
        if (built) note("index tag Default was missing: created on " + layout_.defaultKey);
        if (layout_.reopenSharedAfterRepair) reopen(false);
    } else {
        reopen(false); // someone else holds it: browse it shared, in the engine's order
    }
    // The reopen above loses the chosen order, so it is selected again.
    if (isOpen()) setDefaultOrder();
    busy(false);
    return built;
}

bool TableFile::pack() {
    if (!isOpen()) return false;
    busy(true);
    table_.Cancel();
    bool packed = false;
    if (reopen(true)) {
        setDefaultOrder();
        packed = table_.Pack() != 0;
        // A pack can fail with no engine message; the false result is then the only sign.
        if (!packed && !table_.lastError().empty()) reportEngineError(table_.lastError());
    }
    // Shared again whether or not the pack could run, in the normal order.
    if (reopen(false)) setDefaultOrder();
    busy(false);
    // Tells about the pack alone. If the shared reopen failed, the table is closed even though
    // this may be true, so isOpen() has to be checked separately.
    return packed;
}

// ------------------------------------------------------------------ upgrade

std::string TableFile::scratchPath() const {
    const std::string name = table_.fileName();
    const auto dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string(".DBF") : name.substr(dot);
    return table_.directory() + "." + stem + ".upgrade" + ext;
}

void TableFile::removeScratch() {
    files::removeTableFiles(scratchPath());
}

TableFile::Rebuilt TableFile::rebuildFrom(const std::string& sourcePath, RebuildOptions options) {
    Rebuilt out;
    const std::string target = table_.path();
    const std::string scratch = scratchPath();
    removeScratch();
    if (int failed = createFile(scratch, &out.why)) {
        out.result = failed == 1 ? RebuildResult::CreateRefused : RebuildResult::CreateIncomplete;
        removeScratch();
        return out;
    }
    // For failures before the table rename. It deletes the scratch files, which is right only
    // while the old table is still in place.
    auto fail = [&](std::string why, RebuildResult result = RebuildResult::Failed) {
        out.result = result;
        out.why = std::move(why);
        removeScratch();
        return out;
    };
    {
        Table built;
        built.setPath(scratch);
        built.setExclusive(true);
        try {
            built.open();
        } catch (const EngineError& e) {
            return fail(e.what(), RebuildResult::AppendFailed);
        }
        // A tag that cannot be built does not stop the upgrade: opening the table builds it again.
        if (options.tagBeforeAppend) buildDefaultTag(built);
        if (!built.AppendFrom(sourcePath, 2)) return fail(built.lastError(), RebuildResult::AppendFailed);
        if (options.pack && !built.Pack()) return fail(built.lastError());
        if (!options.tagBeforeAppend) buildDefaultTag(built);
        // Counted after the optional pack, so dropped records are not included.
        out.records = built.RecCount();
    }
    const std::string scratchIndex = files::indexFileOf(scratch);
    const bool hasIndex = engine::fileExists(scratchIndex);
    // Both files must be on disk before the first rename, or a power loss could leave the new name
    // on unfinished data.
    if (!files::flush(scratch) || (hasIndex && !files::flush(scratchIndex)))
        return fail(scratch + ": cannot flush: " + std::strerror(errno));
    step("new table built");
    // The rename of the table is the moment the upgrade happens: before it the old file is whole and
    // the next open starts again; after it the scratch index alone is left, and the next open
    // finishes by moving it (recoverInterruptedRebuild).
    std::string error;
    if (!files::renameOver(scratch, target, error)) return fail(error);
    // Makes the table's rename durable before the index is touched, which keeps the two renames in
    // the order recovery relies on.
    files::flushDirectory(table_.directory());
    step("table replaced");
    const std::string targetIndex = files::indexFileOf(target);
    if (hasIndex) {
        if (!files::renameOver(scratchIndex, targetIndex, error)) {
            // Returns without fail(): the new table is already in place, and the scratch index
            // left here is the one that belongs to it. The result stays Failed, its initial value.
            out.why = error;
            return out;
        }
    } else if (engine::fileExists(targetIndex)) {
        engine::removeFile(targetIndex); // the old file's tags do not describe the new one
    }
    files::flushDirectory(table_.directory());
    step("index moved");
    out.result = RebuildResult::Done;
    return out;
}

void TableFile::recoverInterruptedRebuild() {
    const std::string target = table_.path();
    const std::string scratch = scratchPath();
    const std::string scratchIndex = files::indexFileOf(scratch);
    // The temporaries of the table and its index file go at its next writable open, which says so.
    std::vector<std::string> temporaries;
    for (const std::string& p : {scratch, scratchIndex})
        for (auto& t : engine::replacementLeftovers(p))
            temporaries.push_back(std::move(t));
    const bool scratchTable = engine::fileExists(scratch);
    const bool scratchTag = engine::fileExists(scratchIndex);
    // Most opens end here, with nothing left over, and so avoid the exclusive open below. Without
    // a target there is no table the leftovers could be matched with.
    if ((!scratchTable && !scratchTag && temporaries.empty()) || !engine::fileExists(target)) return;
    // Another open of the file may be writing its temporaries right now; the exclusive open proves
    // that none is.
    Table guard;
    guard.setPath(target);
    guard.setExclusive(true);
    try {
        guard.open();
    } catch (const EngineError&) {
        return;
    }
    // An index alone means the table was renamed and its index was not. A scratch table still
    // present means the rename had not happened, so the old file is whole and the scratch files
    // can go.
    if (scratchTag && !scratchTable) {
        std::string error;
        if (files::renameOver(scratchIndex, files::indexFileOf(target), error)) {
            files::flushDirectory(table_.directory());
            note("an interrupted upgrade was finished: its index moved into place");
        } else {
            note("error: " + error);
        }
    } else if (scratchTable) {
        removeScratch();
        note("the scratch table of an interrupted upgrade was removed");
    }
    for (const auto& t : temporaries)
        engine::removeFile(t);
    guard.close();
}

} // namespace qv::core
