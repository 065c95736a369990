// Small tables the engine tests build: the talkgroup layout and helpers to fill it.
#pragma once

#include "engine/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::test {

struct FieldSpec {
    const char* name;
    char type;
    int width, decimals;
};

inline const std::vector<FieldSpec>& talkgroupFields() {
    static const std::vector<FieldSpec> f = {
        {"System", 'C', 20, 0},   {"Talkgroup", 'C', 11, 0}, {"CH_Name", 'C', 16, 0},
        {"User", 'C', 20, 0},     {"Class", 'C', 20, 0},     {"Service", 'C', 44, 0},
        {"Notes", 'C', 80, 0},    {"Bank", 'C', 4, 0},       {"Channel", 'N', 5, 0},
        {"Lockout", 'L', 1, 0},   {"Date", 'D', 8, 0},       {"CustomTXT", 'C', 20, 0},
        {"CustomNum", 'N', 9, 5}, {"CustomLog", 'L', 1, 0},  {"TalkgroupS", 'C', 11, 0},
        {"BeepAlert", 'L', 1, 0}, {"Record", 'L', 1, 0},
    };
    return f;
}

inline void createTable(const std::string& path, const std::vector<FieldSpec>& fields) {
    engine::Table t;
    ASSERT_TRUE(t.CreateNew(path, 2, static_cast<int>(fields.size())));
    for (const auto& f : fields)
        ASSERT_TRUE(t.CreateField(f.name, f.type, f.width, f.decimals)) << f.name;
    ASSERT_TRUE(t.CreateExec()) << t.lastError();
}

// Appends one record per row; values by field name as text.
inline void appendRows(engine::Table& t,
                       const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
    for (const auto& row : rows) {
        t.Append();
        for (const auto& [field, value] : row)
            t.setString(field, value);
        ASSERT_TRUE(t.Post());
    }
}

// Record numbers in the order the table walks them from First to Eof.
inline std::vector<long> walk(engine::Table& t) {
    std::vector<long> out;
    for (t.First(); !t.Eof(); t.Next()) {
        out.push_back(t.RecNo());
        if (out.size() > 100000) break;
    }
    return out;
}

inline std::vector<long> walkBack(engine::Table& t) {
    std::vector<long> out;
    for (t.Last(); !t.Bof(); t.Prior()) {
        out.push_back(t.RecNo());
        if (out.size() > 100000) break;
    }
    return out;
}

} // namespace qv::test
