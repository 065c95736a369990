// Mass change and bulk delete of talkgroup records: every record visible under the filter, or the
// grid's selected rows, with the status dialog's progress and Cancel.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qv::engine {
class Table;
}

namespace qv::core {

class Prompter;

// One value per row of the mass change window; a row whose "Change" box is off is empty.
struct MassChangeOptions {
    std::optional<QString> system, user, cls, service, notes, bank;
    std::optional<int> renumberFrom; // Channel = a counter from here, one up per record
    std::optional<bool> lockout;
    std::optional<QString> date; // as typed: MM/DD/YYYY, MM/DD/YY or empty
    std::optional<QString> customText;
    std::optional<QString> customNumber;
    std::optional<bool> customLog;
    std::optional<int> talkgroupConversion; // the row is on; -1 when no conversion is chosen
    std::optional<bool> beepAlert;
};

// A two-digit year becomes 2000-2049 (00-49) or 1950-1999 (50-99); other texts stay as typed.
QString expandTwoDigitYear(const QString& date);

class BulkRecords {
  public:
    BulkRecords(engine::Table& table, Prompter& prompter);

    // The mass change window: shown with the number of records concerned; empty when not OK.
    std::function<std::optional<MassChangeOptions>(long count)> chooseOptions;
    // After a change of all visible records: the index order to come back to (the custom or the
    // normal order, which also re-applies the filter row). Unset: the order in force before.
    std::function<void()> restoreOrder;
    // After deleting all visible records ("&Clear Filters").
    std::function<void()> clearFilters;

    struct Result {
        bool ran = false; // the loop started
        long records = 0; // records changed or deleted
        bool cancelled = false;
    };

    Result changeVisible();
    Result changeSelected(const std::vector<long>& recnos);
    Result deleteVisible();
    Result deleteSelected(const std::vector<long>& recnos);

    // Applies the options to the current record, shows it on the status dialog and posts it.
    void MyUpdateRecord(const MassChangeOptions& options, int& renumberCounter);

  private:
    // Completes and checks the typed date and number once, so a bad one changes no record at all.
    bool prepare(MassChangeOptions& options);
    // The loop every bulk operation runs: step(i) works on item i and says whether it found a
    // record to work on; after each record pending events run and Cancel is tested. An engine
    // failure ends it; then the table batch (a change) ends, the status dialog hides and the
    // failure is shown.
    void runLoop(size_t count, Result& result, bool batched, const std::function<bool(size_t)>& step);

    engine::Table& table_;
    Prompter& prompter_;
    int progress_ = 0;
};

} // namespace qv::core
