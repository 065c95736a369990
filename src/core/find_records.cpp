#include "core/find_records.h"

#include "core/prompter.h"
#include "core/text_codec.h"
#include "core/xbase_text.h"
#include "engine/table.h"

#include <QStringList>
#include <array>

namespace qv::core {

namespace {

const char* const kAll = "***ALL***";

struct Criterion {
    const char* field;
    QString text;
};

std::array<Criterion, 8> criteriaInOrder(const FindCriteria& c) {
    auto choice = [](const QString& t) { return t == kAll ? QString() : t; };
    return {{{"System", choice(c.system)},
             {"Talkgroup", c.talkgroup},
             {"CH_Name", c.channelName},
             {"User", choice(c.user)},
             {"Class", choice(c.cls)},
             {"Service", c.service},
             {"Notes", c.notes},
             {"CustomTXT", c.customText}}};
}

FindResult locate(engine::Table& table, const QString& expression, bool continuing, Prompter& prompter,
                  QString& statusText, const char* notFound) {
    const std::string text = expression.trimmed().isEmpty() ? std::string(".T.") : toTable(expression);
    const long found = table.Locate(text, continuing);
    if (found > 0) {
        statusText = "Found";
        return FindResult::Found;
    }
    if (found < 0) {
        statusText = QString::fromStdString(table.lastError());
        prompter.message(statusText);
        return FindResult::Invalid;
    }
    prompter.beep();
    statusText = notFound;
    return FindResult::NotFound;
}

} // namespace

QString buildFindExpression(const FindCriteria& c) {
    const auto criteria = criteriaInOrder(c);
    if (c.fromBeginning) {
        QString out;
        for (const auto& [field, text] : criteria) {
            if (!out.isEmpty()) out += "AND ";
            if (c.caseSensitive)
                out += QString(field) + "=" + xbaseLiteral(text);
            else
                out += "UPPER(" + QString(field) + ")=" + xbaseLiteral(xbaseUpper(text));
        }
        return out;
    }
    if (!c.anyField.isEmpty())
        return xbaseLiteral(xbaseUpper(c.anyField)) +
               "$Upper(System)+Upper(Talkgroup)+Upper(CH_Name)+Upper(User)+Upper(Class)+Upper(Service)+"
               "Upper(Notes)+Upper(CustomTXT)+Upper(Bank)";
    QStringList terms;
    for (const auto& [field, text] : criteria) {
        if (text.isEmpty()) continue;
        // The System term has always been spelt Upper; the engine does not mind either way.
        const QString upper = QString(field) == "System" ? "Upper(" : "UPPER(";
        terms << xbaseLiteral(xbaseUpper(text)) + "$" + upper + field + ")";
    }
    return terms.join(" AND ");
}

FindResult findFirst(engine::Table& table, const QString& expression, Prompter& prompter,
                     QString& statusText) {
    table.First();
    return locate(table, expression, false, prompter, statusText, "No Match Found");
}

FindResult findNext(engine::Table& table, const QString& expression, Prompter& prompter,
                    QString& statusText) {
    return locate(table, expression, true, prompter, statusText, "No More Matches Found");
}

} // namespace qv::core
