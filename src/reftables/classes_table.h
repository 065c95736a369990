// The classes table QVCLSSES.DBF: kinds of service, each with the colour and priority that the
// *GRP.TXT export writes.
#pragma once

#include "reftables/reference_table.h"

#include <array>
#include <string_view>

namespace qv::reftables {

inline constexpr const char* kClassesFile = "QVCLSSES.DBF";
// An older 1-field classes file passes through this copy while it is upgraded.
inline constexpr const char* kClassesScratchCopy = "TEMPXZY.DBF";

const TableLayout& classesLayout();

// The colour list; `Color` holds the position, 16 to 31 being the "Flash " forms of 0 to 15.
inline constexpr std::array<const char*, 32> kColorNames = {"BLACK",
                                                            "BLUE",
                                                            "GREEN",
                                                            "CYAN",
                                                            "RED",
                                                            "MAGENTA",
                                                            "BROWN",
                                                            "WHITE",
                                                            "DARKGRAY",
                                                            "LIGHTBLUE",
                                                            "LIGHTGREEN",
                                                            "LIGHTCYAN",
                                                            "LIGHTRED",
                                                            "LIGHTMAGENTA",
                                                            "YELLOW",
                                                            "BRIGHTWHITE",
                                                            "Flash BLACK",
                                                            "Flash BLUE",
                                                            "Flash GREEN",
                                                            "Flash CYAN",
                                                            "Flash RED",
                                                            "Flash MAGENTA",
                                                            "Flash BROWN",
                                                            "Flash WHITE",
                                                            "Flash DARKGRAY",
                                                            "Flash LIGHTBLUE",
                                                            "Flash LIGHTGREEN",
                                                            "Flash LIGHTCYAN",
                                                            "Flash LIGHTRED",
                                                            "Flash LIGHTMAGENTA",
                                                            "Flash YELLOW",
                                                            "Flash BRIGHTWHITE"};
inline constexpr int kNewClassColor = 7; // WHITE

// The colour-list position for the text of `Color`: empty reads as 0; -1 when not in the list.
int colorPosition(std::string_view colorText);

class ClassesTable : public ReferenceTable {
  public:
    explicit ClassesTable(core::Prompter& prompter);

    // The user picked a colour: edit mode, `Color` = position, posted at once.
    bool pickColor(int position);

  protected:
    // A 1-field file of an older version keeps its class names: they go through TEMPXZY.DBF into
    // the 3-field layout, and the copy is removed.
    bool needsUpgrade() const override;
    bool upgrade(const std::string& directory) override;
    void removeUpgradeLeftovers(const std::string& directory) override;
};

} // namespace qv::reftables
