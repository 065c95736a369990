#include "exchange/frequency_import.h"

#include "core/text_codec.h"
#include "engine/table.h"
#include "exchange/field_text.h"
#include "exchange/split_field.h"
#include "reftables/frequencies_table.h"
#include "tools/talkgroup_id.h"

#include <QFileInfo>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace qv::exchange {

const std::array<const char*, FrequencyFieldCount>& frequencyImportFields() {
    static const std::array<const char*, FrequencyFieldCount> f = {"System",   "Frequency", "Channel",
                                                                   "CallSign", "Notes",     "Location"};
    return f;
}

int frequencyImportFieldByName(const QString& name) {
    for (int i = 0; i < FrequencyFieldCount; ++i)
        if (name.compare(frequencyImportFields()[size_t(i)], Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

constexpr std::array<int, FrequencyFieldCount> kLongest = {20, 9, 5, 10, 80, 20};

std::optional<double> readDecimal(std::string_view text) {
    const size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a == std::string_view::npos) return std::nullopt;
    const std::string s(text.substr(a, b - a + 1));
    if (s.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Frequencies are kept to four decimals: compared in that form, so 866.01250 is 866.0125.
long long tenThousandths(double v) {
    return std::llround(v * 10000.0);
}

bool mutualAid(double v) {
    for (const char* f : reftables::kMutualAidFrequencies)
        if (tenThousandths(std::strtod(f, nullptr)) == tenThousandths(v)) return true;
    return false;
}

} // namespace

bool isFrequencyLine(std::string_view line) {
    return (line.size() > 0 && line[0] == 'c') || (line.size() > 1 && line[1] == 'd') ||
           (line.size() > 2 && line[2] == 'v');
}

FrequencyImportPreview previewFrequencySource(const QString& path) {
    FrequencyImportPreview p;
    if (path.endsWith(".DBF", Qt::CaseInsensitive)) {
        p.source = FrequencySource::Dbf;
        try {
            engine::Table t;
            t.setPath(path.toStdString());
            t.setReadOnly(true);
            t.open();
            int position = 1;
            for (const auto& f : t.fields()) {
                const QString name = core::fromTable(f.name);
                p.items << name;
                for (int i : {FIChannel, FIFrequency, FICallSign, FINotes, FILocation})
                    if (name.compare(frequencyImportFields()[size_t(i)], Qt::CaseInsensitive) == 0)
                        p.positions[size_t(i)] = QString::number(position);
                ++position;
            }
            p.listEnabled = true;
            p.read = true;
        } catch (const engine::EngineError& e) {
            p.error = core::fromTable(e.what());
        }
        return p;
    }
    LineReader in(path);
    if (!in.isOpen()) {
        p.error = in.error();
        return p;
    }
    std::string lines[4];
    int count = 0;
    while (count < 4 && in.next(lines[count]))
        ++count;
    if (!in.error().isEmpty()) {
        p.error = in.error();
        return p;
    }
    p.read = true;
    if (count >= 2 && isFrequencyLine(lines[1]))
        p.firstFrequencyLine = 2;
    else if (count >= 4 && isFrequencyLine(lines[3]))
        p.firstFrequencyLine = 4;
    if (p.firstFrequencyLine) {
        p.source = FrequencySource::Trunker31;
        p.items = QStringList{"Trunker31 File"};
        return p;
    }
    p.source = FrequencySource::Text;
    p.delimiter = lines[0].find('\t') != std::string::npos ? '\t' : ',';
    p.items = fieldListItems(lines[0], p.delimiter);
    p.listEnabled = lines[0].find(p.delimiter) != std::string::npos;
    return p;
}

namespace {

struct Importer {
    engine::Table& t;
    core::Prompter& prompter;
    FrequencyImportResult result;

    void fail(const QString& text) {
        result.failed = true;
        result.error = text;
        prompter.message(text, core::Prompter::Icon::Error);
    }

    // Appends, fills and posts one record; a record the table's rules refuse is dropped.
    template <class Fill> void add(Fill fill) {
        t.Append();
        try {
            fill();
        } catch (...) {
            t.Cancel();
            throw;
        }
        if (t.Post())
            ++result.posted;
        else
            t.Cancel();
    }

    void setFrequency(double v) {
        try {
            t.setFloat("Frequency", v);
        } catch (const engine::EngineError&) {
            t.clearField("Frequency"); // too wide for the field: left empty like any other non-number
        }
    }
};

// Text files and DBF tables: the limits, the duplicate and the mutual-aid tests.
void importFields(Importer& im, const std::array<int, FrequencyFieldCount>& pos, const QString& path,
                  const FrequencyImportPreview& preview, const FrequencyImportOptions& o,
                  const std::string& system) {
    engine::Table& t = im.t;

    const double lower = readDecimal(core::toTable(o.minText)).value_or(0);
    const double upper = readDecimal(core::toTable(o.maxText)).value_or(999.9999);
    double previous = 0;
    auto take = [&](const std::array<std::string, FrequencyFieldCount>& values) {
        std::optional<double> number;
        double value = previous;
        if (pos[FIFrequency]) {
            number = readDecimal(values[FIFrequency]);
            value = number.value_or(0); // text that is no number: tested as 0
        }
        const bool keep = (!o.avoidDuplicates || tenThousandths(value) != tenThousandths(previous)) &&
                          !mutualAid(value) && tenThousandths(value) >= tenThousandths(lower) &&
                          tenThousandths(value) <= tenThousandths(upper);
        previous = value;
        if (!keep) return;
        im.add([&] {
            t.setString("System", pos[FISystem] ? values[FISystem] : system);
            t.setString("CallSign", pos[FICallSign] ? values[FICallSign] : core::toTable(o.callSign));
            t.setString("Location", pos[FILocation] ? values[FILocation] : core::toTable(o.location));
            if (pos[FINotes]) t.setString("Notes", values[FINotes]);
            if (number) im.setFrequency(*number);
            if (pos[FIChannel])
                if (auto c = tools::readWholeInteger(values[FIChannel])) {
                    try {
                        t.setInteger("Channel", *c);
                    } catch (const engine::EngineError&) {
                    }
                }
        });
    };

    std::array<std::string, FrequencyFieldCount> values;
    if (preview.source == FrequencySource::Dbf) {
        engine::Table source;
        source.setPath(path.toStdString());
        source.setReadOnly(true);
        source.open();
        for (uint32_t r : source.visibleRecords()) {
            const uint8_t* rec = source.recordData(long(r));
            for (int i = 0; i < FrequencyFieldCount; ++i) {
                values[size_t(i)].clear();
                const int p = pos[size_t(i)];
                if (p >= 1 && p <= int(source.fields().size())) {
                    const engine::FieldDef& f = source.fields()[size_t(p - 1)];
                    values[size_t(i)] = (f.type == 'N' || f.type == 'F')
                                            ? shortestNumber(source.fieldText(p - 1, rec))
                                            : source.fieldText(p - 1, rec);
                }
            }
            take(values);
        }
    } else {
        LineReader in(path);
        if (!in.isOpen()) {
            im.fail(in.error());
            return;
        }
        std::string line;
        while (in.next(line)) {
            for (int i = 0; i < FrequencyFieldCount; ++i)
                values[size_t(i)] = SplitField(line, preview.delimiter, pos[size_t(i)], kLongest[size_t(i)]);
            take(values);
        }
        if (!in.error().isEmpty()) im.fail(in.error());
    }
}

} // namespace

FrequencyImportResult ImportFrequencies(engine::Table& t, const QString& path,
                                        const FrequencyImportPreview& preview,
                                        const FrequencyImportOptions& o, core::Prompter& prompter) {
    Importer im{t, prompter, {}};
    std::array<int, FrequencyFieldCount> pos{};
    if (preview.source != FrequencySource::Trunker31) {
        for (int i = 0; i < FrequencyFieldCount; ++i) {
            QString error;
            const auto p = readPosition(o.positions[size_t(i)], &error);
            if (!p) {
                im.fail(error);
                return im.result;
            }
            pos[size_t(i)] = *p;
        }
    }
    const std::string system = core::toTable(o.system);
    t.beginBatch(); // the index file is written once at the end
    try {
        if (preview.source == FrequencySource::Trunker31) {
            LineReader in(path);
            if (!in.isOpen()) im.fail(in.error());
            std::string line;
            for (int skip = 1; skip < preview.firstFrequencyLine; ++skip)
                in.next(line);
            while (in.next(line)) {
                im.add([&] {
                    t.setString("System", system);
                    const std::string column = line.size() > 3 ? line.substr(3, 8) : std::string();
                    if (auto v = readDecimal(column)) im.setFrequency(*v);
                    t.setString("Notes", line.substr(0, 3));
                    t.setBool("Control", line.size() > 1 && line[1] == 'd');
                });
            }
            if (!in.error().isEmpty()) im.fail(in.error());
        } else {
            importFields(im, pos, path, preview, o, system);
        }
    } catch (const engine::EngineError& e) {
        im.fail(core::fromTable(e.what()));
    }
    try {
        t.endBatch();
    } catch (const engine::EngineError& e) {
        if (!im.result.failed) im.fail(core::fromTable(e.what()));
    }
    return im.result;
}
} // namespace qv::exchange
