/*
 * Lets the user arrange the optional columns of the channel report. Values travel from the
 * settings into columns_, then into the boxes; after that the boxes lead, and readBoxes() copies
 * them back into columns_ before the layout is arranged or the settings are saved. One index
 * stands for the same column in checks_, positions_, widths_ and columns_.columns.
 */
#include "ui/print/channel_print_form.h"

#include "core/settings_store.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QSpinBox* spin(QWidget* parent, const QString& name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    // The same range that loading clamps to, so setValue() shows a stored value unchanged.
    s->setRange(0, 9999);
    return s;
}

} // namespace

TChannelPrintForm::TChannelPrintForm(engine::Table& channelTable, core::SettingsStore& settings,
                                     QWidget* parent)
    : ReportWindow(parent), channelTable_(channelTable), settings_(settings) {
    setObjectName(QStringLiteral("TChannelPrintForm"));
    auto* layout = new QVBoxLayout(this);
    addReportButtons(layout);

    // Object names: the check box carries the column's name, the spin boxes add "SpinEdit" and
    // "WidthSpinEdit" ("Lock Out" is LockOut).
    const char* const names[6] = {"AlphaTag", "User", "Class", "Service", "Tone", "LockOut"};
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Fields to Include:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Position:"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 2);
    // names[] has to keep the order of columns_.columns, because both are read with the same
    // index.
    for (size_t i = 0; i < 6; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        checks_[i] =
            new QCheckBox(QString::fromLatin1(i == 0 ? "AlphaTag" : columns_.columns[i].caption), this);
        checks_[i]->setObjectName(name + "CheckBox");
        positions_[i] = spin(this, name + "SpinEdit");
        widths_[i] = spin(this, name + "WidthSpinEdit");
        grid->addWidget(checks_[i], int(i) + 1, 0);
        grid->addWidget(positions_[i], int(i) + 1, 1);
        grid->addWidget(widths_[i], int(i) + 1, 2);
    }
    // The named members point to the same widgets as the arrays, so either way reaches the same
    // box.
    AlphaTagCheckBox = checks_[0], UserCheckBox = checks_[1], ClassCheckBox = checks_[2];
    ServiceCheckBox = checks_[3], ToneCheckBox = checks_[4], LockOutCheckBox = checks_[5];
    AlphaTagSpinEdit = positions_[0], UserSpinEdit = positions_[1], ClassSpinEdit = positions_[2];
    ServiceSpinEdit = positions_[3], ToneSpinEdit = positions_[4], LockOutSpinEdit = positions_[5];
    AlphaTagWidthSpinEdit = widths_[0], UserWidthSpinEdit = widths_[1], ClassWidthSpinEdit = widths_[2];
    ServiceWidthSpinEdit = widths_[3], ToneWidthSpinEdit = widths_[4], LockOutWidthSpinEdit = widths_[5];
    layout->addLayout(grid);

    // The stored values into the boxes, then the arrangement they give.
    QuickRep1 = print::channelReportDesign();
    // Loading comes before the boxes are filled, and all of them are filled before PrepToPrint(),
    // which reads them back and would otherwise replace the stored values with empty ones.
    columns_.load(settings_);
    for (size_t i = 0; i < 6; ++i) {
        checks_[i]->setChecked(columns_.columns[i].include);
        positions_[i]->setValue(columns_.columns[i].position);
        widths_[i]->setValue(columns_.columns[i].width);
    }
    PrepToPrint();

    // Connected only after filling: setValue() emits valueChanged, so setting the first position
    // to 135 would run readBoxes() while the later boxes still held 0 and overwrite their loaded
    // columns.
    for (size_t i = 0; i < 6; ++i) {
        connect(checks_[i], &QCheckBox::clicked, this, &TChannelPrintForm::PrepToPrint);
        connect(positions_[i], &QSpinBox::valueChanged, this, &TChannelPrintForm::AlphaTagSpinEditChange);
        connect(widths_[i], &QSpinBox::valueChanged, this, &TChannelPrintForm::AlphaTagSpinEditChange);
    }
}

void TChannelPrintForm::readBoxes() {
    for (size_t i = 0; i < 6; ++i) {
        columns_.columns[i].include = checks_[i]->isChecked();
        columns_.columns[i].position = positions_[i]->value();
        columns_.columns[i].width = widths_[i]->value();
    }
}

void TChannelPrintForm::PrepToPrint() {
    readBoxes();
    // The qualified name picks the free function that changes the layout; the bare name would mean
    // this method.
    print::PrepToPrint(QuickRep1, columns_);
}

// A 0 typed into a box waits for the next arrangement, as the spin boxes pass through 0 while typing.
void TChannelPrintForm::AlphaTagSpinEditChange(int value) {
    // The 0 is skipped only for the preview: it still reaches columns_ with the next readBoxes(),
    // at the latest when the window closes.
    if (value > 0) PrepToPrint();
}

std::unique_ptr<print::ReportRows> TChannelPrintForm::reportRows() {
    return std::make_unique<print::ChannelReportRows>(channelTable_);
}

void TChannelPrintForm::done(int result) {
    // Picks up values that did not trigger an arrangement, such as a 0, before they are saved.
    readBoxes();
    columns_.save(settings_);
    QDialog::done(result);
}

} // namespace qv::ui
