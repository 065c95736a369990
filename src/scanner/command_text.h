// The fields that commands put on the wire, built from the callers' values.
#pragma once

#include <QString>

#include <optional>

namespace qv::scanner {

// Memory channel number as three digits; channel 1000 is "000", larger numbers keep all their digits.
QString channelNumberText(int channel);
// A frequency in MHz as callers pass it to "PM": width 11, 5 decimals.
QString frequencyText(double mhz);
// The 8-digit "PM" field (100 Hz units) from a frequency text; empty when the text is no frequency
// the field can carry (not a number, negative, or 10000 MHz and above).
QString frequencyField(const QString& frequencyText);
// The 8-digit "LL"/"LU" field from a search limit text; empty under the same rule.
QString limitField(const QString& limitText);
// Amount text of "DL" (" +2", " -10", " +-" for the endless delay); empty for other amounts.
QString delayAmountText(int amount);
// Step code of "ST" for a step text in MHz ("0.0125" gives "12.5K", "0" gives "AUTO"); empty otherwise.
QString stepCode(const QString& stepText);
// A bank on the wire: its letter ("A" for bank 1) and its digit ("1".."9", "0" for banks 10 and 20).
QChar bankLetterOf(int bankNumber);
QChar bankDigitOf(int bankNumber);
// A fleet-map size code, at least two digits.
QString sizeCodeText(int code);
// The "CS" tone field: a leading "0" below 10, and with three-digit tones another below 100.
QString toneText(int index, bool threeDigits);
// The blanks the link's alignment (0 left, 1 center, 2 right) puts in front of a tag on a
// 16-character display, followed by the tag.
QString alignedTag(const QString& tag, int alignment);
// What the scanner holds and reads back once `tag` is written with that alignment: the aligned tag
// cut to 16 characters, without trailing blanks.
QString heldTag(const QString& tag, int alignment);
// A scan-list slot on the wire: "1".."9", and "0" for slot 10 (and 0); no digit for other slots.
std::optional<QChar> slotDigit(int slot);
// The same for the priority and beep-alert commands, which send any number ("0" for 10).
QString anySlotText(int slot);
// The enabled-list text of "IS": at most 31 designators, digits turned into list letters.
QString enabledListsText(const QString& designators);
// The characters an ID is keyed as: first character dropped (when the ID has a "-" or when it has
// none, as the caller says), leading zeros skipped, one "0" put back for short IDs.
QString keyedIdText(const QString& id, bool dropFirstWhenDash);
// The base and offset texts of E2-UHF and E2-VHi systems: base in MHz width 8, offset in kHz turned
// into MHz (when above 0) width 9, both with 4 decimals.
QString baseText(double baseMhz);
QString offsetText(double offset);
// The "TR" base/offset tail: "0" + base digits + " " + offset decimals.
QString baseOffsetField(const QString& baseText, const QString& offsetText);

} // namespace qv::scanner
