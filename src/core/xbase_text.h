// Pieces of xBase expression text built from what the user typed.
#pragma once

#include <QString>

namespace qv::core {

// Capitals exactly as the engine's UPPER() makes them (Windows-1252), so a literal in capitals
// compares equal with UPPER(field) also for accented letters.
QString xbaseUpper(const QString& text);

// A text literal: in double quotes, or, when the text holds a double quote, in single quotes or
// brackets, so that no typed character can end the literal early.
QString xbaseLiteral(const QString& text);

} // namespace qv::core
