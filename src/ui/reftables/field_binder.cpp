#include "ui/reftables/field_binder.h"

#include "core/text_codec.h"
#include "engine/table.h"
#include "reftables/reference_table.h"
#include "ui/widgets/bound_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace qv::ui {

FieldBinder::FieldBinder(engine::Table& table, QObject* parent) : QObject(parent), table_(table) {}

void FieldBinder::bind(QLineEdit* edit, const char* field, bool upperCase) {
    bindings_.push_back({edit, field});
    if (table_.isOpen()) {
        const int index = table_.fieldIndex(field);
        if (index >= 0) {
            const auto& f = table_.fields()[size_t(index)];
            edit->setMaxLength(f.width);
            if (f.type == 'N' || f.type == 'F')
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(f.decimals ? R"(^-?\d*\.?\d*$)" : R"(^-?\d*$)"), edit));
        }
    }
    connect(edit, &QLineEdit::textEdited, this,
            [this, edit, field = std::string(field), upperCase](QString text) {
                if (upperCase && text != text.toUpper()) {
                    const int cursor = edit->cursorPosition();
                    text = text.toUpper();
                    edit->setText(text);
                    edit->setCursorPosition(cursor);
                }
                write(edit, field, text);
            });
}

void FieldBinder::bind(QComboBox* combo, const char* field) {
    bindings_.push_back({combo, field});
    auto* list = new BoundList(combo);
    lists_.push_back(list);
    connect(list, &BoundList::picked, this,
            [this, combo, field = std::string(field)](const QString& value) { write(combo, field, value); });
}

BoundList* FieldBinder::list(QComboBox* combo) const {
    for (BoundList* l : lists_)
        if (l->combo() == combo) return l;
    return nullptr;
}

QWidget* FieldBinder::controlOf(const std::string& field) const {
    for (const Binding& b : bindings_)
        if (QString::fromStdString(b.field).compare(QString::fromStdString(field), Qt::CaseInsensitive) == 0)
            return b.widget;
    return nullptr;
}

void FieldBinder::bind(QCheckBox* box, const char* field) {
    bindings_.push_back({box, field});
    connect(box, &QCheckBox::clicked, this, [this, box, field = std::string(field)](bool checked) {
        write(box, field, checked ? "True" : "False");
    });
}

void FieldBinder::load(QWidget* except) {
    const bool open = table_.isOpen();
    const bool onRecord =
        open && table_.currentData() != nullptr &&
        (table_.state() != engine::Table::State::Browse || reftables::hasCurrentRecord(table_));
    for (const auto& b : bindings_) {
        const bool present = open && table_.fieldIndex(b.field) >= 0;
        b.widget->setEnabled(present);
        if (b.widget == except) continue;
        markInvalid(b.widget, false);
        const QString value = present && onRecord ? core::fromTable(table_.getString(b.field)) : QString();
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
            edit->setText(value);
            edit->setCursorPosition(0);
        } else if (auto* combo = qobject_cast<QComboBox*>(b.widget)) {
            list(combo)->show(value);
        } else if (auto* box = qobject_cast<QCheckBox*>(b.widget)) {
            box->setChecked(value == "T");
        }
    }
}

void FieldBinder::write(QWidget* widget, const std::string& field, const QString& text) {
    if (!table_.isOpen()) return;
    const bool wasBrowsing = table_.state() == engine::Table::State::Browse;
    const bool started = wasBrowsing && !reftables::hasCurrentRecord(table_);
    try {
        reftables::beginEdit(table_);
        if (table_.state() == engine::Table::State::Browse) return; // the insert was refused
        table_.setString(field, core::toTable(text));
        markInvalid(widget, false);
    } catch (const engine::EngineError& e) {
        // Keep what the user typed on screen, marked, until it is a value the field can hold.
        markInvalid(widget, true);
        emit editFailed(core::fromTable(e.what()));
    }
    if (started) emit recordStarted(widget);
    emit edited();
}

void FieldBinder::markInvalid(QWidget* widget, bool invalid) {
    if (widget->property("invalid").toBool() == invalid) return;
    widget->setProperty("invalid", invalid);
    widget->setStyleSheet(invalid ? "background-color: #ffd6d6;" : QString());
}

} // namespace qv::ui
