#include "scanner/command_text.h"

namespace qv::scanner {

namespace {

// The integer part padded to 4 digits, then the digits of the text; the fields carry 100 Hz units.
QString paddedDigits(const QString& text, int dropTail) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || value < 0 || value >= 10000) return {};
    const int zeros = value < 10 ? 3 : value < 100 ? 2 : value < 1000 ? 1 : 0;
    QString digits;
    const QString kept = text.left(text.size() - dropTail);
    for (QChar c : kept)
        if (c.isDigit()) digits += c;
    return (QString(zeros, QLatin1Char('0')) + digits).left(8);
}

QString decimalsAfterPoint(const QString& text, int fallbackLength) {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    return dot < 0 ? text.left(fallbackLength) : text.mid(dot + 1, 4);
}

} // namespace

QString channelNumberText(int channel) {
    if (channel == 1000) return QStringLiteral("000");
    if (channel >= 0 && channel < 1000) return QStringLiteral("%1").arg(channel, 3, 10, QLatin1Char('0'));
    return QString::number(channel);
}

QString frequencyText(double mhz) {
    return QString::asprintf("%11.5f", mhz);
}

QString frequencyField(const QString& text) {
    return paddedDigits(text, 1);
}

QString limitField(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) return {};
    return paddedDigits(QString::asprintf("%11.4f", value), 0);
}

QString delayAmountText(int amount) {
    switch (amount) {
    case 4:
        return QStringLiteral(" +4");
    case 2:
        return QStringLiteral(" +2");
    case 1:
        return QStringLiteral(" +1");
    case -2:
        return QStringLiteral(" -2");
    case -5:
        return QStringLiteral(" -5");
    case -10:
        return QStringLiteral(" -10");
    case 999:
        return QStringLiteral(" +-");
    default:
        return {};
    }
}

QString stepCode(const QString& stepText) {
    static const char* const table[][2] = {{"0", "AUTO"},   {"0.005", "5K"},     {"0.0075", "7.5K"},
                                           {"0.01", "10K"}, {"0.0125", "12.5K"}, {"0.025", "25K"},
                                           {"0.05", "50K"}, {"0.1", "100K"}};
    for (const auto& row : table)
        if (stepText == QLatin1String(row[0])) return QString::fromLatin1(row[1]);
    return {};
}

QString sizeCodeText(int code) {
    return code >= 0 && code < 10 ? QStringLiteral("0%1").arg(code) : QString::number(code);
}

QString toneText(int index, bool threeDigits) {
    QString text = QString::number(index);
    if (index >= 0 && index < 10) text.prepend(QLatin1Char('0'));
    if (threeDigits && index >= 0 && index < 100) text.prepend(QLatin1Char('0'));
    return text;
}

QString alignedTag(const QString& tag, int alignment) {
    const qsizetype room = 16 - tag.size();
    if (room <= 0) return tag;
    if (alignment == 1) return QString(room / 2, QLatin1Char(' ')) + tag;
    if (alignment == 2) return QString(room, QLatin1Char(' ')) + tag;
    return tag;
}

QString heldTag(const QString& tag, int alignment) {
    QString held = alignedTag(tag, alignment).left(16);
    while (held.endsWith(QLatin1Char(' ')))
        held.chop(1);
    return held;
}

std::optional<QChar> slotDigit(int slot) {
    if (slot == 0 || slot == 10) return QLatin1Char('0');
    if (slot >= 1 && slot <= 9) return QChar(QLatin1Char('0' + slot));
    return std::nullopt;
}

QString anySlotText(int slot) {
    return slot == 10 ? QStringLiteral("0") : QString::number(slot);
}

QString enabledListsText(const QString& designators) {
    QString out;
    for (QChar c : designators.left(31)) {
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            out += QChar(QLatin1Char('A' + (c.toLatin1() - '1')));
        else if (c == QLatin1Char('0'))
            out += QLatin1Char('J');
        else
            out += c;
    }
    return out;
}

QString keyedIdText(const QString& id, bool dropFirstWhenDash) {
    QString text = id;
    if (id.contains(QLatin1Char('-')) == dropFirstWhenDash) text.remove(0, 1);
    qsizetype skipped = 0;
    while (skipped + 1 < text.size() && text.at(skipped) == QLatin1Char('0'))
        ++skipped;
    text.remove(0, skipped);
    if (skipped > 0 && text.size() < 6) text.prepend(QLatin1Char('0'));
    return text;
}

QString baseText(double baseMhz) {
    return QString::asprintf("%8.4f", baseMhz);
}

QString offsetText(double offset) {
    return QString::asprintf("%9.4f", offset > 0 ? offset / 1000 : offset);
}

QString baseOffsetField(const QString& base, const QString& offset) {
    // Without a decimal point the base repeats its first three characters; the offset goes whole.
    const QString offsetPart = offset.contains(QLatin1Char('.')) ? decimalsAfterPoint(offset, 0) : offset;
    return QLatin1Char('0') + base.left(3) + decimalsAfterPoint(base, 3) + QLatin1Char(' ') + offsetPart;
}

QChar bankLetterOf(int bankNumber) {
    return QChar(QLatin1Char(char('A' + bankNumber - 1)));
}

QChar bankDigitOf(int bankNumber) {
    return QChar(QLatin1Char(char('0' + (bankNumber % 10 + 10) % 10)));
}

} // namespace qv::scanner
