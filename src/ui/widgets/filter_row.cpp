/*
 * Builds three editable lists with captions and a shared context menu, and passes their texts on
 * as the filter. An edit in a list emits changed(), after which the receiver can read texts() or
 * expression(). clear() and fill() change the lists with signals blocked, so they do not announce
 * a new filter. The menu entries only emit requests.
 */
#include "ui/widgets/filter_row.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace qv::ui {

FilterRow::FilterRow(QWidget* parent) : QWidget(parent) {
    setObjectName("FilterRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    SystemFilterComboBox = addList("SystemFilterComboBox", "SystemFilterLabel", "System:");
    UserFilterComboBox = addList("UserFilterComboBox", "UserFilterLabel", "User:");
    ClassFilterComboBox = addList("ClassFilterComboBox", "ClassFilterLabel", "Class:");
    ApplyFilter = new QToolButton(this);
    ApplyFilter->setObjectName("ApplyFilter");
    ApplyFilter->setText("&Filter Options");
    ApplyFilter->hide();
    row->addWidget(ApplyFilter);
    row->addStretch(1);
}

// Appends to the row's layout, which must therefore exist before the first call; the order of
// calls is the order from left to right.
QComboBox* FilterRow::addList(const char* name, const char* labelName, const QString& caption) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    auto* list = new QComboBox(this);
    list->setObjectName(name);
    // Must come before completer() is used below: only an editable combo box has one.
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumContentsLength(10);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Suggestions in a popup, never typed into the box: the filter takes the text as typed (a
    // prefix matches every name that begins with it), so completion must not change it unseen.
    list->completer()->setCompletionMode(QCompleter::PopupCompletion);
    list->completer()->setCaseSensitivity(Qt::CaseSensitive);
    list->addItem(core::kAllEntry);
    label->setBuddy(list);
    layout()->addWidget(label);
    layout()->addWidget(list);
    // Connected after the first entry is added, because that entry also sets the edit text and
    // would emit changed() during construction.
    connect(list, &QComboBox::editTextChanged, this, &FilterRow::changed);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(list)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            QMenu menu(this);
            menu.setObjectName("FilterPopupMenu");
            menu.addAction("&Clear Filters", this, &FilterRow::clearRequested);
            menu.addAction("&Edit Custom Filter...", this, &FilterRow::editCustomFilterRequested)
                ->setEnabled(customFilterAvailable_);
            menu.addAction("&Use Default Custom Filter", this, &FilterRow::useDefaultCustomFilterRequested)
                ->setEnabled(customFilterAvailable_);
            menu.exec(w->mapToGlobal(at));
        });
    }
    return list;
}

core::FilterRowTexts FilterRow::texts() const {
    return {SystemFilterComboBox->currentText(), UserFilterComboBox->currentText(),
            ClassFilterComboBox->currentText()};
}

void FilterRow::clear() {
    for (QComboBox* c : {SystemFilterComboBox, UserFilterComboBox, ClassFilterComboBox}) {
        // With the signals held back, changed() does not fire, so a caller that wants the cleared
        // filter applied has to do that itself.
        QSignalBlocker block(c);
        c->setEditText(core::kAllEntry);
    }
}

void FilterRow::fill(QComboBox* list, const QStringList& entries) {
    // Read before clear(), which empties the edit text too. It is put back at the end even if no
    // entry matches it: a typed "Fi" stays "Fi" when the new entries hold only "Fire".
    const QString keep = list->currentText();
    QSignalBlocker block(list);
    list->clear();
    list->addItem(core::kAllEntry);
    list->addItems(entries);
    list->setEditText(keep);
}

// A `from` at or beyond the number of entries gives an empty list.
QStringList FilterRow::entries(const QComboBox* list, int from) {
    QStringList out;
    for (int i = from; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace qv::ui
