// The main window's filter row (system, user, class) as an expression and as words.
#pragma once

#include <QString>

namespace qv::core {

// The entry of a choice list that means "no restriction".
inline constexpr const char* kAllEntry = "***ALL***";

struct FilterRowTexts {
    QString system, user, cls; // as typed or picked; kAllEntry counts as empty
};

// SYSTEM="s"AND USER="u"AND CLASS="c": text "=" compares as many characters as the value has, so
// an empty part matches everything and a partial one every value that begins with it (case as typed).
QString filterRowExpression(const FilterRowTexts& texts);

// Why nothing is visible, in the user's words: No records match System = "Metro" and User = "ci".
QString describeEmptyFilterRow(const FilterRowTexts& texts);

} // namespace qv::core
