// A talkgroup database with the reference tables beside it, for the exports and imports.
#pragma once

#include "core/talkgroup_database_fixture.h"

#include "reftables/reference_tables.h"

#include <fstream>
#include <iterator>

namespace qv::test {

struct ExchangeFixture : TalkgroupDatabaseFixture {
    reftables::ReferenceTables refs{prompter};

    void SetUp() override {
        TalkgroupDatabaseFixture::SetUp();
        refs.openAll(dir.path().string());
        ASSERT_TRUE(refs.systems.isOpen() && refs.frequencies.isOpen() && refs.classes.isOpen());
        prompter.log.clear();
    }

    static void addTo(engine::Table& table, const std::vector<std::map<std::string, std::string>>& rows) {
        for (const auto& row : rows) {
            table.Append();
            for (const auto& [field, value] : row)
                table.setString(field, value);
            ASSERT_TRUE(table.Post());
        }
    }

    QString out(const char* name) const { return QString::fromStdString(dir.file(name)); }

    static std::string slurp(const QString& path) {
        std::ifstream in(path.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void spit(const QString& path, const std::string& bytes) {
        std::ofstream o(path.toStdString(), std::ios::binary | std::ios::trunc);
        o << bytes;
    }
    // Files of the folder other than the ones the fixture made.
    std::vector<std::string> strayFiles(const std::vector<std::string>& expected) const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name == "settings.ini" || name.rfind("QV", 0) == 0) continue;
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
        }
        return out;
    }
};

} // namespace qv::test
