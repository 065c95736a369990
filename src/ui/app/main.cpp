// Program start: the command line, the single-instance check, then the program itself.
#include "core/app_info.h"
#include "ui/main/single_instance.h"
#include "ui/main/startup.h"
#include "ui/main/termination_watch.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/program_application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <string_view>

namespace {

void nameTheProgram() {
    QCoreApplication::setApplicationName("Quorvane");
    QCoreApplication::setApplicationVersion(qv::core::versionText());
    // No display name: the window system would append it to every title, which already names the program.
}

// "quorvane --message TEXT" hands a text to the running instance to show (not for users).
const QCommandLineOption& messageOption() {
    static const QCommandLineOption option = [] {
        QCommandLineOption o("message", "A text for the running program to show.", "TEXT");
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        return o;
    }();
    return option;
}

// Returns the version option, which the help-or-version start tests for.
QCommandLineOption describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "Quorvane keeps trunked-radio talkgroup databases and Channel Manager bank files (DBF tables)\n"
        "and programs radio scanners. quorvane-cli does the same work from scripts.");
    parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOption(messageOption());
    parser.addPositionalArgument("FILE",
                                 "A talkgroup database to open in the main window, or a bank file to open in "
                                 "the Channel Manager. When the program is running already, it opens the "
                                 "file there.",
                                 "[FILE]");
    return version;
}

// Help and version are answered before any window system is touched: a terminal without a
// display may ask for them too.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--") break;
        if (a == "-h" || a == "-?" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

// The file as an absolute path, for it may travel to an instance started in another folder.
QString givenFile(const QString& argument) {
    if (argument.startsWith("file:")) return QUrl(argument).toLocalFile();
    return QFileInfo(argument).absoluteFilePath();
}

} // namespace

int main(int argc, char** argv) {
    if (asksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameTheProgram();
        QCommandLineParser parser;
        const QCommandLineOption version = describe(parser);
        // Window-system options ("-platform offscreen") may stand beside: they are no error here.
        parser.parse(QCoreApplication::arguments());
        if (parser.isSet(version)) parser.showVersion(); // both end the program with status 0
        parser.showHelp(0);
    }

    qv::ui::ProgramApplication app(argc, argv);
    nameTheProgram();
    // Every window names its controls for screen readers and opens its help page on F1.
    qv::ui::installWindowAccessibility(app);
    QCommandLineParser parser;
    describe(parser);
    parser.process(app); // an unknown option is named on standard error, and the program ends
    if (parser.isSet(messageOption()))
        return qv::ui::SingleInstance::sendText(parser.value(messageOption())) ? 0 : 1;
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fputs("quorvane: give one FILE at a time (see quorvane --help)\n", stderr);
        return 1;
    }
    const QString file = files.isEmpty() ? QString() : givenFile(files.first());

    // Before the instance channel exists, so that a stop request never leaves it behind.
    qv::ui::TerminationWatch::install();
    qv::ui::SingleInstance instance;
    if (!instance.tryBecomePrimary(file)) return 0;

    return qv::ui::runProgram(app, instance, file);
}
