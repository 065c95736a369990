// The frequencies table QVFREQS.DBF: the frequencies of each system, with the memory that fills a
// new record from the one before it, the mutual-aid question, the system filter and its bulk delete.
#pragma once

#include "reftables/reference_table.h"

#include <array>

namespace qv::reftables {

inline constexpr const char* kFrequenciesFile = "QVFREQS.DBF";
// Stands for "no system chosen" at the head of every system list.
inline constexpr const char* kAllEntry = "***ALL***";

const TableLayout& frequenciesLayout();

// National police mutual-aid channels: not trunked frequencies, so adding one asks first.
inline constexpr std::array<const char*, 5> kMutualAidFrequencies = {"866.0125", "866.5125", "867.0125",
                                                                     "868.0125", "867.5125"};

// The three Easy Add check boxes of the frequencies window.
struct EasyAddOptions {
    bool easyAdd = false;      // call sign, notes and location of the record before
    bool addFrequency = false; // its frequency + 1 MHz
    bool addChannel = false;   // its channel + 1
};

// The record that was current before the last insert.
struct InsertMemory {
    std::string system, callSign, notes, location;
    long long channel = 0;
    double frequency = 0;
};

// SYSTEM="s" for the text of the system filter list; "***ALL***" counts as empty.
std::string systemFilterExpression(const std::string& listText);

class FrequenciesTable : public ReferenceTable {
  public:
    explicit FrequenciesTable(core::Prompter& prompter);

    EasyAddOptions easyAdd;
    // Called after an insert so the window can put the focus on the Frequency field.
    std::function<void()> focusFrequency;
    // Raised while a download from the scanner fills the table: no focus changes then.
    void setDownloading(bool downloading) { downloading_ = downloading; }
    bool downloading() const { return downloading_; }
    const InsertMemory& memory() const { return memory_; }

    // Apply Filter: sets the table's filter from the system filter list's text (bytes as stored).
    bool applySystemFilter(const std::string& listText);
    const std::string& systemFilterText() const { return filterText_; }

    // "Delete All In Current Filter": asks, deletes every visible record with the status dialog
    // and its Cancel, packs, and clears the filter. Returns the number deleted, -1 when not confirmed.
    long deleteAllInCurrentFilter();

    // Packing reopens the table, so the system filter is applied again afterwards.
    bool pack() override;

  private:
    bool beforeInsert(engine::Table& t);
    void afterInsert(engine::Table& t);
    bool beforePost(engine::Table& t);

    InsertMemory memory_;
    std::string filterText_;
    bool downloading_ = false;
};

} // namespace qv::reftables
