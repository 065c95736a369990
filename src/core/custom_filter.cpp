#include "core/custom_filter.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "core/xbase_text.h"
#include "engine/table.h"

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

bool applyCustomFilter(engine::Table& table, const QString& expression, Prompter& prompter) {
    if (table.Query(toTable(expression))) return true;
    prompter.message(QString::fromStdString(table.lastError()));
    return false;
}

} // namespace qv::core
