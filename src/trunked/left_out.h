// What a trunked upload does with each talkgroup record of the system, and the records it leaves
// out of the scan lists, with why, in the words the upload window and trunk-upload show before
// anything is sent.
#pragma once

#include "scanner/model_traits.h"

#include <QString>
#include <QStringList>

namespace qv::engine {
class Table;
}

namespace qv::trunked {

// Where a record goes in the scan lists.
enum class SlotUse {
    Id,             // its ID into slot Channel of its list
    ScanListTag,    // Channel 0 on a scanner with tags: its name becomes the list's alpha tag
    NoScanList,     // its Bank names no scan list the scanner has
    NoChannel,      // its Channel is empty
    ChannelOutside, // its Channel is not a slot 1 to 10 (nor a list's tag)
};
SlotUse slotUse(const QString& bankField, bool channelEmpty, int channel, const scanner::ModelTraits& traits);

struct LeftOut {
    int records = 0; // the system's talkgroup records
    int leftOut = 0; // of them, those that no scan list gets
    // One line per reason, e.g. "2 talkgroups have a Channel outside 1 to 10: 1234 Fire Tac, 5678 EMS".
    QStringList lines;
};

// The records of `system` in `talkgroups` that the upload to a scanner with these traits leaves
// out of its scan lists. The table's query and position are kept.
LeftOut leftOutRecords(engine::Table& talkgroups, const QString& system, const scanner::ModelTraits& traits);

// The read-back's words for an upload that passed it: "33 of 35 records written and verified; 2
// left out, listed above", or the plain words when the system has no talkgroup records.
QString verifiedText(const LeftOut& leftOut);

} // namespace qv::trunked
