/*
 * Checks names before they are written and finds fields by name, with plain ASCII ranges so that
 * the locale plays no part.
 */
#include "engine/field.h"

namespace qv::engine {

static bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        // Subtracting 32 turns 'a' (97) into 'A' (65); bytes above 127 must match exactly.
        if (x >= 'a' && x <= 'z') x -= 32;
        if (y >= 'a' && y <= 'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

bool validName(std::string_view name) {
    auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // The empty test comes first because name[0] needs a character.
    if (name.empty() || name.size() > 10 || !letter(name[0])) return false;
    for (unsigned char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
    return true;
}

int findField(const FieldList& fields, std::string_view name) {
    // With duplicate names the lowest index wins.
    for (size_t i = 0; i < fields.size(); ++i)
        if (equalsIgnoreCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

} // namespace qv::engine
