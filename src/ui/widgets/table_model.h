// A grid model over one engine table: rows are the table's visible records in its current order
// and filter, read lazily, so 100,000 records cost one list of record numbers.
#pragma once

#include "engine/table.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace qv::ui {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit TableModel(engine::Table& table, QObject* parent = nullptr);

    // Columns show these fields (0-based field indexes); by default every field in file order.
    void setColumns(std::vector<int> fieldIndexes);
    const std::vector<int>& columns() const { return columns_; }
    int fieldAt(int column) const;
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Text shown as column titles instead of the field names.
    void setTitle(int column, const QString& title);

    // Re-reads the visible records when the table changed since the last look.
    void refresh(bool force = false);
    long recnoAt(int row) const; // 0 for the new record of an insert
    int rowOf(long recno) const; // -1 when not visible
    // The row of the table's current record: the last row while a new record is being inserted.
    int currentRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Reports why an edit was refused (bad number, bad date, a rule that said no).
    std::function<void(const QString&)> onEditError;

    // The text a user sees for a field value: logicals as True/False.
    static QString displayText(const engine::FieldDef& field, const uint8_t* record);
    // A number without the zeros its field's decimals add: "3.00000" shows as 3, "2.50000" as 2.5.
    static QString naturalNumber(const QString& text);
    // Numbers in their natural form (for fields whose decimals say nothing, like a custom number).
    void setNaturalNumbers(bool on) { naturalNumbers_ = on; }
    // Column titles by field, for fields whose stored name is not what a user reads.
    std::function<QString(const engine::FieldDef& field)> titleOf;

  private:
    engine::Table& table_;
    std::vector<int> columns_;
    std::vector<QString> titles_;
    std::vector<uint32_t> rows_;
    uint64_t generation_ = ~uint64_t(0);
    bool insertShown_ = false; // rows_ ends with the new record's row (record number 0)
    bool readOnly_ = false;
    bool naturalNumbers_ = false;
};

} // namespace qv::ui
