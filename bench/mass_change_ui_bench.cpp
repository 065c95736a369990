// Mass change of 100,000 visible records as the program runs it: the status dialog shows each
// talkgroup and its progress, and window events run after every record so Cancel can be pressed.
#include "mass_change_database.h"

#include "core/mass_change.h"
#include "ui/dialogs/gui_prompter.h"
#include "ui/dialogs/status_dialog.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using qv::bench::kRecords;

// The program's prompter, with the question answered Yes instead of waiting for a click.
class YesPrompter : public qv::ui::GuiPrompter {
  public:
    using GuiPrompter::GuiPrompter;
    bool question(const QString&, const QString&) override { return true; }
};

void BM_MassChangeWithStatusDialog(benchmark::State& state) {
    qv::ui::TStatusDialog status;
    YesPrompter prompter(nullptr, &status);
    static qv::bench::Database d(prompter);
    qv::engine::Table& t = d.db->table();
    long iteration = 0;
    for (auto _ : state) {
        qv::core::MassChangeOptions options;
        options.service = iteration++ % 2 ? "Fire" : "Police";
        qv::core::BulkRecords bulk(t, prompter);
        bulk.chooseOptions = [&options](long) { return options; };
        if (bulk.changeVisible().records != kRecords) state.SkipWithError("not every record was changed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_MassChangeWithStatusDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
