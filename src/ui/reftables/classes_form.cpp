/*
 * Edits the classes table: a name, a colour picked from a list and a priority. The two line edits
 * are tied to their fields by the binder. The colour box is handled by hand: loadRecordExtras()
 * turns the stored colour into a list position, and ComboBox1Change() passes a picked position to
 * the table.
 */
#include "ui/reftables/classes_form.h"

#include "reftables/classes_table.h"
#include "ui/reftables/field_binder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace qv::ui {

namespace {

// The sixteen text-mode colours the names stand for, so a pick can be judged by eye.
QIcon colorSwatch(int index) {
    // Static, so the table is built once; `index` must be 0 to 15, as it is not checked.
    static const QColor colors[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                      {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                      {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    QPixmap pixmap(12, 12);
    pixmap.fill(colors[index]);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // With a one-pixel pen the outline reaches one pixel past the given size, so 11 by 11 frames
    // the full 12 by 12 pixmap. The frame keeps the white swatch visible on a white list.
    painter.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

} // namespace

// Builds the controls first, then lays them out, binds them to fields and only at the end calls
// sync(), when everything it could need to fill exists.
TClassesForm::TClassesForm(reftables::ClassesTable& classes, core::SettingsStore& settings,
                           core::Prompter& prompter, QWidget* parent)
    : ReferenceForm(classes, prompter, &settings, "ClassesView", parent), classes_(classes) {
    setObjectName("TClassesForm");
    setWindowTitle("Classes");
    ClassDBEdit = new QLineEdit(this);
    ClassDBEdit->setObjectName("ClassDBEdit");
    ClassDBEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    // The box follows the order of kColorNames, because its positions are exchanged with
    // colorPosition() and pickColor(). The remainder keeps the swatch index in range: an entry at
    // position 16 would reuse swatch 0.
    for (size_t i = 0; i < reftables::kColorNames.size(); ++i)
        ComboBox1->addItem(colorSwatch(int(i % 16)), reftables::kColorNames[i]);
    ComboBox1->setMaxVisibleItems(16);
    PriorityDBEdit = new QLineEdit(this);
    PriorityDBEdit->setObjectName("PriorityDBEdit");
    PriorityDBEdit->setToolTip(
        "Priority for *GRP.TXT files: 0 to 49 trigger tracking in the decoder program");
    PriorityDBEdit->setFixedWidth(fontMetrics().horizontalAdvance("0000") + 16);

    int row = 0;
    // The first pair is spelled out so the compiler can deduce the list's type; the others convert
    // to it. Making each field its label's buddy lets the label's Alt key move the focus there.
    for (auto [text, widget] : {std::pair<const char*, QWidget*>{"C&lass:", ClassDBEdit},
                                {"C&olor:", ComboBox1},
                                {"P&riority:", PriorityDBEdit}}) {
        auto* label = new QLabel(text, this);
        label->setBuddy(widget);
        fields_->addWidget(label, row, 0);
        fields_->addWidget(widget, row, 1, Qt::AlignLeft);
        ++row;
    }
    // The empty third column takes the spare width, so the fields stay beside their labels.
    fields_->setColumnStretch(2, 1);

    binder_->bind(ClassDBEdit, "Class");
    binder_->bind(PriorityDBEdit, "Priority");
    setFieldControl("Color", ComboBox1);
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so showing a
    // record does not write its colour back.
    connect(ComboBox1, &QComboBox::activated, this, [this](int index) { ComboBox1Change(index); });
    resize(460, 440);
    sync();
}

// Without an open table or a Color field the box is disabled. With both but no current record it
// stays enabled and shows no choice, as index -1 clears the selection. isOpen() is tested first,
// so the record and field are looked up only on an open table.
void TClassesForm::loadRecordExtras() {
    const engine::Table& t = classes_.table();
    const bool onRecord = t.isOpen() && t.currentData() && t.fieldIndex("Color") >= 0;
    ComboBox1->setEnabled(t.isOpen() && t.fieldIndex("Color") >= 0);
    ComboBox1->setCurrentIndex(onRecord ? reftables::colorPosition(t.getString("Color")) : -1);
}

// `index` is the position in the list, not a colour value. The table is changed inside run(), and
// sync() follows to bring the form up to date.
void TClassesForm::ComboBox1Change(int index) {
    if (!classes_.isOpen()) return;
    run([&] { classes_.pickColor(index); });
    sync();
}

} // namespace qv::ui
