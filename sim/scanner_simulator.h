// A scanner that answers the remote-control protocol: one command line in, one reply line out.
// Replies are the forms the link parses ("OK", "NG", "ERR" or data such as "MD10", "TA B A FIRE").
// Keys drive the mode: "MA" and KEY01 give manual mode, KEY13H trunk programming (KEY02 digits then
// pick the bank), KEY13 trunk tracking (BC780XLT and BC250 family: it sets the trunk indicator and
// KEY00 starts tracking; on the BC250 family KEY00 always does), KEY09 search. "IC" and keypad ID
// entry work in trunk tracking only; "TG" works in any mode.
#pragma once

#include "sim/scanner_state.h"

#include <QByteArray>
#include <QList>

#include <deque>

namespace qv::sim {

class ScannerSimulator {
  public:
    explicit ScannerSimulator(int model = BC780XLT, const QString& name = {});

    ScannerState& state() { return state_; }
    const ScannerState& state() const { return state_; }

    // The reply to one command line (without its CR); the reply carries no CR either.
    QByteArray respond(const QByteArray& command);

    // Answers the next commands that begin with prefix with these replies, in order, before the
    // scanner's own behaviour takes over again (e.g. "MD" answered "MD00" twice).
    void scriptReplies(const QByteArray& prefix, const QList<QByteArray>& replies);

  private:
    QString handle(const QString& command);
    QString pressKey(int key, bool hold, const QString& argument);
    QString channelCommand(const QString& command);
    QString programChannel(const QString& command);
    QString receiveMode(const QString& argument);
    QString delay(const QString& command);
    QString onOffSwitch(const QString& command, bool MemoryChannel::*field);
    QString beepAlert(const QString& command);
    QString tone(const QString& argument);
    QString step(const QString& argument);
    QString bankPriority(const QString& argument);
    QString trunkSystem(const QString& argument);
    QString fleetBlock(const QString& argument);
    QString trunkTypeReply(const QString& argument);
    QString alphaTag(const QString& argument);
    QString searchLimit(const QString& command);
    QString idChannel(const QString& argument);
    QString talkgroup(const QString& argument);
    QString priorityId(const QString& argument);
    QString idLockout(const QString& argument);

    MemoryChannel& channel() { return state_.channels[size_t(state_.currentChannel)]; }
    TrunkBank& trunkBank() { return state_.trunkBanks[size_t(state_.currentTrunkBank)]; }
    int channelNumber(const QString& digits) const; // "001".."999", "000" for 1000; -1 when invalid
    int trunkBankIndex(QChar bank) const;           // letter or digit; -1 when invalid
    int scanListIndex(QChar list) const;            // A up to the last list letter; -1 otherwise
    void clearLockouts(int bankIndex);
    QString channelReply(int number) const;
    bool hasTags() const { return state_.description().alphaTags; }

    struct Script {
        QByteArray prefix;
        std::deque<QByteArray> replies;
    };

    ScannerState state_;
    QList<Script> scripts_;
    // Keypad state: an ID being keyed after "IC" + list + slot, the bank shift key, the menu.
    bool keyingId_ = false;
    int keyedList_ = 0, keyedSlot_ = 0;
    QString keyed_;
    bool bankShift_ = false;
    bool menuOpen_ = false;
    bool bareNextMa_ = false;
    QString menuPath_;
};

} // namespace qv::sim
