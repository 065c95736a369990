/*
 * Shows a list of colour names and turns the picked row into a colour number. The order of
 * reftables::kColorNames is the numbering, so the first name is colour 0. ChooseGrpColor builds
 * the window for a single pick, runs it, and reads chosenColor only after an accepted answer; a
 * cancel and an empty selection both come out as -1.
 */
#include "ui/exchange/color_form.h"

#include "reftables/classes_table.h"
#include "ui/widgets/help.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

TColorForm::TColorForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TColorForm");
    setWindowTitle("*GRP.TXT Export Colors");
    auto* layout = new QVBoxLayout(this);
    ColorListBox = new QListWidget(this);
    ColorListBox->setObjectName("ColorListBox");
    // Two columns: the sixteen colours, then their "Flash " forms.
    ColorListBox->setFlow(QListView::TopToBottom);
    ColorListBox->setWrapping(true);
    ColorListBox->setResizeMode(QListView::Adjust);
    // The list is filled before it is measured: sizeHintForRow(0) has no row to measure in an
    // empty list and gives -1.
    for (const char* name : reftables::kColorNames)
        ColorListBox->addItem(name);
    // Each column exactly sixteen rows high and as wide as its longest name, so the two columns
    // fit without a scroll bar (a scroll bar takes a row's room and pushes a colour sideways).
    const int rowHeight = ColorListBox->sizeHintForRow(0);
    const int columnWidth = ColorListBox->sizeHintForColumn(0) + 16; // the widest name
    ColorListBox->setUniformItemSizes(true);
    ColorListBox->setGridSize(QSize(columnWidth, rowHeight));
    ColorListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * ColorListBox->frameWidth() + 8;
    // With rows 20 high and a frame width of 1, the frame allowance is 2 * 1 + 8 = 10 and the
    // minimum height 16 * 20 + 10 = 330.
    ColorListBox->setMinimumSize(2 * columnWidth + frame, 16 * rowHeight + frame);
    layout->addWidget(ColorListBox);
    auto* buttons = new QHBoxLayout;
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    HelpButton = new QPushButton("&Help", this);
    HelpButton->setObjectName("HelpButton");
    buttons->addStretch();
    for (QPushButton* b : {OKButton, CancelButton, HelpButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1002); });
    connect(ColorListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int TColorForm::chosenColor() const {
    const auto selected = ColorListBox->selectedItems();
    // Asks for the selection, not the current row, because a list can have a current row with
    // nothing selected.
    return selected.isEmpty() ? -1 : ColorListBox->row(selected.first());
}

int ChooseGrpColor(QWidget* parent, const std::function<int(QDialog&)>& run) {
    TColorForm form(parent);
    const int result = run ? run(form) : form.exec();
    return result == QDialog::Accepted ? form.chosenColor() : -1;
}

} // namespace qv::ui
