// A talkgroup database made as New makes it (Default tag, record rules), with settings and a
// scripted prompter, for the flows over the main window's table.
#pragma once

#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "core/text_codec.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::test {

struct TalkgroupDatabaseFixture : ::testing::Test {
    TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    core::TalkgroupDatabase db{settings, prompter};
    core::TalkgroupRules rules;
    engine::Table& t = db.table();

    void SetUp() override {
        rules.easyAdd = false;
        rules.attach(t);
        ASSERT_TRUE(db.newFile(QString::fromStdString(dir.file("QVFILE1.DBF"))));
        prompter.log.clear();
    }

    // One record per row, values by field name.
    void add(const std::vector<std::map<std::string, std::string>>& rows) {
        engine::TableBatch batch(t); // the index file once, not once per record
        for (const auto& row : rows) {
            t.Append();
            for (const auto& [field, value] : row)
                t.setString(field, value);
            ASSERT_TRUE(t.Post());
        }
    }

    std::string field(long recno, const char* name) {
        const long keep = t.RecNo();
        t.GoTo(recno);
        std::string v = t.getString(name);
        if (keep > 0) t.GoTo(keep);
        return v;
    }

    // `name` of every record in file order.
    std::vector<std::string> column(const char* name) {
        std::vector<std::string> out;
        for (long r = 1; r <= t.RecCount(); ++r)
            out.push_back(field(r, name));
        return out;
    }

    // `name` of the visible records in the current order.
    std::vector<std::string> walk(const char* name) {
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next())
            out.push_back(t.getString(name));
        return out;
    }
};

} // namespace qv::test
