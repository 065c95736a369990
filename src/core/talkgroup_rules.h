// The rules every talkgroup record obeys, whatever path posts it: the sort form of the talkgroup,
// new-record defaults (Easy Add), the next-talkgroup proposal, and the copy buffer.
#pragma once

#include "engine/table.h"

#include <functional>
#include <optional>
#include <string>

namespace qv::core {

struct TalkgroupForms {
    std::string talkgroup;  // as stored: unchanged, or the "%11.5f" form of a frequency
    std::string talkgroupS; // the 11-character sort form
};

// T is the talkgroup text without trailing blanks.
TalkgroupForms deriveTalkgroupS(const std::string& talkgroup);

// The talkgroup proposed after M, or none.
std::optional<std::string> nextTalkgroup(const std::string& remembered);

class TalkgroupRules {
  public:
    // Attaches before-post, after-insert, after-post and after-delete to `table`; a table opened
    // again keeps its events, so this is done once per table object.
    void attach(engine::Table& table);

    bool easyAdd = true;
    bool calculateNextTalkgroup = false;

    // Set by the UI: where the focus goes after an insert, and when the counts need refreshing.
    std::function<void(const char* field)> focusField;
    std::function<void()> countsChanged;
    // While an import runs, the focus is left alone.
    bool importRunning = false;

    // Copy and Paste of the main window.
    void copy(const engine::Table& table);
    bool canPaste() const { return copied_; }
    void paste(engine::Table& table) const; // puts the record in edit mode, does not post
    static void today(engine::Table& table, int year, int month, int day);

    struct Memory {
        std::string system, user, cls, talkgroup;
    };
    const Memory& memory() const { return memory_; }

  private:
    void beforePost(engine::Table& t);
    void afterInsert(engine::Table& t);
    void afterPost(engine::Table& t);

    Memory memory_;
    bool inserted_ = false;
    bool copied_ = false;
    struct CopyBuffer {
        std::string text[12];
        bool customLog = false, lockout = false, beepAlert = false;
    } buffer_;
};

} // namespace qv::core
