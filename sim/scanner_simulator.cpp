#include "sim/scanner_simulator.h"

namespace qv::sim {

namespace {

const QString kOk = QStringLiteral("OK");
const QString kNg = QStringLiteral("NG");
const QString kErr = QStringLiteral("ERR");

QString nf(bool on) {
    return on ? QStringLiteral("N") : QStringLiteral("F");
}

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

// A slot digit on the wire: "1".."9", "0" for slot 10.
int slotFromDigit(QChar c) {
    return c.isDigit() ? (c == QLatin1Char('0') ? 10 : c.digitValue()) : -1;
}
QChar digitOfSlot(int slot) {
    return QChar(QLatin1Char(char('0' + slot % 10)));
}
int listIndex(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('J') ? c.toLatin1() - 'A' : -1;
}

bool allZeros(const QString& id) {
    for (QChar c : id)
        if (c != QLatin1Char('0')) return false;
    return true;
}

// How an empty ID slot reads.
const QString kEmptyId = QStringLiteral("------");

QString typeName(int type) {
    static const char* const names[] = {"NONE",   "TYPE1",     "E2-800",      "E2-900", "E2-UHF",
                                        "E2-VHI", "EDCS WIDE", "EDCS NARROW", "LTR"};
    return QString::fromLatin1(type >= 0 && type <= 8 ? names[type] : "NONE");
}

// A channel number as the scanner writes it: three digits, "000" for channel 1000.
QString channelNumberText(int n) {
    return QStringLiteral("%1").arg(n % 1000, 3, 10, QLatin1Char('0'));
}

// Delay amounts and how "DL" carries them; "+-" is the endless delay.
QString delayText(int amount) {
    if (amount == 999) return QStringLiteral("+-");
    return amount > 0 ? QStringLiteral("+%1").arg(amount) : QString::number(amount);
}
bool validDelay(int amount) {
    for (int a : {1, 2, 4, -2, -5, -10, 999})
        if (a == amount) return true;
    return false;
}

bool validStepCode(const QString& code) {
    static const QStringList codes{"AUTO", "5K", "7.5K", "10K", "12.5K", "25K", "50K", "100K"};
    return codes.contains(code);
}

} // namespace

ScannerSimulator::ScannerSimulator(int model, const QString& name) : state_(model, name) {}

void ScannerSimulator::scriptReplies(const QByteArray& prefix, const QList<QByteArray>& replies) {
    scripts_.append({prefix, std::deque<QByteArray>(replies.begin(), replies.end())});
}

QByteArray ScannerSimulator::respond(const QByteArray& command) {
    QByteArray line = command;
    line.replace('\n', QByteArray());
    for (Script& script : scripts_)
        if (line.startsWith(script.prefix) && !script.replies.empty()) {
            QByteArray reply = script.replies.front();
            script.replies.pop_front();
            return reply;
        }
    return handle(QString::fromLatin1(line)).toLatin1();
}

int ScannerSimulator::channelNumber(const QString& digits) const {
    if (digits.size() != 3 || !allDigits(digits)) return -1;
    int n = digits.toInt();
    if (n == 0) n = 1000;
    return n <= state_.description().channels ? n : -1;
}

int ScannerSimulator::scanListIndex(QChar list) const {
    // A scanner with five scan lists refuses F to J.
    return list <= QLatin1Char(state_.description().lastScanList) ? listIndex(list) : -1;
}

int ScannerSimulator::trunkBankIndex(QChar bank) const {
    int index = -1;
    if (bank.isDigit())
        index = bank == QLatin1Char('0') ? 9 : bank.digitValue() - 1;
    else if (bank >= QLatin1Char('A') && bank <= QLatin1Char('T'))
        index = bank.toLatin1() - 'A';
    return index < int(state_.trunkBanks.size()) ? index : -1;
}

void ScannerSimulator::clearLockouts(int bankIndex) {
    if (bankIndex >= 0 && bankIndex < int(state_.trunkBanks.size()))
        state_.trunkBanks[size_t(bankIndex)].lockouts.clear();
}

QString ScannerSimulator::channelReply(int n) const {
    const MemoryChannel& c = state_.channels[size_t(n)];
    // The tone closes the line in as many digits as the scanner has for it, and nothing follows.
    const int digits = state_.description().channelToneDigits;
    const QString tone =
        digits > 0 ? QStringLiteral("%1").arg(c.tone, digits, 10, QLatin1Char('0')) : QStringLiteral("000");
    return QStringLiteral("C%1 F%2 T%3 D%4 L%5 A%6 R%7 N%8")
        .arg(channelNumberText(n))
        .arg(c.frequency, 8, 10, QLatin1Char('0'))
        .arg(nf(c.trunk), nf(c.delay), nf(c.lockout), nf(c.attenuator), nf(c.record), tone);
}

QString ScannerSimulator::handle(const QString& c) {
    const bool keyCommand = c.startsWith(QLatin1String("KEY"));
    if (!keyCommand) keyingId_ = false;
    const ScannerDescription& d = state_.description();

    if (c == QLatin1String("SI"))
        return d.identifies ? QStringLiteral("SI ") + state_.name + QLatin1Char(',') + state_.version : kErr;
    if (c == QLatin1String("VR")) return d.identifies ? QStringLiteral("VR") + state_.version : kErr;
    if (c == QLatin1String("MD"))
        return QStringLiteral("MD%1").arg(int(state_.mode), 2, 10, QLatin1Char('0'));
    if (c.startsWith(QLatin1String("LCD"))) {
        if (!hasTags()) return kErr;
        if (c != QLatin1String("LCD TRUNK")) return kNg;
        const bool on = state_.trunkIndicator || state_.mode == Mode::TrunkTracking;
        return QStringLiteral("TRUNK ") + (on ? QLatin1Char('+') : QLatin1Char('-'));
    }
    if (keyCommand) {
        const QString number = c.mid(3, 2);
        if (!allDigits(number)) return kErr;
        QString rest = c.mid(5);
        const bool hold = rest.startsWith(QLatin1Char('H'));
        if (hold) rest.remove(0, 1);
        if (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
        return pressKey(number.toInt(), hold, rest);
    }
    if (c.startsWith(QLatin1String("MA"))) return channelCommand(c);
    if (c.startsWith(QLatin1String("PM"))) return programChannel(c);
    if (c.startsWith(QLatin1String("RM"))) return receiveMode(c.mid(2));
    if (c.startsWith(QLatin1String("DL"))) return delay(c);
    if (c.startsWith(QLatin1String("AT"))) return onOffSwitch(c, &MemoryChannel::attenuator);
    if (c.startsWith(QLatin1String("AR"))) return onOffSwitch(c, &MemoryChannel::record);
    if (c.startsWith(QLatin1String("LO"))) return onOffSwitch(c, &MemoryChannel::lockout);
    if (c.startsWith(QLatin1String("BA"))) return beepAlert(c);
    if (c.startsWith(QLatin1String("CS"))) return tone(c.mid(2));
    if (c.startsWith(QLatin1String("ST"))) return step(c.mid(2));
    if (c.startsWith(QLatin1String("PC"))) return bankPriority(c.mid(2));
    if (c == QLatin1String("IDN") || c == QLatin1String("IDF")) {
        state_.idSwitch = c.endsWith(QLatin1Char('N'));
        return kOk;
    }
    if (c == QLatin1String("QUN") || c == QLatin1String("QUF")) {
        state_.quSwitch = c.endsWith(QLatin1Char('N'));
        return kOk;
    }
    if (c.startsWith(QLatin1String("SB "))) {
        const int bank = c.size() == 4 ? trunkBankIndex(c.at(3)) : -1;
        if (bank < 0) return kNg;
        state_.currentTrunkBank = bank;
        return kOk;
    }
    if (c.startsWith(QLatin1String("TBN"))) {
        const int bank = d.trunkBankOn && c.size() == 5 ? trunkBankIndex(c.at(4)) : -1;
        if (bank < 0) return kErr;
        state_.trunkBanks[size_t(bank)].trunkBankOn = true;
        return kOk;
    }
    if (c.startsWith(QLatin1String("TR"))) return trunkSystem(c.mid(2));
    if (c.startsWith(QLatin1String("FB"))) return fleetBlock(c.mid(2));
    if (c.startsWith(QLatin1String("TB"))) return trunkTypeReply(c.mid(2));
    if (c.startsWith(QLatin1String("TA"))) return alphaTag(c.mid(2));
    if (c.startsWith(QLatin1String("CB"))) {
        if (!hasTags()) return kErr;
        if (c.size() != 4 || c.at(2) != QLatin1Char(' ')) return kNg;
        state_.currentSearchRange = c.at(3);
        state_.searchRanges[c.at(3)];
        state_.searchContext = true;
        return kOk;
    }
    if (c.startsWith(QLatin1String("LL")) || c.startsWith(QLatin1String("LU"))) return searchLimit(c);
    if (c.startsWith(QLatin1String("IC"))) return idChannel(c.mid(2));
    if (c.startsWith(QLatin1String("TG"))) return talkgroup(c.mid(2));
    if (c.startsWith(QLatin1String("PI"))) return priorityId(c.mid(2));
    if (c.startsWith(QLatin1String("IL"))) return idLockout(c.mid(2));
    if (c.startsWith(QLatin1String("IS"))) {
        if (c == QLatin1String("IS")) return QStringLiteral("IS ") + trunkBank().enabledLists;
        if (!c.startsWith(QLatin1String("IS "))) return kNg;
        trunkBank().enabledLists = c.mid(3);
        return kOk;
    }
    return kErr;
}

QString ScannerSimulator::pressKey(int key, bool hold, const QString& argument) {
    const ScannerDescription& d = state_.description();
    if (key == 2) {
        if (argument.size() != 1 || !argument.at(0).isDigit()) return kNg;
        const QChar d = argument.at(0);
        if (keyingId_) {
            keyed_ += d;
        } else if (state_.mode == Mode::TrunkProgram) {
            const int bank = (d == QLatin1Char('0') ? 10 : d.digitValue()) + (bankShift_ ? 10 : 0);
            bankShift_ = false;
            if (bank > int(state_.trunkBanks.size())) return kNg;
            state_.currentTrunkBank = bank - 1;
        } else if (menuOpen_) {
            menuPath_ += d;
        }
        return kOk;
    }
    if (key == 3) {
        if (keyingId_) keyed_ += QLatin1Char('-');
        return kOk;
    }
    if (key == 4) {
        if (keyingId_) {
            ScanList& list = trunkBank().lists[size_t(keyedList_)];
            list.ids[size_t(keyedSlot_ - 1)] = allZeros(keyed_) ? QString() : keyed_;
            keyingId_ = false;
        } else if (menuOpen_ && d.lockoutMenu == LockoutMenu::Menu3 && menuPath_.size() == 3 &&
                   menuPath_.startsWith(QLatin1Char('3')) && menuPath_.endsWith(QLatin1Char('4'))) {
            // Menu 3, bank, 4: clear the bank's lock-outs.
            clearLockouts(trunkBankIndex(menuPath_.at(1)));
            menuOpen_ = false;
        }
        return kOk;
    }
    keyingId_ = false;
    switch (key) {
    case 0:
        if (d.scanKeyTracks || (d.trunkKeySetsIndicator && state_.trunkIndicator))
            state_.mode = Mode::TrunkTracking;
        else
            state_.mode = Mode::Scan;
        menuOpen_ = false;
        break;
    case 1:
        // In trunk tracking this is the hold key; elsewhere it leaves for manual mode.
        if (state_.mode != Mode::TrunkTracking) state_.mode = Mode::Manual;
        menuOpen_ = false;
        break;
    case 6:
        if (!hold) break;
        if (d.lockoutMenu == LockoutMenu::Menu22 && menuOpen_ && menuPath_.size() == 4 &&
            menuPath_.startsWith(QLatin1String("22")))
            clearLockouts(trunkBankIndex(menuPath_.at(2)));
        else if (state_.mode == Mode::TrunkTracking)
            clearLockouts(state_.currentTrunkBank);
        menuOpen_ = false;
        break;
    case 7:
        menuOpen_ = false;
        break;
    case 9:
        state_.mode = Mode::Search;
        break;
    case 11:
        menuOpen_ = true;
        menuPath_.clear();
        break;
    case 13:
        bankShift_ = false;
        if (hold) {
            state_.mode = Mode::TrunkProgram;
        } else if (state_.mode == Mode::TrunkTracking) {
            state_.mode = Mode::Manual;
            state_.trunkIndicator = false;
        } else if (d.trunkKeySetsIndicator) {
            // The trunk key sets the indicator; the scan key starts tracking.
            state_.trunkIndicator = !state_.trunkIndicator;
        } else {
            state_.mode = Mode::TrunkTracking;
        }
        break;
    case 14:
        bankShift_ = true;
        break;
    case 21: {
        const int bank = argument.size() == 1 ? trunkBankIndex(argument.at(0)) : -1;
        if (bank < 0) return kNg;
        state_.currentTrunkBank = bank;
        break;
    }
    default:
        break;
    }
    return kOk;
}

QString ScannerSimulator::channelCommand(const QString& c) {
    const int n = channelNumber(c.mid(2));
    if (n < 0) return kNg;
    state_.currentChannel = n;
    state_.searchContext = false;
    // Some models answer the "MA" that takes them into manual mode, or that follows channel
    // programming, with a bare OK; the downloads read one channel more on these scanners for that.
    const bool bare = state_.mode != Mode::Manual || bareNextMa_;
    state_.mode = Mode::Manual;
    bareNextMa_ = false;
    if (bare && state_.description().bareOkOnEntry) return kOk;
    return channelReply(n);
}

QString ScannerSimulator::programChannel(const QString& c) {
    // "PM" + channel alone reads the channel, as other programs for these scanners do.
    if (c.size() == 5) {
        const int n = channelNumber(c.mid(2, 3));
        if (n < 0) return kNg;
        state_.currentChannel = n;
        state_.searchContext = false;
        return channelReply(n);
    }
    // "PM" + channel + (" " or "T") + 8 digits of 100 Hz.
    if (c.size() != 14) return kNg;
    const int n = channelNumber(c.mid(2, 3));
    const QChar mark = c.at(5);
    const QString digits = c.mid(6);
    if (n < 0 || !allDigits(digits)) return kNg;
    if (mark == QLatin1Char('T') && !state_.description().trunkFrequency) return kNg;
    if (mark != QLatin1Char('T') && mark != QLatin1Char(' ')) return kNg;
    MemoryChannel& ch = state_.channels[size_t(n)];
    ch.frequency = digits.toLongLong();
    ch.trunk = mark == QLatin1Char('T');
    bareNextMa_ = true;
    state_.currentChannel = n;
    state_.searchContext = false;
    return kOk;
}

QString ScannerSimulator::receiveMode(const QString& argument) {
    QString& mode =
        state_.searchContext ? state_.searchRanges[state_.currentSearchRange].mode : channel().mode;
    if (argument.isEmpty()) return QStringLiteral("RM ") + mode;
    static const QStringList modes{"AM", "FM", "NFM", "WFM"};
    if (!argument.startsWith(QLatin1Char(' ')) || !modes.contains(argument.mid(1))) return kNg;
    mode = argument.mid(1);
    return kOk;
}

QString ScannerSimulator::delay(const QString& c) {
    MemoryChannel& ch = channel();
    if (c == QLatin1String("DL")) {
        QString reply = QStringLiteral("DL") + nf(ch.delay);
        if (state_.description().delayAmounts) reply += QLatin1Char(' ') + delayText(ch.delayAmount);
        return reply;
    }
    if (c.size() < 3 || (c.at(2) != QLatin1Char('N') && c.at(2) != QLatin1Char('F'))) return kNg;
    const QString amount = c.mid(3).trimmed();
    if (!amount.isEmpty()) {
        bool ok = false;
        const int value = amount == QLatin1String("+-") ? 999 : amount.toInt(&ok);
        if (amount != QLatin1String("+-") && (!ok || !validDelay(value))) return kNg;
        ch.delayAmount = value;
    }
    ch.delay = c.at(2) == QLatin1Char('N');
    return kOk;
}

QString ScannerSimulator::onOffSwitch(const QString& c, bool MemoryChannel::*field) {
    if (c.size() == 2) return c + nf(channel().*field);
    if (c.size() != 3 || (c.at(2) != QLatin1Char('N') && c.at(2) != QLatin1Char('F'))) return kNg;
    channel().*field = c.at(2) == QLatin1Char('N');
    return kOk;
}

QString ScannerSimulator::beepAlert(const QString& c) {
    if (!hasTags()) return kErr;
    QString rest = c.mid(2);
    int set = -1;
    if (rest.startsWith(QLatin1Char('N')) || rest.startsWith(QLatin1Char('F'))) {
        set = rest.startsWith(QLatin1Char('N')) ? 1 : 0;
        rest.remove(0, 1);
    }
    if (rest.startsWith(QLatin1String(" C "))) {
        const int n = channelNumber(rest.mid(3));
        if (n < 0) return kNg;
        bool& beep = state_.channels[size_t(n)].beepAlert;
        if (set >= 0) {
            beep = set == 1;
            return kOk;
        }
        return QStringLiteral("BA") + nf(beep) + QStringLiteral(" C ") + channelNumberText(n);
    }
    if (rest.startsWith(QLatin1String(" I ")) && rest.size() == 7 && rest.at(4) == QLatin1Char(' ')) {
        const int bank = trunkBankIndex(rest.at(3));
        const int list = scanListIndex(rest.at(5));
        const int slot = slotFromDigit(rest.at(6));
        if (bank < 0 || list < 0 || slot < 0) return kNg;
        bool& beep = state_.trunkBanks[size_t(bank)].lists[size_t(list)].beepAlerts[size_t(slot - 1)];
        if (set >= 0) {
            beep = set == 1;
            return kOk;
        }
        return QStringLiteral("BA") + nf(beep) + QStringLiteral(" I ") + rest.mid(3);
    }
    return kNg;
}

QString ScannerSimulator::tone(const QString& argument) {
    const ScannerDescription& d = state_.description();
    if (!d.tones) return kErr;
    MemoryChannel& ch = channel();
    if (argument.isEmpty())
        return QStringLiteral("CS%1").arg(ch.tone, d.toneDigits, 10, QLatin1Char('0')) +
               (ch.toneLockout ? QStringLiteral("L") : QString());
    const bool lockout = argument.endsWith(QLatin1Char('L'));
    const QString digits = lockout ? argument.chopped(1) : argument;
    if (!allDigits(digits)) return kNg;
    ch.tone = digits.toInt();
    ch.toneLockout = lockout;
    return kOk;
}

QString ScannerSimulator::step(const QString& argument) {
    if (!state_.description().tones) return kErr;
    QString& step =
        state_.searchContext ? state_.searchRanges[state_.currentSearchRange].step : channel().step;
    if (argument.isEmpty()) return QStringLiteral("ST ") + step;
    if (!argument.startsWith(QLatin1Char(' ')) || !validStepCode(argument.mid(1))) return kNg;
    step = argument.mid(1);
    return kOk;
}

QString ScannerSimulator::bankPriority(const QString& argument) {
    // " B057" sets bank B's priority channel to 57; " B" reads it.
    if (argument.size() < 2 || argument.at(0) != QLatin1Char(' ')) return kNg;
    const int bank = listIndex(argument.at(1));
    if (bank < 0 || bank >= int(state_.banks.size())) return kNg;
    ChannelBank& b = state_.banks[size_t(bank)];
    if (argument.size() == 2)
        return QStringLiteral("PC ") + argument.at(1) + channelNumberText(b.priorityChannel);
    const int n = channelNumber(argument.mid(2));
    if (n < 0) return kNg;
    b.priorityChannel = n;
    return kOk;
}

QString ScannerSimulator::trunkSystem(const QString& a) {
    // " A", " A 2", " A 4 04061250 0125"
    if (!state_.description().trunkTypes) return kErr;
    if (a.size() < 2 || a.at(0) != QLatin1Char(' ')) return kNg;
    const int bank = trunkBankIndex(a.at(1));
    if (bank < 0) return kNg;
    state_.currentTrunkBank = bank;
    TrunkBank& tb = state_.trunkBanks[size_t(bank)];
    const QString code = a.mid(3, 1);
    if (code.isEmpty()) return kOk;
    const QString codes = QString::fromLatin1(state_.description().typeCodes);
    const int type = code == QLatin1String(" ") ? 0 : int(codes.indexOf(code)) + 1;
    if (type == 0) return kNg;
    tb.type = type;
    if (a.size() > 5 && (type == 4 || type == 5)) {
        tb.base = a.mid(5, 8);
        tb.offset = a.mid(14);
    }
    return kOk;
}

QString ScannerSimulator::fleetBlock(const QString& a) {
    // " A 0 03" sets block 0 of bank A; " A 0" reads it.
    if (!state_.description().trunkTypes) return kErr;
    if (a.size() < 4 || a.at(0) != QLatin1Char(' ') || a.at(2) != QLatin1Char(' ')) return kNg;
    const int bank = trunkBankIndex(a.at(1));
    const int block = a.at(3).isDigit() ? a.at(3).digitValue() : -1;
    if (bank < 0 || block < 0 || block > 7) return kNg;
    int& code = state_.trunkBanks[size_t(bank)].fleetMap[size_t(block)];
    if (a.size() == 4) return QStringLiteral("FB%1 %2").arg(a).arg(code, 2, 10, QLatin1Char('0'));
    if (a.at(4) != QLatin1Char(' ') || !allDigits(a.mid(5))) return kNg;
    code = a.mid(5).toInt();
    return kOk;
}

QString ScannerSimulator::trunkTypeReply(const QString& a) {
    if (!state_.description().trunkTypes) return kErr;
    int bank = state_.currentTrunkBank;
    if (!a.isEmpty()) {
        bank = a.size() == 2 && a.at(0) == QLatin1Char(' ') ? trunkBankIndex(a.at(1)) : -1;
        if (bank < 0) return kNg;
    }
    return QStringLiteral("TB %1 ").arg(QChar(QLatin1Char(char('A' + bank)))) +
           typeName(state_.trunkBanks[size_t(bank)].type);
}

QString ScannerSimulator::alphaTag(const QString& a) {
    if (!hasTags()) return kErr;
    if (a.size() < 4 || a.at(0) != QLatin1Char(' ') || a.at(2) != QLatin1Char(' ')) return kNg;
    const QChar kind = a.at(1);
    const QString address = a.mid(3);
    QString* tag = nullptr;
    qsizetype addressLength = 0;
    if (kind == QLatin1Char('C')) {
        const int n = channelNumber(address.left(3));
        if (n < 0) return kNg;
        tag = &state_.channels[size_t(n)].tag;
        addressLength = 3;
    } else if (kind == QLatin1Char('B')) {
        const int bank = listIndex(address.at(0));
        if (bank < 0 || bank >= int(state_.banks.size())) return kNg;
        tag = &state_.banks[size_t(bank)].tag;
        addressLength = 1;
    } else if (kind == QLatin1Char('L') || kind == QLatin1Char('I')) {
        if (address.size() < 3 || address.at(1) != QLatin1Char(' ')) return kNg;
        const int bank = trunkBankIndex(address.at(0));
        const int list = scanListIndex(address.at(2));
        if (bank < 0 || list < 0) return kNg;
        ScanList& l = state_.trunkBanks[size_t(bank)].lists[size_t(list)];
        if (kind == QLatin1Char('L')) {
            tag = &l.tag;
            addressLength = 3;
        } else {
            const int slot = address.size() >= 4 ? slotFromDigit(address.at(3)) : -1;
            if (slot < 0 || (address.size() > 4 && address.at(4) != QLatin1Char(' '))) return kNg;
            tag = &l.idTags[size_t(slot - 1)];
            addressLength = 4;
        }
    } else if (kind == QLatin1Char('S')) {
        tag = &state_.searchRanges[address.at(0)].tag;
        addressLength = 1;
    } else {
        return kNg;
    }
    const QString rest = address.mid(addressLength);
    if (rest.isEmpty())
        return QStringLiteral("TA ") + kind + QLatin1Char(' ') + address + QLatin1Char(' ') + *tag;
    if (!rest.startsWith(QLatin1Char(' '))) return kNg;
    *tag = rest.mid(1).left(16);
    return kOk;
}

QString ScannerSimulator::searchLimit(const QString& c) {
    if (!hasTags()) return kErr;
    const bool lower = c.startsWith(QLatin1String("LL"));
    const QString a = c.mid(2);
    if (a.size() == 2 && a.at(0) == QLatin1Char(' ')) {
        const SearchRange& r = state_.searchRanges[a.at(1)];
        return c.left(2) + QStringLiteral("%1").arg(lower ? r.lower : r.upper, 8, 10, QLatin1Char('0'));
    }
    if (a.size() != 10 || !allDigits(a.left(8)) || a.at(8) != QLatin1Char(' ')) return kNg;
    SearchRange& r = state_.searchRanges[a.at(9)];
    (lower ? r.lower : r.upper) = a.left(8).toLongLong();
    return kOk;
}

QString ScannerSimulator::idChannel(const QString& a) {
    // " A1" reads list A slot 1 (and starts a keypad entry); " A1 012345" writes it.
    if (a.size() < 3 || a.at(0) != QLatin1Char(' ')) return kNg;
    const int list = scanListIndex(a.at(1));
    const int slot = slotFromDigit(a.at(2));
    if (list < 0 || slot < 0) return kNg;
    if (state_.mode != Mode::TrunkTracking) return kNg;
    QString& id = trunkBank().lists[size_t(list)].ids[size_t(slot - 1)];
    if (a.size() == 3) {
        keyingId_ = true;
        keyedList_ = list;
        keyedSlot_ = slot;
        keyed_.clear();
        return QStringLiteral("IC") + a + QLatin1Char(' ') + (id.isEmpty() ? kEmptyId : id);
    }
    if (a.at(3) != QLatin1Char(' ')) return kNg;
    const QString value = a.mid(4);
    id = allZeros(value) ? QString() : value;
    return kOk;
}

QString ScannerSimulator::talkgroup(const QString& a) {
    // " A B1" reads bank A list B slot 1; " A B1 012345" writes it.
    if (a.size() < 5 || a.at(0) != QLatin1Char(' ') || a.at(2) != QLatin1Char(' ')) return kNg;
    const int bank = trunkBankIndex(a.at(1));
    const int list = scanListIndex(a.at(3));
    const int slot = slotFromDigit(a.at(4));
    if (bank < 0 || list < 0 || slot < 0) return kNg;
    QString& id = state_.trunkBanks[size_t(bank)].lists[size_t(list)].ids[size_t(slot - 1)];
    if (a.size() == 5) return QStringLiteral("TG") + a + QLatin1Char(' ') + (id.isEmpty() ? kEmptyId : id);
    if (a.at(5) != QLatin1Char(' ')) return kNg;
    const QString value = a.mid(6);
    id = allZeros(value) ? QString() : value;
    return kOk;
}

QString ScannerSimulator::priorityId(const QString& a) {
    if (!state_.description().priorityIds) return kErr;
    if (a.size() < 2 || a.at(0) != QLatin1Char(' ')) return kNg;
    const int list = scanListIndex(a.at(1));
    if (list < 0) return kNg;
    ScanList& l = trunkBank().lists[size_t(list)];
    if (a.size() == 2)
        return QStringLiteral("PI ") + a.at(1) +
               (l.prioritySlot ? QString(digitOfSlot(l.prioritySlot)) : QString());
    const QString number = a.mid(2);
    if (!allDigits(number)) return kNg;
    const int slot = number.toInt() == 0 ? 10 : number.toInt();
    if (slot > 10) return kNg;
    l.prioritySlot = slot;
    return kOk;
}

QString ScannerSimulator::idLockout(const QString& a) {
    if (a.size() < 3 || a.at(1) != QLatin1Char(' ')) return kNg;
    const QString id = a.mid(2);
    QStringList& lockouts = trunkBank().lockouts;
    if (a.at(0) == QLatin1Char('R')) {
        if (!lockouts.contains(id)) lockouts << id;
    } else if (a.at(0) == QLatin1Char('D')) {
        lockouts.removeAll(id);
    } else {
        return kNg;
    }
    return kOk;
}

} // namespace qv::sim
