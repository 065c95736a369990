// The main window over a 100,000-record talkgroup database, headless: opening the file up to the
// first painted page of the grid, and one keystroke in a filter list.
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "ui/main/main_form.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

constexpr long kRecords = 100000;

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath("BIG.DBF");
    Fixture() {
        qv::core::createTable(path.toStdString(), qv::core::talkgroupLayout());
        qv::engine::Table t;
        t.setPath(path.toStdString());
        t.open();
        qv::engine::TableBatch batch(t);
        const char* users[] = {"City", "County", "Circus", "State", "Transit"};
        for (long i = 0; i < kRecords; ++i) {
            t.Append();
            t.setString("System", "System " + std::to_string(i % 50));
            t.setString("Talkgroup", std::to_string(16 + i * 7 % 65000));
            t.setString("TalkgroupS", "0000000" + std::to_string(1000 + i % 9000));
            t.setString("User", users[i % 5]);
            t.setString("CH_Name", "TG " + std::to_string(i));
            t.setString("Notes", "heard on the night of record " + std::to_string(i));
            t.Post();
        }
        t.close();
        t.setExclusive(true);
        t.open();
        t.IndexTag("Default", qv::core::kDefaultTagExpression, false, false);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenToFirstPaintedPage(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QTemporaryDir settingsDir;
        qv::core::SettingsStore settings(settingsDir.filePath("s.ini"));
        settings.WriteString("Startup File", "Directory", f.dir.path() + "/");
        settings.WriteString("Startup File", "Table Name", "BIG.DBF");
        qv::core::ScriptedPrompter prompter;
        qv::ui::TMainForm form(settings, prompter);
        form.show();
        form.DBGrid2->viewport()->repaint(); // the first page of rows drawn
        benchmark::DoNotOptimize(form.DBGrid2->model()->rowCount());
        state.PauseTiming(); // closing writes the grid layout: not part of opening
        form.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenToFirstPaintedPage)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    QTemporaryDir settingsDir;
    qv::core::SettingsStore settings(settingsDir.filePath("s.ini"));
    settings.WriteString("Startup File", "Directory", f.dir.path() + "/");
    settings.WriteString("Startup File", "Table Name", "BIG.DBF");
    qv::core::ScriptedPrompter prompter;
    qv::ui::TMainForm form(settings, prompter);
    form.show();
    QLineEdit* edit = form.UserFilterComboBox->lineEdit();
    edit->clear();
    bool odd = false;
    for (auto _ : state) {
        // "C" then "Ci" and back: each keystroke re-filters 100,000 records and repaints.
        if (!odd)
            QTest::keyClick(edit, 'C');
        else
            QTest::keyClick(edit, 'i');
        if (odd) edit->clear();
        form.DBGrid2->viewport()->repaint();
        odd = !odd;
    }
    form.close();
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
