// What the text import windows share with quorvane-cli's --keep-going and --update: two check
// boxes, and the closing message that names the rows refused.
#pragma once

#include "exchange/import_values.h"

class QCheckBox;
class QWidget;

namespace qv::core {
class Prompter;
}

namespace qv::ui {

struct ImportRunBoxes {
    QCheckBox* keepGoing = nullptr; // off: one refused row imports nothing
    QCheckBox* update = nullptr;    // off: a row stored already is skipped and counted
    void applyTo(exchange::ImportRunOptions& run) const;
};

ImportRunBoxes makeImportRunBoxes(QWidget* parent);

// "Import complete: 3 added, 1 refused." with every refused row, by line, field and value, below it.
void tellImportComplete(core::Prompter& prompter, const exchange::ImportTally& tally);

} // namespace qv::ui
