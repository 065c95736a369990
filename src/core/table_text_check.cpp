/*
 * Finds the first character of a text that Windows-1252 cannot hold and words the message about
 * it. checkStorableText joins the two steps, and an empty result means the text fits.
 */
#include "core/table_text_check.h"

#include <QList>

namespace qv::core {

namespace {

// The code points Windows-1252 gives to bytes 0x80-0x9F; the five bytes it leaves undefined keep
// their C1 control code point, as the table engine reads them.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 to 0xFF equal their code points, so just the 32 in between need
// the table.
bool fitsCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
    for (char32_t c : kHigh)
        if (c == cp) return true;
    return false;
}

} // namespace

QString firstUnstorableCharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid surrogate pair is returned whole; a lone surrogate fails the test below and
        // comes back alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) return text.mid(i, 2);
        if (!fitsCp1252(c.unicode())) return QString(c);
    }
    return {};
}

QString unstorableTextMessage(const QString& field, const QString& character) {
    const char32_t cp = character.toUcs4().value(0);
    // Passing the three values in one arg() call keeps a "%1" inside the user's text from being
    // replaced. The code is padded to four digits: U+0141, but U+1F600.
    return QStringLiteral("The %1 field holds \"%2\" (U+%3), which the table cannot store: it keeps only "
                          "Windows-1252 characters.")
        .arg(field, character, QStringLiteral("%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper());
}

QString checkStorableText(const QString& field, const QString& text) {
    const QString bad = firstUnstorableCharacter(text);
    return bad.isEmpty() ? QString() : unstorableTextMessage(field, bad);
}

} // namespace qv::core
