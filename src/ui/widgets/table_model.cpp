/*
 * Maps grid cells onto an engine table: rows_ turns a row into a record number, columns_ turns a
 * column into a field index, and titles_ runs parallel to columns_. refresh rebuilds the rows,
 * data reads a record's bytes when a cell is asked for, and setData writes through the table's
 * edit and post cycle. Nothing here listens to the table, so refresh has to be called after the
 * table changes.
 */
#include "ui/widgets/table_model.h"

#include "core/text_codec.h"
#include "engine/value_text.h"

#include <QColor>
#include <QFont>

namespace qv::ui {

TableModel::TableModel(engine::Table& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

void TableModel::setColumns(std::vector<int> fieldIndexes) {
    beginResetModel();
    columns_ = std::move(fieldIndexes);
    // Titles are emptied and resized with the columns, so setTitle has to come after setColumns.
    titles_.assign(columns_.size(), QString());
    endResetModel();
}

void TableModel::setTitle(int column, const QString& title) {
    if (column < 0 || column >= int(titles_.size())) return;
    titles_[size_t(column)] = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int TableModel::fieldAt(int column) const {
    if (column < 0 || column >= int(columns_.size())) return -1;
    return columns_[size_t(column)];
}

void TableModel::refresh(bool force) {
    // A new record being inserted has a row of its own at the end, and no other row stands for it;
    // after Cancel or Post the rows are read again, so a cancelled record never stays on screen.
    const bool inserting = table_.isOpen() && table_.state() == engine::Table::State::Insert;
    // The generation alone is not relied on for inserts: comparing the insert state as well makes
    // the extra row come and go. generation_ starts at the largest value, so the first call reads
    // the rows.
    if (!force && table_.generation() == generation_ && inserting == insertShown_) return;
    beginResetModel();
    insertShown_ = inserting;
    if (table_.isOpen()) {
        rows_ = table_.visibleRecords();
        // 0 marks the new record. recnoAt also gives 0 for a row out of range, so users of that
        // value check insertShown_ too.
        if (inserting) rows_.push_back(0);
        // Falls back to all fields in file order when no columns are set or there are more than
        // four per field: with 10 fields, 40 columns are kept and 41 are replaced, titles
        // included.
        if (columns_.empty() || columns_.size() > table_.fields().size() * 4) {
            columns_.clear();
            for (size_t i = 0; i < table_.fields().size(); ++i)
                columns_.push_back(int(i));
            titles_.assign(columns_.size(), QString());
        }
    } else {
        rows_.clear();
    }
    generation_ = table_.generation();
    endResetModel();
}

long TableModel::recnoAt(int row) const {
    if (row < 0 || row >= int(rows_.size())) return 0;
    return rows_[size_t(row)];
}

// A linear search, so its cost grows with the number of visible rows.
int TableModel::rowOf(long recno) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i] == uint32_t(recno)) return int(i);
    return -1;
}

int TableModel::currentRow() const {
    if (insertShown_) return int(rows_.size()) - 1;
    // A current record that the filter hides has no row and gives -1.
    return table_.isOpen() && table_.RecNo() > 0 ? rowOf(table_.RecNo()) : -1;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_.isOpen() ? 0 : int(columns_.size());
}

QString TableModel::displayText(const engine::FieldDef& field, const uint8_t* record) {
    // Logicals are read from the raw byte; one that is none of these letters, such as a blank,
    // shows as empty.
    if (field.type == 'L') {
        const uint8_t c = record[field.offset];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return QStringLiteral("True");
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return QStringLiteral("False");
        return {};
    }
    return core::fromTable(engine::valueText(field, record));
}

QString TableModel::naturalNumber(const QString& text) {
    // Without a point the zeros are part of the value, so "100" stays. "-0.00" shrinks to "-0."
    // and then "-0", and ".00" to nothing; both end as "0".
    if (!text.contains('.')) return text;
    QString out = text;
    while (out.endsWith('0'))
        out.chop(1);
    if (out.endsWith('.')) out.chop(1);
    if (out == "-0" || out.isEmpty()) out = "0";
    return out;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !table_.isOpen()) return {};
    const int field = fieldAt(index.column());
    if (field < 0 || field >= int(table_.fields().size())) return {};
    const long recno = recnoAt(index.row());
    const auto& f = table_.fields()[size_t(field)];
    // Answered before the record is fetched, since alignment depends only on the field type.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (f.type == 'N' || f.type == 'F' ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // The record being edited (or inserted) shows its edit buffer, so the grid follows the panel.
    const bool buffer = (recno == 0 && insertShown_) ||
                        (recno == table_.RecNo() && table_.state() == engine::Table::State::Edit);
    const uint8_t* rec = buffer ? table_.currentData() : table_.recordData(recno);
    if (!rec) return {};
    // In the DBF format the first byte of a record is its deletion flag, "*" when deleted.
    const bool deleted = rec[0] == '*';
    if (role == Qt::ForegroundRole) return deleted ? QVariant(QColor(Qt::gray)) : QVariant();
    if (role == Qt::FontRole) {
        if (!deleted) return {};
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Applies to the edit role too, so the editor opens with the same text as the cell and setData
    // compares like with like.
    if (naturalNumbers_ && (f.type == 'N' || f.type == 'F') && f.decimals > 0)
        return naturalNumber(displayText(f, rec));
    return displayText(f, rec);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return {};
    // A title set for the column wins, then titleOf, then the field's name; an empty title passes
    // to the next.
    if (section >= 0 && section < int(titles_.size()) && !titles_[size_t(section)].isEmpty())
        return titles_[size_t(section)];
    const int field = fieldAt(section);
    if (!table_.isOpen() || field < 0 || field >= int(table_.fields().size())) return {};
    const auto& f = table_.fields()[size_t(field)];
    if (titleOf) {
        const QString title = titleOf(f);
        if (!title.isEmpty()) return title;
    }
    return core::fromTable(f.name);
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!readOnly_ && index.isValid()) f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || readOnly_ || !index.isValid()) return false;
    const int field = fieldAt(index.column());
    const long recno = recnoAt(index.row());
    // Only a 0 that comes with the insert row means a new record; any other 0 is refused below.
    const bool newRecord = recno == 0 && insertShown_;
    if (field < 0 || (!recno && !newRecord)) return false;
    const auto& f = table_.fields()[size_t(field)];
    QString text = value.toString();
    // Leaving a cell as it was stores nothing: the record is not even put into edit mode.
    if (!newRecord && text == data(index, Qt::EditRole).toString()) return true;
    // Turns the words the grid shows back into the stored letter: "True" becomes "T", "False"
    // becomes "F", and empty text stays empty.
    if (f.type == 'L')
        text = (text == "True" || text == "T" || text == "1") ? "T" : (text.isEmpty() ? "" : "F");
    try {
        // A record already being edited is not fetched again, so changes waiting in its buffer are
        // posted together with this one. A new record is already in its insert state and needs
        // neither call.
        if (!newRecord && (table_.RecNo() != recno || table_.state() == engine::Table::State::Browse)) {
            table_.GoTo(recno);
            table_.Edit();
        }
        table_.setString(f.name, core::toTable(text));
        if (!table_.Post()) return false;
    } catch (const engine::EngineError& e) {
        // The edit is dropped before the report, so the callback does not run with it still
        // pending.
        table_.Cancel();
        if (onEditError) onEditError(core::fromTable(e.what()));
        return false;
    }
    // The whole row is announced, because another column may show the same field and Post stores
    // the whole record.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

} // namespace qv::ui
