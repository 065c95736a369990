// The scanner link: the one serial link to the scanner, with every command of the remote-control
// protocol as an operation named after what it does. The operations are grouped by family:
//   scanner_link.cpp         port, framing, keypad, mode, manual mode, identification
//   scanner_settings.cpp     the "Scanner" settings
//   trunk_commands.cpp       bank selection, trunking type and fleet map
//   trunk_waits.cpp          switching into trunk tracking and waiting for it
//   channel_commands.cpp     memory channels, bank priority, switches, keypad bank selection
//   alpha_tag_commands.cpp   alpha tags
//   search_range_commands.cpp search ranges
//   talkgroup_commands.cpp   talkgroup IDs and scan lists
// Every operation does nothing (sends nothing, reads nothing, returns its "nothing read" value)
// while the port is closed.
#pragma once

#include "scanner/clock.h"
#include "scanner/contact.h"
#include "scanner/model_traits.h"
#include "scanner/reply_parsers.h"
#include "scanner/reply_reader.h"
#include "scanner/serial_transport.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::scanner {

using FleetMap = std::array<int, 8>;

struct TrunkTypeReading {
    int type = 0;      // 1..8; 0 when not recognised
    FleetMap blocks{}; // size codes, read for type 1 only
};

struct SearchRangeReading {
    QString lower, upper; // MHz, width 11 with 4 decimals; empty when not read
    QString mode;         // "NFM", "FM", ...
    QString step;         // "0.0125"; "0.0" when not read
};

// A trunked system as the dispatching ProgramTrunkSystem takes it.
struct TrunkSystem {
    int bankNumber = 1; // 1..10; the Pro-2052 1..20
    int type = 0;       // trunking type 0..8
    bool fleetMap = false;
    FleetMap blocks{};
    QString baseText{}, offsetText{}; // types 4 and 5
};

struct VersionInfo {
    QString version;     // four characters after "VR"
    QString information; // the "SI" text after "SI "
};

inline constexpr int kQueueSize = 4096;

// How reads wait (see reply_reader.h). Fast is the default; standard is kept for a scanner or cable
// that misbehaves with it. Both send exactly the same bytes.
enum class LinkTiming { Fast, Standard };

class ScannerLink {
  public:
    // The settings store may be absent (the command-line tool sets model, port and speed itself);
    // without a clock the waits run on the steady clock.
    ScannerLink(SerialTransport& transport, core::Prompter& prompter, core::SettingsStore* settings = nullptr,
                Clock* clock = nullptr);

    core::Prompter& prompter() const { return prompter_; }

    // ---- configuration
    int model() const { return model_; }
    void setModel(int model); // values outside 0..4 leave the model unchanged
    const ModelTraits& traits() const { return modelTraits(model_); }
    QString portName() const { return portName_; }
    void setPortName(const QString& name) { portName_ = name; }
    int speed() const { return speed_; }
    void setSpeed(int bitsPerSecond) { speed_ = bitsPerSecond; }
    int alignment() const { return alignment_; }
    void setAlignment(int alignment) { alignment_ = alignment; }
    LinkTiming timing() const { return timing_; }
    void setTiming(LinkTiming timing) { timing_ = timing; }
    bool isOpen() const;
    QString lastReply() const { return lastReply_; }
    // Whether the latest Read... operation got a whole reply in its own form. False when the scanner
    // did not answer, answered in another form ("NG", "ERR", noise) or was cut short: what it
    // returned is then unknown, not "empty" (an empty slot or tag is a form the scanner reports).
    bool lastReadKnown() const { return readKnown_; }
    // Commands the scanner refused ("NG" or "ERR") since the link was made, in either timing. A flow
    // reads it before and after an operation or a channel to tell whether anything of it was refused.
    int refusedCount() const { return reader_.refusedCount() - checkRefusals_; }
    // Commands are numbered from 1 as they are sent. The scanner answers in order: once a read or a
    // drain has taken the reply to command n, the scanner has taken every command up to n, those
    // sent without a read included.
    quint64 commandsSent() const { return reader_.written(); }
    quint64 answeredUpTo() const { return reader_.answeredUpTo(); }
    // The command line of the latest refusal, e.g. "PM001 08510125".
    QString lastRefusedCommand() const { return QString::fromLatin1(reader_.lastRefusedCommand()); }
    // The silence after which a drain takes the line as quiet: four character times at the speed
    // plus a margin for the operating system's scheduling.
    int quietGapMs() const;
    // The model the scanner reported when the port was last opened; empty when nothing was read.
    QString scannerModelName() const { return scannerModelName_; }
    // The port name as the port is opened: used whole, so /dev/ttyUSB0 and COM10 both work.
    QString portNameToOpen() const;
    static QString defaultPortName();

    // ---- settings (section "Scanner"; "Standard Timing" is kept with them)
    void LoadScannerSettings();
    void SaveScannerSettings();

    // ---- port and framing
    void OpenScannerPort();
    void CloseScannerPort();
    // Drops pending input and output, for a flow cancelled in the middle of an upload.
    void AbortPendingIO();
    void SendCommand(const QString& text); // text, then CR
    void SendCR();
    QString ReadReply(int n);
    void DrainReply(int n);
    // Ok while every command that reads a reply has had one since the last check. After one went
    // unanswered, a single identification exchange tells a scanner that missed one reply from one
    // that is gone quiet. Lost as soon as the port has gone away. `replyMissed` adds a reply the
    // caller collected itself and found missing.
    Contact checkContact(bool replyMissed = false);

    // ---- keypad and mode
    void PressKey(int key, bool hold = false);
    void PressDigitKey(QChar digit);
    void PressKey03();
    void PressKey04();
    QString QueryMode(int readLength);
    void EnterManualMode();
    void ReadScannerModel();
    VersionInfo ReadVersionInfo();
    void ShowVersionInfo();

    // ---- trunked systems
    void SelectBankForTrunk(QChar bankLetter);
    void SelectBankShort(QChar bank);
    void PressBankKey(QChar bankDigit);
    void PressTrunkBankKey(QChar bankLetter);
    void SelectTrunkBankPro2052(int bankNumber);
    void ProgramTrunkSystemBC245(QChar bankLetter, QChar bankDigit, int type, bool fleetMap,
                                 const FleetMap& blocks);
    void ProgramTrunkSystemPro2052(int bankNumber, int type, bool fleetMap, const FleetMap& blocks);
    void ProgramTrunkSystemBC780(QChar bankLetter, int type, bool fleetMap, const FleetMap& blocks,
                                 const QString& baseText, const QString& offsetText);
    void SelectTrunkBankBC895(QChar bankLetter);
    TrunkTypeReading ReadTrunkType(QChar bankLetter);
    bool WaitForTrunkModeBC895(QChar bankLetter);
    bool WaitForTrunkModeBC245();
    bool WaitForTrunkModeBC780();
    bool WaitForTrunkModeBC250();
    bool WaitForTrunkModeShort();

    // ---- one operation per family that picks the configured model's variant (model_traits.h)
    void ProgramTrunkSystem(const TrunkSystem& system);
    // False on models that cannot be switched into trunk tracking remotely (the Pro-2052).
    bool WaitForTrunkMode(QChar bankLetter);
    // Bank 1..10 (Pro-2052 1..20); nothing on models that need no keypad bank selection.
    void SelectChannelBank(int bankNumber);
    // SetDelay, SetDelaySwitch or nothing, by the model and the name the scanner reported.
    void SetChannelDelay(bool on, int amount);
    void ClearTrunkLockouts(QChar bankDigit);
    // In trunk tracking by "IC" or the keypad; otherwise by "TG".
    void WriteTalkgroupId(QChar bankLetter, QChar listLetter, int slot, const QString& id,
                          bool trunkTracking);
    void ClearTalkgroupSlot(QChar bankLetter, QChar listLetter, int slot, bool trunkTracking);
    // Empty on models that cannot read a slot outside trunk tracking.
    QString ReadTalkgroupSlot(QChar bankLetter, QChar listLetter, int slot, bool trunkTracking);

    // ---- conventional channels, banks and switches
    void ProgramChannelFrequency(int channel, const QString& frequencyText, bool trunk);
    void SetReceiveMode(const QString& mode);
    void SetDelaySwitch(bool on);
    void SetDelay(bool on, int amount);
    void SetAttenuator(bool on);
    void SetTapeSwitch(bool on);
    void SetChannelLockout(bool on);
    void SetChannelBeepAlert(int channel, bool on);
    void SetTone(int index, bool lockout);
    void SetStepSize(const QString& stepText);
    void SetBankPriorityChannel(int channel, QChar bankLetter);
    void SetIdSwitch(bool on);
    void SetQuSwitch(bool on);
    ChannelReading ReadChannel(int channel);
    QString ReadReceiveMode();
    int ReadDelay();
    QString ReadStepSize();
    int ReadTone();
    bool ReadChannelBeepAlert(int channel);
    int ReadBankPriorityChannel(QChar bankLetter);
    void SelectChannelBankBC245(QChar bankDigit);
    void SelectChannelBankPro2052(int bankNumber);
    void SelectChannelBankKey(int bankNumber);

    // ---- alpha tags
    void SetChannelAlphaTag(int channel, const QString& tag);
    void SetBankAlphaTag(const QString& tag, QChar bankLetter);
    void SetScanListAlphaTag(QChar bankLetter, QChar listLetter, const QString& tag);
    void SetIdAlphaTag(QChar bankLetter, QChar listLetter, int slot, const QString& tag);
    void SetSearchAlphaTag(QChar range, const QString& tag);
    // keepLeadingBlanks: the tag as the scanner holds it, for a copy that is to be written back.
    QString ReadChannelAlphaTag(int channel, bool keepLeadingBlanks = false);
    QString ReadBankAlphaTag(QChar bankLetter, bool keepLeadingBlanks = false);
    QString ReadScanListAlphaTag(QChar bankLetter, QChar listLetter, bool keepLeadingBlanks = false);
    QString ReadIdAlphaTag(QChar bankLetter, QChar listLetter, int slot, bool keepLeadingBlanks = false);
    QString ReadSearchAlphaTag(QChar range);

    // ---- search ranges
    void EnterSearchMode();
    void LeaveTrunkForSearch();
    SearchRangeReading ReadSearchRange(QChar range);
    void WriteSearchRange(QChar range, const QString& lowerLimit, const QString& upperLimit,
                          const QString& mode, const QString& stepCode);

    // ---- talkgroup IDs and scan lists
    void SetTalkgroupId(QChar bankLetter, QChar listLetter, int slot, const QString& id);
    void SetIdChannel(QChar listLetter, int slot, const QString& id);
    void EnterIdByKeypad(QChar listLetter, int slot, const QString& id);
    void ProgramIdByKeypad(QChar listLetter, int slot, const QString& id);
    void SetPriorityId(QChar listLetter, int slot);
    void SetIdBeepAlert(QChar bankLetter, QChar listLetter, int slot, bool on);
    void SetIdLockout(const QString& id, bool lock);
    void SetEnabledScanLists(const QString& designators);
    QString ReadIdChannel(QChar listLetter, int slot);
    QString ReadTalkgroupId(QChar bankLetter, QChar listLetter, int slot);
    int ReadPriorityId(QChar listLetter);
    bool ReadIdBeepAlert(QChar bankLetter, QChar listLetter, int slot);

  private:
    // Sends text + CR and, when readLength > 0, reads the reply.
    QString exchange(const QString& text, int readLength);
    // A read: exchange() that also notes whether the reply has the form `form` begins with.
    QString read(const QString& text, int readLength, const char* form);
    void writeText(const QString& text);
    void keyIdEntry(QChar listLetter, QChar slot, const QString& keyed);
    bool waitForTrunkMode(const TrunkWaitTraits& wait);
    QString pollMode(int readLength); // "MD", read as the standard timing reads
    void setBusy(bool busy);
    QString withAdvice(const QString& detail) const; // a port error's detail, with where to fix it

    SerialTransport& transport_;
    core::Prompter& prompter_;
    core::SettingsStore* settings_;
    SteadyClock steadyClock_;
    Clock& clock_;
    ReplyReader reader_;
    LinkTiming timing_ = LinkTiming::Fast;

    int model_ = BC895XLT;
    QString portName_;
    int speed_ = 9600;
    int alignment_ = 0;
    bool open_ = false;
    bool unanswered_ = false;         // a command's read came back empty since the last contact check
    std::optional<quint64> silentAt_; // the last answered command when a check found silence
    int checkRefusals_ = 0;           // "ERR" to the contact check's identification is no refused setting
    QString lastReply_;
    bool readKnown_ = false;
    QString scannerModelName_;
};

} // namespace qv::scanner
