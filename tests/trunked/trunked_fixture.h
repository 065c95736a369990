// A small trunked system in fresh tables, and a simulated scanner on a virtual clock, for the
// upload and download flows.
#pragma once

#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "engine/table.h"
#include "reftables/reference_tables.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "trunked/trunked_download.h"
#include "trunked/trunked_upload.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace qv::trunked {

using Row = std::map<std::string, std::string>;

// The user's tables: systems, frequencies and a talkgroup database, in one folder.
struct Tables {
    test::TempDir dir;
    core::ScriptedPrompter prompter;
    reftables::ReferenceTables refs{prompter};
    engine::Table talkgroups;
    core::TalkgroupRules rules;

    Tables() {
        refs.openAll(dir.path().string() + "/");
        const std::string path = dir.file("QVFILE1.DBF");
        core::createTable(path, core::talkgroupLayout());
        talkgroups.setPath(path);
        talkgroups.setExclusive(true);
        talkgroups.open();
        talkgroups.IndexTag("Default", core::kDefaultTagExpression, false, false);
        talkgroups.SetOrder(talkgroups.TagArea("Default"));
        rules.easyAdd = false;
        rules.attach(talkgroups);
    }

    static void add(engine::Table& t, const Row& row) {
        t.Append();
        for (const auto& [field, value] : row)
            t.setString(field, value);
        ASSERT_TRUE(t.Post());
    }
    void system(const Row& row) { add(refs.systems.table(), row); }
    void frequency(const Row& row) { add(refs.frequencies.table(), row); }
    void talkgroup(const Row& row) { add(talkgroups, row); }

    // Every visible record as "field=value" pairs of the named fields, in the table's order.
    static std::vector<std::string> rows(engine::Table& t, const std::vector<std::string>& fields) {
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) {
            std::string line;
            for (const auto& f : fields)
                line += (line.empty() ? "" : " ") + f + "=" + t.getString(f);
            out.push_back(line);
        }
        return out;
    }
};

// A type 1 system with three frequencies and talkgroups in lists A, B, F and J, one of them a
// scan list's tag record, one in slot 11, one locked out, one with priority and beep alert. A
// system whose name begins with the same word must stay out of every upload.
inline void addMetro(Tables& t) {
    t.system({{"System", "Metro"},
              {"TTType", "1"},
              {"Block0", "3"},
              {"Block1", "3"},
              {"Block2", "4"},
              {"Block3", "4"},
              {"Block4", "0"},
              {"Block5", "0"},
              {"Block6", "12"},
              {"Block7", "12"},
              {"EnabledSLs", "13"}});
    t.system({{"System", "Metro West"}, {"TTType", "2"}});
    t.frequency({{"System", "Metro"}, {"Frequency", "851.0125"}});
    t.frequency({{"System", "Metro"}, {"Frequency", "852.0125"}, {"Channel", "5"}});
    t.frequency({{"System", "Metro"}, {"Frequency", "853.5"}});
    t.frequency({{"System", "Metro West"}, {"Frequency", "860.0"}});
    t.talkgroup({{"System", "Metro"},
                 {"Talkgroup", "12345"},
                 {"Bank", "A"},
                 {"Channel", "1"},
                 {"CH_Name", "Fire"},
                 {"CustomLog", "T"},
                 {"BeepAlert", "T"}});
    t.talkgroup({{"System", "Metro"},
                 {"Talkgroup", "2001"},
                 {"Bank", "10"},
                 {"Channel", "3"},
                 {"CH_Name", "Police"},
                 {"Lockout", "T"}});
    t.talkgroup({{"System", "Metro"},
                 {"Talkgroup", "ScanList AT"},
                 {"Bank", "B"},
                 {"Channel", "0"},
                 {"CH_Name", "Dispatch"}});
    t.talkgroup({{"System", "Metro"},
                 {"Talkgroup", "4001"},
                 {"Bank", "B"},
                 {"Channel", "11"},
                 {"CH_Name", "Extra"},
                 {"CustomLog", "T"}});
    t.talkgroup(
        {{"System", "Metro"}, {"Talkgroup", "5001"}, {"Bank", "6"}, {"Channel", "2"}, {"CH_Name", "Mutual"}});
    t.talkgroup({{"System", "Metro West"}, {"Talkgroup", "7001"}, {"Bank", "A"}, {"Channel", "2"}});
}

// A simulated scanner of one model behind a link, on a virtual clock; every command is logged.
struct Scanner {
    explicit Scanner(core::Prompter& prompter, int model, const QString& name = {},
                     core::SettingsStore* settings = nullptr)
        : sim(model, name), link(sim.transport, prompter, settings, &sim.clock) {
        sim.line.onCommand = [this](const QByteArray& command, const QByteArray&) {
            commands << QString::fromLatin1(command);
        };
        link.setModel(model);
        link.setSpeed(sim.line.bitsPerSecond());
    }
    sim::InProcessScanner sim;
    scanner::ScannerLink link;
    QStringList commands;
};

inline QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv::trunked
