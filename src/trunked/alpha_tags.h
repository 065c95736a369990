// One alpha tag at a time, read from or written to the scanner: the tag of a memory channel, a
// bank, a talkgroup ID slot, a scan list or a search range.
#pragma once

#include "trunked/window_options.h"

#include "scanner/contact.h"

#include <QChar>
#include <QString>

namespace qv::trunked {

struct TagAddress {
    TagTarget target = TagTarget::Channel;
    QChar bank = QLatin1Char('A');     // bank letter; the search range too
    QChar scanList = QLatin1Char('A'); // list letter
    int number = 1;                    // channel number, or the slot of a talkgroup ID
};

inline constexpr int kTagLength = 16;

// The link's alignment becomes `alignment` for this and later tag commands. Each returns whether
// the scanner was still there afterwards (a channel tag's write is answered by a line the command
// itself does not read; it is collected here so that a silent scanner shows).
scanner::Contact uploadAlphaTag(scanner::ScannerLink& link, const TagAddress& address, const QString& tag,
                                int alignment);
// The tag read, at most 16 characters; empty when nothing was read.
QString downloadAlphaTag(scanner::ScannerLink& link, const TagAddress& address, int alignment,
                         scanner::Contact* contact = nullptr);

// Highest channel number the model's tag commands address.
int tagChannelLimit(const scanner::ModelTraits& traits);

} // namespace qv::trunked
