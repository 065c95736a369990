#include "ui/main/record_panel.h"

#include "core/table_text_check.h"
#include "core/text_codec.h"
#include "engine/table.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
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
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLength);
    c->setMinimumContentsLength(8);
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
    DateDBEdit->setMinimumWidth(DateDBEdit->fontMetrics().horizontalAdvance("00/00/00000") + 12);
    TodayButton = new QPushButton("To&day", this);
    TodayButton->setObjectName("TodayButton");
    CustomTXTDBEdit = lineEdit(this, "CustomTXTDBEdit", 20);
    CustomNumDBEdit = lineEdit(this, "CustomNumDBEdit", 9);
    CustomLogDBCheckBox = checkBox(this, "CustomLogDBCheckBox", "Custom Check");
    BeepAlertDBCheckBox = checkBox(this, "BeepAlertDBCheckBox", "Beep Alert");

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
    // Left column: what identifies the talkgroup; right column: where it lives in a scanner.
    int row = 0;
    grid->addWidget(label("S&ystem:", SystemDBComboBox), row, 0);
    grid->addWidget(SystemDBComboBox, row++, 1);
    grid->addWidget(label("T&alkgroup:", TalkgroupDBEdit), row, 0);
    grid->addWidget(TalkgroupDBEdit, row++, 1);
    grid->addWidget(label("Ch. &Name:", CHNameDBEdit), row, 0);
    grid->addWidget(CHNameDBEdit, row++, 1);
    grid->addWidget(label("&User:", UserDBComboBox), row, 0);
    grid->addWidget(UserDBComboBox, row++, 1);
    grid->addWidget(label("C&lass:", ClassDBComboBox), row, 0);
    grid->addWidget(ClassDBComboBox, row++, 1);
    grid->addWidget(label("Ser&vice:", ServiceDBEdit), row, 0);
    grid->addWidget(ServiceDBEdit, row++, 1, 1, 4);
    grid->addWidget(label("N&otes:", NotesDBMemo), row, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(NotesDBMemo, row++, 1, 1, 4);
    NotesDBMemo->setFixedHeight(3 * fontMetrics().lineSpacing() + 10);

    row = 0;
    grid->addWidget(label("Bank (ScanList):", BankDBEdit), row, 2);
    grid->addWidget(BankDBEdit, row++, 3);
    grid->addWidget(label("Channel:", ChannelDBEdit), row, 2);
    grid->addWidget(ChannelDBEdit, row++, 3);
    grid->addWidget(label("Date:", DateDBEdit), row, 2);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(DateDBEdit);
    dateRow->addWidget(TodayButton);
    grid->addLayout(dateRow, row++, 3);
    grid->addWidget(label("Custom Text:", CustomTXTDBEdit), row, 2);
    grid->addWidget(CustomTXTDBEdit, row++, 3);
    grid->addWidget(label("Custom #:", CustomNumDBEdit), row, 2);
    grid->addWidget(CustomNumDBEdit, row++, 3);
    auto* checks = new QVBoxLayout;
    for (QCheckBox* c : {LockoutDBCheckBox, CustomLogDBCheckBox, BeepAlertDBCheckBox})
        checks->addWidget(c);
    checks->addStretch();
    grid->addLayout(checks, 0, 4, 5, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(4, 1);

    for (auto& [field, w] : widgets_) {
        const char* name = field.c_str();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, [this, name] { touched(name); });
        if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::editTextChanged, this, [this, name] { touched(name); });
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
            QMenu* menu = e->createStandardContextMenu();
            menu->setObjectName("ColorPopupMenu");
            menu->addSeparator();
            QAction* color = menu->addAction("Enter Color for *GRP.TXT Export");
            color->setObjectName(e == CustomTXTDBEdit ? "EnterColorforGRPTXTExport2"
                                                      : "EnterColorforGRPTXTExport1");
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

void RecordPanel::touched(const char* field) {
    if (loading_) return;
    const bool first = dirty_.empty();
    dirty_[field] = true;
    if (first) emit editingStarted();
}

QString RecordPanel::labelOf(const std::string& field) {
    static const std::map<std::string, QString> labels = {
        {"System", "System"}, {"Talkgroup", "Talkgroup"},   {"CH_Name", "Ch. Name"},
        {"User", "User"},     {"Class", "Class"},           {"Service", "Service"},
        {"Notes", "Notes"},   {"Bank", "Bank (ScanList)"},  {"Channel", "Channel"},
        {"Date", "Date"},     {"CustomTXT", "Custom Text"}, {"CustomNum", "Custom #"}};
    auto it = labels.find(field);
    return it == labels.end() ? QString::fromStdString(field) : it->second;
}

QString RecordPanel::text(const char* field) const {
    QWidget* w = widgets_.at(field);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? "T" : "F";
    return {};
}

void RecordPanel::loadUntouched() {
    if (!table_ || !table_->isOpen() || !table_->currentData()) return;
    loading_ = true;
    for (auto& [field, w] : widgets_) {
        if (dirty_.count(field)) continue; // what the user typed stays as typed
        const QString value = core::fromTable(table_->getString(field));
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
        if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(value);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(value);
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(value == "T");
    }
    loading_ = false;
}

void RecordPanel::load() {
    loading_ = true;
    dirty_.clear();
    const bool has = table_ && table_->isOpen() && table_->currentData();
    for (auto& [field, w] : widgets_) {
        const QString value = has ? core::fromTable(table_->getString(field)) : QString();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
        if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(value);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            if (m->toPlainText() != value) m->setPlainText(value);
        }
        if (auto* b = qobject_cast<QCheckBox*>(w)) b->setChecked(value == "T");
        w->setEnabled(table_ && table_->isOpen());
    }
    TodayButton->setEnabled(table_ && table_->isOpen());
    loading_ = false;
}

QString RecordPanel::store() {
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
            if (error.isEmpty()) error = core::fromTable(e.what());
        }
    }
    if (error.isEmpty()) dirty_.clear();
    return error;
}

void RecordPanel::focusField(const QString& field) {
    auto it = widgets_.find(field.toStdString());
    if (it != widgets_.end() && isVisible()) it->second->setFocus();
}

} // namespace qv::ui
