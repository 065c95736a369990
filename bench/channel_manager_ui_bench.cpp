// The Channel Manager over bank files of 1,000 and 100,000 rows, headless: opening the window up to
// the first painted page of the grid, and a mass change and a sort of 1,000 selected rows.
#include "channels/bank_file.h"
#include "channels/channel_mass_change.h"
#include "core/quiet_prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "ui/channels/channel_manager_form.h"

#include <QApplication>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

namespace {

struct BankFixture {
    QTemporaryDir dir;
    QString name;
    explicit BankFixture(long rows) : name("CH" + QString::number(rows) + ".DBF") {
        qv::core::QuietPrompter quiet;
        qv::channels::createBankFile(dir.filePath(name), quiet);
        qv::engine::Table t;
        t.setPath(dir.filePath(name).toStdString());
        t.setExclusive(true);
        t.open();
        qv::engine::TableBatch batch(t);
        const char* modes[] = {"FM", "NFM", "AM"};
        for (long i = 0; i < rows; ++i) {
            t.Append();
            t.setInteger("Channel", i % 1000 + 1);
            t.setString("Mode", modes[i / 1000 % 3]);
            t.setFloat("Frequency", 151.0 + 0.0125 * double(i % 8000));
            t.setString("AlphaTag", "CHANNEL " + std::to_string(i));
            t.setString("User", "User " + std::to_string(i % 40));
            t.setInteger("DelayAmt", 2);
            for (const char* f :
                 {"Trunked", "Delay", "ChannelLO", "BankLO", "Attenuate", "Tape", "BeepAlert"})
                t.setBool(f, false);
            t.Post();
        }
    }
};

BankFixture& fixture(long rows) {
    static std::map<long, std::unique_ptr<BankFixture>> made;
    auto& f = made[rows];
    if (!f) f = std::make_unique<BankFixture>(rows);
    return *f;
}

void BM_OpenToFirstPaintedPage(benchmark::State& state) {
    BankFixture& f = fixture(state.range(0));
    qv::sim::InProcessScanner sim(qv::scanner::BC780XLT);
    for (auto _ : state) {
        QTemporaryDir settingsDir;
        qv::core::SettingsStore settings(settingsDir.filePath("s.ini"));
        settings.WriteString("Channel Manager Startup File", "Directory", f.dir.path() + "/");
        settings.WriteString("Channel Manager Startup File", "Table Name", f.name);
        qv::core::QuietPrompter prompter;
        qv::scanner::ScannerLink link(sim.transport, prompter, nullptr, &sim.clock);
        qv::ui::TChannelManagerForm form(settings, prompter, link);
        form.show();
        form.DBGrid1->viewport()->repaint(); // the first page of rows drawn
        benchmark::DoNotOptimize(form.DBGrid1->model()->rowCount());
        state.PauseTiming(); // closing writes the settings: not part of opening
        form.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaintedPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// 1,000 selected rows changed (or sorted by alpha tag) in a 1,000-row file, packed at the end.
void massChange(benchmark::State& state, bool sort) {
    for (auto _ : state) {
        state.PauseTiming();
        BankFixture f(1000);
        QTemporaryDir settingsDir;
        qv::core::SettingsStore settings(settingsDir.filePath("s.ini"));
        qv::core::QuietPrompter prompter;
        qv::channels::BankFile file(settings, prompter);
        file.openFile(f.dir.filePath(f.name));
        qv::channels::ChannelRules rules(settings);
        rules.attach(file.table());
        rules.packAfterDelete = [&file] { file.pack(); };
        std::vector<long> rows;
        for (long r = 1; r <= 1000; ++r)
            rows.push_back(r);
        qv::channels::ChannelMassChangeOptions o;
        if (sort) {
            o.sortOrder = 0;
            o.descending = true;
        } else {
            o.user = "Fire";
            o.lockout = true;
            o.tone = "-100.0";
        }
        state.ResumeTiming();
        qv::channels::channelMassChange(file, rules, rows, o, prompter);
    }
}
void BM_MassChange1000Selected(benchmark::State& state) {
    massChange(state, false);
}
void BM_Sort1000Selected(benchmark::State& state) {
    massChange(state, true);
}
BENCHMARK(BM_MassChange1000Selected)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort1000Selected)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
