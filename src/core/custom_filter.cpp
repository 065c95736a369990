#include "core/custom_filter.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "core/xbase_text.h"
#include "engine/expression.h"
#include "engine/table.h"

#include <QRegularExpression>

namespace qv::core {

const QStringList& customFilterFields() {
    static const QStringList fields = {"System",  "Talkgroup", "Ch_Name",   "User",     "Class",
                                       "Service", "Notes",     "Bank",      "Channel",  "Lockout",
                                       "Date",    "CustomTXT", "CustomNUM", "CustomLOG"};
    return fields;
}

const QStringList& customFilterOperators() {
    static const QStringList operators = {"=", "<>", ".NOT.", "$"};
    return operators;
}

const QStringList& customFilterConnectors() {
    static const QStringList connectors = {".AND.", ".OR.", ".NOT."};
    return connectors;
}

QString customFilterDropText(FilterDropSource source, const QString& text) {
    switch (source) {
    case FilterDropSource::Field:
        if (text.compare("Date", Qt::CaseInsensitive) == 0) return "dtoc(" + text + ")";
        // Numbers and logicals have no case to fold.
        for (const char* bare : {"Channel", "Lockout", "CustomNUM", "CustomLOG"})
            if (text.compare(bare, Qt::CaseInsensitive) == 0) return text;
        return "Upper(" + text + ")";
    case FilterDropSource::Value:
        return xbaseLiteral(xbaseUpper(text));
    case FilterDropSource::Operator:
    case FilterDropSource::Connector:
        return text;
    }
    return text;
}

QString readDefaultCustomFilter(const SettingsStore& settings) {
    return settings.ReadString("Custom Filters", "Default", "");
}

void writeDefaultCustomFilter(SettingsStore& settings, const QString& expression) {
    settings.WriteString("Custom Filters", "Default", expression);
}

std::optional<FilterProblem> checkFilterExpression(const engine::Table& table, const QString& expression) {
    if (expression.trimmed().isEmpty()) return std::nullopt; // shows every record
    try {
        auto parsed = engine::Expression::parse(toTable(expression), table.fields());
        if (parsed->type() == engine::ValueType::Logical) return std::nullopt;
        return FilterProblem{"it gives a value, not a true or false test for each record", -1};
    } catch (const engine::ExpressionError& e) {
        FilterProblem p;
        p.why = fromTable(e.what());
        // The engine ends a placed fault with " at N", N counting characters from 1.
        static const QRegularExpression at(" at (\\d+)$");
        if (const auto m = at.match(p.why); m.hasMatch()) {
            p.position = m.captured(1).toInt() - 1;
            p.why = p.why.left(m.capturedStart()) + QString(" at character %1").arg(p.position + 1);
        }
        return p;
    }
}

QString invalidQueryText(const FilterProblem& problem) {
    return "Invalid Query Expression: " + problem.why + ".";
}

bool applyCustomFilter(engine::Table& table, const QString& expression, Prompter& prompter) {
    if (const auto problem = checkFilterExpression(table, expression)) {
        prompter.message(invalidQueryText(*problem));
        return false;
    }
    if (table.Query(toTable(expression))) return true;
    prompter.message(QString::fromStdString(table.lastError()));
    return false;
}

} // namespace qv::core
