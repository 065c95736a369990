// Table engine benchmarks over a generated 100,000-record talkgroup table.
//
//   table_bench [google benchmark flags]   run the benchmarks
//   table_bench --make-table=FILE.DBF      only write the table (bench/compare.sh uses it)
#include "engine/cdx.h"
#include "engine/expression.h"
#include "engine/table.h"
#include "engine/table_index.h"

#include "talkgroup_rows.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qv::engine::Table;
using qv::engine::TableBatch;
using namespace qv::bench;

constexpr long kRecords = 100000;
const std::vector<Row>& rows() {
    static const std::vector<Row> r = generateRows(kRecords);
    return r;
}

// Creates the table with all rows; with a tag, it exists before the rows so the batch's end
// builds it and writes the index file, as a bulk import into a tagged table does.
void writeTable(const std::string& path, const std::vector<Row>& data, bool withTag) {
    createEmpty(path);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    if (withTag && !t.IndexTag(kTagName, kTagExpression, false, false))
        throw std::runtime_error("cannot build the tag: " + t.lastError());
    TableBatch batch(t);
    for (const Row& row : data) {
        t.Append();
        for (size_t i = 0; i < kFields.size(); ++i)
            t.setString(kFields[i].name, row[i]);
        t.Post();
    }
}

// The shared table, written once per process into a scratch directory removed at exit.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
        dir_ = pattern;
        table_ = (dir_ / "TALKGRP.DBF").string();
        writeTable(table_, rows(), true);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& table() const { return table_; }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
    std::string table_;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

void openShared(Table& t, const std::string& path) {
    t.setPath(path);
    t.open();
}

// ------------------------------------------------------------------ benchmarks

void BM_Open(benchmark::State& state) {
    const std::string& path = scratch().table();
    for (auto _ : state) {
        Table t;
        openShared(t, path);
        t.First();
        benchmark::DoNotOptimize(t.getString("System"));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

// IndexTag on an exclusive open: keys, sort and the index file written beside the table.
void BM_IndexTag(benchmark::State& state) {
    const std::string path = scratch().file("TAGBUILD.DBF");
    std::filesystem::copy_file(scratch().table(), path, std::filesystem::copy_options::overwrite_existing);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    for (auto _ : state) {
        if (!t.IndexTag(kTagName, kTagExpression, false, false)) state.SkipWithError(t.lastError().c_str());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_IndexTag)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same keys and sort without the file: what the index write adds shows against BM_IndexTag.
void BM_TagBuildInMemory(benchmark::State& state) {
    Table t;
    openShared(t, scratch().table());
    const uint16_t recordLength = static_cast<uint16_t>(t.recordData(2) - t.recordData(1));
    qv::engine::TagIndex tag(kTagName, kTagExpression, false, false,
                             qv::engine::Expression::parse(kTagExpression, t.fields()));
    for (auto _ : state) {
        tag.build(t.recordData(1), t.RecCount(), recordLength);
        benchmark::DoNotOptimize(tag.recnoAt(0));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_TagBuildInMemory)->Unit(benchmark::kMillisecond);

// The tag's index file image written and read back in memory, without the disk.
void BM_CdxWriteRead(benchmark::State& state) {
    Table t;
    openShared(t, scratch().table());
    const uint16_t recordLength = static_cast<uint16_t>(t.recordData(2) - t.recordData(1));
    qv::engine::TagIndex tag(kTagName, kTagExpression, false, false,
                             qv::engine::Expression::parse(kTagExpression, t.fields()));
    tag.build(t.recordData(1), t.RecCount(), recordLength);
    const std::vector<qv::engine::cdx::Tag> tags{tag.toCdx()};
    for (auto _ : state) {
        const std::vector<uint8_t> image = qv::engine::cdx::write(tags);
        auto back = qv::engine::cdx::read(image.data(), image.size(), [](const std::string&) { return 'C'; });
        if (back.size() != 1 || back[0].recnos.size() != size_t(kRecords)) state.SkipWithError("lost keys");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CdxWriteRead)->Unit(benchmark::kMillisecond);

void BM_QueryCount(benchmark::State& state) {
    Table t;
    openShared(t, scratch().table());
    const std::string expression = "SYSTEM=\"" + rows()[0][0] + "\"AND USER=\"\"AND CLASS=\"\"";
    long count = 0;
    for (auto _ : state) {
        if (!t.Query(expression)) state.SkipWithError("query refused");
        count = t.QueryRecCount();
    }
    state.counters["matches"] = double(count);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_QueryCount)->Unit(benchmark::kMillisecond);

void BM_LocateLast(benchmark::State& state) {
    Table t;
    openShared(t, scratch().table());
    const std::string expression = std::string("\"") + kLastMarker + "\" $ Notes";
    for (auto _ : state) {
        long found = t.Locate(expression, false);
        if (found != kRecords) state.SkipWithError("the marker was not found in the last record");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_LocateLast)->Unit(benchmark::kMillisecond);

// The program's own loop: First/Next in tag order, every field read by name.
void BM_WalkTagOrder(benchmark::State& state) {
    Table t;
    openShared(t, scratch().table());
    t.SetOrder(t.TagArea(kTagName));
    t.First(); // builds the tag outside the timing
    long seen = 0;
    for (auto _ : state) {
        seen = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            for (const auto& f : kFields)
                benchmark::DoNotOptimize(t.getString(f.name));
            ++seen;
        }
    }
    if (seen != kRecords) state.SkipWithError("the walk missed records");
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkTagOrder)->Unit(benchmark::kMillisecond);

// A view's loop: the visible rows in tag order, every field by index without moving the record.
void BM_WalkVisibleRows(benchmark::State& state) {
    Table t;
    openShared(t, scratch().table());
    t.SetOrder(t.TagArea(kTagName));
    t.First();
    const int fieldCount = static_cast<int>(t.fields().size());
    for (auto _ : state) {
        for (uint32_t r : t.visibleRecords()) {
            const uint8_t* rec = t.recordData(r);
            for (int f = 0; f < fieldCount; ++f)
                benchmark::DoNotOptimize(t.fieldText(f, rec));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WalkVisibleRows)->Unit(benchmark::kMillisecond);

// 100,000 appends in one batch into a new table with one tag, the index file written at the end.
void BM_Append(benchmark::State& state) {
    const std::vector<Row>& data = rows();
    const std::string path = scratch().file("APPEND.DBF");
    for (auto _ : state) {
        writeTable(path, data, true);
        state.PauseTiming();
        Table::DeleteTable(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.rfind("--make-table=", 0) == 0) {
            try {
                writeTable(std::string(arg.substr(13)), rows(), false);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
