// A bank file in a scratch folder, with rows added through the table as the window adds them.
#pragma once

#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "channels/channel_rules.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"

#include <gtest/gtest.h>

#include <QString>

namespace qv::channels::test {

// The defaults let a test name only the columns it cares about; channel and mode have none because
// together they form the unique key.
struct Row {
    int channel;
    const char* mode;
    const char* alphaTag = "";
    double frequency = 0;
    const char* user = "";
};

// Members are built in declaration order: settings needs dir, and file and rules need settings, so
// reordering them would hand out references to objects not yet built.
struct BankFixture : ::testing::Test {
    qv::test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    BankFile file{settings, prompter};
    ChannelRules rules{settings};

    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }
    engine::Table& table() { return file.table(); }

    void SetUp() override {
        // The Easy Add memory outlives a single fixture, so without this reset values posted by
        // one test would show up in the next.
        easyAddMemory() = {};
        ASSERT_TRUE(file.newFile(path("CHFILE1.DBF")));
        rules.attach(table());
        rules.packAfterDelete = [this] { file.pack(); };
    }
    // Returns the record number, which stays good only until the file is packed.
    long add(const Row& r) {
        auto& t = table();
        t.Append();
        t.setInteger("Channel", r.channel);
        t.setString("Mode", r.mode);
        t.setString("AlphaTag", r.alphaTag);
        t.setFloat("Frequency", r.frequency);
        t.setString("User", r.user);
        t.Post();
        return t.RecNo();
    }
    // "channel mode tag" of every row in the window's order.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        auto& t = table();
        for (uint32_t r : t.visibleRecords()) {
            // Reading a row moves the table's current record, so a caller that needs a certain row
            // afterwards must GoTo it again.
            t.GoTo(r);
            out.push_back(std::to_string(t.getInteger("Channel")) + " " + t.getString("Mode") + " " +
                          t.getString("AlphaTag"));
        }
        return out;
    }
};

} // namespace qv::channels::test
