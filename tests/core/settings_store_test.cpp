/*
 * Checks a settings store that keeps text, integers, booleans and window placements under a
 * section and a key in an INI file. A typical test writes through one store, then opens a second
 * store on a copy of the file, so that only what reached the disk can be read back. Writes go to
 * the disk at once unless a `SettingsBatch` is open, in which case they wait for the outermost
 * batch to end. The later tests make writing fail on purpose and check that the failure is
 * reported once and that the values can still be read from memory. Helpers that change the
 * environment or the process limits put them back when their scope ends.
 */
#include "core/settings_store.h"

#include "core/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace qv::core {
namespace {

// Gives each test a temporary folder of its own, which is removed with the fixture, so no test
// sees the files of another.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running without a folder to work in.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name = QStringLiteral("Quorvane 2000.ini")) const {
        return dir_.filePath(name);
    }

    // A store on a copy of the file as it is on disk now: sees only what has really been written.
    std::unique_ptr<SettingsStore> reopenFromDisk(const SettingsStore& store) {
        // QSettings objects open on the same file in one process share their unsaved values, so a
        // second store on the original path could show data that never reached the disk. The
        // counter gives each copy a new name, because `QFile::copy` does not overwrite an existing
        // file.
        const QString copy = path(QStringLiteral("copy-%1.ini").arg(++copies_));
        EXPECT_TRUE(QFile::copy(store.filePath(), copy));
        return std::make_unique<SettingsStore>(copy);
    }

    // A file that cannot be opened gives the same empty result as an empty file, so a check that
    // expects some text fails in both cases.
    static QByteArray fileText(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The assertion leaves only this helper, not the test that called it. The text is flushed when
    // `f` goes out of scope, so the file is complete on return.
    static void writeFile(const QString& file, const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir dir_;
    int copies_ = 0;
};

// Collects the failure messages so that a test can count them and read their wording. The handler
// holds the address of this log, so the log must stay in place for as long as the handler can be
// called.
struct FailureLog {
    std::vector<QString> messages;
    SettingsStore::WriteFailureHandler handler() {
        return [this](const QString& message) { messages.push_back(message); };
    }
};

// Each kind of read must hand back the default it was given while there is no file, and must not
// create one by looking.
TEST_F(SettingsStoreTest, FreshFileGivesDefaultsAndReadingCreatesNothing) {
    SettingsStore store(path());
    EXPECT_EQ(
        store.ReadString(QStringLiteral("Report Settings"), QStringLiteral("Title"), QStringLiteral("dflt")),
        QStringLiteral("dflt"));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Report Settings"), QStringLiteral("Lines"), -7), -7);
    // Asked with both defaults, because a fixed answer of true or false would pass one of the two
    // checks.
    EXPECT_TRUE(store.ReadBool(QStringLiteral("Report Settings"), QStringLiteral("Flag"), true));
    EXPECT_FALSE(store.ReadBool(QStringLiteral("Report Settings"), QStringLiteral("Flag"), false));
    EXPECT_FALSE(QFile::exists(path()));

    // A missing key in an existing section still gives the default.
    store.WriteString(QStringLiteral("Report Settings"), QStringLiteral("Title"), QStringLiteral("x"));
    EXPECT_EQ(
        store.ReadString(QStringLiteral("Report Settings"), QStringLiteral("Other"), QStringLiteral("d")),
        QStringLiteral("d"));
}

// Uses each name both as a section and as a key, which makes 31 * 31 = 961 entries. An escaping
// scheme that maps two names to one, such as a literal `%2F` and an escaped `/`, or `General` and
// `general`, makes one entry overwrite another.
TEST_F(SettingsStoreTest, AwkwardNamesRoundTripThroughTheDiskWithoutColliding) {
    // Every pair of these as (section, key) must stay a distinct entry: "/" and "\" are group separators
    // to QSettings, "%" is the escape character, empty names and "general" mean something else in INI.
    const QStringList names = {QStringLiteral("Report Settings"),
                               QStringLiteral("*GRP.TXT Export"),
                               QStringLiteral("0"),
                               QStringLiteral("a/b"),
                               QStringLiteral("a\\b"),
                               QStringLiteral("a//b"),
                               QStringLiteral("/"),
                               QStringLiteral("\\"),
                               QStringLiteral("/lead"),
                               QStringLiteral("trail/"),
                               QStringLiteral("a"),
                               QStringLiteral("b"),
                               QStringLiteral("b/c"),
                               QStringLiteral("k=v"),
                               QStringLiteral(";c"),
                               QStringLiteral("#c"),
                               QStringLiteral("[x]"),
                               QStringLiteral(" pad "),
                               QStringLiteral("%"),
                               QStringLiteral("%2F"),
                               QStringLiteral(""),
                               QStringLiteral("General"),
                               QStringLiteral("general"),
                               QStringLiteral("GENERAL"),
                               QStringLiteral("%General"),
                               QStringLiteral("Fréquence"),
                               QStringLiteral("日本"),
                               QStringLiteral("\U0001F4FB"),
                               QStringLiteral("@x"),
                               QStringLiteral("\"q\""),
                               QStringLiteral("tab\there")};
    // The value names its own section and key, so a collision shows which entry took the place.
    // Both names go into one `arg` call on purpose: with two chained calls, the `%2` in a section
    // named `%2F` would be taken for a place marker and replaced by the key.
    const auto valueFor = [](const QString& section, const QString& key) {
        return QStringLiteral("<%1|%2>").arg(section, key);
    };

    SettingsStore store(path());
    FailureLog failures;
    store.setWriteFailureHandler(failures.handler());
    {
        const SettingsBatch batch(store); // 961 keys: one rewrite of the file, not one per key
        for (const QString& section : names)
            for (const QString& key : names)
                store.WriteString(section, key, valueFor(section, key));
    }
    EXPECT_TRUE(failures.messages.empty());

    // The batch has ended in the block above, so the copy is taken from a file that has all the
    // entries.
    const auto reopened = reopenFromDisk(store);
    for (const QString& section : names)
        for (const QString& key : names)
            EXPECT_EQ(reopened->ReadString(section, key, QStringLiteral("missing")), valueFor(section, key))
                << "section \"" << section.toStdString() << "\" key \"" << key.toStdString() << "\"";
}

// Batches nest, and only the end of the outermost one writes the file. The test looks at the disk
// at each stage: with no batch, after the inner one has ended, and after the outer one has ended.
TEST_F(SettingsStoreTest, BatchedWritesReachTheDiskTogetherWhenTheOutermostBatchEnds) {
    SettingsStore store(path());
    const QString section = QStringLiteral("DBGridWidth");
    // Besides showing an immediate write, this creates the file. The check inside the outer batch
    // needs one on the disk to copy.
    store.WriteString(QStringLiteral("View"), QStringLiteral("Table View"), QStringLiteral("1"));
    EXPECT_EQ(reopenFromDisk(store)->ReadString(QStringLiteral("View"), QStringLiteral("Table View"), {}),
              QStringLiteral("1"))
        << "a write outside a batch is on disk at once";
    {
        const SettingsBatch outer(store);
        {
            const SettingsBatch inner(store);
            for (int i = 0; i < 40; ++i)
                store.WriteInteger(section, QString::number(i), 100 + i);
        }
        // The default of -1 comes back because key 0, written as 100, is still only in memory.
        EXPECT_EQ(reopenFromDisk(store)->ReadInteger(section, QStringLiteral("0"), -1), -1)
            << "an inner batch leaves the flush to the outer one";
        // The same store already sees its pending value: 100 + 39 = 139.
        EXPECT_EQ(store.ReadInteger(section, QStringLiteral("39"), -1), 139) << "readable before the flush";
    }
    const auto reopened = reopenFromDisk(store);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(reopened->ReadInteger(section, QString::number(i), -1), 100 + i);
}

// Each value holds something an INI reader may alter: outer blanks can be trimmed, a comma can
// split the text into a list, a leading `@` marks an encoded variant, and 0450 would lose its zero
// if it were kept as a number.
TEST_F(SettingsStoreTest, ValuesRoundTripThroughTheDiskAsText) {
    const QStringList values = {QString(),
                                QStringLiteral(" padded "),
                                QStringLiteral("a, b"),
                                QStringLiteral("a,b"),
                                QStringLiteral("@Variant(x)"),
                                QStringLiteral("line\nbreak"),
                                QStringLiteral("back\\slash"),
                                QStringLiteral("\"quoted\""),
                                QStringLiteral(";not a comment # either ="),
                                QStringLiteral("Fréquence 日本 \U0001F4FB"),
                                QStringLiteral("true"),
                                QStringLiteral("0450")};
    SettingsStore store(path());
    for (int i = 0; i < values.size(); ++i)
        store.WriteString(QStringLiteral("Values"), QString::number(i), values[i]);

    const auto reopened = reopenFromDisk(store);
    for (int i = 0; i < values.size(); ++i) {
        // The default differs from every stored value, so a lost entry cannot be mistaken for one
        // that was stored empty.
        const QString read =
            reopened->ReadString(QStringLiteral("Values"), QString::number(i), QStringLiteral("missing"));
        EXPECT_EQ(read, values[i]) << values[i].toStdString();
    }
}

// People may read or edit this file by hand, so ordinary names must appear unescaped and numbers
// unquoted. Booleans are written as 1 and 0.
TEST_F(SettingsStoreTest, PlainNamesAndNumbersStayReadableInTheFile) {
    SettingsStore store(path());
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("Port"), -1);
    store.WriteInteger(QStringLiteral("Options"), QStringLiteral("Speed"), 450);
    store.WriteBool(QStringLiteral("Options"), QStringLiteral("Beep"), true);
    store.WriteBool(QStringLiteral("Options"), QStringLiteral("Quiet"), false);

    // Reads the raw bytes, since reading through the store would undo any escaping and hide it.
    const QByteArray text = fileText(path());
    EXPECT_TRUE(text.contains("[Options]\n")) << text.toStdString();
    // The line break is part of each expected text, so `Speed=450` cannot match a longer number
    // such as 4500.
    for (const char* line : {"Port=-1\n", "Speed=450\n", "Beep=1\n", "Quiet=0\n"})
        EXPECT_TRUE(text.contains(line)) << line << " in\n" << text.toStdString();
}

// Pins the stored form through `ReadString` and the value through the typed read. Other readers of
// the same keys depend on both.
TEST_F(SettingsStoreTest, IntegersAndBooleansAreDecimalText) {
    SettingsStore store(path());
    const QString s = QStringLiteral("Numbers");
    const struct {
        int value;
        const char* text;
    } integers[] = {{0, "0"}, {450, "450"}, {-1, "-1"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    // All cases use one key, so each write must also replace the value before it. 77 is not among
    // the values, so a number that could not be read back would show.
    for (const auto& c : integers) {
        store.WriteInteger(s, QStringLiteral("n"), c.value);
        EXPECT_EQ(store.ReadString(s, QStringLiteral("n"), QString()), QLatin1String(c.text));
        EXPECT_EQ(store.ReadInteger(s, QStringLiteral("n"), 77), c.value);
    }
    store.WriteBool(s, QStringLiteral("b"), true);
    EXPECT_EQ(store.ReadString(s, QStringLiteral("b"), QString()), QStringLiteral("1"));
    // The default is the opposite of what is stored, here and in the last check, so the result can
    // only come from the file.
    EXPECT_TRUE(store.ReadBool(s, QStringLiteral("b"), false));
    store.WriteBool(s, QStringLiteral("b"), false);
    EXPECT_EQ(store.ReadString(s, QStringLiteral("b"), QString()), QStringLiteral("0"));
    EXPECT_FALSE(store.ReadBool(s, QStringLiteral("b"), true));
}

// Accepted are blanks around the number, at most one sign and ASCII digits, as long as the value
// fits an `int`. Anything else gives the default as a whole: `12x` is not read as 12. A leading
// zero does not mean octal, so 007 is 7, and 2147483648, one above `INT_MAX`, gives 77 and does
// not wrap round.
TEST_F(SettingsStoreTest, ReadIntegerAcceptsOnlyDecimalText) {
    const int dflt = 77;
    const struct {
        const char* text;
        std::optional<int> value; // nullopt: the default
    } cases[] = {
        {"450", 450},
        {"-1", -1},
        {"007", 7},
        {" 12 ", 12},
        {"\t-3\t", -3},
        {"+5", 5},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12x", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // ARABIC-INDIC DIGIT THREE: a digit, but not a decimal ASCII one
    };
    SettingsStore store(path());
    for (const auto& c : cases) {
        // Must decode as UTF-8, because the last case is two bytes that form one digit character;
        // read as Latin-1 they would be two unrelated characters.
        store.WriteString(QStringLiteral("S"), QStringLiteral("k"), QString::fromUtf8(c.text));
        EXPECT_EQ(store.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), dflt), c.value.value_or(dflt))
            << '"' << c.text << '"';
    }
}

// Each text is read with both defaults. Where the two expected results agree, the text decided: 5
// and -1 are true, 0 is false. Where they differ, the text was no integer and the default came
// through, which includes the word `true`.
TEST_F(SettingsStoreTest, ReadBoolIsNonZeroIntegerElseDefault) {
    const struct {
        const char* text;
        bool withDefaultFalse;
        bool withDefaultTrue;
    } cases[] = {{"1", true, true},     {"0", false, false},  {"5", true, true}, {"-1", true, true},
                 {" 0 ", false, false}, {"abc", false, true}, {"", false, true}, {"true", false, true}};
    SettingsStore store(path());
    for (const auto& c : cases) {
        store.WriteString(QStringLiteral("S"), QStringLiteral("b"), QLatin1String(c.text));
        EXPECT_EQ(store.ReadBool(QStringLiteral("S"), QStringLiteral("b"), false), c.withDefaultFalse)
            << c.text;
        EXPECT_EQ(store.ReadBool(QStringLiteral("S"), QStringLiteral("b"), true), c.withDefaultTrue)
            << c.text;
    }
}

// A rectangle is stored as four separate integers, so each part can be missing or damaged without
// losing the other three.
TEST_F(SettingsStoreTest, WindowPlacementUsesFourKeysEachWithItsOwnDefault) {
    SettingsStore store(path());
    const QRect defaults(1, 2, 3, 4);
    EXPECT_EQ(store.ReadWindowPlacement(QStringLiteral("Main"), defaults), defaults);

    store.WriteWindowPlacement(QStringLiteral("Main"), QRect(-10, 20, 640, 480));
    // Reads the keys by name, because a round trip alone would also pass if the names changed and
    // placements saved earlier were no longer found.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Window Left"), 0), -10);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Window Top"), 0), 20);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Window Width"), 0), 640);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Main"), QStringLiteral("Window Height"), 0), 480);
    EXPECT_EQ(reopenFromDisk(store)->ReadWindowPlacement(QStringLiteral("Main"), defaults),
              QRect(-10, 20, 640, 480));

    // Only some keys present (or unreadable): the rest fall back one by one.
    store.WriteInteger(QStringLiteral("Partial"), QStringLiteral("Window Width"), 800);
    store.WriteString(QStringLiteral("Partial"), QStringLiteral("Window Top"), QStringLiteral("junk"));
    // Width 800 is stored and used. Top holds text that is no number and falls back to 2; Left and
    // Height are absent and fall back to 1 and 4.
    EXPECT_EQ(store.ReadWindowPlacement(QStringLiteral("Partial"), defaults), QRect(1, 2, 800, 4));
}

// Sets or removes an environment variable for the length of a scope, then restores it. It keeps
// the name as a bare pointer, so the name must outlive the object; a string literal does.
class EnvironmentOverride {
  public:
    // The old value is read in the initialiser list, before the body changes the variable. No
    // saved value means that the variable was not set, which is different from being set to an
    // empty text.
    EnvironmentOverride(const char* name, const std::optional<QString>& value)
        : name_(name), saved_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        if (value)
            qputenv(name_, value->toLocal8Bit());
        else
            qunsetenv(name_);
    }
    ~EnvironmentOverride() {
        // A variable that was not set before is removed again, not left behind empty.
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

// The variable decides the path when it holds one; unset and empty both lead to the standard
// place. For the standard place only the path is compared and no store is opened, so the test
// leaves the user's own settings alone.
TEST_F(SettingsStoreTest, QuorvaneSettingsVariableSelectsTheFile) {
    {
        // The folder `elsewhere` does not exist yet, so the store has to create it before it can
        // write.
        const QString chosen = path(QStringLiteral("elsewhere/chosen.ini"));
        // Declared before the store, so it is destroyed after it: the variable keeps its value for
        // the store's whole life.
        EnvironmentOverride env("QUORVANE_SETTINGS", chosen);
        EXPECT_EQ(SettingsStore::defaultPath(), chosen);
        SettingsStore store; // default path
        store.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        EXPECT_TRUE(fileText(chosen).contains("k=v"));
    }
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Quorvane/Quorvane 2000.ini");
    for (const std::optional<QString>& unset :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        EnvironmentOverride env("QUORVANE_SETTINGS", unset);
        EXPECT_EQ(SettingsStore::defaultPath(), standard);
    }
}

// Covers three obstacles: a parent that is an ordinary file, a folder standing where the file
// should be, and a place where no folder can be made. In each, three writes must give one message,
// and all three values must still be readable.
TEST_F(SettingsStoreTest, UnwritableFileIsReportedOnceAndReadsKeepWorking) {
    writeFile(path(QStringLiteral("plain")), "not a folder");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.ini")));
    // These fail even for root, whom file permissions do not stop.
    const struct {
        QString file;
        const char* why;
    } cases[] = {
        {path(QStringLiteral("plain/sub/settings.ini")), "is a file"},
        {path(QStringLiteral("folder.ini")), "folder"},
        {QStringLiteral("/proc/quorvane-no-such-dir/settings.ini"), "cannot be created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        SettingsStore store(c.file);
        FailureLog failures;
        store.setWriteFailureHandler(failures.handler());
        store.WriteString(QStringLiteral("S"), QStringLiteral("text"), QStringLiteral("kept"));
        store.WriteInteger(QStringLiteral("S"), QStringLiteral("number"), 42);
        store.WriteBool(QStringLiteral("Other"), QStringLiteral("flag"), true);

        // Fatal, because the checks below index the first message.
        ASSERT_EQ(failures.messages.size(), 1u);
        // The message shows the path as the platform writes it, so the expected path is converted
        // in the same way.
        EXPECT_TRUE(failures.messages[0].contains(QDir::toNativeSeparators(c.file)))
            << failures.messages[0].toStdString();
        EXPECT_TRUE(failures.messages[0].contains(QLatin1String(c.why)))
            << failures.messages[0].toStdString();
        EXPECT_TRUE(store.hasWriteFailed());
        EXPECT_EQ(store.ReadString(QStringLiteral("S"), QStringLiteral("text"), QString()),
                  QStringLiteral("kept"));
        EXPECT_EQ(store.ReadInteger(QStringLiteral("S"), QStringLiteral("number"), 0), 42);
        EXPECT_TRUE(store.ReadBool(QStringLiteral("Other"), QStringLiteral("flag"), false));
    }
}

TEST_F(SettingsStoreTest, ReadOnlyFileIsReported) {
    writeFile(path(), "[S]\nk=1\n");
    // The file is made read-only after its content is written and before the store opens it.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Tries the permissions instead of asking who the user is, since root can open the file in
    // spite of them. `ReadWrite` does not truncate, and `f` is closed before the store is created.
    if (QFile f(path()); f.open(QIODevice::ReadWrite)) GTEST_SKIP() << "permissions do not stop this user";

    SettingsStore store(path());
    FailureLog failures;
    store.setWriteFailureHandler(failures.handler());
    store.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("2"));
    // A second change with another value checks two things: the failure is not reported again, and
    // the newest value is the one read back.
    store.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("3"));
    ASSERT_EQ(failures.messages.size(), 1u);
    EXPECT_TRUE(failures.messages[0].contains(QLatin1String("read-only")))
        << failures.messages[0].toStdString();
    EXPECT_EQ(store.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("3"));
}

#if defined(Q_OS_UNIX)
// A file-size limit makes writing fail like a full disk, even for root.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, because by default SIGXFSZ ends the
    // process; when it is ignored, the write returns an error. Only the soft limit is lowered, so
    // it can be raised again without special rights. Both settings apply to the whole process.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undone in reverse order: the limit goes back first, so there is no moment when the low limit
    // holds and the signal can end the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(SettingsStoreTest, FullDiskIsReportedEvenForAFileThatLoadedWithErrors) {
    // The damaged line leaves QSettings in its FormatError state, which would otherwise mask the failure.
    int round = 0;
    // The first content loads cleanly and the second has a broken line. Both must give the same
    // single report.
    for (const QByteArray& content : {QByteArray("[S]\nold=1\n"), QByteArray("[S]\nold=1\n[damaged\n")}) {
        SCOPED_TRACE(content.toStdString());
        // A fresh file each round: QSettings caches a closed file's unsaved changes by name.
        const QString file = path(QStringLiteral("full-%1.ini").arg(++round));
        writeFile(file, content);
        SettingsStore store(file);
        FailureLog failures;
        store.setWriteFailureHandler(failures.handler());
        {
            // Nothing may be printed while the limit holds: the test log may itself be a file.
            FileSizeLimit limit(64);
            // 200 characters do not fit into 64 bytes, so the write fails although the original
            // content, written before the limit, is far smaller.
            store.WriteString(QStringLiteral("S"), QStringLiteral("big"), QString(200, u'x'));
            // Fails too, as the long value is still waiting to be written with it. It must add no
            // second message, yet be readable afterwards.
            store.WriteString(QStringLiteral("S"), QStringLiteral("small"), QStringLiteral("1"));
        }
        ASSERT_EQ(failures.messages.size(), 1u);
        EXPECT_TRUE(failures.messages[0].contains(file));
        EXPECT_EQ(store.ReadString(QStringLiteral("S"), QStringLiteral("small"), QString()),
                  QStringLiteral("1"));
        EXPECT_EQ(fileText(file), content); // the old file survives a failed write
    }
}
#endif

// With no handler set, a failed write must pass without a crash, and `hasWriteFailed` is how a
// caller can learn of it.
TEST_F(SettingsStoreTest, FailureWithoutHandlerDoesNotStopTheStore) {
    writeFile(path(QStringLiteral("plain")), "x");
    SettingsStore store(path(QStringLiteral("plain/settings.ini")));
    store.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 5);
    EXPECT_TRUE(store.hasWriteFailed());
    EXPECT_EQ(store.ReadInteger(QStringLiteral("S"), QStringLiteral("k"), 0), 5);
}

// Connects the store to a prompter in place of a hand-made handler and checks that the user gets
// one message with the expected opening words.
TEST_F(SettingsStoreTest, TheProgramHearsOfAFailedWriteFromItsPrompter) {
    writeFile(path(QStringLiteral("plain")), "x");
    SettingsStore store(path(QStringLiteral("plain/settings.ini")));
    ScriptedPrompter prompter;
    store.reportWriteFailuresTo(&prompter);
    store.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 5);
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].startsWith("message: The settings could not be saved"))
        << prompter.log[0].toStdString();
}

} // namespace
} // namespace qv::core
