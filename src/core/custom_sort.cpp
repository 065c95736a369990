#include "core/custom_sort.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "engine/table.h"

namespace qv::core {

using engine::EngineError;
using engine::Table;

const QStringList& customSortFieldNames() {
    static const QStringList names = {"System",  "Talkgroup", "CH_Name",   "User",      "Class",
                                      "Service", "Notes",     "Bank",      "Channel",   "Lockout",
                                      "Date",    "CustomTXT", "CustomNum", "CustomLog", "Talkgroups"};
    return names;
}

QString customSortTerm(const QString& field) {
    if (field == "Channel") return "Str(Channel)";
    if (field == "Lockout") return "Transform(Lockout,\"L\")";
    if (field == "Date") return "DTOS(DATE)"; // yyyymmdd: the text order is the date order
    if (field == "CustomNum") return "Str(CustomNum)";
    if (field == "CustomLog") return "Transform(CustomLog,\"L\")";
    return field;
}

QString buildCustomSortExpression(const QStringList& fields) {
    QStringList terms;
    for (const QString& f : fields)
        terms << "Upper(" + customSortTerm(f) + ")";
    return terms.join(" + ");
}

CustomSort::CustomSort(SettingsStore& settings, Prompter& prompter)
    : settings_(settings), prompter_(prompter) {
    expression = settings_.ReadString("Custom Index", "Default", kDefaultCustomSort);
    // Sorts stored by earlier versions keyed the date as mm/dd/yy, which orders by month first.
    expression.replace("DTOC(DATE)", "DTOS(DATE)", Qt::CaseInsensitive);
    const int count = settings_.ReadInteger("Custom Index", "Field Count", 0);
    for (int i = 0; i < count; ++i)
        fields << settings_.ReadString("Custom Index", QString::number(i), "");
}

bool CustomSort::hasSavedDefault() const {
    return settings_.ReadInteger("Custom Index", "Field Count", 0) != 0;
}

void CustomSort::save(const QStringList& entries) {
    fields = entries;
    expression = buildCustomSortExpression(entries);
    const SettingsBatch batch(settings_);
    settings_.WriteString("Custom Index", "Default", expression);
    settings_.WriteInteger("Custom Index", "Field Count", int(entries.size()));
    for (int i = 0; i < entries.size(); ++i)
        settings_.WriteString("Custom Index", QString::number(i), entries[i]);
}

void CustomSort::accept(const QStringList& entries) {
    fields = entries;
    expression = buildCustomSortExpression(entries);
    if (!hasSavedDefault() &&
        prompter_.question("No Default Custom Index Defined. Do you want to save this one as the default?"))
        save(entries);
}

bool CustomSort::reopenShared(Table& table) {
    try {
        table.close();
        table.setExclusive(false);
        table.open();
        return true;
    } catch (const EngineError& e) {
        prompter_.message(fromTable(e.what()), Prompter::Icon::Error);
        return false;
    }
}

CustomSort::Outcome CustomSort::apply(Table& table) {
    if (expression.trimmed().isEmpty()) {
        prompter_.message("No Custom Index Defined.", Prompter::Icon::Information);
        return Outcome::NoExpression;
    }
    table.close();
    table.setExclusive(true);
    try {
        table.open();
    } catch (const EngineError&) {
        prompter_.message(kExclusiveOpenFailed, Prompter::Icon::Error);
        // The program ends next; shared again, the window can still store its grid and settings.
        reopenShared(table);
        return Outcome::ExclusiveOpenFailed;
    }
    // Stored once the custom order is going to be used, so the next start comes back to it.
    settings_.WriteBool("Custom Index", "Sorted", true);
    if (!table.IndexTag(kCustomTag, toTable(expression), false, false))
        prompter_.message("Index Creation failed.", Prompter::Icon::Warning);
    if (!reopenShared(table)) return Outcome::NotSorted;
    const int tag = table.TagArea(kCustomTag);
    if (!tag || !table.SetOrder(tag)) {
        prompter_.message("Could not open index.", Prompter::Icon::Information);
        table.First();
        return Outcome::NotSorted;
    }
    table.First();
    return Outcome::Sorted;
}

bool CustomSort::normal(Table& table) {
    bool ok = reopenShared(table);
    const int tag = ok ? table.TagArea("Default") : 0;
    if (ok && (!tag || !table.SetOrder(tag))) {
        prompter_.message("Could not open index.", Prompter::Icon::Information);
        ok = false;
    }
    table.First();
    settings_.WriteBool("Custom Index", "Sorted", false);
    return ok;
}

} // namespace qv::core
