// Generated talkgroup tables for the table benchmarks: the same rows on every platform.
#pragma once

#include "engine/table.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv::bench {

using qv::engine::Table;
using qv::engine::TableBatch;

// Generates made-up talkgroup records from a seeded random generator and writes them into tables.
// RowSource draws one row per call from a single random stream, so a row depends on all the draws
// before it and rows have to be taken in order. generateRows keeps the rows in memory, while
// writeSizedTable streams them into a table that createEmpty has just made. Both start from the
// same seed, and the values of a row stand in the order of kFields.
constexpr const char* kTagName = "SYSTG";
// TalkgroupS is zero-padded, so within a system the text order of the keys is also the numeric
// order of the IDs.
constexpr const char* kTagExpression = "UPPER(System)+UPPER(TalkgroupS)";
// Only the last record's notes hold this, so a search for it visits every record.
constexpr const char* kLastMarker = "ZQX-LAST-RECORD";

struct FieldSpec {
    const char* name;
    char type;
    int width, decimals;
};

// The position here is the index into Row, and RowSource::next fills those indexes by literal
// number; a field added in the middle shifts every number after it. Values are sized to fit:
// "Cedar Falls SmartNet" takes exactly the 20 characters of System.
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
    // Each call moves the state on by a fixed step and returns a scrambled copy of it. The
    // arithmetic relies on unsigned 64-bit wraparound.
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be above zero, as it is the divisor.
    long below(long n) { return static_cast<long>(next() % static_cast<uint64_t>(n)); }
    // Uses up one draw whatever the result: chance(20) is true for 0 to 19 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    // Entries are equally likely, so a value listed twice in an array comes up twice as often.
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
// The two empty entries leave about one record in six without a user.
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

// Walks both lists in step. 25 places and 4 kinds share no factor, so the second pass gives each
// place another kind (Harbor City is P25 at 0 and EDACS at 25) and all 50 names differ.
inline std::vector<System> systems() {
    std::vector<System> out;
    for (size_t i = 0; i < 50; ++i) {
        const auto& [suffix, kind] = kKinds[i % kKinds.size()];
        out.push_back({std::string(kPlaces[i % kPlaces.size()]) + " " + std::string(suffix), kind});
    }
    return out;
}

// One record's values as text, in field order.
using Row = std::array<std::string, kFields.size()>;

// A value longer than the width is not cut; 42 at width 11 gives "00000000042".
inline std::string zeroPadded(long value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, value);
    return buf;
}

// The rows one at a time, so that millions of them never sit in memory at once.
class RowSource {
  public:
    // The seed is fixed and count only tells which row is last, so a short table and a long one
    // begin with the same rows.
    explicit RowSource(long count) : count_(count), sys_(systems()), rng_(20240611) {}
    // Overwrites all the values, so one Row can be reused. The zero-based r only decides whether
    // the marker is added; it doesn't select a row.
    void next(Row& row, long r);

  private:
    long count_;
    std::vector<System> sys_;
    Rng rng_;
};

inline void RowSource::next(Row& row, long r) {
    const long count = count_;
    const std::vector<System>& sys = sys_;
    Rng& rng = rng_;
    char buf[96];
    {
        const System& s = sys[size_t(rng.below(long(sys.size())))];
        long id = 0;
        // Each case sets both the text for Talkgroup and the numeric id that TalkgroupS is made
        // from further down.
        switch (s.kind) {
        case Kind::P25:
            id = 1 + rng.below(65535);
            row[1] = std::to_string(id);
            break;
        case Kind::Edacs: {
            long agency = rng.below(16), fleet = rng.below(16), sub = rng.below(8);
            // Packs the three parts into one number: agency 5, fleet 3, sub 2 give 640 + 24 + 2 =
            // 666, written as "05-032". The largest is 2047.
            id = agency * 128 + fleet * 8 + sub;
            std::snprintf(buf, sizeof buf, "%02ld-%02ld%ld", agency, fleet, sub);
            row[1] = buf;
            break;
        }
        case Kind::Motorola:
            // Multiples of 16 only, from 16 to 64000.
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
        // The word count, 0 to 8, is drawn once in the loop's initializer, not on each pass.
        for (long w = 0, n = rng.below(9); w < n; ++w) {
            if (!notes.empty()) notes += ' ';
            notes += rng.pick(kWords);
        }
        if (rng.chance(20)) notes += " since " + std::to_string(1995 + rng.below(30));
        // The marker goes in front so that the cut to 80 characters below can't remove it.
        if (r == count - 1) notes = std::string(kLastMarker) + " " + notes;
        // Cuts to the width of Notes: eight nine-letter words with spaces make 79 characters, and
        // " since 2020" brings them to 90.
        row[6] = notes.substr(0, 80);
        row[7] = std::to_string(1 + rng.below(20));
        row[8] = std::to_string(1 + rng.below(99999));
        row[9] = rng.chance(10) ? "T" : "F";
        // Year, month and day as eight digits; days stop at 28, so the date exists in every month.
        std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", 1995 + rng.below(30), 1 + rng.below(12),
                      1 + rng.below(28));
        // The date is drawn even when it is then left blank, which keeps the number of draws the
        // same either way.
        row[10] = rng.chance(5) ? "" : buf;
        row[11] = rng.pick(kCustom);
        // Runs from 150.00000 to 849.99999, nine characters, which just fills CustomNum.
        std::snprintf(buf, sizeof buf, "%.5f", 150.0 + double(rng.below(70000000)) / 100000.0);
        row[12] = rng.chance(30) ? "" : buf;
        row[13] = rng.chance(50) ? "T" : "F";
        row[14] = zeroPadded(id, 11);
        row[15] = rng.chance(5) ? "T" : "F";
        row[16] = rng.chance(15) ? "T" : "F";
    }
}

// Holds every row in memory at once; for large tables writeSizedTable keeps only one.
inline std::vector<Row> generateRows(long count) {
    RowSource source(count);
    std::vector<Row> rows(static_cast<size_t>(count));
    for (long r = 0; r < count; ++r)
        source.next(rows[size_t(r)], r);
    return rows;
}

inline void createEmpty(const std::string& path) {
    Table t;
    bool ok = t.CreateNew(path, 2, int(kFields.size()));
    // After the first failure no more fields are created, so lastError() still tells of that one
    // in the exception.
    for (const auto& f : kFields)
        ok = ok && t.CreateField(f.name, f.type, f.width, f.decimals);
    if (!ok || !t.CreateExec()) throw std::runtime_error("cannot create " + path + ": " + t.lastError());
}

// A table of `count` generated rows with the tag, written row by row.
inline void writeSizedTable(const std::string& path, long count) {
    // createEmpty's own Table is gone when it returns, so the new file is opened afresh here,
    // exclusively.
    createEmpty(path);
    Table t;
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    if (!t.IndexTag(kTagName, kTagExpression, false, false))
        throw std::runtime_error("cannot build the tag: " + t.lastError());
    RowSource source(count);
    Row row;
    // Declared after the table so that it is destroyed first and the batch ends while the table
    // still exists.
    TableBatch batch(t);
    for (long r = 0; r < count; ++r) {
        source.next(row, r);
        t.Append();
        for (size_t i = 0; i < kFields.size(); ++i)
            t.setString(kFields[i].name, row[i]);
        t.Post();
    }
}

} // namespace qv::bench
