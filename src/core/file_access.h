// What a table file allows before it is opened: whether the program may write it (and its index
// file), and whether its header promises more records than the file holds (a file cut short by a
// full disk, a copy that stopped, a crash of another program).
#pragma once

#include <QString>
#include <string>

namespace qv::core {

struct FileAccess {
    bool writable = true;  // the table and its index file can be written
    bool cutShort = false; // the header promises more records than the file holds
    long promised = 0;     // records the header promises
    long held = 0;         // whole records in the file
};
FileAccess checkFileAccess(const std::string& path);

// The words a user gets for a file that is cut short: what is wrong and what the program does.
QString cutShortText(const QString& fileName, const FileAccess& access);

// An engine's refusal to open a file, in the user's words when it means the file is damaged.
QString openFailureText(const QString& fileName, const QString& engineError);

// A name beside `path` for the copy of a damaged file kept before it is repaired: NAME-damaged.EXT,
// then NAME-damaged2.EXT and on, never a file that exists.
std::string damagedCopyName(const std::string& path);

} // namespace qv::core
