/*
 * Sorts the talkgroup records of one system by where an upload can put them, and words the result
 * for the user. leftOutRecords narrows the table with a SystemQuery, walks it once and lets
 * slotUse classify each record; the refused ones are counted and named under their reason.
 * verifiedText turns the two totals into the closing message, so records must count everything
 * walked and leftOut only what was refused.
 */
#include "trunked/left_out.h"

#include "trunked/table_query.h"
#include "trunked/trunk_bank.h"

#include "core/text_codec.h"

#include <array>

namespace qv::trunked {

namespace {

// Names shown per reason before the rest is only counted.
constexpr int kNamesShown = 10;

QString countHave(int n) {
    return n == 1 ? QStringLiteral("1 talkgroup has")
                  : QString::number(n) + QStringLiteral(" talkgroups have");
}

} // namespace

SlotUse slotUse(const QString& bankField, bool channelEmpty, int channel,
                const scanner::ModelTraits& traits) {
    // The order of the tests decides which reason wins: a record with a bad Bank and an empty
    // Channel is reported for its Bank alone. Emptiness is tested before the value, so that a
    // blank Channel is not taken for 0, which on a scanner with tags means the list's tag.
    if (scanListLetter(bankField, traits.lastScanListLetter).isNull()) return SlotUse::NoScanList;
    if (channelEmpty) return SlotUse::NoChannel;
    if (channel >= 1 && channel <= 10) return SlotUse::Id;
    if (channel == 0 && traits.alphaTags) return SlotUse::ScanListTag;
    return SlotUse::ChannelOutside;
}

LeftOut leftOutRecords(engine::Table& talkgroups, const QString& system, const scanner::ModelTraits& traits) {
    LeftOut out;
    if (!talkgroups.isOpen()) return out;
    // The query has to live through the whole walk; its destructor gives the table back its filter
    // and record on return.
    SystemQuery query(&talkgroups, systemExpression(core::toTable(system)));
    if (!query.active()) return out;
    struct Reason {
        SlotUse use;
        QString why;
        QStringList names;
    };
    const QString last = QString(QLatin1Char(traits.lastScanListLetter));
    // A last letter of J gives 10 lists.
    const int lists = traits.lastScanListLetter - 'A' + 1;
    std::array<Reason, 3> reasons{{
        {SlotUse::NoScanList,
         QStringLiteral(" a Bank that is no scan list of the %1 (A to %2, or 1 to %3)")
             .arg(QString::fromLatin1(traits.configurationName), last)
             .arg(lists),
         {}},
        {SlotUse::NoChannel, QStringLiteral(" no Channel (a scan-list slot 1 to 10)"), {}},
        {SlotUse::ChannelOutside, QStringLiteral(" a Channel outside 1 to 10"), {}},
    }};
    for (talkgroups.First(); !talkgroups.Eof(); talkgroups.Next()) {
        ++out.records;
        const SlotUse use =
            slotUse(core::fromTable(talkgroups.getString("Bank")), talkgroups.isEmpty("Channel"),
                    int(talkgroups.getInteger("Channel")), traits);
        for (Reason& r : reasons)
            if (r.use == use) {
                ++out.leftOut;
                r.names << (core::fromTable(talkgroups.getString("Talkgroup")).trimmed() + QLatin1Char(' ') +
                            core::fromTable(talkgroups.getString("CH_Name")).trimmed())
                               .trimmed();
            }
    }
    for (const Reason& r : reasons) {
        if (r.names.isEmpty()) continue;
        QString line = countHave(int(r.names.size())) + r.why + QStringLiteral(": ") +
                       r.names.mid(0, kNamesShown).join(QStringLiteral(", "));
        // With 12 names the first ten are listed and " and 2 more" follows; with exactly ten
        // nothing is added.
        if (r.names.size() > kNamesShown)
            line += QStringLiteral(" and %1 more").arg(r.names.size() - kNamesShown);
        out.lines << line;
    }
    return out;
}

QString verifiedText(const LeftOut& leftOut) {
    if (leftOut.records == 0) return QStringLiteral("Verified: the scanner holds what was written");
    QString text = QStringLiteral("%1 of %2 records written and verified")
                       .arg(leftOut.records - leftOut.leftOut)
                       .arg(leftOut.records);
    if (leftOut.leftOut > 0) text += QStringLiteral("; %1 left out, listed above").arg(leftOut.leftOut);
    return text;
}

} // namespace qv::trunked
