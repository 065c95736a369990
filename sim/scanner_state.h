// What a simulated scanner remembers: memory channels, banks, trunked banks with their scan lists,
// search ranges, and the mode the keypad and commands have put it in.
#pragma once

#include "sim/scanner_description.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <vector>

namespace qv::sim {

// The scanner's modes and the numbers its "MD" reply gives for them.
enum class Mode { Scan = 1, Manual = 2, TrunkProgram = 3, Search = 4, TrunkTracking = 10 };

struct MemoryChannel {
    qint64 frequency = 0; // 100 Hz units
    bool trunk = false;
    QString mode = QStringLiteral("FM");
    bool delay = false;
    int delayAmount = 2;
    int tone = 0;
    bool toneLockout = false;
    QString step = QStringLiteral("AUTO");
    bool lockout = false, record = false, attenuator = false, beepAlert = false;
    QString tag{};
    bool operator==(const MemoryChannel&) const = default;
};

struct ChannelBank {
    QString tag;
    int priorityChannel = 0;
};

struct ScanList {
    std::array<QString, 10> ids; // slot 1 at index 0
    std::array<QString, 10> idTags;
    std::array<bool, 10> beepAlerts{};
    int prioritySlot = 0; // 1..10; 0 none
    QString tag;
};

struct TrunkBank {
    int type = 0; // trunking type 1..8; 0 not programmed
    std::array<int, 8> fleetMap{};
    QString base, offset; // as the "TR" command carried them
    bool trunkBankOn = false;
    std::array<ScanList, 10> lists; // lists A..J
    QStringList lockouts;
    QString enabledLists;
};

struct SearchRange {
    qint64 lower = 0, upper = 0; // 100 Hz units
    QString mode = QStringLiteral("FM");
    QString step = QStringLiteral("AUTO");
    QString tag;
};

struct ScannerState {
    explicit ScannerState(int model = BC780XLT, const QString& name = {});

    int model;
    QString name;                        // what "SI" reports, e.g. "BC785D"
    QString version;                     // what "VR" reports, four characters
    std::vector<MemoryChannel> channels; // channel n at index n; index 0 unused
    std::vector<ChannelBank> banks;
    std::vector<TrunkBank> trunkBanks;
    std::map<QChar, SearchRange> searchRanges;

    Mode mode = Mode::Scan;
    bool trunkIndicator = false;
    int currentChannel = 1;
    int currentTrunkBank = 0; // 0-based
    QChar currentSearchRange = QLatin1Char('A');
    bool searchContext = false; // "RM" and "ST" act on the current search range, not the channel
    bool quSwitch = true, idSwitch = true;

    const ScannerDescription& description() const { return *describedScanner(model); }
};

// The memory as text: every channel, bank and list that holds something, one item a line.
QString dumpText(const ScannerState& state);
// "851.0125" for 8510125.
QString megahertz(qint64 units);

} // namespace qv::sim
