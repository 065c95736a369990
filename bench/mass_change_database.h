// A generated 100,000-record talkgroup database for the mass change benchmarks.
#pragma once

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace qv::bench {

constexpr long kRecords = 100000;

// A 100,000-record talkgroup database made once per run, in 50 systems, the Default tag in force.
struct Database {
    std::filesystem::path dir;
    std::unique_ptr<qv::core::SettingsStore> settings;
    std::unique_ptr<qv::core::TalkgroupDatabase> db;
    qv::core::TalkgroupRules rules;

    explicit Database(qv::core::Prompter& prompter) {
        dir = std::filesystem::temp_directory_path() / ("qv-mass-change-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        settings =
            std::make_unique<qv::core::SettingsStore>(QString::fromStdString((dir / "bench.ini").string()));
        db = std::make_unique<qv::core::TalkgroupDatabase>(*settings, prompter);
        rules.easyAdd = false;
        rules.attach(db->table());
        db->newFile(QString::fromStdString((dir / "QVFILE1.DBF").string()));
        qv::engine::Table& t = db->table();
        qv::engine::TableBatch batch(t);
        for (long i = 0; i < kRecords; ++i) {
            t.Append();
            t.setString("System", "System " + std::to_string(i % 50));
            t.setString("Talkgroup", std::to_string(16 + 32 * (i % 60000)));
            t.setString("CH_Name", "Tag " + std::to_string(i));
            t.setString("Service", "Police Department Dispatch");
            t.Post();
        }
    }
    ~Database() {
        db->close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace qv::bench
