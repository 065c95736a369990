/*
 * Builds a form of edit widgets over one table record and moves values both ways. Loading pulls
 * each value through shown() into its widget; typing marks the field in dirty_, and the first mark
 * emits editingStarted. store() then writes just the marked fields into the table's edit buffer,
 * so the table must have left Browse by then. The panel never posts or cancels by itself: Enter
 * and Escape turn into signals. The map from field name to widget drives loading, reading,
 * enabling and change tracking, while loading_ keeps programmatic filling from counting as typing.
 */
#include "ui/main/record_panel.h"

#include "core/table_text_check.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "ui/widgets/bound_list.h"
#include "ui/widgets/table_model.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv::ui {

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* comboBox(QWidget* parent, const char* name, int maxLength) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    // The inner line edit exists only once the box is editable, so this has to come before the
    // length limit.
    c->setEditable(true);
    // Without this, Enter would add the typed text to the list; the entries are meant to come from
    // setListItems() alone.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLength);
    c->setMinimumContentsLength(8);
    // The width hint follows the minimum contents length instead of the longest entry, so filling
    // the list does not change the layout.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

RecordPanel::RecordPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("Panel1");
    SystemDBComboBox = comboBox(this, "SystemDBComboBox", 20);
    TalkgroupDBEdit = lineEdit(this, "TalkgroupDBEdit", 11);
    CHNameDBEdit = lineEdit(this, "CHNameDBEdit", 16);
    UserDBComboBox = comboBox(this, "UserDBComboBox", 20);
    ClassDBComboBox = comboBox(this, "ClassDBComboBox", 20);
    ServiceDBEdit = lineEdit(this, "ServiceDBEdit", 44);
    NotesDBMemo = new QPlainTextEdit(this);
    NotesDBMemo->setObjectName("NotesDBMemo");
    NotesDBMemo->setTabChangesFocus(true);
    NotesDBMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    BankDBEdit = lineEdit(this, "BankDBEdit", 4);
    ChannelDBEdit = lineEdit(this, "ChannelDBEdit", 5);
    LockoutDBCheckBox = checkBox(this, "LockoutDBCheckBox", "Lock Out");
    DateDBEdit = lineEdit(this, "DateDBEdit", 10);
    DateDBEdit->setPlaceholderText("mm/dd/yyyy");
    // Room for one digit more than the ten characters of a full date, plus 12 pixels for the frame
    // and margins.
    DateDBEdit->setMinimumWidth(DateDBEdit->fontMetrics().horizontalAdvance("00/00/00000") + 12);
    TodayButton = new QPushButton("To&day", this);
    TodayButton->setObjectName("TodayButton");
    CustomTXTDBEdit = lineEdit(this, "CustomTXTDBEdit", 20);
    CustomNumDBEdit = lineEdit(this, "CustomNumDBEdit", 9);
    CustomLogDBCheckBox = checkBox(this, "CustomLogDBCheckBox", "Custom Check");
    BeepAlertDBCheckBox = checkBox(this, "BeepAlertDBCheckBox", "Beep Alert");

    // The keys are the table's field names, and load(), store() and setWritable() all depend on
    // this map. A new field needs an entry here, a label in labelOf() and a place in the tab order
    // below. Its widget must be one of the four kinds text() knows, or its changes are neither
    // noticed nor read.
    widgets_ = {{"System", SystemDBComboBox},
                {"Talkgroup", TalkgroupDBEdit},
                {"CH_Name", CHNameDBEdit},
                {"User", UserDBComboBox},
                {"Class", ClassDBComboBox},
                {"Service", ServiceDBEdit},
                {"Notes", NotesDBMemo},
                {"Bank", BankDBEdit},
                {"Channel", ChannelDBEdit},
                {"Lockout", LockoutDBCheckBox},
                {"Date", DateDBEdit},
                {"CustomTXT", CustomTXTDBEdit},
                {"CustomNum", CustomNumDBEdit},
                {"CustomLog", CustomLogDBCheckBox},
                {"BeepAlert", BeepAlertDBCheckBox}};

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // Left column: what identifies the talkgroup; right column: where it lives in a scanner. Each
    // box is as wide as what it holds, and the empty column on the right takes what is left, so a
    // maximised window does not stretch a 4-character Bank box across the screen.
    const int charWidth = fontMetrics().averageCharWidth();
    // Caps the width at the given number of average characters plus 30 pixels for frame and arrow:
    // with 7-pixel characters, Bank's 6 give 6 * 7 + 30 = 72 pixels.
    auto field = [&](QWidget* w, int chars) {
        w->setMaximumWidth(chars * charWidth + 30);
        w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
        return w;
    };
    // Raises the 8 set in comboBox() for the three boxes in this grid.
    for (QComboBox* c : {SystemDBComboBox, UserDBComboBox, ClassDBComboBox})
        c->setMinimumContentsLength(16);
    // Shared by the lambdas below, which capture it by reference. The left column takes rows 0 to
    // 4, Service row 5 and Notes row 6; the count then starts again at 0 for the right column.
    int row = 0;
    auto left = [&](const QString& caption, QWidget* w, int chars) {
        grid->addWidget(label(caption, w), row, 0);
        // The label is placed first because this call moves on to the next row.
        grid->addWidget(field(w, chars), row++, 1, Qt::AlignLeft);
    };
    left("S&ystem:", SystemDBComboBox, 24);
    left("T&alkgroup:", TalkgroupDBEdit, 13);
    left("Ch. &Name:", CHNameDBEdit, 18);
    left("&User:", UserDBComboBox, 24);
    left("C&lass:", ClassDBComboBox, 24);
    // Service and Notes take the room they can use and leave the rest of the row empty.
    auto wide = [&](QWidget* w, int chars) {
        auto* line = new QHBoxLayout;
        line->addWidget(field(w, chars), 1);
        line->addStretch(0);
        // Spans columns 1 to 5, so these long boxes run under the right column and the check boxes
        // instead of widening column 1.
        grid->addLayout(line, row++, 1, 1, 5);
    };
    grid->addWidget(label("Ser&vice:", ServiceDBEdit), row, 0);
    wide(ServiceDBEdit, 46);
    grid->addWidget(label("N&otes:", NotesDBMemo), row, 0, Qt::AlignRight | Qt::AlignTop);
    wide(NotesDBMemo, 82);
    NotesDBMemo->setFixedHeight(3 * fontMetrics().lineSpacing() + 10);

    row = 0;
    auto right = [&](const QString& caption, QWidget* w, int chars) {
        grid->addWidget(label(caption, w), row, 2);
        grid->addWidget(field(w, chars), row++, 3, Qt::AlignLeft);
    };
    right("Bank (ScanList):", BankDBEdit, 6);
    right("Channel:", ChannelDBEdit, 7);
    grid->addWidget(label("Date:", DateDBEdit), row, 2);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(DateDBEdit);
    dateRow->addWidget(TodayButton);
    dateRow->addStretch();
    grid->addLayout(dateRow, row++, 3);
    right("Custom Text:", CustomTXTDBEdit, 22);
    right("Custom #:", CustomNumDBEdit, 11);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {LockoutDBCheckBox, CustomLogDBCheckBox, BeepAlertDBCheckBox})
        checks->addWidget(c);
    checks->addStretch();
    // Spans the five rows shared by the left and right columns, beside them in column 4.
    grid->addLayout(checks, 0, 4, 5, 1, Qt::AlignTop);
    grid->setColumnStretch(5, 1);

    // Tab follows what the eye follows: the left column, the right column with Today, the check
    // boxes, then Service and Notes below them.
    QWidget* order[] = {SystemDBComboBox,    TalkgroupDBEdit,     CHNameDBEdit,    UserDBComboBox,
                        ClassDBComboBox,     BankDBEdit,          ChannelDBEdit,   DateDBEdit,
                        TodayButton,         CustomTXTDBEdit,     CustomNumDBEdit, LockoutDBCheckBox,
                        CustomLogDBCheckBox, BeepAlertDBCheckBox, ServiceDBEdit,   NotesDBMemo};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Enter posts the record and Escape cancels its changes, from any field but the open list of a
    // box (Ctrl+Enter in Notes, where Enter starts a new line).
    for (auto& [field, w] : widgets_) {
        w->installEventFilter(this);
        // The editor inside a box is a widget of its own, and a filter on the box does not see the
        // events sent to it.
        if (auto* c = qobject_cast<QComboBox*>(w)) c->lineEdit()->installEventFilter(this);
    }

    for (auto& [field, w] : widgets_) {
        // The lambdas keep this pointer for the life of the panel. It points into a key of
        // widgets_, whose nodes stay put, so that map must not lose entries after construction.
        const char* name = field.c_str();
        // textEdited fires for user input only, so setText() while loading does not come through
        // here. The signals of Notes and the check boxes also fire on programmatic changes, and
        // for those touched() relies on loading_.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, [this, name] { touched(name); });
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            auto* list = new BoundList(c);
            lists_[field] = list;
            connect(list, &BoundList::picked, this, [this, name] { touched(name); });
        }
        if (auto* m = qobject_cast<QPlainTextEdit*>(w))
            connect(m, &QPlainTextEdit::textChanged, this, [this, name] { touched(name); });
        if (auto* b = qobject_cast<QCheckBox*>(w))
            connect(b, &QCheckBox::toggled, this, [this, name] { touched(name); });
    }
    connect(TodayButton, &QPushButton::clicked, this, &RecordPanel::todayRequested);
    // The colour entry for trunker group files: a colour number into Custom # or Custom Text.
    for (QLineEdit* e : {CustomTXTDBEdit, CustomNumDBEdit}) {
        e->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint& at) {
            // The caller owns the standard menu; exec() blocks until it closes, and it is deleted
            // right after.
            QMenu* menu = e->createStandardContextMenu();
            menu->setObjectName("ColorPopupMenu");
            menu->addSeparator();
            QAction* color = menu->addAction("Enter Color for *GRP.TXT Export");
            color->setObjectName(e == CustomTXTDBEdit ? "EnterColorforGRPTXTExport2"
                                                      : "EnterColorforGRPTXTExport1");
            // Read each time the menu opens, so the callback can be set after the panel is built.
            color->setEnabled(bool(enterGrpColor));
            connect(color, &QAction::triggered, this, [this, e] {
                if (enterGrpColor) enterGrpColor(e == CustomTXTDBEdit);
            });
            menu->exec(e->mapToGlobal(at));
            delete menu;
        });
    }
    connect(NotesDBMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName("NotesPopupMenu");
        menu.addAction("Open File", this, &RecordPanel::openFileRequested);
        menu.exec(NotesDBMemo->mapToGlobal(at));
    });
}

bool RecordPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* combo = widget ? qobject_cast<QComboBox*>(widget) : nullptr;
    // For the editor inside a box the watched object is the line edit, and its parent is the box.
    if (!combo && widget) combo = qobject_cast<QComboBox*>(widget->parentWidget());
    // While the list is open, Enter and Escape belong to it: they pick an entry or close the list,
    // and must not post or cancel the record.
    if (combo && combo->view()->isVisible()) return QWidget::eventFilter(watched, event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Return is the main key, Enter the one on the keypad. In Notes the key passes on as a new
    // line unless Ctrl is held. Returning true keeps the key from the field itself.
    if (enter && (watched != NotesDBMemo || key->modifiers() & Qt::ControlModifier)) {
        emit postRequested();
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        emit cancelRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RecordPanel::touched(const char* field) {
    // Filling the widgets is not an edit, and neither is a change while the panel is read-only.
    if (loading_ || !writable_) return;
    const bool first = dirty_.empty();
    // Marked before the signal goes out: if the owner answers by calling loadUntouched(), the
    // field being typed in is already skipped. The signal is sent once, until dirty_ is emptied
    // again.
    dirty_[field] = true;
    if (first) emit editingStarted();
}

QString RecordPanel::labelOf(const std::string& field) {
    static const std::map<std::string, QString> labels = {
        {"System", "System"},         {"Talkgroup", "Talkgroup"},
        {"CH_Name", "Ch. Name"},      {"User", "User"},
        {"Class", "Class"},           {"Service", "Service"},
        {"Notes", "Notes"},           {"Bank", "Bank (ScanList)"},
        {"Channel", "Channel"},       {"Date", "Date"},
        {"CustomTXT", "Custom Text"}, {"CustomNum", "Custom #"},
        {"Lockout", "Lock Out"},      {"CustomLog", "Custom Check"},
        {"BeepAlert", "Beep Alert"}};
    // Files made by other programs may spell the names in capitals.
    for (const auto& [name, label] : labels)
        if (QString::fromStdString(name).compare(QString::fromStdString(field), Qt::CaseInsensitive) == 0)
            return label;
    return QString::fromStdString(field);
}

QString RecordPanel::text(const char* field) const {
    // Throws std::out_of_range for a name that is not in widgets_; the callers pass keys taken
    // from there.
    QWidget* w = widgets_.at(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    // The same "T" that load() compares with, so a check box survives the round trip through the
    // table.
    if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? "T" : "F";
    return {};
}

// Does not check table_: callers first make sure that it is set, open and has a current record.
QString RecordPanel::shown(const std::string& field) const {
    const QString value = core::fromTable(table_->getString(field));
    return field == "CustomNum" ? TableModel::naturalNumber(value) : value;
}

void RecordPanel::loadUntouched() {
    // With no record to read, the fields keep what they show; load() blanks them in that case.
    if (!table_ || !table_->isOpen() || !table_->currentData()) return;
    loading_ = true;
    for (auto& [field, w] : widgets_) {
        if (dirty_.count(field)) continue; // what the user typed stays as typed
        const QString value = shown(field);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
        if (lists_.count(field)) lists_.at(field)->show(value);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(value);
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(value == "T");
    }
    loading_ = false;
}

void RecordPanel::load() {
    loading_ = true;
    // Marks belong to the record shown before. Dropping them also lets the next edit emit
    // editingStarted again.
    dirty_.clear();
    const bool has = table_ && table_->isOpen() && table_->currentData();
    for (auto& [field, w] : widgets_) {
        const QString value = has ? shown(field) : QString();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
        if (lists_.count(field)) lists_.at(field)->show(value);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            // Setting the text resets the cursor and the undo history, so an unchanged note is
            // left alone.
            if (m->toPlainText() != value) m->setPlainText(value);
        }
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(value == "T");
    }
    loading_ = false;
    // The table may have been opened or closed since the last call, and the enabled state depends
    // on that.
    setWritable(writable_);
}

void RecordPanel::setWritable(bool writable) {
    writable_ = writable;
    const bool open = table_ && table_->isOpen();
    for (auto& [field, w] : widgets_) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(!writable);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(!writable);
        // Lists and check boxes have no read-only form: they are switched off.
        const bool readable = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
        // With a closed table everything is off. With an open but read-only one the text fields
        // stay enabled, so their contents can be selected, while lists and check boxes go grey.
        w->setEnabled(open && (writable || readable));
    }
    TodayButton->setEnabled(open && writable);
}

QString RecordPanel::store() {
    // In Browse there is no edit buffer to write to. An empty result means no error, and the marks
    // stay as they are.
    if (!table_ || table_->state() == engine::Table::State::Browse) return {};
    // Text the table cannot hold is refused before anything is stored, never turned into "?".
    for (const auto& [field, changed] : dirty_) {
        if (!changed) continue;
        const QString problem = core::checkStorableText(labelOf(field), text(field.c_str()));
        if (!problem.isEmpty()) return problem;
    }
    QString error;
    for (const auto& [field, changed] : dirty_) {
        if (!changed) continue;
        try {
            table_->setString(field, core::toTable(text(field.c_str())));
        } catch (const engine::EngineError& e) {
            // Only the first error is kept, in the order of the field names, but the remaining
            // fields are still written.
            if (error.isEmpty()) error = core::fromTable(e.what());
        }
    }
    // After an error all marks stay, so hasChanges() remains true and the next store() writes
    // every changed field again.
    if (error.isEmpty()) dirty_.clear();
    return error;
}

void RecordPanel::setListItems(const std::string& field, const QStringList& items) {
    // Only the System, User and Class boxes have a list; any other name is ignored.
    if (auto it = lists_.find(field); it != lists_.end()) it->second->setItems(items);
}

void RecordPanel::focusField(const QString& field) {
    // The name must match a key exactly, capitals included; an unknown one does nothing.
    auto it = widgets_.find(field.toStdString());
    if (it != widgets_.end() && isVisible()) it->second->setFocus();
}

} // namespace qv::ui
