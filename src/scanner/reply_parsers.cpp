/*
 * Turns the scanner's raw text replies into numbers, flags and strings. Most parsers cut the reply
 * at its CR, find an anchor letter or blank and read fixed offsets from there, so a changed offset
 * silently reads the wrong field. The file-local helpers do the shared work for flags, numbers,
 * tags and steps, and each parser supplies its own offset or fallback. No state is kept between
 * calls; only channelReading needs the model's traits, for the width of the tone.
 */
#include "scanner/reply_parsers.h"

#include <cmath>

namespace qv::scanner {

namespace {

// Looks only at the first occurrence of the letter and the character after it: "TN" is on, "TF" is
// off. A missing letter, or one that ends the reply, counts as off.
bool flagOn(const QString& reply, QChar letter) {
    const qsizetype at = reply.indexOf(letter);
    return at >= 0 && at + 1 < reply.size() && reply.at(at + 1) == QLatin1Char('N');
}

// The whole text must be a number once trimmed: " 12" gives 12, but "12A" gives the fallback.
int numberOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString withoutLeadingBlanks(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    return text.mid(i);
}

// A talkgroup as the scanner pads it: leading zeros go, unless the ID is a fleet-subfleet form or
// all zeros.
QString withoutLeadingZeros(const QString& id) {
    if (id.isEmpty() || id.contains(QLatin1Char('-'))) return id;
    qsizetype i = 0;
    while (i < id.size() && id.at(i) == QLatin1Char('0'))
        ++i;
    // An all-zero ID keeps its digits, so it stays distinct from the empty string that means no ID
    // was read; "00123" becomes "123".
    return i == id.size() ? id : id.mid(i);
}

// The prefix is counted from the first T, so noise ahead of it does not shift the tag. A reply
// shorter than the prefix gives an empty tag; trailing blanks are kept in either mode.
QString tagAfter(const QString& taReply, int prefixLength, bool keepLeadingBlanks = false) {
    const QString tag = cutAtCR(fromFirst(taReply, QLatin1Char('T'))).mid(prefixLength);
    return keepLeadingBlanks ? tag : withoutLeadingBlanks(tag);
}

QString stepKilohertz(const QString& stReply, bool* ok) {
    *ok = false;
    const QString reply = cutAtCR(stReply);
    if (reply.size() < 5) return {};
    // Without a blank, indexOf gives -1 and the text starts at 0; the command letters then make
    // the number fail to parse.
    QString text = reply.mid(reply.indexOf(QLatin1Char(' ')) + 1);
    const qsizetype k = text.indexOf(QLatin1Char('K'));
    if (k >= 0) text.truncate(k);
    const double khz = text.trimmed().toDouble(ok);
    *ok = *ok && std::isfinite(khz);
    return *ok ? QString::number(khz / 1000, 'f', 4) : QString();
}

} // namespace

QString cutAtCR(const QString& reply) {
    const qsizetype cr = reply.indexOf(QLatin1Char('\r'));
    return cr < 0 ? reply : reply.left(cr);
}

QString fromFirst(const QString& reply, QChar c) {
    const qsizetype at = reply.indexOf(c);
    return at < 0 ? QString() : reply.mid(at);
}

bool isReplyOf(const QString& reply, QLatin1StringView form) {
    return reply.contains(QLatin1Char('\r')) && reply.startsWith(form);
}

int modeNumber(const QString& reply) {
    if (reply.size() < 4 || !reply.startsWith(QLatin1String("MD")) || !reply.at(2).isDigit() ||
        !reply.at(3).isDigit())
        return -1;
    return reply.mid(2, 2).toInt();
}

bool modeIn(const QString& reply, int first, int last) {
    const int mode = modeNumber(reply);
    // The test for 0 matters when the range itself is -1 to -1, as an unused second range in
    // TrunkWaitTraits is: an unreadable reply would otherwise match it.
    return mode >= 0 && mode >= first && mode <= last;
}

QString scannerModelName(const QString& siReply) {
    const qsizetype blank = siReply.indexOf(QLatin1Char(' '));
    // The CR is not cut here; trimmed() removes it when no comma has already cut it off.
    QString name = blank < 0 ? siReply : siReply.mid(blank);
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma >= 0) name.truncate(comma);
    return name.trimmed();
}

QString versionText(const QString& vrReply) {
    return cutAtCR(fromFirst(vrReply, QLatin1Char('V'))).mid(2, 4);
}

QString informationText(const QString& siReply) {
    return cutAtCR(fromFirst(siReply, QLatin1Char('S'))).mid(3, 30);
}

int trunkType(const QString& tbReply) {
    QString rest = cutAtCR(tbReply);
    // Drops the command, bank letter and blanks, as in "TB A ", so that the type name comes first
    // for the comparisons.
    if (rest.size() >= 5) rest.remove(0, 5);
    if (rest.startsWith(QLatin1String("TYPE1"))) return 1;
    if (rest.startsWith(QLatin1String("E2-800"))) return 2;
    if (rest.startsWith(QLatin1String("E2-900"))) return 3;
    if (rest.startsWith(QLatin1String("E2-UHF"))) return 4;
    if (rest.startsWith(QLatin1String("E2-VHI"))) return 5;
    // "EDACS" must be the entire remaining text, while the other names match as prefixes and may
    // be followed by more.
    if (rest.startsWith(QLatin1String("EDCS WIDE")) || rest == QLatin1String("EDACS")) return 6;
    if (rest.startsWith(QLatin1String("EDCS NARROW"))) return 7;
    if (rest.startsWith(QLatin1String("LT"))) return 8;
    return 0;
}

int blockSizeCode(const QString& fbReply) {
    return numberOr(cutAtCR(fbReply).mid(7, 2), 0);
}

bool isChannelLine(const QString& maReply) {
    const qsizetype cr = maReply.indexOf(QLatin1Char('\r'));
    return (cr < 0 ? maReply.size() : cr + 1) >= 34;
}

ChannelReading channelReading(const QString& maReply, const ModelTraits& traits) {
    ChannelReading r;
    if (!isChannelLine(maReply)) return r;
    const QString reply = cutAtCR(maReply);
    const qsizetype f = reply.indexOf(QLatin1Char('F'));
    // Needs the F and at least eight characters after it. "F08510125" becomes "0851.0125", and
    // mid(1, 8) drops the first digit and whatever follows the fourth decimal, giving "851.0125".
    if (f >= 0 && reply.size() - f >= 9) {
        const QString digits = reply.mid(f + 1);
        r.frequency = (digits.left(4) + QLatin1Char('.') + digits.mid(4)).mid(1, 8);
    }
    r.trunk = flagOn(reply, QLatin1Char('T'));
    r.delay = flagOn(reply, QLatin1Char('D'));
    r.lockout = flagOn(reply, QLatin1Char('L'));
    r.attenuator = flagOn(reply, QLatin1Char('A'));
    r.record = flagOn(reply, QLatin1Char('R'));
    const qsizetype at = reply.indexOf(QLatin1Char('R'));
    if (at < 0) return r;
    // From here 0 means that the model's line carries no tone or ends before it; -1 is left for a
    // line without an R or a tone field that is not a number.
    r.tone = 0;
    const QString fromR = reply.mid(at);
    // The tone starts four characters after the R: "RF N012" gives 12 with three digits, and "RF
    // N12" gives 12 with two.
    if (traits.channelToneDigits == 3 && fromR.size() >= 7)
        r.tone = numberOr(fromR.mid(4, 3), -1);
    else if (traits.channelToneDigits == 2 && fromR.size() > 5)
        r.tone = numberOr(fromR.mid(4, 3), -1); // two digits, or three for a code above 99
    return r;
}

QString receiveMode(const QString& rmReply) {
    // The length is judged with the CR still on, so that two-letter modes ("RM FM") are read.
    if (rmReply.size() <= 5) return {};
    const QString reply = cutAtCR(rmReply);
    const qsizetype blank = reply.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : reply.mid(blank + 1, 3);
}

int delayAmount(const QString& dlReply) {
    const QString reply = cutAtCR(dlReply);
    const qsizetype blank = reply.indexOf(QLatin1Char(' '));
    // Requiring two characters after the blank also keeps amount.at(1) below within range.
    if (reply.size() < 5 || blank < 0 || reply.size() - blank - 1 < 2) return 2;
    const QString amount = reply.mid(blank + 1, 3);
    bool ok = false;
    const int value = amount.toInt(&ok);
    if (ok) return value;
    return amount.at(1) == QLatin1Char('-') ? 999 : 2;
}

QString stepText(const QString& stReply) {
    bool ok = false;
    const QString mhz = stepKilohertz(stReply, &ok);
    return ok ? mhz.rightJustified(9, QLatin1Char(' ')) : QStringLiteral("0.0");
}

QString searchStepText(const QString& stReply) {
    bool ok = false;
    const QString mhz = stepKilohertz(stReply, &ok);
    return ok ? mhz : QStringLiteral("0.0");
}

int toneIndex(const QString& csReply) {
    const QString reply = cutAtCR(csReply);
    const qsizetype s = reply.indexOf(QLatin1Char('S'));
    if (s < 0) return -1;
    // A blank after the S uses up one of the three characters, so "CS 12" and "CS012" both give
    // 12. An S without a readable number gives 0, not -1.
    const int tone = numberOr(reply.mid(s + 1, 3), 0);
    return reply.contains(QLatin1Char('L')) ? -tone : tone;
}

bool thirdCharacterIsN(const QString& reply) {
    return reply.size() >= 3 && reply.at(2) == QLatin1Char('N');
}

int bankPriorityChannel(const QString& pcReply) {
    // All that follows the fourth character from the P must be one number; "PC A12" and "PC A 12"
    // both give 12.
    return numberOr(cutAtCR(fromFirst(pcReply, QLatin1Char('P'))).mid(4), -1);
}

QString channelTagAsHeld(const QString& taReply) {
    // Counted from the reply's start; a reply that is not a tag reply reads as no tag.
    const QString reply = cutAtCR(taReply);
    if (!reply.startsWith(QLatin1String("TA ")) || reply.size() <= 8) return {};
    // In a reply laid out as "TA C 001 NAME" the tag begins at offset 9; at most 16 characters are
    // taken.
    return reply.mid(9, 16);
}

QString channelTag(const QString& taReply) {
    return withoutLeadingBlanks(channelTagAsHeld(taReply));
}

QString bankTagAsHeld(const QString& taReply) {
    return tagAfter(taReply, 7, true);
}

QString bankTag(const QString& taReply) {
    return tagAfter(taReply, 7);
}
QString scanListTag(const QString& taReply) {
    return tagAfter(taReply, 9);
}
QString idTag(const QString& taReply) {
    return tagAfter(taReply, 10);
}
QString scanListTagAsHeld(const QString& taReply) {
    return tagAfter(taReply, 9, true);
}
QString idTagAsHeld(const QString& taReply) {
    return tagAfter(taReply, 10, true);
}
QString searchTag(const QString& taReply) {
    return tagAfter(taReply, 7);
}

QString limitText(const QString& limitReply) {
    // Skips the L and the character after it, then takes eight digits in units of 100 Hz: 08510125
    // / 10000 is 851.0125, padded to three leading blanks.
    const QString digits = cutAtCR(fromFirst(limitReply, QLatin1Char('L'))).mid(2, 8);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (digits.isEmpty() || !ok) return {};
    return QString::asprintf("%11.4f", double(value) / 10000);
}

QString idChannelId(const QString& icReply) {
    const QString reply = cutAtCR(fromFirst(cutAtCR(icReply), QLatin1Char('I')));
    return reply.size() >= 7 ? withoutLeadingZeros(reply.mid(6)) : QString();
}

QString talkgroupId(const QString& tgReply) {
    const QString reply = cutAtCR(fromFirst(cutAtCR(tgReply), QLatin1Char('T')));
    return withoutLeadingZeros(reply.mid(8));
}

int priorityIdSlot(const QString& piReply) {
    const QString reply = cutAtCR(fromFirst(cutAtCR(piReply), QLatin1Char('P')));
    // Reads a single digit, the fifth character from the P, so the result is 0 to 9 or -1.
    return reply.size() >= 5 && reply.at(4).isDigit() ? reply.at(4).digitValue() : -1;
}

} // namespace qv::scanner
