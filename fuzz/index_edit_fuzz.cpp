// libFuzzer target: the code that keeps an index file in step with the records, page by page.
// The input is a sequence of operations (appends, changes, deletes, recalls, packs, batches of
// them, reopens) on a small table with tags of equal keys, long keys, a descending and two unique
// tags. After every step each tag of the index file must hold exactly the entries a tag built anew
// from the records holds: same keys, same records, same order. The expected entries are computed
// here from the records alone, not by the engine's own tag builder.
#include "engine/cdx.h"
#include "engine/expression.h"
#include "engine/table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qv::engine;

struct TagSpec {
    const char* name;
    const char* expression;
    bool unique, descending;
};

// Short alphabets make equal keys common; LONGKEY's 120 bytes put few entries on a page, so pages
// split and empty out after a handful of records.
const TagSpec kTags[] = {
    {"NAME", "UPPER(NAME)", false, false},
    {"NUMDOWN", "NUM", false, true},
    {"CODE", "CODE", true, false},
    {"CODEDOWN", "CODE+NAME", true, true},
    {"LONGKEY", "LONGTEXT+STR(NUM,6)", false, false},
};

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

std::string workDir() {
    static const std::string dir = [] {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string d = base + "/qv-index-edit-fuzz-" + std::to_string(::getpid());
        std::filesystem::create_directories(d);
        return d + "/";
    }();
    return dir;
}

void create(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(workDir() + "T.CDX", ec);
    Table t;
    if (!t.CreateNew(path, 2, 4) || !t.CreateField("NAME", 'C', 12, 0) || !t.CreateField("NUM", 'N', 6, 0) ||
        !t.CreateField("CODE", 'C', 3, 0) || !t.CreateField("LONGTEXT", 'C', 114, 0) || !t.CreateExec())
        __builtin_trap();
    t.setPath(path);
    t.setExclusive(true);
    t.open();
    for (const TagSpec& s : kTags)
        if (!t.IndexTag(s.name, s.expression, s.unique, s.descending)) __builtin_trap();
}

void fillRecord(Table& t, Input& in, bool everyField) {
    static const char* kNames[] = {"alpha", "Alpha", "beta", "", "gamma", "delta", "ALPHA", "omega"};
    const unsigned which = in.byte();
    if (everyField || (which & 1)) t.setString("NAME", kNames[in.byte() % 8]);
    if (everyField || (which & 2)) t.setInteger("NUM", long(in.byte() % 5) - 2);
    if (everyField || (which & 4)) t.setString("CODE", std::string(1, char('a' + in.byte() % 4)));
    if (everyField || (which & 8))
        t.setString("LONGTEXT", std::string(60 + in.byte() % 50, char('k' + in.byte() % 3)));
}

// The tag as building it from the records gives it: (key, recno) in key order, then record order;
// a unique tag keeps the lowest-numbered record of each key. Deleted records are held too.
cdx::Tag expected(Table& t, const TagSpec& spec) {
    auto expr = Expression::parse(spec.expression, t.fields());
    const unsigned length = expr->keyLength();
    std::vector<std::pair<std::string, uint32_t>> entries;
    std::string key(length, '\0');
    for (long r = 1; r <= t.RecCount(); ++r) {
        expr->key(t.recordData(r), reinterpret_cast<uint8_t*>(key.data()));
        entries.emplace_back(key, uint32_t(r));
    }
    std::sort(entries.begin(), entries.end());
    cdx::Tag out;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (spec.unique && i > 0 && entries[i].first == entries[i - 1].first) continue;
        out.keys.insert(out.keys.end(), entries[i].first.begin(), entries[i].first.end());
        out.recnos.push_back(entries[i].second);
    }
    return out;
}

void check(const std::string& path) {
    std::ifstream file(workDir() + "T.CDX", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    const auto tags =
        cdx::read(bytes.data(), bytes.size(), [](const std::string& e) { return e == "NUM" ? 'N' : 'C'; });
    if (tags.size() != std::size(kTags)) __builtin_trap();
    Table t;
    t.setPath(path);
    t.setReadOnly(true);
    t.open();
    for (const TagSpec& spec : kTags) {
        const auto it =
            std::find_if(tags.begin(), tags.end(), [&](const cdx::Tag& t) { return t.name == spec.name; });
        if (it == tags.end()) __builtin_trap();
        const cdx::Tag want = expected(t, spec);
        if (it->recnos != want.recnos || it->keys != want.keys) {
            std::fprintf(stderr, "tag %s: %zu entries in the file, %zu built anew\n", spec.name,
                         it->recnos.size(), want.recnos.size());
            __builtin_trap();
        }
    }
}

// One operation on `t`, chosen and filled by the input.
void step(Table& t, Input& in) {
    const long count = t.RecCount();
    const long recno = count ? 1 + long(in.byte() * 256 + in.byte()) % count : 0;
    switch (in.byte() % 6) {
    case 0:
    case 1:
        t.Append();
        fillRecord(t, in, true);
        if (!t.Post()) __builtin_trap();
        break;
    case 2:
        if (!recno) break;
        t.GoTo(recno);
        t.Edit();
        fillRecord(t, in, false);
        if (!t.Post()) __builtin_trap();
        break;
    case 3:
        if (!recno) break;
        t.GoTo(recno);
        if (!t.Deleted()) t.Delete();
        break;
    case 4:
        if (!recno) break;
        t.GoTo(recno);
        t.Recall();
        break;
    default:
        break; // nothing: the check below runs on the table as it is
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = workDir() + "T.DBF";
    create(path);
    Input in(data, size);
    auto t = std::make_unique<Table>();
    auto reopen = [&](bool exclusive) {
        t = std::make_unique<Table>();
        t->setPath(path);
        t->setExclusive(exclusive);
        t->open();
        t->SetDeleted(false); // deleted records stay where GoTo puts them
    };
    reopen(false);
    try {
        while (!in.empty()) {
            const unsigned kind = in.byte() % 8;
            if (kind == 6) {
                // A batch: many changes, one upkeep of the file at its end, in place or anew.
                const unsigned n = in.byte() % 100;
                TableBatch batch(*t);
                for (unsigned i = 0; i < n && !in.empty(); ++i)
                    step(*t, in);
            } else if (kind == 7) {
                if (in.byte() % 4 == 0) {
                    reopen(true);
                    if (!t->Pack()) __builtin_trap();
                }
                reopen(false);
            } else {
                step(*t, in);
            }
            check(path);
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        __builtin_trap(); // nothing here may fail: the disk is not full and the files are ours
    }
    return 0;
}
