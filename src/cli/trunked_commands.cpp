// The trunked programming commands: upload a system into a scanner bank, download a bank back into
// the tables, and read or write one alpha tag. Each status text the windows would show is printed
// on its own line as it happens.
#include "cli/cli.h"
#include "cli/scanner_options.h"

#include "core/quiet_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "core/text_codec.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"
#include "snapshots/trunked_snapshot.h"
#include "trunked/alpha_tags.h"
#include "trunked/trunk_bank.h"
#include "trunked/trunked_download.h"
#include "trunked/trunked_upload.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace qv::cli {

namespace {

// Messages become lines on standard error (information on standard output). The one question the
// flows ask, the Pro-2052's manual tuning, is answered OK: whoever runs the command has tuned it.
class TrunkPrompter final : public core::QuietPrompter {
  public:
    void message(const QString& text, Icon icon, const QString&, const QString& detail) override {
        FILE* out = icon == Icon::Information ? stdout : stderr;
        std::fprintf(out, "%s\n", qPrintable(text));
        if (!detail.isEmpty()) std::fprintf(out, "%s\n", qPrintable(detail));
        std::fflush(out);
    }
    bool question(const QString& text, const QString&) override {
        std::printf("%s [OK]\n", qPrintable(text));
        std::fflush(stdout);
        return true;
    }
};

[[noreturn]] void usage(const char* use, const std::string& why = {}) {
    throw UsageError{why.empty() ? std::string("usage: quorvane-cli ") + use : why};
}

std::string required(Args& args, const char* option, const char* use) {
    std::string value;
    if (!takeOption(args, option, value) || value.empty()) usage(use, std::string(option) + " is required");
    return value;
}

int alignmentOption(Args& args) {
    std::string text;
    if (!takeOption(args, "--align", text)) return 0;
    if (text == "left") return 0;
    if (text == "center") return 1;
    if (text == "right") return 2;
    throw UsageError{"--align takes left, center or right, not '" + text + "'"};
}

void noMoreArguments(const Args& args, const char* use) {
    for (const auto& a : args)
        usage(use, "unexpected argument " + a + "; usage: quorvane-cli " + use);
}

trunked::Bank bankOption(const std::string& text, const scanner::ModelTraits& traits) {
    const auto bank = trunked::bankFromText(QString::fromStdString(text), traits);
    if (!bank)
        throw UsageError{"--bank '" + text + "' is not a bank of the " + traits.configurationName +
                         " (A/1 to " + trunked::bankEntries(traits).last().toStdString() + ")"};
    return *bank;
}

// The scanner link as the command line sets it up: model, port, speed and timing from the flags.
struct Link {
    CoreApplication qt;
    scanner::QtSerialTransport transport;
    TrunkPrompter prompter;
    scanner::ScannerLink link{transport, prompter};
    explicit Link(const ScannerOptions& options) { options.applyTo(link); }
};

// The talkgroup database as the program keeps it open: in its "Default" order with its rules.
struct TalkgroupTable {
    engine::Table table;
    core::TalkgroupRules rules;
    explicit TalkgroupTable(const std::string& path) {
        const auto probe = core::probeTalkgroupFile(path);
        if (!probe.opened) throw UsageError{probe.engineError.toStdString()};
        if (!probe.accepted) throw UsageError{path + ": Not a Quorvane File."};
        if (probe.needsUpgrade)
            throw UsageError{path + " has an older layout: open it first (quorvane-cli tg-open)"};
        table.setPath(path);
        table.open();
        rules.attach(table);
        rules.easyAdd = false;
        if (const int tag = table.TagArea("Default")) table.SetOrder(tag);
    }
};

struct ReferenceTables {
    TrunkPrompter prompter;
    reftables::SystemsTable systems{prompter};
    reftables::FrequenciesTable frequencies{prompter};
    explicit ReferenceTables(const std::string& directory) {
        std::error_code ec;
        if (!std::filesystem::is_directory(directory, ec))
            throw UsageError{directory + ": no such directory"};
        const std::string dir = directory.back() == '/' ? directory : directory + "/";
        systems.openAtStart(dir);
        frequencies.openAtStart(dir);
        if (!systems.isOpen())
            throw UsageError{dir + reftables::kSystemsFile + ": the systems table cannot be opened"};
    }
};

void printStatus(const QString& text) {
    if (text.isEmpty()) return;
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

int exitCode(trunked::Outcome outcome) {
    return outcome == trunked::Outcome::Completed ? 0 : 1;
}

const char* const kUploadUse =
    "trunk-upload --db FILE --refdir DIR --system NAME --bank A/1 --port P --model N [--baud B]\n"
    "    [--standard-timing] [--start N] [--no-frequencies] [--fm] [--no-fleetmap] [--no-scanlists] "
    "[--no-clear-scanlists]\n"
    "    [--align left|center|right] [--no-enabled-scanlists] [--no-lockouts] [--no-clear-lockouts]\n"
    "    [--no-priorities] [--no-beepalert] [--no-wait] [--no-snapshot] [--no-verify]\n"
    "    [--allow-incomplete-snapshot] [--data DIR]";

const char* const kUploadHelp =
    "Before writing, the bank and the channels its frequencies go to are read and kept in\n"
    "DIR/Snapshots (DIR: --data, else QUORVANE_DATA_DIR, else ~/.local/share/Quorvane) as a folder\n"
    "of DBF tables described by its README.TXT; --no-snapshot skips that. A snapshot that cannot\n"
    "be taken stops the upload before anything is written; so does one that cannot read every item\n"
    "even on a second try (it names them; IDs, for one, when the scanner does not reach trunk\n"
    "tracking), unless --allow-incomplete-snapshot is given. After writing, the bank is read back\n"
    "and compared, and read once more when it differs; --no-verify skips that. Snapshot and\n"
    "read-back notes go to standard error, with the items the read-back could not read.\n"
    "Talkgroups that no scan list gets (a Channel outside 1 to 10, no Channel, a Bank past the\n"
    "model's last scan list) are named on standard error, with why, before anything is sent.\n"
    "--start-channel is the older spelling of --start.\n"
    "Exit status: 0 uploaded and verified; 1 the scanner failed the upload, the snapshot failed or\n"
    "is incomplete, the read-back could not read an item, or it found differences, printed after\n"
    "the status lines as tab-separated lines:\n"
    "SLOT-OR-CHANNEL  FIELD  MEANT  SCANNER-HAS; 2 bad arguments or tables.";

// Lines about the snapshot and the read-back go to standard error, so the upload's status lines
// on standard output stay as they were.
void printNote(const QString& text) {
    if (text.isEmpty()) return;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

int trunkUpload(Args args) {
    const char* use = kUploadUse;
    const std::string db = required(args, "--db", use);
    const std::string refdir = required(args, "--refdir", use);
    const QString system = QString::fromStdString(required(args, "--system", use));
    const std::string bankText = required(args, "--bank", use);
    const ScannerOptions scannerOptions = takeScannerOptions(args, use);
    const int model = scannerOptions.model;
    const scanner::ModelTraits& traits = scanner::modelTraits(model);
    const trunked::Bank bank = bankOption(bankText, traits);

    trunked::UploadOptions o = trunked::initialUploadOptions(model);
    o.system = system;
    o.bankPosition = bank.position;
    o.startChannel = bank.firstChannel(traits);
    std::string start;
    if (takeStartOption(args, start))
        o.startChannel = number(start, "--start", bank.firstChannel(traits), bank.lastChannel(traits));
    o.uploadFrequencies = !takeFlag(args, "--no-frequencies");
    o.useFmMode = takeFlag(args, "--fm");
    if (takeFlag(args, "--no-fleetmap")) o.uploadFleetMap = false;
    o.uploadScanLists = !takeFlag(args, "--no-scanlists");
    o.clearScanListsFirst = !takeFlag(args, "--no-clear-scanlists");
    o.alignment = alignmentOption(args);
    if (takeFlag(args, "--no-enabled-scanlists")) o.uploadEnabledScanLists = false;
    if (takeFlag(args, "--no-lockouts")) o.uploadLockOuts = false;
    if (takeFlag(args, "--no-clear-lockouts")) o.clearLockOutsFirst = false;
    if (takeFlag(args, "--no-priorities")) o.uploadPriorities = false;
    if (takeFlag(args, "--no-beepalert")) o.uploadBeepAlert = false;
    if (takeFlag(args, "--no-wait")) o.waitForTrunkMode = false;
    snapshots::GuardOptions guard;
    guard.snapshot = !takeFlag(args, "--no-snapshot");
    guard.verify = !takeFlag(args, "--no-verify");
    if (takeFlag(args, "--allow-incomplete-snapshot"))
        guard.incomplete = snapshots::IncompleteSnapshot::Allow;
    guard.dataFolder = QString::fromStdString(dataFolderOption(args));
    noMoreArguments(args, use);

    TalkgroupTable talkgroups(db);
    ReferenceTables refs(refdir);
    const auto trunk = trunked::lookUpSystem(refs.systems, system);
    if (!trunk) throw UsageError{"System Not Found.:" + system.toStdString()};
    o.trunk = *trunk;

    Link link(scannerOptions);
    core::SettingsStore scratch;
    snapshots::TrunkedUploadRun run;
    run.talkgroups = &talkgroups.table;
    run.frequencies = &refs.frequencies.table();
    run.onStatus = printStatus;
    run.onLeftOut = [](const trunked::LeftOut& leftOut) {
        for (const QString& line : leftOut.lines)
            printNote(line);
    };
    const auto g =
        snapshots::runGuardedTrunkedUpload(link.link, link.prompter, scratch, o, run, guard, printNote);
    if (g.stoppedBeforeUpload) {
        std::fprintf(stderr, "%s Give %s\n", qPrintable(g.error),
                     g.snapshotIncomplete ? "--allow-incomplete-snapshot to upload anyway."
                                          : "--no-snapshot to upload without one.");
        return 1;
    }
    if (!g.completed) return 1;
    if (!g.verifyError.isEmpty()) return 1;
    for (const auto& d : g.differences)
        printStatus(snapshots::differenceLine(d));
    return g.differences.empty() && g.unreadable.isEmpty() ? 0 : 1;
}

const char* const kDownloadUse =
    "trunk-download --db FILE --refdir DIR --system NAME --bank A/1 --port P --model N [--baud B]\n"
    "    [--standard-timing] [--start N] [--stop N] [--no-frequencies] [--no-fleetmap] [--no-scanlists] "
    "[--no-priorities] "
    "[--no-beepalert]";

int trunkDownload(Args args) {
    const char* use = kDownloadUse;
    const std::string db = required(args, "--db", use);
    const std::string refdir = required(args, "--refdir", use);
    const QString system = QString::fromStdString(required(args, "--system", use)).trimmed();
    if (system.isEmpty()) throw UsageError{"--system needs a name"};
    const std::string bankText = required(args, "--bank", use);
    const ScannerOptions scannerOptions = takeScannerOptions(args, use);
    const int model = scannerOptions.model;
    const scanner::ModelTraits& traits = scanner::modelTraits(model);
    const trunked::Bank bank = bankOption(bankText, traits);

    trunked::DownloadOptions o = trunked::initialDownloadOptions(model);
    o.system = system;
    o.bankPosition = bank.position;
    o.startChannel = bank.firstChannel(traits);
    std::string text;
    if (takeStartOption(args, text))
        o.startChannel = number(text, "--start", bank.firstChannel(traits), bank.lastChannel(traits));
    o.stopChannel = o.startChannel + traits.bankSize - 1;
    if (takeOption(args, "--stop", text))
        o.stopChannel = number(text, "--stop", o.startChannel, traits.channelCount);
    o.stopChannel = std::min(o.stopChannel, traits.channelCount);
    o.downloadFrequencies = !takeFlag(args, "--no-frequencies");
    if (takeFlag(args, "--no-fleetmap")) o.downloadFleetMap = false;
    o.downloadScanLists = !takeFlag(args, "--no-scanlists");
    if (takeFlag(args, "--no-priorities")) o.downloadPriorities = false;
    if (takeFlag(args, "--no-beepalert")) o.downloadBeepAlert = false;
    noMoreArguments(args, use);

    TalkgroupTable talkgroups(db);
    ReferenceTables refs(refdir);
    Link link(scannerOptions);
    trunked::TrunkedDownload download(link.link, &talkgroups.table, &refs.systems, &refs.frequencies,
                                      &talkgroups.rules);
    download.onStatus = printStatus;
    const int code = exitCode(download.run(o));
    // Unread items are no proof of empty slots: nothing was stored for them.
    if (!download.unread().empty())
        printNote("Not read (nothing stored for them): " + download.unread().lines().join(", "));
    return code;
}

const char* const kAlphaTagUse = "alpha-tag --port P --model N [--baud B] [--standard-timing] (--channel N | "
                                 "--bank A | --id A/L/S | --scanlist A/L "
                                 "| --search A)\n    [--set TEXT] [--align left|center|right]";

QChar letterIn(const std::string& text, char last, const char* what) {
    const QString t = QString::fromStdString(text).trimmed().toUpper();
    if (t.size() == 1 && t.at(0) >= QLatin1Char('A') && t.at(0) <= QLatin1Char(last)) return t.at(0);
    throw UsageError{std::string(what) + " must be a letter from A to " + std::string(1, last) + ", not '" +
                     text + "'"};
}

int alphaTag(Args args) {
    const char* use = kAlphaTagUse;
    const ScannerOptions scannerOptions = takeScannerOptions(args, use);
    const std::string& port = scannerOptions.port;
    const scanner::ModelTraits& traits = scanner::modelTraits(scannerOptions.model);
    if (!traits.alphaTags)
        throw UsageError{std::string("the ") + traits.configurationName +
                         " has no alpha tags (models 3 and 4 have)"};
    const int limit = trunked::tagChannelLimit(traits);

    trunked::TagAddress a;
    int chosen = 0;
    std::string text;
    // The bank of an address: a letter, or an entry of the bank list such as B/2.
    auto bankLetter = [&](const std::string& t) { return bankOption(t, traits).letter; };
    if (takeOption(args, "--channel", text)) {
        ++chosen;
        a.target = trunked::TagTarget::Channel;
        a.number = number(text, "--channel", 1, limit);
    }
    if (takeOption(args, "--bank", text)) {
        ++chosen;
        a.target = trunked::TagTarget::Bank;
        a.bank = bankLetter(text);
    }
    if (takeOption(args, "--id", text)) {
        ++chosen;
        a.target = trunked::TagTarget::TalkgroupId;
        const QStringList parts = QString::fromStdString(text).split(QLatin1Char('/'));
        if (parts.size() != 3)
            throw UsageError{"--id takes BANK/LIST/SLOT such as A/B/3, not '" + text + "'"};
        a.bank = bankLetter(parts[0].toStdString());
        a.scanList = letterIn(parts[1].toStdString(), traits.lastScanListLetter, "the scan list");
        a.number = number(parts[2].toStdString(), "the slot of --id", 1, limit);
    }
    if (takeOption(args, "--scanlist", text)) {
        ++chosen;
        a.target = trunked::TagTarget::ScanList;
        const QStringList parts = QString::fromStdString(text).split(QLatin1Char('/'));
        if (parts.size() != 2) throw UsageError{"--scanlist takes BANK/LIST such as A/B, not '" + text + "'"};
        a.bank = bankLetter(parts[0].toStdString());
        a.scanList = letterIn(parts[1].toStdString(), traits.lastScanListLetter, "the scan list");
    }
    if (takeOption(args, "--search", text)) {
        ++chosen;
        a.target = trunked::TagTarget::SearchRange;
        a.bank = bankLetter(text);
    }
    if (chosen != 1) usage(use, "give exactly one of --channel, --bank, --id, --scanlist, --search");
    std::string tag;
    const bool write = takeOption(args, "--set", tag);
    const QString tagText = QString::fromStdString(tag);
    if (write && tagText.size() > trunked::kTagLength)
        throw UsageError{"an alpha tag has at most 16 characters, not " + std::to_string(tagText.size())};
    const int alignment = alignmentOption(args);
    noMoreArguments(args, use);

    Link link(scannerOptions);
    link.link.OpenScannerPort();
    if (!link.link.isOpen()) return 1;
    if (link.link.lastReply().isEmpty()) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", port.c_str());
        link.link.CloseScannerPort();
        return 1;
    }
    scanner::Contact contact = scanner::Contact::Ok;
    QString read;
    if (write)
        contact = trunked::uploadAlphaTag(link.link, a, tagText, alignment);
    else
        read = trunked::downloadAlphaTag(link.link, a, alignment, &contact);
    link.link.CloseScannerPort();
    if (contact != scanner::Contact::Ok) {
        std::fprintf(stderr, "%s on %s.\n", scanner::contactText(contact).toUtf8().constData(), port.c_str());
        return 1;
    }
    if (!write) std::printf("%s\n", read.toUtf8().constData());
    return 0;
}

const CommandRegistration registrations[] = {
    {"trunk-upload", trunkUpload, kUploadUse, kUploadHelp},
    {"trunk-download", trunkDownload, kDownloadUse},
    {"alpha-tag", alphaTag, kAlphaTagUse},
};

} // namespace

} // namespace qv::cli
