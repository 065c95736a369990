// ch-upload and ch-download: channels of a bank file to and from a scanner, as the Channel
// Manager's Upload and Download pages do, with its status texts printed as lines.
#include "cli/cli.h"
#include "cli/console_prompter.h"
#include "cli/scanner_end.h"
#include "cli/upload_report.h"

#include "channels/bank_file.h"
#include "channels/channel_download.h"
#include "channels/channel_rules.h"
#include "channels/channel_upload.h"
#include "channels/search_ranges.h"
#include "core/settings_store.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "snapshots/channel_snapshot.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace qv::cli {

namespace {

// Keeps the numbers in the order given, repeats included: "7,3,7" gives three entries. Empty parts
// are passed over, so "3,,7" gives 3 and 7.
std::vector<long> recordList(const std::string& text) {
    std::vector<long> out;
    for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const long r = part.trimmed().toLong(&ok);
        // Record numbers count from 1, so 0 is refused here. Whether the bank has that many
        // records is not checked at this point, as it is not open yet.
        if (!ok || r < 1)
            throw UsageError{"--selected needs record numbers such as 3,7,12, not '" + text + "'"};
        out.push_back(r);
    }
    // Reached for text made of commas alone, where the split leaves no parts and the loop above
    // has nothing to refuse.
    if (out.empty()) throw UsageError{"--selected needs at least one record number"};
    return out;
}

// Checks the command line, opens the bank, and then opens the port, so a wrong option or file ends
// the command before the scanner is spoken to. The upload itself runs in runGuardedChannelUpload,
// and finishChannelUpload turns its result into the exit status.
int chUpload(Args args) {
    const char* use = "quorvane-cli ch-upload FILE --port P --model N [--baud B] [--standard-timing] "
                      "[--start N] [--stop N] "
                      "[--selected RECNO,...] [--no-step-sizes] [--align left|center|right] [--no-snapshot] "
                      "[--no-verify] [--allow-incomplete-snapshot] [--write-all] [--data DIR]";
    ConsolePrompter prompter;
    ScannerEnd end(prompter, takeScannerOptions(args, use));
    const int model = end.options.model;
    // The model sets the upper bound for --start and --stop and the default for --stop, so the
    // scanner options have to be taken before these two.
    const int channels = scanner::modelTraits(model).channelCount;
    channels::ChannelUploadOptions o;
    std::string text;
    o.start = takeStartOption(args, text) ? number(text, "--start", 1, channels) : 1;
    o.stop = takeOption(args, "--stop", text) ? number(text, "--stop", 1, channels) : channels;
    // With a selection, --start is the channel the first listed record goes to, and the records
    // follow on consecutive channels instead of going to their own.
    if (takeOption(args, "--selected", text)) {
        o.selectedOnly = true;
        o.selected = recordList(text);
    }
    o.uploadStepSizes = !takeFlag(args, "--no-step-sizes");
    if (takeOption(args, "--align", text)) {
        const QStringList names{"left", "center", "right"};
        // The place in this list is the value stored: left is 0, center 1, right 2. Reordering the
        // names would change the alignment. Matching is case-sensitive, so "Left" gives -1 and is
        // refused.
        o.alignment = int(names.indexOf(QString::fromStdString(text)));
        if (o.alignment < 0) throw UsageError{"--align takes left, center or right, not '" + text + "'"};
    }
    snapshots::GuardOptions guard;
    guard.snapshot = !takeFlag(args, "--no-snapshot");
    guard.verify = !takeFlag(args, "--no-verify");
    // Without the flag the default of GuardOptions stands, so an incomplete snapshot stops the
    // upload.
    if (takeFlag(args, "--allow-incomplete-snapshot"))
        guard.incomplete = snapshots::IncompleteSnapshot::Allow;
    guard.writeAll = takeFlag(args, "--write-all");
    guard.dataFolder = QString::fromStdString(dataFolderOption(args));
    // Comes after the last option has been taken out of args, --data included, so that what is
    // left to count is the bank file alone.
    expectPositional(args, 1, use);

    core::SettingsStore settings;
    channels::BankFile file(settings, prompter);
    if (!QFileInfo::exists(QString::fromStdString(args[0]))) throw UsageError{args[0] + ": no such file"};
    if (!file.openFile(QString::fromStdString(args[0]), false))
        throw UsageError{prompter.failure("Open failed")};
    if (!end.open(prompter)) return 1;
    // Drops what the prompter gathered while the file and the port were being opened, so that
    // finishChannelUpload sees the messages of the upload itself.
    prompter.messages.clear();
    // The two callbacks keep the output apart: status texts go through printLine, while the
    // snapshot and read-back notes go through printNote to standard error.
    const auto g = snapshots::runGuardedChannelUpload(
        end.link, file.table(), prompter, settings, o, guard, [](int, const QString& t) { printLine(t); },
        printNote);
    return finishChannelUpload(g, end, prompter);
}

// Unlike ch-upload, this needs both --start and --stop, because a download changes rows of the
// bank and no range is assumed for it.
int chDownload(Args args) {
    const char* use =
        "quorvane-cli ch-download FILE --port P --model N [--baud B] [--standard-timing] --start N --stop N "
        "[--blank] "
        "[--no-delay-amounts] [--no-step-sizes] [--no-tone-lockouts] [--no-beep] [--no-priorities] "
        "[--no-bank-tags]";
    ConsolePrompter prompter;
    ScannerEnd end(prompter, takeScannerOptions(args, use));
    const int model = end.options.model;
    const int channels = scanner::modelTraits(model).channelCount;
    channels::ChannelDownloadOptions o;
    std::string text;
    if (!takeStartOption(args, text)) throw UsageError{std::string("usage: ") + use};
    o.start = number(text, "--start", 1, channels);
    if (!takeOption(args, "--stop", text)) throw UsageError{std::string("usage: ") + use};
    o.stop = number(text, "--stop", 1, channels);
    // Blank channels are left out unless asked for; the six settings below work the other way
    // round and are on unless their --no- flag is given.
    o.blankChannels = takeFlag(args, "--blank");
    o.delayAmounts = !takeFlag(args, "--no-delay-amounts");
    o.stepSizes = !takeFlag(args, "--no-step-sizes");
    o.toneLockouts = !takeFlag(args, "--no-tone-lockouts");
    o.beepAlert = !takeFlag(args, "--no-beep");
    o.priorities = !takeFlag(args, "--no-priorities");
    o.bankAlphaTags = !takeFlag(args, "--no-bank-tags");
    expectPositional(args, 1, use);

    core::SettingsStore settings;
    channels::BankFile file(settings, prompter);
    if (!QFileInfo::exists(QString::fromStdString(args[0]))) throw UsageError{args[0] + ": no such file"};
    if (!file.openFile(QString::fromStdString(args[0]), false))
        throw UsageError{prompter.failure("Open failed")};
    if (!end.open(prompter)) return 1;
    prompter.messages.clear();
    channels::ChannelRules rules(settings);
    // Attached before the download starts, since run() adds and updates rows in this table.
    rules.attach(file.table());
    // The lambda holds a reference to file. That stays valid because file is declared before rules
    // and so is destroyed after them; keep this order.
    rules.packAfterDelete = [&file] { file.pack(); };
    channels::ChannelDownload download(end.link, file.table(), rules, prompter);
    // Has to be set before run(), or the status lines of the download would not be printed.
    download.onStatus = [](int, const QString& t) { printLine(t); };
    const auto r = download.run(o);
    // Closed here, ahead of the tests below, so that each of their early returns leaves the port
    // closed. The results needed afterwards are in r.
    end.link.CloseScannerPort();
    prompter.printWarnings();
    // Printed before the failure tests, so a download that broke off still tells how many rows it
    // had changed by then.
    printLine(QString("%1 channels added, %2 updated, %3 bank label rows, %4 priority rows")
                  .arg(r.added)
                  .arg(r.updated)
                  .arg(r.bankRows)
                  .arg(r.priorityRows));
    // The lost contact is tested first because it has its own text; further down, the same run
    // could be reported as a mere missing reply or as unread items.
    if (r.contact != scanner::Contact::Ok) {
        std::fprintf(stderr, "%s\n", r.stoppedText().toUtf8().constData());
        return 1;
    }
    if (r.cancelled) return 1;
    // A range such as --start 10 --stop 5 passes both bounds checks but asks for no channel.
    // Silence is then expected and is not reported as a missing reply.
    if (!r.answered && o.stop >= o.start) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    // Nothing read is no proof of an empty channel: those rows were left as they were.
    if (!r.complete()) {
        std::fprintf(stderr, "Not read, even on a second try (left as they were): %s\n",
                     r.unreadLines().join(", ").toUtf8().constData());
        return 1;
    }
    return 0;
}

// A list position, or the entry itself in either of the lists.
int listPosition(const QString& text, const QStringList& entries, const QStringList& other,
                 const char* what) {
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    // A valid position wins over an entry of the same text: in a list of three, "2" means the
    // third entry even if another entry reads "2". A number outside the list is not refused yet
    // but compared as text below.
    if (isNumber && n >= 0 && n < entries.size()) return n;
    // A match in the second list returns its index as well, so the two lists must run in parallel,
    // entry for entry. If both hold the text, the first list decides.
    for (const QStringList* l : {&entries, &other})
        for (int i = 0; i < l->size(); ++i)
            if (QString::compare(l->at(i), text.trimmed(), Qt::CaseInsensitive) == 0) return i;
    throw UsageError{std::string(what) + " takes one of " + entries.join(" ").toStdString() + ", not '" +
                     text.toStdString() + "'"};
}

// Works on the scanner alone, without a bank file. With --set it writes the range first; in both
// cases it then reads the range and prints what the scanner answered.
int searchRange(Args args) {
    const char* use = "quorvane-cli search-range --port P --model N [--baud B] [--standard-timing] --bank A "
                      "[--set LOWER,UPPER,STEPCODE,MODECODE,TAG]";
    ConsolePrompter prompter;
    ScannerEnd end(prompter, takeScannerOptions(args, use));
    if (!scanner::modelTraits(end.options.model).alphaTags)
        throw UsageError{"search ranges are kept by the BC780XLT and the BC250 family only (models 3 and 4)"};
    std::string text;
    if (!takeOption(args, "--bank", text)) throw UsageError{std::string("usage: ") + use};
    const QString bankText = QString::fromStdString(text).trimmed().toUpper();
    int position = -1;
    // "c" has been made upper case and gives 2, the same as the digit 2. "K", "10" and an empty
    // text match neither branch, leave -1 and are refused below.
    if (bankText.size() == 1 && bankText[0] >= 'A' && bankText[0] <= 'J')
        position = bankText[0].unicode() - 'A';
    else if (bankText.size() == 1 && bankText[0].isDigit())
        position = bankText.toInt();
    if (position < 0)
        throw UsageError{"--bank takes a search bank letter A to J (or its list position 0 to 9)"};
    // Stays empty without --set, which makes the command a plain read.
    std::optional<channels::SearchBank> set;
    if (takeOption(args, "--set", text)) {
        const QStringList parts = QString::fromStdString(text).split(',');
        // More than five parts are allowed, since the tag may hold commas. An empty tag is
        // possible too, but the comma before it must be there.
        if (parts.size() < 5) throw UsageError{"--set needs LOWER,UPPER,STEPCODE,MODECODE,TAG"};
        channels::SearchBank b;
        b.lower = parts[0].trimmed();
        b.upper = parts[1].trimmed();
        for (const QString& limit : {b.lower, b.upper}) {
            bool ok = false;
            // The number serves for the check alone; the limit is kept as the trimmed text the
            // user typed. 9999.9 passes, 10000 does not.
            const double mhz = limit.toDouble(&ok);
            if (!ok || mhz < 0 || mhz >= 10000)
                throw UsageError{"a search limit is a frequency in MHz below 10000, not '" +
                                 limit.toStdString() + "'"};
        }
        // Accepts a step code, the step as the list shows it, or its position. The mode below has
        // one list, so its second list is empty.
        b.step = listPosition(parts[2], channels::searchStepCodes(), channels::searchStepList(), "STEPCODE");
        b.mode = listPosition(parts[3], channels::searchModeList(), {}, "MODECODE");
        // Puts a tag with commas together again: in "450,470,S,M,Fire,North" the parts from the
        // fifth on give "Fire,North". The length is checked on this joined text, and its spaces
        // are kept.
        b.alphaTag = parts.mid(4).join(',');
        if (b.alphaTag.size() > 16) throw UsageError{"a search bank's alpha tag holds at most 16 characters"};
        set = b;
    }
    expectPositional(args, 0, use);
    if (!end.open(prompter)) return 1;
    prompter.messages.clear();
    channels::SearchRanges ranges(end.link);
    ranges.enter();
    const QChar letter = channels::searchBankLetter(position);
    if (set) {
        printLine("Writing Search Range...");
        // The outcome is not looked at here: a lost contact shows in ranges.contact() after the
        // read, and the values printed come from that read, not from --set.
        ranges.write(position, *set);
    }
    printLine("Reading Search Range...");
    const QString tag = end.link.ReadSearchAlphaTag(letter);
    // Must directly follow the tag request: ranges.read() talks to the scanner again, and
    // lastReply() would then belong to a later command.
    const bool answered = !end.link.lastReply().isEmpty();
    const channels::SearchBank b = ranges.read(position);
    // Closed before the two failure tests, so both of their returns leave the port closed.
    end.link.CloseScannerPort();
    prompter.printWarnings();
    if (ranges.contact() != scanner::Contact::Ok) {
        std::fprintf(stderr, "%s\n", ranges.stoppedText().toUtf8().constData());
        return 1;
    }
    // Without this test a silent scanner would print as a bank with an empty tag and limits.
    if (!answered) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    printLine(QString("Search Bank: ") + QString::number(position) + ":" + tag);
    printLine("AlphaTag: " + tag);
    printLine("Lower Limit: " + b.lower);
    printLine("Upper Limit: " + b.upper);
    // A step of -1 stands for one that is not in the list; it prints as empty, because indexing
    // with it would reach outside the list.
    printLine("Step Size: " + (b.step < 0 ? QString() : channels::searchStepList()[b.step]));
    printLine("Mode: " + channels::searchModeList()[b.mode]);
    return 0;
}

// The synopses repeat the usage texts held in the functions above, so an option added or renamed
// has to be changed in both places.
const CommandRegistration registrations[] = {
    {"search-range", searchRange,
     "search-range --port P --model N [--baud B] [--standard-timing] --bank A [--set "
     "LOWER,UPPER,STEPCODE,MODECODE,TAG]"},
    {"ch-upload", chUpload,
     "ch-upload FILE --port P --model N [--baud B] [--standard-timing] [--start N] [--stop N] [--selected "
     "RECNO,...] "
     "[--no-step-sizes] [--align left|center|right] [--no-snapshot] [--no-verify] "
     "[--allow-incomplete-snapshot] [--write-all] [--data DIR]",
     "Writes the bank file's rows to the scanner's channels: by range (each row to its own channel)\n"
     "or, with --selected, the given records to consecutive channels from --start.\n"
     "Before writing it reads what the upload will overwrite and keeps it as a bank file in\n"
     "DIR/Snapshots (DIR: --data, else QUORVANE_DATA_DIR, else ~/.local/share/Quorvane);\n"
     "--no-snapshot skips that. A snapshot that cannot be written stops the upload before anything\n"
     "is written; so does one that cannot read every item even on a second try (it names them),\n"
     "unless --allow-incomplete-snapshot is given: the snapshot is then kept, marked incomplete.\n"
     "After writing it reads the channels back and compares them field by field, reading a channel\n"
     "that differs once more; --no-verify skips that. Snapshot and read-back notes go to standard\n"
     "error, with the items the read-back could not read. A channel the snapshot shows holding\n"
     "every field as its row would write it is not written again nor read back (\"N channels\n"
     "written, M unchanged\"); --write-all writes every channel.\n"
     "Exit status: 0 written and verified; 1 the scanner did not answer or went away, a row's\n"
     "frequency does not fit a scanner channel, the snapshot failed or is incomplete, the\n"
     "read-back could not read an item, or it found differences, printed after the status lines\n"
     "as tab-separated lines:\n"
     "CHANNEL-OR-BANK  FIELD  MEANT  SCANNER-HAS; 2 bad arguments or an unreadable file."},
    {"ch-download", chDownload,
     "ch-download FILE --port P --model N [--baud B] [--standard-timing] --start N --stop N [--blank] "
     "[--no-delay-amounts] "
     "[--no-step-sizes] [--no-tone-lockouts] [--no-beep] [--no-priorities] [--no-bank-tags]"},
};

} // namespace

} // namespace qv::cli
