// Mass change of 100,000 visible talkgroup records through the flow the main window runs, with
// the record rules attached, the index file written at the end, and a prompter that shows nothing.
#include "mass_change_database.h"

#include "core/mass_change.h"
#include "core/quiet_prompter.h"
#include "tools/talkgroup_id.h"

#include <benchmark/benchmark.h>

namespace {

using qv::core::BulkRecords;
using qv::core::MassChangeOptions;
using qv::engine::Table;

using qv::bench::kRecords;

// Answers Yes and lets nothing run: what is measured is the loop, not the window system.
class QuietPrompter : public qv::core::QuietPrompter {
  public:
    bool question(const QString&, const QString&) override { return true; }
};

QuietPrompter& quiet() {
    static QuietPrompter p;
    return p;
}

qv::bench::Database& database() {
    static qv::bench::Database d(quiet());
    return d;
}

void run(benchmark::State& state,
         const std::function<void(long iteration, MassChangeOptions&, Table&)>& setUp) {
    qv::bench::Database& d = database();
    Table& t = d.db->table();
    long iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MassChangeOptions options;
        setUp(iteration++, options, t);
        BulkRecords bulk(t, quiet());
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
            BulkRecords all(t, quiet());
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
