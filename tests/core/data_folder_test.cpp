// The data folder the program and every command share: chosen by QUORVANE_DATA_DIR, else the XDG
// data folder, never the folder a program is started from; made when missing.
#include "support/temp_dir.h"

#include "core/data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// Sets or unsets variables for one test and puts them back afterwards.
class Environment {
  public:
    void set(const char* name, const char* value) {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray();
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_)
            if (value.isNull())
                qunsetenv(name.c_str());
            else
                qputenv(name.c_str(), value);
    }

  private:
    std::map<std::string, QByteArray> saved_;
};

TEST(DataFolder, ResolvesFromTheEnvironmentNeverTheWorkingFolder) {
    qv::test::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    const QString home = QDir::homePath();
    struct Case {
        const char* dataDir;
        const char* xdg;
        QString expected;
    };
    const std::string chosen = (dir.path() / "chosen").string(), xdg = (dir.path() / "xdg").string();
    const Case cases[] = {
        {chosen.c_str(), xdg.c_str(), root + "/chosen"},
        {nullptr, xdg.c_str(), root + "/xdg/Quorvane"},
        {"", xdg.c_str(), root + "/xdg/Quorvane"}, // empty counts as unset
        {nullptr, nullptr, home + "/.local/share/Quorvane"},
        {nullptr, "relative/xdg", home + "/.local/share/Quorvane"}, // the XDG rules ignore it
    };
    const QString start = QDir::currentPath();
    QDir::setCurrent(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        Environment env;
        env.set("QUORVANE_DATA_DIR", c.dataDir);
        env.set("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(qv::core::dataFolderPath(), c.expected);
    }
    QDir::setCurrent(start);
}

TEST(DataFolder, IsMadeWhenMissingAndAFileInItsPlaceIsReported) {
    qv::test::TempDir dir;
    Environment env;
    const std::string deep = (dir.path() / "a" / "b").string();
    env.set("QUORVANE_DATA_DIR", deep.c_str());
    QString error;
    EXPECT_EQ(qv::core::dataFolder(&error), QString::fromStdString(deep));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(deep)).isDir());

    std::ofstream(dir.file("file")) << "x";
    env.set("QUORVANE_DATA_DIR", dir.file("file").c_str());
    qv::core::dataFolder(&error);
    EXPECT_TRUE(error.contains("is a file")) << error.toStdString();
}

} // namespace
