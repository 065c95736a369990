// ch-upload and ch-download: channels of a bank file to and from a scanner, as the Channel
// Manager's Upload and Download pages do, with its status texts printed as lines.
#include "cli/cli.h"
#include "cli/console_prompter.h"

#include "channels/bank_file.h"
#include "channels/channel_download.h"
#include "channels/channel_rules.h"
#include "channels/channel_upload.h"
#include "channels/search_ranges.h"
#include "core/settings_store.h"
#include "scanner/qt_serial_transport.h"
#include "scanner/scanner_link.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace qv::cli {

namespace {

// Qt's serial port wants an application object for its notifiers.
struct CoreApplication {
    int argc = 1;
    char name[16] = "quorvane-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    CoreApplication() {
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    }
};

int number(const std::string& text, const char* option, int low, int high) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= low && value <= high) return value;
    } catch (const std::exception&) {
    }
    throw UsageError{std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'"};
}

int modelOption(Args& args, const char* use) {
    std::string model;
    if (!takeOption(args, "--model", model)) throw UsageError{std::string("usage: ") + use};
    const int byName = scanner::modelFromConfigurationName(QString::fromStdString(model));
    return byName >= 0 ? byName : number(model, "--model", 0, scanner::kScannerModelCount - 1);
}

void printLine(const QString& text) {
    if (text.isEmpty()) return;
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The scanner end of a command: port, speed and model from the flags, opened as the window opens it.
struct ScannerEnd {
    CoreApplication qt;
    scanner::QtSerialTransport transport;
    scanner::ScannerLink link;
    std::string port;
    ScannerEnd(ConsolePrompter& prompter, Args& args, int model, const char* use)
        : link(transport, prompter) {
        if (!takeOption(args, "--port", port)) throw UsageError{std::string("usage: ") + use};
        std::string baud;
        link.setModel(model);
        link.setPortName(QString::fromStdString(port));
        link.setSpeed(takeOption(args, "--baud", baud) ? number(baud, "--baud", 1, 4'000'000)
                                                       : link.traits().defaultSpeed);
    }
    // False (with the reason on standard error) when the port did not open.
    bool open(ConsolePrompter& prompter) {
        link.OpenScannerPort();
        if (link.isOpen()) return true;
        std::fprintf(stderr, "%s\n", prompter.failure("The scanner port could not be opened.").c_str());
        return false;
    }
};

std::vector<long> recordList(const std::string& text) {
    std::vector<long> out;
    for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const long r = part.trimmed().toLong(&ok);
        if (!ok || r < 1)
            throw UsageError{"--selected needs record numbers such as 3,7,12, not '" + text + "'"};
        out.push_back(r);
    }
    if (out.empty()) throw UsageError{"--selected needs at least one record number"};
    return out;
}

int chUpload(Args args) {
    const char* use = "quorvane-cli ch-upload FILE --port P --model N [--baud B] [--start N] [--stop N] "
                      "[--selected RECNO,...] [--no-step-sizes] [--align left|center|right]";
    ConsolePrompter prompter;
    const int model = modelOption(args, use);
    ScannerEnd end(prompter, args, model, use);
    const int channels = scanner::modelTraits(model).channelCount;
    channels::ChannelUploadOptions o;
    std::string text;
    o.start = takeOption(args, "--start", text) ? number(text, "--start", 1, channels) : 1;
    o.stop = takeOption(args, "--stop", text) ? number(text, "--stop", 1, channels) : channels;
    if (takeOption(args, "--selected", text)) {
        o.selectedOnly = true;
        o.selected = recordList(text);
    }
    o.uploadStepSizes = !takeFlag(args, "--no-step-sizes");
    if (takeOption(args, "--align", text)) {
        const QStringList names{"left", "center", "right"};
        o.alignment = int(names.indexOf(QString::fromStdString(text)));
        if (o.alignment < 0) throw UsageError{"--align takes left, center or right, not '" + text + "'"};
    }
    expectPositional(args, 1, use);

    core::SettingsStore settings;
    channels::BankFile file(settings, prompter);
    if (!QFileInfo::exists(QString::fromStdString(args[0]))) throw UsageError{args[0] + ": no such file"};
    if (!file.openFile(QString::fromStdString(args[0]), false))
        throw UsageError{prompter.failure("Open failed")};
    if (!end.open(prompter)) return 1;
    prompter.messages.clear();
    channels::ChannelUpload upload(end.link, file.table(), prompter);
    upload.onStatus = [](int, const QString& t) { printLine(t); };
    const auto r = upload.run(o);
    end.link.CloseScannerPort();
    prompter.printWarnings();
    if (!r.ran) return 1;
    printLine(r.summary());
    if (r.cancelled) return 1;
    if (!r.answered) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    return 0;
}

int chDownload(Args args) {
    const char* use =
        "quorvane-cli ch-download FILE --port P --model N [--baud B] --start N --stop N [--blank] "
        "[--no-delay-amounts] [--no-step-sizes] [--no-tone-lockouts] [--no-beep] [--no-priorities] "
        "[--no-bank-tags]";
    ConsolePrompter prompter;
    const int model = modelOption(args, use);
    ScannerEnd end(prompter, args, model, use);
    const int channels = scanner::modelTraits(model).channelCount;
    channels::ChannelDownloadOptions o;
    std::string text;
    if (!takeOption(args, "--start", text)) throw UsageError{std::string("usage: ") + use};
    o.start = number(text, "--start", 1, channels);
    if (!takeOption(args, "--stop", text)) throw UsageError{std::string("usage: ") + use};
    o.stop = number(text, "--stop", 1, channels);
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
    rules.attach(file.table());
    rules.packAfterDelete = [&file] { file.pack(); };
    channels::ChannelDownload download(end.link, file.table(), rules, prompter);
    download.onStatus = [](int, const QString& t) { printLine(t); };
    const auto r = download.run(o);
    end.link.CloseScannerPort();
    prompter.printWarnings();
    printLine(QString("%1 channels added, %2 updated, %3 bank label rows, %4 priority rows")
                  .arg(r.added)
                  .arg(r.updated)
                  .arg(r.bankRows)
                  .arg(r.priorityRows));
    if (r.cancelled) return 1;
    if (!r.answered && o.stop >= o.start) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    return 0;
}

// A list position, or the entry itself in either of the lists.
int listPosition(const QString& text, const QStringList& entries, const QStringList& other,
                 const char* what) {
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber && n >= 0 && n < entries.size()) return n;
    for (const QStringList* l : {&entries, &other})
        for (int i = 0; i < l->size(); ++i)
            if (QString::compare(l->at(i), text.trimmed(), Qt::CaseInsensitive) == 0) return i;
    throw UsageError{std::string(what) + " takes one of " + entries.join(" ").toStdString() + ", not '" +
                     text.toStdString() + "'"};
}

int searchRange(Args args) {
    const char* use =
        "quorvane-cli search-range --port P --model N --bank A [--set LOWER,UPPER,STEPCODE,MODECODE,TAG]";
    ConsolePrompter prompter;
    const int model = modelOption(args, use);
    if (!scanner::modelTraits(model).alphaTags)
        throw UsageError{"search ranges are kept by the BC780XLT and the BC250 family only (models 3 and 4)"};
    ScannerEnd end(prompter, args, model, use);
    std::string text;
    if (!takeOption(args, "--bank", text)) throw UsageError{std::string("usage: ") + use};
    const QString bankText = QString::fromStdString(text).trimmed().toUpper();
    int position = -1;
    if (bankText.size() == 1 && bankText[0] >= 'A' && bankText[0] <= 'J')
        position = bankText[0].unicode() - 'A';
    else if (bankText.size() == 1 && bankText[0].isDigit())
        position = bankText.toInt();
    if (position < 0)
        throw UsageError{"--bank takes a search bank letter A to J (or its list position 0 to 9)"};
    std::optional<channels::SearchBank> set;
    if (takeOption(args, "--set", text)) {
        const QStringList parts = QString::fromStdString(text).split(',');
        if (parts.size() < 5) throw UsageError{"--set needs LOWER,UPPER,STEPCODE,MODECODE,TAG"};
        channels::SearchBank b;
        b.lower = parts[0].trimmed();
        b.upper = parts[1].trimmed();
        for (const QString& limit : {b.lower, b.upper}) {
            bool ok = false;
            const double mhz = limit.toDouble(&ok);
            if (!ok || mhz < 0 || mhz >= 10000)
                throw UsageError{"a search limit is a frequency in MHz below 10000, not '" +
                                 limit.toStdString() + "'"};
        }
        b.step = listPosition(parts[2], channels::searchStepCodes(), channels::searchStepList(), "STEPCODE");
        b.mode = listPosition(parts[3], channels::searchModeList(), {}, "MODECODE");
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
        ranges.write(position, *set);
    }
    printLine("Reading Search Range...");
    const QString tag = end.link.ReadSearchAlphaTag(letter);
    const bool answered = !end.link.lastReply().isEmpty();
    const channels::SearchBank b = ranges.read(position);
    end.link.CloseScannerPort();
    prompter.printWarnings();
    if (!answered) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    printLine(QString("Search Bank: ") + QString::number(position) + ":" + tag);
    printLine("AlphaTag: " + tag);
    printLine("Lower Limit: " + b.lower);
    printLine("Upper Limit: " + b.upper);
    printLine("Step Size: " + (b.step < 0 ? QString() : channels::searchStepList()[b.step]));
    printLine("Mode: " + channels::searchModeList()[b.mode]);
    return 0;
}

const CommandRegistration registrations[] = {
    {"search-range", searchRange,
     "search-range --port P --model N --bank A [--set LOWER,UPPER,STEPCODE,MODECODE,TAG]"},
    {"ch-upload", chUpload,
     "ch-upload FILE --port P --model N [--baud B] [--start N] [--stop N] [--selected RECNO,...] "
     "[--no-step-sizes] "
     "[--align left|center|right]"},
    {"ch-download", chDownload,
     "ch-download FILE --port P --model N [--baud B] --start N --stop N [--blank] [--no-delay-amounts] "
     "[--no-step-sizes] [--no-tone-lockouts] [--no-beep] [--no-priorities] [--no-bank-tags]"},
};

} // namespace

} // namespace qv::cli
