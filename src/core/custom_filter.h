// The custom filter: the pieces its window drops into the expression, the stored default, and
// applying an expression as the talkgroup database's filter.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace qv::engine {
class Table;
}

namespace qv::core {

class Prompter;
class SettingsStore;

// The window's lists, in their order.
const QStringList& customFilterFields();
const QStringList& customFilterOperators();
const QStringList& customFilterConnectors();

enum class FilterDropSource { Field, Operator, Value, Connector };
// What dropping a list on the expression appends: Upper(field), dtoc(Date) or the bare field; the
// operator or connector as it stands; the value in capitals as a text literal.
QString customFilterDropText(FilterDropSource source, const QString& text);

QString readDefaultCustomFilter(const SettingsStore& settings);
void writeDefaultCustomFilter(SettingsStore& settings, const QString& expression);

// Why an expression cannot be a filter of the table, and where (0-based; -1 when no one place).
struct FilterProblem {
    QString why;
    int position = -1;
};
std::optional<FilterProblem> checkFilterExpression(const engine::Table& table, const QString& expression);
// "Invalid Query Expression" with the reason in the user's words.
QString invalidQueryText(const FilterProblem& problem);

// Sets the expression as the table's filter (an empty one shows every record). A refused
// expression gets "Invalid Query Expression" and leaves the filter in force untouched.
bool applyCustomFilter(engine::Table& table, const QString& expression, Prompter& prompter);

} // namespace qv::core
