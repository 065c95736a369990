/*
 * Sends channel rows of the bank table to the scanner command by command and gathers the outcome
 * in result_. run tests the planned frequencies first, puts the scanner in manual mode and hands
 * over to selectionUpload or rangeUpload; both write channel rows through uploadChannel. check,
 * called after the commands, notes refusals and contact, and a lost contact ends the run through a
 * chain of false returns. plannedPlacements makes the same walk without sending, so its choice of
 * rows and its numbering have to change together with the two upload walks.
 */
#include "channels/channel_upload.h"

#include "channels/bank_file.h"
#include "channels/channel_values.h"
#include "core/prompter.h"
#include "engine/table.h"
#include "scanner/command_text.h"
#include "scanner/reply_parsers.h"
#include "scanner/scanner_link.h"

#include <QStringList>
#include <algorithm>

namespace qv::channels {

using engine::Table;

namespace {
QString numberList(const std::vector<int>& channels) {
    QStringList out;
    for (int c : channels)
        out << QString::number(c);
    return out.join(", ");
}
} // namespace

// Moves the table's own cursor from row to row and puts it back at the end. A closed table or a
// negative record number gives an empty list. A stop below start is raised to start, as run does
// with its options.
std::vector<ChannelPlacement> plannedPlacements(Table& rows, const ChannelUploadOptions& o) {
    std::vector<ChannelPlacement> out;
    if (!rows.isOpen() || rows.RecNo() < 0) return out;
    const long keep = rows.RecNo();
    const int stop = std::max(o.start, o.stop);
    auto check = [&](int channel) {
        if (isChannelRow(rows)) out.push_back({channel, uint32_t(rows.RecNo())});
    };
    if (o.singleRow) {
        if (rows.GoTo(o.singleRow)) check(int(rows.getInteger("Channel")));
    } else if (o.selectedOnly) {
        std::vector<long> selected = o.selected;
        // binary_search needs ascending record numbers. The sort does not decide the order of
        // upload: that comes from visibleRecords, so a selected row that is not visible gets no
        // channel.
        std::sort(selected.begin(), selected.end());
        int count = 0;
        for (uint32_t r : rows.visibleRecords()) {
            if (!std::binary_search(selected.begin(), selected.end(), long(r)) || o.start + count > stop)
                continue;
            rows.GoTo(r);
            if (!isChannelRow(rows)) continue;
            // The count grows for channel rows alone. With start 10 and a channel row, a bank
            // label row and another channel row selected, the two channel rows go to 10 and 11.
            check(o.start + count++);
        }
    } else {
        for (uint32_t r : rows.visibleRecords()) {
            rows.GoTo(r);
            const int n = int(rows.getInteger("Channel"));
            if (n >= o.start && n <= stop) check(n);
        }
    }
    if (keep > 0) rows.GoTo(keep);
    return out;
}

// The message names the channel the row would go to, taken from the placement, which in a
// selection upload can differ from the row's own Channel value. The cursor is restored here too,
// since the loop moves it again after plannedPlacements has put it back.
QStringList rowsOutOfRange(Table& rows, const ChannelUploadOptions& o) {
    QStringList out;
    const long keep = rows.isOpen() ? rows.RecNo() : 0;
    for (const ChannelPlacement& p : plannedPlacements(rows, o)) {
        rows.GoTo(p.record);
        if (!fitsScannerChannel(rows.getFloat("Frequency")))
            out << frequencyTooHighText(p.channel, rows.getFloat("Frequency"));
    }
    if (keep > 0) rows.GoTo(keep);
    return out;
}

QString outOfRangeText(const QStringList& rows) {
    return "Nothing was uploaded: these rows have frequencies no scanner channel holds.\n" + rows.join("\n");
}

QString ChannelUploadResult::summary() const {
    // written includes the channels with refused commands, so they are taken off here. With
    // written 12 and refused holding 3 and 7, the text starts "10 channels written" and goes on to
    // name 3 and 7.
    const int ok = written - int(refused.size());
    QString text = QString::number(ok) + (ok == 1 ? " channel" : " channels") + " written, " +
                   QString::number(unchanged) + " unchanged";
    text += refused.empty() ? QString("; none refused") : "; refused by the scanner: " + numberList(refused);
    if (!toneNotSent.empty()) text += "; tone not in the tone list, none sent: " + numberList(toneNotSent);
    return text;
}

QString ChannelUploadResult::stoppedText() const {
    return scanner::stoppedText("Uploading", contact, scanner::lastText("channel written", lastChannel));
}

// The link, table and prompter are held by reference and must outlive this object.
ChannelUpload::ChannelUpload(scanner::ScannerLink& link, Table& table, core::Prompter& prompter)
    : link_(link), table_(table), prompter_(prompter) {}

// Sets refused but does not clear it, so one flag passed through a channel's commands keeps an
// earlier refusal. The caller must have stored refusedBefore_ before its first command for the
// comparison to mean this channel.
bool ChannelUpload::check(bool& refused) {
    if (!link_.lastReply().trimmed().isEmpty()) result_.answered = true;
    // The link counts the commands the scanner refused; a count that grew during this channel
    // means some of its settings did not reach the scanner.
    if (link_.refusedCount() > refusedBefore_) refused = true;
    const scanner::Contact contact = link_.checkContact();
    if (contact != scanner::Contact::Ok) stop(contact);
    return contact == scanner::Contact::Ok;
}

void ChannelUpload::stop(scanner::Contact contact) {
    // Nothing more reaches a scanner that is gone; going on would only report channels as written.
    result_.contact = contact;
    // stoppedText builds its message from result_.contact, so the contact has to be stored first.
    status(0, result_.stoppedText());
}

bool ChannelUpload::cancelled() {
    // A click on Cancel is delivered while events are processed; reading the flag first would
    // notice it one row late.
    prompter_.processEvents();
    return prompter_.cancelRequested();
}

// Starts from an empty result, so one ChannelUpload can run several times. Returning early leaves
// result_.ran false, which tells the caller that no row was walked.
ChannelUploadResult ChannelUpload::run(ChannelUploadOptions o) {
    result_ = {};
    features_ = channelFeatures(link_.model(), link_.scannerModelName());
    if (o.stop < o.start) o.stop = o.start;
    // Refused before anything is sent: the scanner would keep a different frequency.
    result_.outOfRange = rowsOutOfRange(table_, o);
    if (!result_.outOfRange.isEmpty()) {
        prompter_.message(outOfRangeText(result_.outOfRange), core::Prompter::Icon::Error);
        return result_;
    }
    // Refusals of the three set-up commands belong to no channel and are dropped; losing contact
    // during them still ends the run.
    bool ignored = false;
    link_.SetQuSwitch(false);
    if (!check(ignored)) return result_;
    link_.SetIdSwitch(false);
    if (!check(ignored)) return result_;
    link_.EnterManualMode();
    if (!check(ignored)) return result_;
    link_.setAlignment(o.alignment);
    // A cancel left over from an earlier operation would otherwise stop this upload at its first
    // row.
    prompter_.setCancelRequested(false);
    if (!table_.isOpen()) return result_;
    if (table_.state() != Table::State::Browse) table_.Post();
    // A single row takes precedence over a selection, as in plannedPlacements.
    if (o.selectedOnly && !o.singleRow)
        selectionUpload(o);
    else
        rangeUpload(o);
    // After a cancel or a lost contact the panels keep their last text, so the user can still read
    // why the upload ended.
    if (!result_.cancelled && result_.contact == scanner::Contact::Ok) {
        status(0, {});
        status(1, {});
    }
    return result_;
}

void ChannelUpload::selectionUpload(const ChannelUploadOptions& o) {
    if (features_.trunkProgrammingMode && prompter_.question("Use Trunk Programming Mode?"))
        link_.SelectChannelBank(trunkProgrammingBank(features_, o.start));
    if (o.selected.empty()) {
        prompter_.message(
            "Please select one or more channels by holding CTRL and clicking on rows, or use the "
            "Select All button.");
        return;
    }
    // Start 10 and stop 14 leave room for 5 channels; with 8 rows selected the user is asked
    // before the rest is left out.
    const long room = long(o.stop) - o.start + 1;
    if (room < long(o.selected.size()) &&
        !prompter_.question(
            "Only the first " + QString::number(room) +
            " channels will be uploaded.  You may want to increase the Stop At Channel number. "
            "Continue Uploading?"))
        return;
    result_.ran = true;
    std::vector<long> selected = o.selected;
    std::sort(selected.begin(), selected.end());
    int count = 0;
    for (uint32_t r : table_.visibleRecords()) {
        if (cancelled()) {
            result_.cancelled = true;
            status(0, "Uploading Canceled");
            return;
        }
        // Once the stop channel is filled, the remaining rows are passed over.
        if (!std::binary_search(selected.begin(), selected.end(), long(r)) || o.start + count > o.stop)
            continue;
        table_.GoTo(r);
        if (!isChannelRow(table_)) continue;
        status(0, "Uploading...");
        if (!uploadChannel(o.start + count, o)) return;
        // Counted after uploadChannel returns true, which it also does for an unchanged channel.
        // That channel keeps its number, so the rows after it do not move up.
        ++count;
    }
}

void ChannelUpload::rangeUpload(const ChannelUploadOptions& o) {
    result_.ran = true;
    std::vector<uint32_t> rows;
    if (o.singleRow)
        rows.push_back(uint32_t(o.singleRow));
    else
        rows = table_.visibleRecords();
    // Each row goes to the number in its own Channel field, so gaps in the numbering stay gaps on
    // the scanner. Rows outside start to stop are skipped.
    for (uint32_t r : rows) {
        status(0, "Uploading...");
        if (cancelled()) {
            result_.cancelled = true;
            status(0, "Uploading Canceled");
            return;
        }
        if (!table_.GoTo(r)) continue;
        const int n = int(table_.getInteger("Channel"));
        if (n < o.start || n > o.stop) continue;
        if (isChannelRow(table_)) {
            if (!uploadChannel(n, o)) return;
            continue;
        }
        // A bank row is tied to its bank by its channel number: with 50 channels to a bank, a row
        // carrying 51 belongs to bank B.
        const QChar letter = bankLetter(n, features_.bankSize);
        refusedBefore_ = link_.refusedCount();
        bool refused = false;
        if (isBankLabelRow(table_)) {
            if (!features_.alphaTags) continue;
            link_.SetBankAlphaTag(QString::fromLatin1(table_.getString("AlphaTag")), letter);
        } else {
            link_.SetBankPriorityChannel(n, letter);
        }
        if (!check(refused)) return;
        // A bank command is counted and listed for the read-back once contact after it is
        // confirmed.
        ++result_.bankCommands;
        result_.bankRows.push_back({n, r});
    }
}

// Expects the table's cursor on the row to send; n may differ from the row's own Channel value.
// Relies on o.unchanged being ascending for the binary search.
bool ChannelUpload::uploadChannel(int n, const ChannelUploadOptions& o) {
    if (std::binary_search(o.unchanged.begin(), o.unchanged.end(), n)) {
        ++result_.unchanged;
        return true;
    }
    const QString frequency = scanner::frequencyText(table_.getFloat("Frequency"));
    const bool trunked = table_.getBool("Trunked");
    status(1, "Ch. #: " + QString::number(n) + " " + frequency);
    // One count taken before the channel's first command serves all its checks, so a refusal
    // anywhere in the sequence marks the channel.
    refusedBefore_ = link_.refusedCount();
    bool refused = false;
    // With step sizes on, the frequency goes out before the step and once more after it.
    if (o.uploadStepSizes && features_.stepSizes) {
        link_.ProgramChannelFrequency(n, frequency, trunked);
        if (!check(refused)) return false;
        link_.SetStepSize(stepCommandText(table_.getFloat("StepSize")));
        if (!check(refused)) return false;
    }
    // The mode, delay, tone, lock-out, tape and attenuator calls below pass no channel number, so
    // the call that names the channel has to come before them.
    link_.ProgramChannelFrequency(n, frequency, trunked);
    if (!check(refused)) return false;
    // A Cancel clicked here takes effect at the next row; the channel in progress is still sent to
    // its end.
    prompter_.processEvents();
    const QString mode = QString::fromLatin1(table_.getString("Mode")).trimmed();
    if (!mode.isEmpty()) {
        link_.SetReceiveMode(mode);
        if (!check(refused)) return false;
    }
    link_.SetChannelDelay(table_.getBool("Delay"), int(table_.getInteger("DelayAmt")));
    if (!check(refused)) return false;
    if (features_.tones) {
        // An empty or zero tone is position 0 and is sent as code 0, no tone. A value missing from
        // the list gives -1.
        const int position = tonePosition(table_.getFloat("Tone"), table_.isEmpty("Tone"));
        if (position < 0) {
            // A value outside the tone list has no code; sending none keeps the scanner from
            // taking a tone the row does not hold.
            result_.toneNotSent.push_back(n);
        } else {
            const ScannerTone tone = scannerTone(position);
            link_.SetTone(tone.code, tone.lockout);
            if (!check(refused)) return false;
        }
    }
    // This call has no check of its own. The refusal count dates from the channel's start, so the
    // check after the lock-out command takes in a refusal counted here.
    if (features_.alphaTags) link_.SetChannelAlphaTag(n, QString::fromLatin1(table_.getString("AlphaTag")));
    link_.SetChannelLockout(table_.getBool("ChannelLO"));
    if (!check(refused)) return false;
    link_.SetTapeSwitch(table_.getBool("Tape"));
    if (!check(refused)) return false;
    if (features_.beepAlerts) {
        link_.SetChannelBeepAlert(n, table_.getBool("BeepAlert"));
        if (!check(refused)) return false;
    }
    link_.SetAttenuator(table_.getBool("Attenuate"));
    if (!check(refused)) return false;
    // Reached when contact held through the whole channel, which is what lets lastChannel stand
    // for the last one written whole.
    ++result_.written;
    result_.lastChannel = n;
    result_.channelRows.push_back({n, uint32_t(table_.RecNo())});
    // Added once per channel, however many of its commands were refused; summary depends on this
    // when it subtracts.
    if (refused) result_.refused.push_back(n);
    return true;
}

} // namespace qv::channels
