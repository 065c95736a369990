// How the trunked flows name scanner banks, scan lists and IDs, and how they pick one system's
// records out of the tables.
#pragma once

#include "scanner/model_traits.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace qv::trunked {

// The bank list of the upload and download windows: "A/1" .. "J/10", and on a model with more
// banks "K/11" .. "T/20".
QStringList bankEntries(const scanner::ModelTraits& traits);

// One chosen bank in the three forms the commands use.
struct Bank {
    int position = 0; // 0-based place in the bank list
    QChar letter;     // "A" .. "T"
    QChar digit;      // "1" .. "9", "0" for banks 10 and 20
    int number = 1;   // 1 .. 20
    int firstChannel(const scanner::ModelTraits& traits) const { return traits.bankSize * position + 1; }
    int lastChannel(const scanner::ModelTraits& traits) const { return traits.bankSize * (position + 1); }
};
std::optional<Bank> bankAt(int position, const scanner::ModelTraits& traits);
// "B/2" or just "B" or "2"; none for an entry the model does not have.
std::optional<Bank> bankFromText(const QString& text, const scanner::ModelTraits& traits);

// The scan list a talkgroup record's Bank field names: "1".."9" are lists A..I, "0" and "10" list J,
// a letter names itself. Null when the list is not one the model has.
QChar scanListLetter(const QString& bankField, char lastScanListLetter);

// The ID a record is written to the scanner as: the last 6 characters of its 11-character sort
// form (12345 becomes 012345), and the last 8 for LTR systems.
QString scannerId(const QString& talkgroupS, bool ltr);

inline constexpr int kLtrType = 8;

// An xBase expression that is true for the records of the system `name`: the whole name, not every
// system whose name begins with it, compared ignoring case as the systems table's unique key does.
// Any quote character in the name stays literal.
std::string systemExpression(const std::string& name);

// Trunk type labels of the two windows, by the systems table's TTType 0..8; empty otherwise.
QString uploadTypeLabel(int type);
QString downloadTypeLabel(int type);

} // namespace qv::trunked
