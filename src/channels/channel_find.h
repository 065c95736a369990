// Find in the Channel Manager: the find window's entries turned into one expression. The search
// itself is the main window's (core/find_records.h), with the same status texts and beep.
#pragma once

#include <QString>

namespace qv::channels {

struct ChannelFindCriteria {
    QString anyField, frequency, alphaTag, user, cls, service; // "***ALL***" in User or Class is empty
    bool caseSensitive = false;
    bool fromBeginning = false; // "From Beginning of Field"; otherwise "Anywhere in Field"
};

QString buildChannelFindExpression(const ChannelFindCriteria& criteria);

} // namespace qv::channels
