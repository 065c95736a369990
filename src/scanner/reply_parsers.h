// How the link reads the scanner's replies. Each parser takes the reply as it was read (CR and all)
// and gives the operation's "nothing read" value for an empty or foreign reply.
#pragma once

#include "scanner/model_traits.h"

#include <QString>

#include <array>

namespace qv::scanner {

// The reply up to, not including, its first CR.
QString cutAtCR(const QString& reply);
// The reply from the first occurrence of c; empty when c does not occur (a reply of another form,
// which reads as nothing).
QString fromFirst(const QString& reply, QChar c);

// Whether a reply is whole (its CR came) and begins with `form`: a reply the scanner gave to that
// read. Silence, "NG", "ERR", noise and a reply cut short are not.
bool isReplyOf(const QString& reply, QLatin1StringView form);

// "MD" followed by two digits gives the mode number; anything else -1.
int modeNumber(const QString& reply);
bool modeIn(const QString& reply, int first, int last);

// "SI BC785D,1.00" gives "BC785D".
QString scannerModelName(const QString& siReply);
// The four characters after "VR", and the "SI" text after "SI ".
QString versionText(const QString& vrReply);
QString informationText(const QString& siReply);

// "TB A E2-800" gives 2; 0 when the type is not recognised.
int trunkType(const QString& tbReply);
// The size code of a "FB" reply; 0 when it gives no number.
int blockSizeCode(const QString& fbReply);

struct ChannelReading {
    QString frequency; // "851.0125"; empty when the reply was not a channel
    bool trunk = false, delay = false, lockout = false, attenuator = false, record = false;
    int tone = -1;
};
// Whether a "MA" reply is a whole channel line: 34 characters or more counted with its CR (a reply
// without one counts whole). The BC895XLT's line, with its two-digit tone, is 33 characters and the
// CR; the other models' are one longer.
bool isChannelLine(const QString& maReply);
// A "MA" reply that is a channel line; any other reply gives the empty reading.
ChannelReading channelReading(const QString& maReply, const ModelTraits& traits);

QString receiveMode(const QString& rmReply);     // "NFM", "FM", ...; empty
int delayAmount(const QString& dlReply);         // 2 when unreadable, 999 for "+-"
QString stepText(const QString& stReply);        // "   0.0125"; "0.0"
QString searchStepText(const QString& stReply);  // "0.0125"; "0.0"
int toneIndex(const QString& csReply);           // negative when locked out; -1 when nothing read
bool thirdCharacterIsN(const QString& reply);    // beep-alert replies "BAN ..."
int bankPriorityChannel(const QString& pcReply); // -1

QString channelTag(const QString& taReply);
QString bankTag(const QString& taReply);
// The same tags with their leading blanks: a copy of the scanner's memory keeps a centred or
// right-aligned tag as the scanner holds it.
QString channelTagAsHeld(const QString& taReply);
QString bankTagAsHeld(const QString& taReply);
QString scanListTagAsHeld(const QString& taReply);
QString idTagAsHeld(const QString& taReply);
QString scanListTag(const QString& taReply);
QString idTag(const QString& taReply);
QString searchTag(const QString& taReply);
// A search limit in MHz, width 11 with 4 decimals; empty when the reply gives none.
QString limitText(const QString& limitReply);

QString idChannelId(const QString& icReply);
QString talkgroupId(const QString& tgReply);
int priorityIdSlot(const QString& piReply); // -1

} // namespace qv::scanner
