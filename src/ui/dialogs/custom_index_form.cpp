/*
 * Lets the user pick sort fields from a fixed list and put them in order. ListBox2 is the working
 * copy: it is filled from the sort object on opening, and the buttons between the lists change
 * only its rows. Nothing goes back to the sort object until Save or OK passes it the result of
 * entries(), so Cancel simply drops the edits made since.
 */
#include "ui/dialogs/custom_index_form.h"

#include "core/custom_sort.h"
#include "ui/widgets/help.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::ui {

// Keeps a reference to the caller's sort object, which must outlive the window.
TCustomIndexForm::TCustomIndexForm(core::CustomSort& sort, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), sort_(sort) {
    setObjectName("TCustomIndexForm");
    setWindowTitle("Custom Sort");
    auto* layout = new QGridLayout(this);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->addItems(core::customSortFieldNames());
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName("ListBox2");
    ListBox2->addItems(sort_.fields);
    // Every field shows without scrolling, and the sort list is as tall beside it.
    for (QListWidget* list : {ListBox1, ListBox2})
        list->setMinimumHeight(ListBox1->sizeHintForRow(0) * ListBox1->count() + 2 * ListBox1->frameWidth() +
                               4);
    layout->addWidget(new QLabel("Fields:", this), 0, 0);
    layout->addWidget(ListBox1, 1, 0);
    auto* middle = new QVBoxLayout;
    UseButton = button("UseButton", "&Use");
    DontUseButton = button("DontUseButton", "&Don't Use");
    MoveUpButton = button("MoveUpButton", "&Move Up");
    MoveDownButton = button("MoveDownButton", "Move Do&wn");
    ClearButton = button("ClearButton", "Clear");
    for (QPushButton* b : {UseButton, DontUseButton, MoveUpButton, MoveDownButton, ClearButton})
        middle->addWidget(b);
    middle->addStretch();
    layout->addLayout(middle, 1, 1);
    layout->addWidget(new QLabel("Sort on:", this), 0, 2);
    layout->addWidget(ListBox2, 1, 2);
    auto* buttons = new QHBoxLayout;
    SaveButton = button("SaveButton", "&Save");
    OKButton = button("OKButton", "OK");
    // Auto-default is off for all the buttons, so this is the one that Enter presses.
    OKButton->setDefault(true);
    CancelButton = button("CancelButton", "Cancel");
    HelpButton = button("HelpButton", "Help");
    buttons->addWidget(SaveButton);
    buttons->addStretch();
    for (QPushButton* b : {OKButton, CancelButton, HelpButton})
        buttons->addWidget(b);
    layout->addLayout(buttons, 2, 0, 1, 3);

    connect(UseButton, &QPushButton::clicked, this, &TCustomIndexForm::UseButtonClick);
    // The signal carries the clicked item, but the slot takes no argument; it relies on the double
    // click having made that item current.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TCustomIndexForm::UseButtonClick);
    connect(DontUseButton, &QPushButton::clicked, this, &TCustomIndexForm::DontUseButtonClick);
    connect(MoveUpButton, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(MoveDownButton, &QPushButton::clicked, this, [this] { moveSelected(+1); });
    connect(ClearButton, &QPushButton::clicked, ListBox2, &QListWidget::clear);
    // Save leaves the window open, so the user can go on editing afterwards.
    connect(SaveButton, &QPushButton::clicked, this, [this] { sort_.save(entries()); });
    connect(OKButton, &QPushButton::clicked, this, [this] {
        // The entries are handed over before accept() closes the window, so the sort object is
        // already up to date when the caller resumes.
        sort_.accept(entries());
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1004); });
}

// Reads the rows from top to bottom, so the order on screen is the order of the sort fields. An
// empty list gives an empty result.
QStringList TCustomIndexForm::entries() const {
    QStringList out;
    for (int i = 0; i < ListBox2->count(); ++i)
        out << ListBox2->item(i)->text();
    return out;
}

// An item can be current without being selected, so both are tested. The text is copied to the end
// of the sort list, and the field stays available on the left.
void TCustomIndexForm::UseButtonClick() {
    if (QListWidgetItem* item = ListBox1->currentItem(); item && item->isSelected())
        ListBox2->addItem(item->text());
}

void TCustomIndexForm::DontUseButtonClick() {
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    if (QListWidgetItem* item = ListBox2->currentItem(); item && item->isSelected()) delete item;
}

// Moves the selected row by step, -1 for up and +1 for down.
void TCustomIndexForm::moveSelected(int step) {
    const int row = ListBox2->currentRow();
    const int to = row + step;
    // The row test must come first, because currentItem() is null when there is no current row.
    // With 4 entries, row 3 and step +1 give 4, which is outside the list, so nothing moves.
    if (row < 0 || !ListBox2->currentItem()->isSelected() || to < 0 || to >= ListBox2->count()) return;
    // The row is taken out before the insertion, so the target counts positions in the shortened
    // list. From A B C D, moving row 1 down takes B out, leaving A C D, and inserting at 2 gives A
    // C B D.
    ListBox2->insertItem(to, ListBox2->takeItem(row));
    // Selects the moved row again, so repeated presses carry the same field further.
    ListBox2->setCurrentRow(to);
}

} // namespace qv::ui
