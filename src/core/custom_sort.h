// The custom sort: the field list behind it, the key expression built from that list, and
// switching the talkgroup database between the "Custom" tag and the "Default" tag.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::engine {
class Table;
}

namespace qv::core {

class Prompter;
class SettingsStore;

inline constexpr const char* kDefaultCustomSort = "Upper(System) + Upper(Bank) + Upper(Str(Channel))";
inline constexpr const char* kCustomTag = "Custom";
inline constexpr const char* kExclusiveOpenFailed =
    "Cannot Open Table In Exclusive Mode to Create Custom Index. Close other programs(like Beaconlog) that "
    "might have the same file open, Restart Quorvane, and try again.";

// The fields the sort window offers, in its order.
const QStringList& customSortFieldNames();
// One field as a key term: numbers through Str, logicals through Transform, the date through DTOS.
QString customSortTerm(const QString& field);
// Upper(term) per field joined with " + "; an empty list gives an empty expression.
QString buildCustomSortExpression(const QStringList& fields);

class CustomSort {
  public:
    CustomSort(SettingsStore& settings, Prompter& prompter);

    // Program-wide: the expression in use and the field list behind it (read from the settings).
    QString expression;
    QStringList fields;

    bool hasSavedDefault() const;
    // "&Save": the list becomes current and is stored with its expression.
    void save(const QStringList& entries);
    // OK of the window: the list becomes current; with no stored default the user is asked
    // whether to store this one.
    void accept(const QStringList& entries);

    enum class Outcome {
        Sorted,              // the "Custom" tag is the order
        NoExpression,        // "No Custom Index Defined." was shown: the window should open
        NotSorted,           // the tag could not be made or used; the file is open in the engine's order
        ExclusiveOpenFailed, // reported; the file is open shared again and the program should end
    };
    // Rebuilds the "Custom" tag in an exclusive open and makes it the order.
    Outcome apply(engine::Table& table);
    // Back to the "Default" tag; false when it could not be used.
    bool normal(engine::Table& table);

  private:
    bool reopenShared(engine::Table& table);

    SettingsStore& settings_;
    Prompter& prompter_;
};

} // namespace qv::core
