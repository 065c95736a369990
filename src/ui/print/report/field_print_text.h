// A field's value as reports print it.
#pragma once

#include "engine/field.h"

#include <QString>
#include <cstdint>

namespace qv::print {

// Character fields without trailing blanks, numbers in their shortest decimal form (7, 2.5, 0.5),
// logicals "True"/"False", dates MM/DD/YYYY; a blank number, logical or date prints nothing.
QString printText(const engine::FieldDef& field, const uint8_t* record);

} // namespace qv::print
