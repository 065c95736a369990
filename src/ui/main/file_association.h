// Which program the desktop opens a file with; nothing is run without one.
#pragma once

#include <QString>

namespace qv::ui {

// The desktop entry (or program) associated with the file's type, or empty when none is known.
QString associatedApplication(const QString& path);
// Opens the file with its associated program; the name travels as one argument, never through a
// shell. False when nothing is associated.
bool openWithAssociation(const QString& path);

} // namespace qv::ui
