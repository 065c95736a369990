// Table engine benchmarks over a generated 100,000-record talkgroup table.
//
//   table_bench [google benchmark flags]   run the benchmarks
//   table_bench --make-table=FILE.DBF      only write the table (bench/compare.sh uses it)
#include "engine/cdx.h"
#include "engine/expression.h"
#include "engine/table.h"
#include "engine/table_index.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qv::engine::Table;
using qv::engine::TableBatch;

constexpr long kRecords = 100000;
constexpr const char* kTagName = "SYSTG";
constexpr const char* kTagExpression = "UPPER(System)+UPPER(TalkgroupS)";
// Only the last record's notes hold this, so a search for it visits every record.
constexpr const char* kLastMarker = "ZQX-LAST-RECORD";

struct FieldSpec {
    const char* name;
    char type;
    int width, decimals;
};

constexpr std::array<FieldSpec, 17> kFields = {{
    {"System", 'C', 20, 0},
    {"Talkgroup", 'C', 11, 0},
    {"CH_Name", 'C', 16, 0},
    {"User", 'C', 20, 0},
    {"Class", 'C', 20, 0},
    {"Service", 'C', 44, 0},
    {"Notes", 'C', 80, 0},
    {"Bank", 'C', 4, 0},
    {"Channel", 'N', 5, 0},
    {"Lockout", 'L', 1, 0},
    {"Date", 'D', 8, 0},
    {"CustomTXT", 'C', 20, 0},
    {"CustomNum", 'N', 9, 5},
    {"CustomLog", 'L', 1, 0},
    {"TalkgroupS", 'C', 11, 0},
    {"BeepAlert", 'L', 1, 0},
    {"Record", 'L', 1, 0},
}};

// splitmix64: the same table on every platform, unlike the <random> distributions.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    long below(long n) { return static_cast<long>(next() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, size_t N> const T& pick(const std::array<T, N>& a) {
        return a[size_t(below(long(N)))];
    }

  private:
    uint64_t s_;
};

constexpr std::array<std::string_view, 25> kPlaces = {
    "Harbor City", "Lake County", "Riverside",  "Pine Valley", "North Metro", "Granite",     "Cedar Falls",
    "Bay Area",    "Westfield",   "Eastport",   "Summit",      "Oak Ridge",   "Clearwater",  "Mesa",
    "Fairview",    "Stonebridge", "Red Rock",   "Millbrook",   "Kingsport",   "Silver Lake", "Ashland",
    "Brookside",   "Hillcrest",   "Port Wayne", "State",
};
// Trunking type per system: decides how its talkgroup IDs are written.
enum class Kind { P25, Edacs, Motorola, Dmr };
constexpr std::array<std::pair<std::string_view, Kind>, 4> kKinds = {{
    {"P25", Kind::P25},
    {"EDACS", Kind::Edacs},
    {"SmartNet", Kind::Motorola},
    {"DMR", Kind::Dmr},
}};
constexpr std::array<std::string_view, 12> kUsers = {
    "Police",  "Fire",      "EMS", "Sheriff", "Public Works", "Schools", "Transit", "Hospital",
    "Airport", "Utilities", "",    "",
};
constexpr std::array<std::string_view, 10> kClasses = {
    "Law Dispatch", "Law Tac", "Fire Dispatch",  "Fire-Tac", "EMS Dispatch",
    "Interop",      "Data",    "Multi-Dispatch", "",         "",
};
constexpr std::array<std::string_view, 10> kServices = {
    "Police Department Dispatch",  "Fire Department Operations", "Emergency Medical Services",
    "County Sheriff Patrol",       "Public Works Maintenance",   "School District Buses",
    "Mutual Aid Interoperability", "Hospital Emergency Net",     "Airport Operations and Security",
    "Mobile Data Terminals",
};
constexpr std::array<std::string_view, 16> kTags = {
    "PD Disp",  "PD Tac",  "FD Disp", "FD Fireground", "EMS Main",  "SO Patrol", "DPW Roads",  "Transit Ops",
    "Hosp Net", "Airport", "Interop", "Car-to-Car",    "Detective", "Schools",   "Animal Ctl", "Events",
};
constexpr std::array<std::string_view, 24> kWords = {
    "encrypted", "patched",   "simulcast", "north",   "south",    "district", "zone",     "backup",
    "primary",   "secondary", "weekends",  "active",  "rarely",   "used",     "events",   "digital",
    "analog",    "mutual",    "aid",       "talk-in", "repeater", "site",     "downtown", "county",
};
constexpr std::array<std::string_view, 5> kCustom = {"", "", "Favorite", "Check later", "Heard 2023"};

struct System {
    std::string name;
    Kind kind;
};

std::vector<System> systems() {
    std::vector<System> out;
    for (size_t i = 0; i < 50; ++i) {
        const auto& [suffix, kind] = kKinds[i % kKinds.size()];
        out.push_back({std::string(kPlaces[i % kPlaces.size()]) + " " + std::string(suffix), kind});
    }
    return out;
}

// One record's values as text, in field order.
using Row = std::array<std::string, kFields.size()>;

std::string zeroPadded(long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, value);
    return buf;
}

// The rows one at a time, so that millions of them never sit in memory at once.
class RowSource {
  public:
    explicit RowSource(long count) : count_(count), sys_(systems()), rng_(20240611) {}
    void next(Row& row, long r);

  private:
    long count_;
    std::vector<System> sys_;
    Rng rng_;
};

void RowSource::next(Row& row, long r) {
    const long count = count_;
    const std::vector<System>& sys = sys_;
    Rng& rng = rng_;
    char buf[96];
    {
        const System& s = sys[size_t(rng.below(long(sys.size())))];
        long id = 0;
        switch (s.kind) {
        case Kind::P25:
            id = 1 + rng.below(65535);
            row[1] = std::to_string(id);
            break;
        case Kind::Edacs: {
            long agency = rng.below(16), fleet = rng.below(16), sub = rng.below(8);
            id = agency * 128 + fleet * 8 + sub;
            std::snprintf(buf, sizeof buf, "%02ld-%02ld%ld", agency, fleet, sub);
            row[1] = buf;
            break;
        }
        case Kind::Motorola:
            id = 16 * (1 + rng.below(4000));
            row[1] = std::to_string(id);
            break;
        case Kind::Dmr:
            id = 1 + rng.below(16776415);
            row[1] = std::to_string(id);
            break;
        }
        row[0] = s.name;
        std::snprintf(buf, sizeof buf, "%s %ld", std::string(rng.pick(kTags)).c_str(), 1 + rng.below(9));
        row[2] = buf;
        row[3] = rng.pick(kUsers);
        row[4] = rng.pick(kClasses);
        row[5] = rng.pick(kServices);
        std::string notes;
        for (long w = 0, n = rng.below(9); w < n; ++w) {
            if (!notes.empty()) notes += ' ';
            notes += rng.pick(kWords);
        }
        if (rng.chance(20)) notes += " since " + std::to_string(1995 + rng.below(30));
        if (r == count - 1) notes = std::string(kLastMarker) + " " + notes;
        row[6] = notes.substr(0, 80);
        row[7] = std::to_string(1 + rng.below(20));
        row[8] = std::to_string(1 + rng.below(99999));
        row[9] = rng.chance(10) ? "T" : "F";
        std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", 1995 + rng.below(30), 1 + rng.below(12),
                      1 + rng.below(28));
        row[10] = rng.chance(5) ? "" : buf;
        row[11] = rng.pick(kCustom);
        std::snprintf(buf, sizeof buf, "%.5f", 150.0 + double(rng.below(70000000)) / 100000.0);
        row[12] = rng.chance(30) ? "" : buf;
        row[13] = rng.chance(50) ? "T" : "F";
        row[14] = zeroPadded(id, 11);
        row[15] = rng.chance(5) ? "T" : "F";
        row[16] = rng.chance(15) ? "T" : "F";
    }
}

std::vector<Row> generateRows(long count) {
    RowSource source(count);
    std::vector<Row> rows(static_cast<size_t>(count));
    for (long r = 0; r < count; ++r)
        source.next(rows[size_t(r)], r);
    return rows;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = generateRows(kRecords);
    return r;
}

void createEmpty(const std::string& path) {
    Table t;
    bool ok = t.CreateNew(path, 2, int(kFields.size()));
    for (const auto& f : kFields)
        ok = ok && t.CreateField(f.name, f.type, f.width, f.decimals);
    if (!ok || !t.CreateExec()) throw std::runtime_error("cannot create " + path + ": " + t.lastError());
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

// A table of `count` generated rows with the tag, written row by row.
void writeSizedTable(const std::string& path, long count) {
    createEmpty(path);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    if (!t.IndexTag(kTagName, kTagExpression, false, false))
        throw std::runtime_error("cannot build the tag: " + t.lastError());
    RowSource source(count);
    Row row;
    TableBatch batch(t);
    for (long r = 0; r < count; ++r) {
        source.next(row, r);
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
    // A table of `count` records with the tag, written on first use.
    const std::string& sized(long count) {
        auto [it, fresh] = sized_.try_emplace(count);
        if (fresh) {
            it->second = file("SIZED" + std::to_string(count) + ".DBF");
            writeSizedTable(it->second, count);
        }
        return it->second;
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

  private:
    std::filesystem::path dir_;
    std::string table_;
    std::map<long, std::string> sized_;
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

// ------------------------------------------------------------------ cost that follows the work
// Open and single-record writes at 100,000, 1,000,000 and 3,000,000 records: their cost should
// grow with what they touch, not with the table.

void sizes(benchmark::internal::Benchmark* b) {
    for (long n : {100000L, 1000000L, 3000000L})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

void BM_OpenAt(benchmark::State& state) {
    const std::string& path = scratch().sized(state.range(0));
    for (auto _ : state) {
        Table t;
        openShared(t, path);
        t.First();
        benchmark::DoNotOptimize(t.getString("System"));
    }
}
BENCHMARK(BM_OpenAt)->Apply(sizes);

enum class Write { Append, Change, Delete };

// One record written by an open table, the way a command or the program writes it: the record
// and its tag entry on disk.
void singleWrite(benchmark::State& state, Write kind) {
    const std::string& path = scratch().sized(state.range(0));
    Table t;
    openShared(t, path);
    t.SetOrder(t.TagArea(kTagName));
    Rng rng(7);
    for (auto _ : state) {
        state.PauseTiming();
        const long recno = 1 + rng.below(t.RecCount());
        t.GoTo(recno);
        state.ResumeTiming();
        switch (kind) {
        case Write::Append:
            t.Append();
            t.setString("System", "Zulu Bench");
            t.setString("TalkgroupS", "00000000042");
            break;
        case Write::Change:
            t.Edit();
            t.setString("System", "Changed " + std::to_string(recno % 97));
            break;
        case Write::Delete:
            t.Delete();
            break;
        }
        if (kind != Write::Delete && !t.Post()) state.SkipWithError("refused");
    }
}
void BM_AppendOneAt(benchmark::State& state) {
    singleWrite(state, Write::Append);
}
void BM_ChangeOneAt(benchmark::State& state) {
    singleWrite(state, Write::Change);
}
void BM_DeleteOneAt(benchmark::State& state) {
    singleWrite(state, Write::Delete);
}
BENCHMARK(BM_AppendOneAt)->Apply(sizes);
BENCHMARK(BM_ChangeOneAt)->Apply(sizes);
BENCHMARK(BM_DeleteOneAt)->Apply(sizes);

// Pack of a million records of which every tenth is deleted, with the tag rebuilt.
void BM_PackAt(benchmark::State& state) {
    const std::string copy = scratch().file("PACK.DBF");
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(scratch().sized(state.range(0)), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(scratch().file("PACK.CDX"));
        Table t;
        t.setPath(copy);
        t.setExclusive(true);
        t.open();
        {
            TableBatch batch(t);
            for (long r = 1; r <= t.RecCount(); r += 10) {
                t.GoTo(r);
                t.Delete();
            }
        }
        state.ResumeTiming();
        if (!t.Pack()) state.SkipWithError(t.lastError().c_str());
    }
}
BENCHMARK(BM_PackAt)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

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
