// The systems table QVSYSTMS.DBF: one record per radio system, with what a scanner needs to track
// it. Other tables refer to a system by its name.
#pragma once

#include "reftables/reference_table.h"

#include <array>
#include <string_view>

namespace qv::reftables {

inline constexpr const char* kSystemsFile = "QVSYSTMS.DBF";
inline constexpr const char* kSystemsBackup = "QVSYSBAK.DBF";

const TableLayout& systemsLayout();

// The trunk-type list; `TTType` holds the position. "E2-800" stands at 0 and at 2.
inline constexpr std::array<const char*, 9> kTrunkTypes = {
    "E2-800", "E1-800", "E2-800", "E2-900", "E2-UHF", "E2-Hi", "EDACS (wide)", "EDACS (narrow)", "LTR"};
// Offered by the Brand and Type lists; any other text may be typed. "MPT1327 " keeps its blank.
inline constexpr std::array<const char*, 3> kBrandChoices = {"Motorola", "GE/Ericsson", "LTR"};
inline constexpr std::array<const char*, 6> kTypeChoices = {"Type I", "Type II",  "Type I/II",
                                                            "EDACS",  "MPT1327 ", "LTR"};

// The list position for the text of `TTType`: -1 (nothing selected) when empty or out of the list.
int trunkTypePosition(std::string_view ttTypeText);

// Which field groups the systems window shows for the selected trunk-type position (-1: none).
struct TypeStuff {
    bool blocks;     // B0-B7: E1-800 only
    bool baseOffset; // Base and OffSet: E2-UHF and E2-Hi
    bool operator==(const TypeStuff&) const = default;
};
TypeStuff ShowTypeStuff(int position);

class SystemsTable : public ReferenceTable {
  public:
    explicit SystemsTable(core::Prompter& prompter);

    // Moves to the system called `name`, ignoring case; false when there is none.
    bool findSystem(std::string_view name);
    // The user picked a trunk type: the record goes into edit mode with `TTType` = position.
    void pickTrunkType(int position);

  protected:
    // A 5-field file of an older version moves to QVSYSBAK.DBF and its records come into the
    // 17-field layout. An existing QVSYSBAK.DBF is never overwritten.
    bool needsUpgrade() const override;
    bool upgrade(const std::string& directory) override;
    void removeUpgradeLeftovers(const std::string& directory) override;
};

} // namespace qv::reftables
