/*
 * Builds a row of tool buttons from one list and reports a click as a Button value through
 * clicked(), leaving the table alone. sync() reads the table's state and decides which buttons are
 * enabled, so it has to run again after a change of record or state. A new writable flag also
 * shows only at the next sync().
 */
#include "ui/widgets/db_navigator.h"

#include "engine/table.h"

#include <QHBoxLayout>
#include <QStyle>

namespace qv::ui {

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    setObjectName("DBNavigator");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The entries must keep the order of the Button enum, because the loop index is both the slot
    // in buttons_ and the value emitted: entry 5 is DeleteButton and Button(5) is Delete.
    struct Spec {
        const char* name;
        const char* glyph;
        const char* hint;
    } specs[ButtonCount] = {
        {"FirstButton", "|\u25C0", "First record"}, {"PriorButton", "\u25C0", "Prior record"},
        {"NextButton", "\u25B6", "Next record"},    {"LastButton", "\u25B6|", "Last record"},
        {"InsertButton", "+", "Insert record"},     {"DeleteButton", "\u2212", "Delete record"},
        {"EditButton", "\u25B2", "Edit record"},    {"PostButton", "\u2713", "Post edit"},
        {"CancelButton", "\u2715", "Cancel edit"},  {"RefreshButton", "\u21BB", "Refresh data"},
    };
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(specs[i].name);
        b->setText(QString::fromUtf8(specs[i].glyph));
        b->setToolTip(specs[i].hint);
        b->setAutoRaise(true);
        b->setMinimumWidth(26);
        layout->addWidget(b);
        buttons_[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { emit clicked(Button(i)); });
    }
}

void DBNavigator::sync(const engine::Table* t) {
    const bool open = t && t->isOpen();
    // Any state but Browse counts as editing. A null or closed table makes all three flags false,
    // which disables every button.
    const bool editing = open && t->state() != engine::Table::State::Browse;
    const bool any = open && t->RecNo() > 0;
    button(First)->setEnabled(open && !editing && !t->Bof());
    button(Prior)->setEnabled(open && !editing && !t->Bof());
    button(Next)->setEnabled(open && !editing && !t->Eof());
    button(Last)->setEnabled(open && !editing && !t->Eof());
    button(Insert)->setEnabled(open && writable_);
    button(Delete)->setEnabled(any && !editing && writable_);
    button(Edit)->setEnabled(any && !editing && writable_);
    button(Post)->setEnabled(editing);
    button(Cancel)->setEnabled(editing);
    button(Refresh)->setEnabled(open);
}

} // namespace qv::ui
