/*
 * Creates the two check boxes that steer a text import, copies their ticks into the run options
 * and turns a finished tally into a closing message.
 */
#include "ui/exchange/import_run_boxes.h"

#include "core/prompter.h"

#include <QCheckBox>

namespace qv::ui {

// Dereferences both boxes, so it needs a struct filled by makeImportRunBoxes; a default-made one
// holds null pointers.
void ImportRunBoxes::applyTo(exchange::ImportRunOptions& run) const {
    run.keepGoing = keepGoing->isChecked();
    run.update = update->isChecked();
}

// Qt's parent owns the boxes and the struct just points at them; the caller still has to place
// them in a layout.
ImportRunBoxes makeImportRunBoxes(QWidget* parent) {
    ImportRunBoxes boxes;
    boxes.keepGoing = new QCheckBox(QObject::tr("Skip refused rows and import the rest"), parent);
    boxes.keepGoing->setObjectName("KeepGoingCheckBox");
    boxes.keepGoing->setToolTip(QObject::tr("Without it, a row that cannot be imported stops the import and "
                                            "nothing is added; with it, such rows are left out and listed"));
    boxes.update = new QCheckBox(QObject::tr("Update rows already stored"), parent);
    boxes.update->setObjectName("UpdateCheckBox");
    boxes.update->setToolTip(QObject::tr("Without it, a row the table holds already is skipped and counted; "
                                         "with it, the stored row takes the imported values"));
    return boxes;
}

// One refused row is enough to turn the icon into a warning.
void tellImportComplete(core::Prompter& prompter, const exchange::ImportTally& tally) {
    prompter.message("Import complete: " + tally.summary(false).join(", ") + ".",
                     tally.refused.isEmpty() ? core::Prompter::Icon::Information
                                             : core::Prompter::Icon::Warning,
                     {}, tally.refused.join("\n"));
}

} // namespace qv::ui
