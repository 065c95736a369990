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

QString ChannelUploadResult::summary() const {
    const int ok = written - int(refused.size());
    QString text = QString::number(ok) + (ok == 1 ? " channel" : " channels") + " written";
    text += refused.empty() ? QString("; none refused") : "; refused by the scanner: " + numberList(refused);
    if (!toneNotSent.empty()) text += "; tone not in the tone list, none sent: " + numberList(toneNotSent);
    return text;
}

ChannelUpload::ChannelUpload(scanner::ScannerLink& link, Table& table, core::Prompter& prompter)
    : link_(link), table_(table), prompter_(prompter) {}

void ChannelUpload::check(bool& refused) {
    if (!link_.lastReply().trimmed().isEmpty()) result_.answered = true;
    // The link counts the commands the scanner refused; a count that grew during this channel
    // means some of its settings did not reach the scanner.
    if (link_.refusedCount() > refusedBefore_) refused = true;
}

bool ChannelUpload::cancelled() {
    prompter_.processEvents();
    return prompter_.cancelRequested();
}

ChannelUploadResult ChannelUpload::run(ChannelUploadOptions o) {
    result_ = {};
    features_ = channelFeatures(link_.model(), link_.scannerModelName());
    if (o.stop < o.start) o.stop = o.start;
    link_.SetQuSwitch(false);
    bool ignored = false;
    check(ignored);
    link_.SetIdSwitch(false);
    check(ignored);
    link_.EnterManualMode();
    check(ignored);
    link_.setAlignment(o.alignment);
    prompter_.setCancelRequested(false);
    if (!table_.isOpen()) return result_;
    if (table_.state() != Table::State::Browse) table_.Post();
    if (o.selectedOnly && !o.singleRow)
        selectionUpload(o);
    else
        rangeUpload(o);
    if (!result_.cancelled) {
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
        if (!std::binary_search(selected.begin(), selected.end(), long(r)) || o.start + count > o.stop)
            continue;
        table_.GoTo(r);
        if (!isChannelRow(table_)) continue;
        status(0, "Uploading...");
        uploadChannel(o.start + count, o);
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
            uploadChannel(n, o);
            continue;
        }
        const QChar letter = bankLetter(n, features_.bankSize);
        refusedBefore_ = link_.refusedCount();
        bool refused = false;
        if (isBankLabelRow(table_)) {
            if (!features_.alphaTags) continue;
            link_.SetBankAlphaTag(QString::fromLatin1(table_.getString("AlphaTag")), letter);
        } else {
            link_.SetBankPriorityChannel(n, letter);
        }
        check(refused);
        ++result_.bankCommands;
        result_.bankRows.push_back({n, r});
    }
}

void ChannelUpload::uploadChannel(int n, const ChannelUploadOptions& o) {
    const QString frequency = scanner::frequencyText(table_.getFloat("Frequency"));
    const bool trunked = table_.getBool("Trunked");
    status(1, "Ch. #: " + QString::number(n) + " " + frequency);
    refusedBefore_ = link_.refusedCount();
    bool refused = false;
    if (o.uploadStepSizes && features_.stepSizes) {
        link_.ProgramChannelFrequency(n, frequency, trunked);
        check(refused);
        link_.SetStepSize(stepCommandText(table_.getFloat("StepSize")));
        check(refused);
    }
    link_.ProgramChannelFrequency(n, frequency, trunked);
    check(refused);
    prompter_.processEvents();
    const QString mode = QString::fromLatin1(table_.getString("Mode")).trimmed();
    if (!mode.isEmpty()) {
        link_.SetReceiveMode(mode);
        check(refused);
    }
    link_.SetChannelDelay(table_.getBool("Delay"), int(table_.getInteger("DelayAmt")));
    check(refused);
    if (features_.tones) {
        const int position = tonePosition(table_.getFloat("Tone"), table_.isEmpty("Tone"));
        if (position < 0) {
            // A value outside the tone list has no code; sending none keeps the scanner from
            // taking a tone the row does not hold.
            result_.toneNotSent.push_back(n);
        } else {
            const ScannerTone tone = scannerTone(position);
            link_.SetTone(tone.code, tone.lockout);
            check(refused);
        }
    }
    if (features_.alphaTags) link_.SetChannelAlphaTag(n, QString::fromLatin1(table_.getString("AlphaTag")));
    link_.SetChannelLockout(table_.getBool("ChannelLO"));
    check(refused);
    link_.SetTapeSwitch(table_.getBool("Tape"));
    check(refused);
    if (features_.beepAlerts) {
        link_.SetChannelBeepAlert(n, table_.getBool("BeepAlert"));
        check(refused);
    }
    link_.SetAttenuator(table_.getBool("Attenuate"));
    check(refused);
    ++result_.written;
    result_.channelRows.push_back({n, uint32_t(table_.RecNo())});
    if (refused) result_.refused.push_back(n);
}

} // namespace qv::channels
