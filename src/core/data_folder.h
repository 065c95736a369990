// The user's data folder: where the program keeps its reference tables, the sample database and the
// snapshots uploads take. QUORVANE_DATA_DIR when set, else $XDG_DATA_HOME/Quorvane, else
// ~/.local/share/Quorvane; never the folder a program happens to be started from, so the program
// started from the desktop and quorvane-cli started from a terminal find the same files.
#pragma once

#include <QString>

namespace qv::core {

// The folder as the environment names it, whether or not it exists yet.
QString dataFolderPath();

// The folder, made when missing. When it cannot be made, `error` (if given) says why in the user's
// words and the path is returned all the same, so messages can name it.
QString dataFolder(QString* error = nullptr);

} // namespace qv::core
