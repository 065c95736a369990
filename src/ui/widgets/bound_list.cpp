#include "ui/widgets/bound_list.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace qv::ui {

BoundList::BoundList(QComboBox* combo) : QObject(combo), combo_(combo) {
    if (combo->isEditable()) {
        // Every change of the text outside show() and setItems() is the user's: typing, a pick
        // from the list, or the completion of what was typed.
        connect(combo, &QComboBox::editTextChanged, this, [this](const QString& text) {
            if (!updating_) userChanged(text);
        });
    } else {
        connect(combo, &QComboBox::activated, this, [this](int index) { userChanged(storedAt(index)); });
    }
}

QString BoundList::storedAt(int index) const {
    const QVariant stored = combo_->itemData(index);
    return stored.isValid() ? stored.toString() : combo_->itemText(index);
}

void BoundList::setItems(const QStringList& shown, const QStringList& stored) {
    updating_ = true;
    {
        // Adding the first entry would select it, and with it its text.
        const QSignalBlocker block(combo_);
        combo_->clear();
        for (qsizetype i = 0; i < shown.size(); ++i)
            combo_->addItem(shown[i], i < stored.size() ? QVariant(stored[i]) : QVariant());
    }
    updating_ = false;
    show(shown_);
}

void BoundList::show(const QString& value) {
    updating_ = true;
    shown_ = value;
    if (combo_->isEditable()) {
        if (combo_->currentText() != value) combo_->setEditText(value);
    } else {
        int at = -1;
        for (int i = 0; i < combo_->count() && at < 0; ++i)
            if (storedAt(i).trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0) at = i;
        // A value no entry holds is still the record's: it shows in place of a selection.
        combo_->setPlaceholderText(at < 0 ? value : QString());
        combo_->setCurrentIndex(at);
    }
    updating_ = false;
}

QString BoundList::value() const {
    if (combo_->isEditable()) return combo_->currentText();
    return combo_->currentIndex() >= 0 ? storedAt(combo_->currentIndex()) : shown_;
}

void BoundList::userChanged(const QString& value) {
    if (value == shown_) return;
    shown_ = value;
    emit picked(value);
}

} // namespace qv::ui
