#include "channels/channel_download.h"

#include "channels/channel_rules.h"
#include "channels/channel_values.h"
#include "core/prompter.h"
#include "engine/field.h"
#include "engine/table.h"
#include "scanner/reply_parsers.h"
#include "scanner/scanner_link.h"

#include <algorithm>

namespace qv::channels {

using engine::EngineError;
using engine::Table;

QStringList ChannelDownloadResult::unreadLines() const {
    QStringList out;
    for (int n : unreadChannels)
        out << "Channel " + QString::number(n);
    for (QChar letter : unreadBankTags)
        out << "Bank " + QString(letter) + " tag";
    for (QChar letter : unreadBankPriorities)
        out << "Bank " + QString(letter) + " priority channel";
    return out;
}

ChannelDownload::ChannelDownload(scanner::ScannerLink& link, Table& table, ChannelRules& rules,
                                 core::Prompter& prompter)
    : link_(link), table_(table), rules_(rules), prompter_(prompter) {}

QString ChannelDownloadResult::stoppedText() const {
    return scanner::stoppedText("Downloading", contact, scanner::lastText("channel read", lastChannel));
}

bool ChannelDownload::inContact() {
    const scanner::Contact contact = link_.checkContact();
    if (contact == scanner::Contact::Ok) return true;
    result_.contact = contact;
    status(0, result_.stoppedText());
    return false;
}

bool ChannelDownload::locate(const QString& expression) {
    table_.First();
    return table_.Locate(expression.toStdString(), false) > 0;
}

ChannelDownloadResult ChannelDownload::run(const ChannelDownloadOptions& given) {
    result_ = {};
    features_ = channelFeatures(link_.model(), link_.scannerModelName());
    ChannelDownloadOptions o = given;
    if (!features_.downloadOptions)
        o.delayAmounts = o.stepSizes = o.toneLockouts = o.beepAlert = o.bankAlphaTags = false;
    if (!table_.isOpen()) return result_;
    if (table_.state() != Table::State::Browse) table_.Post();
    rules_.busy = true; // the written values are the scanner's, not Easy Add's
    prompter_.setCancelRequested(false);
    link_.SetQuSwitch(false);
    if (!inContact()) return finish();
    link_.SetIdSwitch(false);
    link_.DrainReply(256);
    status(0, "Downloading Frequencies...");
    table_.First();
    result_.ran = true;
    QChar previousBank = '-';
    try {
        for (int n = o.start; n <= o.stop && result_.contact == scanner::Contact::Ok; ++n) {
            prompter_.processEvents();
            if (prompter_.cancelRequested()) {
                result_.cancelled = true;
                status(0, "Downloading Canceled");
                break;
            }
            if (!o.onlyChannels.empty() &&
                !std::binary_search(o.onlyChannels.begin(), o.onlyChannels.end(), n))
                continue;
            if (o.bankAlphaTags || (o.priorities && !o.singleChannel)) {
                const QChar letter = bankLetter(n, features_.bankSize);
                if (letter != previousBank) {
                    previousBank = letter;
                    bankWork(letter, o);
                    if (result_.contact != scanner::Contact::Ok) break;
                    if (features_.extraReadAtNewBank) link_.ReadChannel(n);
                    if (!inContact()) break;
                }
            }
            downloadChannel(n, o);
        }
    } catch (const EngineError& e) {
        if (table_.state() != Table::State::Browse) table_.Cancel();
        prompter_.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
    }
    return finish();
}

ChannelDownloadResult ChannelDownload::finish() {
    if (!result_.cancelled && result_.contact == scanner::Contact::Ok) {
        status(0, {});
        status(1, {});
    }
    rules_.busy = false;
    return result_;
}

void ChannelDownload::bankWork(QChar letter, const ChannelDownloadOptions& o) {
    const int first = firstChannelOfBank(letter, features_.bankSize);
    if (o.bankAlphaTags) {
        status(1, "Downloading Bank AlphaTag...");
        QString tag = link_.ReadBankAlphaTag(letter, o.exactTags);
        if (!link_.lastReadKnown()) {
            if (!inContact()) return;
            tag = link_.ReadBankAlphaTag(letter, o.exactTags);
        }
        if (!inContact()) return;
        if (!link_.lastReadKnown()) result_.unreadBankTags += letter;
        if (!tag.trimmed().isEmpty() && link_.lastReadKnown()) {
            status(1, "DownLoadAlphaTag...");
            // A second download updates the bank's label row; another row would only be hidden by
            // the unique index.
            if (locate("Upper(Bank)=Upper(\"\") AND Channel=" + QString::number(first) +
                       " AND (Mode=\"BNK\")")) {
                table_.Edit();
            } else {
                table_.Append();
                table_.setInteger("Channel", first);
                table_.setString("Mode", "BNK");
                for (const char* f : {"Trunked", "Delay", "ChannelLO", "BankLO", "Attenuate", "CustomLog",
                                      "SelectEnab", "Tape", "BeepAlert"})
                    table_.setBool(f, false);
            }
            table_.setString("AlphaTag", tag.toLatin1().toStdString());
            table_.Post();
            ++result_.bankRows;
        }
    }
    if (o.priorities && !o.singleChannel) {
        const int lo = first, hi = lo + features_.bankSize - 1;
        int p = link_.ReadBankPriorityChannel(letter);
        if (!link_.lastReadKnown()) {
            if (!inContact()) return;
            p = link_.ReadBankPriorityChannel(letter);
        }
        if (!inContact()) return;
        // A priority that could not be read leaves the row the file has.
        if (!link_.lastReadKnown()) {
            result_.unreadBankPriorities += letter;
            return;
        }
        if (locate("Upper(Bank)=Upper(\"\") AND Channel>=" + QString::number(lo) +
                   " AND Channel<=" + QString::number(hi) + " AND (Mode=\"PRI\")"))
            table_.Delete(); // packed at once by the rules
        if (p > 0) {
            table_.Append();
            table_.setInteger("Channel", p);
            table_.setString("Mode", "PRI");
            table_.setString("AlphaTag", "Priority Channel");
            for (const char* f : {"Trunked", "Delay", "ChannelLO", "BankLO", "Attenuate", "CustomLog",
                                  "SelectEnab", "Tape", "BeepAlert"})
                table_.setBool(f, false);
            table_.Post();
            ++result_.priorityRows;
        }
    }
}

struct ChannelDownload::ChannelValues {
    scanner::ChannelReading reading;
    QString alphaTag, mode, step = "0.0";
    bool beep = false, toneRead = false;
    int delayAmount = 2, toneCode = -1;
};

bool ChannelDownload::readChannel(int n, const ChannelDownloadOptions& o, ChannelValues& v) {
    v = {};
    v.reading = link_.ReadChannel(n);
    if (!link_.lastReadKnown()) return false;
    v.toneCode = v.reading.tone;
    v.toneRead = v.reading.tone != -1;
    if (v.reading.frequency == "000.0000" && !o.blankChannelDetails) return true;
    // Every read is sent as on any scanner; one the scanner has no answer for ("ERR") does not count.
    bool known = true;
    auto note = [&](bool counts) { known = known && (!counts || link_.lastReadKnown()); };
    v.alphaTag = link_.ReadChannelAlphaTag(n, o.exactTags);
    note(features_.alphaTags);
    v.mode = link_.ReadReceiveMode();
    note(true);
    if (o.delayAmounts) {
        v.delayAmount = link_.ReadDelay();
        note(true);
    }
    if (o.stepSizes) {
        v.step = link_.ReadStepSize();
        note(features_.stepSizes);
    }
    if (o.toneLockouts) {
        v.toneCode = link_.ReadTone();
        // The tone read answers "CS..."; without it nothing was read, whatever the code says.
        v.toneRead = link_.lastReadKnown();
        note(features_.tones);
    }
    if (o.beepAlert) {
        v.beep = link_.ReadChannelBeepAlert(n);
        note(features_.beepAlerts);
    }
    return known;
}

void ChannelDownload::downloadChannel(int n, const ChannelDownloadOptions& o) {
    status(1, "Downloading Channel " + QString::number(n));
    ChannelValues v;
    // A read that went wrong is asked once more before the channel counts as unread; a scanner
    // that went away or silent stops the download there instead.
    bool known = readChannel(n, o, v);
    if (!v.reading.frequency.isEmpty()) result_.answered = true;
    if (!inContact()) return;
    if (!known) known = readChannel(n, o, v);
    if (!v.reading.frequency.isEmpty()) result_.answered = true;
    if (!inContact()) return;
    if (!known) {
        result_.unreadChannels.push_back(n);
        return;
    }
    result_.lastChannel = n;
    const scanner::ChannelReading& reading = v.reading;
    const QString& alphaTag = v.alphaTag;
    const QString& mode = v.mode;
    const QString& step = v.step;
    const bool beep = v.beep, toneRead = v.toneRead, blank = reading.frequency == "000.0000";
    const int delayAmount = v.delayAmount, toneCode = v.toneCode;
    if (blank && !o.blankChannels) return;

    const QString key = "Upper(Bank)=Upper(\"\") AND Channel=" + QString::number(n) +
                        " AND (Mode<>\"BNK\")  AND (Mode<>\"PRI\")";
    if (locate(key)) {
        status(1, "Updating Ch. #: " + QString::number(n) + " " + reading.frequency);
        table_.Edit();
        ++result_.updated;
    } else {
        status(1, "Adding Ch. #:" + QString::number(n) + " " + reading.frequency);
        table_.Append();
        table_.setInteger("Channel", n);
        ++result_.added;
    }
    try {
        table_.setString("Frequency", reading.frequency.toStdString());
    } catch (const EngineError&) {
        table_.setString("Frequency", "0.0");
    }
    table_.setString("Mode", mode.toStdString());
    table_.setBool("Trunked", reading.trunk);
    table_.setBool("ChannelLO", reading.lockout);
    table_.setBool("Delay", reading.delay);
    table_.setBool("Tape", reading.record);
    table_.setBool("Attenuate", reading.attenuator);
    table_.setBool("CustomLog", false);
    table_.setBool("BeepAlert", o.beepAlert && beep);
    QString tone;
    // A code that was not read (or has no list entry) leaves the tone as it is.
    if (toneRead && toneFromCode(toneCode, tone)) table_.setString("Tone", tone.toStdString());
    const bool details = !blank || o.blankChannelDetails;
    if (details && o.delayAmounts) table_.setInteger("DelayAmt", delayAmount);
    if (details && o.stepSizes) {
        try {
            table_.setString("StepSize", step.trimmed().toStdString());
        } catch (const EngineError&) {
            table_.setFloat("StepSize", 0);
        }
    }
    if (!alphaTag.isEmpty()) table_.setString("AlphaTag", alphaTag.toLatin1().toStdString());
    table_.Post();
}

} // namespace qv::channels
