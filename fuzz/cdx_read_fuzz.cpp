// libFuzzer target: cdx::read on arbitrary bytes must either return tags or throw EngineError; it must
// never read outside the input, crash or hang. Whatever it reads and cdx::write accepts must read back
// the same from the written image.
#include "engine/cdx.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using qv::engine::EngineError;
namespace cdx = qv::engine::cdx;

char keyType(const std::string&) {
    return 'C';
}

bool same(const cdx::Tag& a, const cdx::Tag& b) {
    return a.name == b.name && a.expression == b.expression && a.forExpression == b.forExpression &&
           a.unique == b.unique && a.descending == b.descending && a.keyType == b.keyType &&
           a.keyLength == b.keyLength && a.keys == b.keys && a.recnos == b.recnos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<cdx::Tag> tags;
    try {
        tags = cdx::read(data, size, keyType);
    } catch (const EngineError&) {
        return 0;
    }
    for (const auto& t : tags)
        if (t.keys.size() != t.recnos.size() * size_t(t.keyLength)) __builtin_trap();

    std::vector<uint8_t> image;
    try {
        image = cdx::write(tags); // refuses unsorted keys, odd names and the like
    } catch (const EngineError&) {
        return 0;
    }
    std::vector<cdx::Tag> again = cdx::read(image.data(), image.size(), keyType); // must not throw
    if (again.size() != tags.size()) __builtin_trap();
    // write() lists the tags by name (blank padded to 10 bytes); a fuzzed directory need not be.
    auto padded = [](const std::string& name) { return name + std::string(10 - name.size(), ' '); };
    std::stable_sort(tags.begin(), tags.end(),
                     [&](const cdx::Tag& a, const cdx::Tag& b) { return padded(a.name) < padded(b.name); });
    for (size_t i = 0; i < tags.size(); ++i)
        if (!same(tags[i], again[i])) __builtin_trap();
    return 0;
}
