// Mass change of 100,000 visible talkgroup records through the flow the main window runs, with
// the record rules attached, the index file written at the end, and a prompter that shows nothing.
#include "core/mass_change.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "tools/talkgroup_id.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using qv::core::BulkRecords;
using qv::core::MassChangeOptions;
using qv::engine::Table;

constexpr long kRecords = 100000;

// Answers Yes and lets nothing run: what is measured is the loop, not the window system.
class QuietPrompter : public qv::core::Prompter {
public:
    void message(const QString&, Icon, const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return true; }
    void showStatus(const QString&, bool) override { cancelled_ = false; }
    void setStatusLine1(const QString& text) override { line1_ = text; }
    void setStatusLine2(const QString&) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void hideStatus() override {}
    void processEvents() override {}
    bool cancelRequested() const override { return cancelled_; }
    void setCancelRequested(bool c) override { cancelled_ = c; }
    void beep() override {}

private:
    bool cancelled_ = false;
    QString line1_;
};

// A 100,000-record talkgroup database made once per run, in 50 systems, the Default tag in force.
struct Database {
    std::filesystem::path dir;
    std::unique_ptr<qv::core::SettingsStore> settings;
    QuietPrompter prompter;
    std::unique_ptr<qv::core::TalkgroupDatabase> db;
    qv::core::TalkgroupRules rules;

    Database() {
        dir = std::filesystem::temp_directory_path() / ("qv-mass-change-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        settings = std::make_unique<qv::core::SettingsStore>(QString::fromStdString((dir / "bench.ini").string()));
        db = std::make_unique<qv::core::TalkgroupDatabase>(*settings, prompter);
        rules.easyAdd = false;
        rules.attach(db->table());
        db->newFile(QString::fromStdString((dir / "QVFILE1.DBF").string()));
        Table& t = db->table();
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

Database& database() {
    static Database d;
    return d;
}

void run(benchmark::State& state, const std::function<void(long iteration, MassChangeOptions&, Table&)>& setUp) {
    Database& d = database();
    Table& t = d.db->table();
    long iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MassChangeOptions options;
        setUp(iteration++, options, t);
        BulkRecords bulk(t, d.prompter);
        bulk.chooseOptions = [&options](long) { return options; };
        state.ResumeTiming();
        const auto result = bulk.changeVisible();
        if (result.records != kRecords) state.SkipWithError("not every record was changed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Every record visible, three fields set. (Renumbering is left out: Channel holds five digits, so
// 100,000 records cannot all take a number; the engine refuses the first that does not fit.)
void BM_MassChangeAllVisible(benchmark::State& state) {
    run(state, [](long i, MassChangeOptions& o, Table& t) {
        t.Query("");
        o.service = i % 2 ? "Fire" : "Police";
        o.customText = "Checked";
        o.bank = "A";
    });
}
BENCHMARK(BM_MassChangeAllVisible)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every record leaves the filter as it changes (the case that made the loop start over).
void BM_MassChangeLeavingTheFilter(benchmark::State& state) {
    run(state, [](long i, MassChangeOptions& o, Table& t) {
        if (i == 0) {
            t.Query("");
            BulkRecords all(t, database().prompter);
            MassChangeOptions a;
            a.user = "A";
            all.chooseOptions = [&a](long) { return a; };
            all.changeVisible();
        }
        t.Query(i % 2 ? "User=\"B\"" : "User=\"A\"");
        o.user = i % 2 ? "A" : "B";
    });
}
BENCHMARK(BM_MassChangeLeavingTheFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The talkgroup conversion, decimal to hexadecimal and back, with TalkgroupS derived on each post.
void BM_MassChangeConvertTalkgroups(benchmark::State& state) {
    run(state, [](long i, MassChangeOptions& o, Table& t) {
        t.Query("");
        o.talkgroupConversion = int(i % 2 ? qv::tools::TalkgroupConversion::HexToDecimal
                                          : qv::tools::TalkgroupConversion::DecimalToHex);
    });
}
BENCHMARK(BM_MassChangeConvertTalkgroups)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
