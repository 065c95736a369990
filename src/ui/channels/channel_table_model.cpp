/*
 * Supplies the text of the channel grid's cells and the editors that change it. Display and edit
 * text is read from the engine record behind the row, with step sizes put in their shown form.
 * When editing starts, the delegate looks up the column's pick list and opens an editable combo
 * box, or Qt's standard editor if there is no list. On commit the combo's text goes through
 * stepSizeStored before it reaches the model, the counterpart of the conversion made for display.
 */
#include "ui/channels/channel_table_model.h"

#include "channels/channel_grid.h"
#include "channels/channel_values.h"

#include <QComboBox>

namespace qv::ui {

QVariant ChannelTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return TableModel::data(index, role);
    const engine::Table& t = channelTable_;
    const int field = fieldAt(index.column());
    if (!index.isValid() || !t.isOpen() || field < 0 || field >= int(t.fields().size())) return {};
    const long recno = recnoAt(index.row());
    // A row being edited shows the table's working data, so values not yet posted are visible;
    // other rows come from their stored records.
    const uint8_t* rec = (recno == t.RecNo() && t.state() != engine::Table::State::Browse)
                             ? t.currentData()
                             : t.recordData(recno);
    if (!rec) return {};
    const QString text = channels::displayText(t.fields()[size_t(field)], rec);
    const bool step =
        QString::fromStdString(t.fields()[size_t(field)].name).compare("StepSize", Qt::CaseInsensitive) == 0;
    return step ? channels::stepSizeShown(text) : text;
}

QStringList PickListDelegate::listFor(int field) const {
    switch (field) {
    case 3:
        return channels::modeList();
    case 16:
        return channels::stepSizesShown();
    case 7:
        return users;
    case 8:
        return classes;
    case 14:
        return channels::delayAmountList();
    case 6:
    case 12:
    case 13:
    case 15:
    case 17:
    case 18:
    case 19:
    case 20:
        return {"True", "False"};
    default:
        return {};
    }
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    // fieldAt counts from 0 and listFor from 1, so field 2 looks up case 3, the mode list.
    const QStringList list = listFor(model_.fieldAt(index.column()) + 1);
    if (list.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->addItems(list);
    return combo;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setEditText(index.data(Qt::EditRole).toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, channels::stepSizeStored(combo->currentText()), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace qv::ui
