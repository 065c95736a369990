/*
 * Turns the find entries into one xBase expression and does no searching itself. Three forms are
 * tried in order: comparison from the start of each field, one text looked for across four fields,
 * and a join of just the entries that were filled in.
 */
#include "channels/channel_find.h"

#include "core/xbase_text.h"

namespace qv::channels {

using core::xbaseLiteral;
using core::xbaseUpper;

QString buildChannelFindExpression(const ChannelFindCriteria& c) {
    auto choice = [](const QString& t) { return t == "***ALL***" ? QString() : t; };
    // A frequency goes into the expression as a number only, so no typed text can change its meaning.
    bool numeric = false;
    const double mhz = c.frequency.trimmed().toDouble(&numeric);
    // Text that is no number can equal no frequency, so the result is .F., which holds for no row.
    // The any-field form does not use the frequency entry, so a bad one does not stop it.
    if (!c.frequency.trimmed().isEmpty() && !numeric && (c.fromBeginning || c.anyField.isEmpty()))
        return ".F.";
    const QString f = numeric ? QString::number(mhz, 'g', 15) : QString(), a = c.alphaTag, u = choice(c.user),
                  k = choice(c.cls), s = c.service;
    if (c.fromBeginning) {
        QString out;
        if (!f.isEmpty()) out = "Frequency=" + f + " AND ";
        if (c.caseSensitive)
            return out + "AlphaTag=" + xbaseLiteral(a) + "AND User=" + xbaseLiteral(u) +
                   "AND Class=" + xbaseLiteral(k) + "AND Service=" + xbaseLiteral(s);
        return out + "UPPER(AlphaTag)=" + xbaseLiteral(xbaseUpper(a)) +
               "AND UPPER(User)=" + xbaseLiteral(xbaseUpper(u)) +
               "AND UPPER(Class)=" + xbaseLiteral(xbaseUpper(k)) +
               "AND UPPER(Service)=" + xbaseLiteral(xbaseUpper(s));
    }
    if (!c.anyField.isEmpty()) {
        // The $ operator is true when the left text occurs inside the right one.
        QString out =
            xbaseLiteral(xbaseUpper(c.anyField)) + "$Upper(AlphaTag)+Upper(User)+Upper(Class)+Upper(Service)";
        bool number = false;
        const double value = c.anyField.trimmed().toDouble(&number);
        // An entry of 155.250 also adds OR Frequency=155.25.
        if (number) out += " OR Frequency=" + QString::number(value, 'g', 15);
        return out;
    }
    // With no entry filled in, the result stays an empty string.
    QString out;
    auto join = [&out](const QString& term) { out += (out.isEmpty() ? "" : " AND ") + term; };
    if (!a.isEmpty()) join(xbaseLiteral(xbaseUpper(a)) + "$Upper(AlphaTag)");
    if (!f.isEmpty()) join("Frequency=" + f);
    if (!u.isEmpty()) join(xbaseLiteral(xbaseUpper(u)) + "$UPPER(User)");
    if (!k.isEmpty()) join(xbaseLiteral(xbaseUpper(k)) + "$UPPER(Class)");
    if (!s.isEmpty()) join(xbaseLiteral(xbaseUpper(s)) + "$UPPER(Service)");
    return out;
}

} // namespace qv::channels
