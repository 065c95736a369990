// Find and Find Next over the talkgroup database: the criteria of the find window turned into one
// expression, and the searches with their status texts and beep.
#pragma once

#include <QString>

namespace qv::engine {
class Table;
}

namespace qv::core {

class Prompter;

struct FindCriteria {
    QString anyField;
    // In the order the expression takes them; "***ALL***" in System, User or Class counts as empty.
    QString system, talkgroup, channelName, user, cls, service, notes, customText;
    bool caseSensitive = false;
    bool fromBeginning = false; // "From Beginning of Field"; otherwise "Anywhere in Field"
};

// The find expression. "From Beginning" compares every field, empty criteria included, with the
// prefix "=" ("AND" straight after each closing quote); "Anywhere" tests each filled criterion with
// "$", ignoring case, and an "Any Field" text replaces all of them. Empty when nothing was asked.
QString buildFindExpression(const FindCriteria& criteria);

enum class FindResult { Found, NotFound, Invalid };

// Both leave the text for status panel 1 in `statusText` and beep when nothing is found. An empty
// expression matches every record, as "From Beginning" with all criteria empty does, so Find Next
// before any Find steps to the next record.
FindResult findFirst(engine::Table& table, const QString& expression, Prompter& prompter,
                     QString& statusText);
// From the record after the current one; when nothing more matches the current record stays.
FindResult findNext(engine::Table& table, const QString& expression, Prompter& prompter, QString& statusText);

} // namespace qv::core
