// The Channel Manager's grid model: the engine table in its window order, numbers in the bank
// file's display formats, and pick lists for the columns that have them.
#pragma once

#include "ui/widgets/table_model.h"

#include <QStringList>
#include <QStyledItemDelegate>

namespace qv::ui {

class ChannelTableModel : public TableModel {
    Q_OBJECT
  public:
    explicit ChannelTableModel(engine::Table& table, QObject* parent = nullptr)
        : TableModel(table, parent), channelTable_(table) {}
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    engine::Table& channelTable_;
};

// Offers a column's pick list (by its field number 1..20) while a grid cell is edited.
class PickListDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    PickListDelegate(ChannelTableModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}
    QStringList users, classes;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  private:
    QStringList listFor(int field) const;
    ChannelTableModel& model_;
};

} // namespace qv::ui
