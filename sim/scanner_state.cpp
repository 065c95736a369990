/*
 * Sizes a simulated scanner's memory to its model and renders the contents as text. The
 * constructor takes the sizes from the model's description, and dumpText walks each vector to its
 * end, so the dump fits whatever model is set. It writes the header first, then channels, banks,
 * trunk banks and search ranges, and only reads the state.
 */
#include "sim/scanner_state.h"

namespace qv::sim {

namespace {

QString yn(bool b) {
    return b ? QStringLiteral("Y") : QStringLiteral("N");
}
QString quoted(const QString& s) {
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// An undescribed model number falls back to BC780XLT, because description() dereferences the
// lookup without a check. The name's default reads the member model, not m, so model must stay
// declared before name.
ScannerState::ScannerState(int m, const QString& n)
    : model(describedScanner(m) ? m : BC780XLT),
      name(n.isEmpty() ? QString::fromLatin1(describedScanner(model)->name) : n),
      version(QStringLiteral("1.02")) {
    const ScannerDescription& d = description();
    // Channel numbers index the vector directly, so a model with 500 channels needs 501 entries.
    channels.resize(size_t(d.channels) + 1);
    banks.resize(size_t(d.banks));
    trunkBanks.resize(size_t(d.banks));
}

// The remainder is padded to four digits: 8510125 gives 851 and 125, printed as "851.0125";
// without the padding it would read "851.125".
QString megahertz(qint64 units) {
    return QStringLiteral("%1.%2").arg(units / 10000).arg(units % 10000, 4, 10, QLatin1Char('0'));
}

QString dumpText(const ScannerState& s) {
    QStringList out;
    out << QStringLiteral("scanner %1 (model %2) version %3").arg(s.name).arg(s.model).arg(s.version);
    out << QStringLiteral("mode MD%1, trunk indicator %2, channel %3, trunk bank %4")
               .arg(int(s.mode), 2, 10, QLatin1Char('0'))
               .arg(s.trunkIndicator ? "on" : "off")
               .arg(s.currentChannel)
               .arg(QChar(QLatin1Char(char('A' + s.currentTrunkBank))));
    // Comparison is memberwise, so a channel with any field off its default is printed, even at
    // frequency 0.
    const MemoryChannel blank;
    for (size_t n = 1; n < s.channels.size(); ++n) {
        const MemoryChannel& c = s.channels[n];
        if (c == blank) continue;
        out << QStringLiteral(
                   "channel %1: %2 %3 trunk=%4 delay=%5(%6) tone=%7%8 step=%9 lockout=%10 record=%11 "
                   "att=%12 beep=%13 tag=%14")
                   .arg(n)
                   .arg(megahertz(c.frequency), c.mode, yn(c.trunk), yn(c.delay))
                   .arg(c.delayAmount)
                   .arg(c.tone)
                   .arg(c.toneLockout ? "L" : "", c.step, yn(c.lockout), yn(c.record), yn(c.attenuator),
                        yn(c.beepAlert), quoted(c.tag));
    }
    for (size_t b = 0; b < s.banks.size(); ++b) {
        const ChannelBank& bank = s.banks[b];
        if (bank.tag.isEmpty() && bank.priorityChannel == 0) continue;
        out << QStringLiteral("bank %1: priority=%2 tag=%3")
                   .arg(QChar(QLatin1Char(char('A' + b))))
                   .arg(bank.priorityChannel)
                   .arg(quoted(bank.tag));
    }
    for (size_t b = 0; b < s.trunkBanks.size(); ++b) {
        const TrunkBank& tb = s.trunkBanks[b];
        // List and lockout lines are gathered before the bank's own line because they help decide
        // whether it appears: a bank of type 0 is still printed when it has any of them or enabled
        // lists.
        QStringList lines;
        for (size_t l = 0; l < tb.lists.size(); ++l) {
            const ScanList& list = tb.lists[l];
            QStringList slotLines;
            for (size_t i = 0; i < 10; ++i)
                if (!list.ids[i].isEmpty() || !list.idTags[i].isEmpty() || list.beepAlerts[i])
                    slotLines << QStringLiteral("    slot %1: id=%2 tag=%3 beep=%4")
                                     .arg(i + 1)
                                     .arg(list.ids[i], quoted(list.idTags[i]), yn(list.beepAlerts[i]));
            // A list with one used slot gets its heading even without a tag or priority.
            if (slotLines.isEmpty() && list.tag.isEmpty() && list.prioritySlot == 0) continue;
            lines << QStringLiteral("  list %1: priority=%2 tag=%3")
                         .arg(QChar(QLatin1Char(char('A' + l))))
                         .arg(list.prioritySlot)
                         .arg(quoted(list.tag));
            lines << slotLines;
        }
        if (!tb.lockouts.isEmpty())
            lines << QStringLiteral("  lockouts: ") + tb.lockouts.join(QLatin1Char(' '));
        if (tb.type == 0 && lines.isEmpty() && tb.enabledLists.isEmpty()) continue;
        QStringList fleet;
        for (int code : tb.fleetMap)
            fleet << QString::number(code);
        out << QStringLiteral("trunk bank %1: type=%2 fleetmap=%3 base=%4 offset=%5 enabled=%6")
                   .arg(QChar(QLatin1Char(char('A' + b))))
                   .arg(tb.type)
                   .arg(fleet.join(QLatin1Char(',')), quoted(tb.base), quoted(tb.offset),
                        quoted(tb.enabledLists));
        out << lines;
    }
    // The map is ordered by key, so ranges come out in character order, whatever order they were
    // stored in.
    for (const auto& [range, r] : s.searchRanges)
        out << QStringLiteral("search %1: %2-%3 %4 step=%5 tag=%6")
                   .arg(range)
                   .arg(megahertz(r.lower), megahertz(r.upper), r.mode, r.step, quoted(r.tag));
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace qv::sim
