#include "ui/reftables/reference_form.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "reftables/reference_table.h"
#include "ui/reftables/field_binder.h"
#include "ui/widgets/db_navigator.h"
#include "ui/widgets/help.h"
#include "ui/widgets/table_model.h"
#include "ui/widgets/window_placement.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

using engine::Table;

ReferenceForm::ReferenceForm(reftables::ReferenceTable& table, core::Prompter& prompter,
                             core::SettingsStore* settings, const QString& placementSection, QWidget* parent)
    : QDialog(parent), ref_(table), prompter_(prompter), settings_(settings),
      placementSection_(placementSection) {
    setSizeGripEnabled(true);
    mainLayout_ = new QVBoxLayout(this);

    buttonRow_ = new QHBoxLayout;
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName("DBNavigator1");
    PackButton = new QPushButton("&Pack", this);
    PackButton->setObjectName("PackButton");
    CloseButton = new QPushButton("Close", this);
    CloseButton->setObjectName("CloseButton");
    HelpButton = new QPushButton("Help", this);
    HelpButton->setObjectName("HelpButton");
    for (QPushButton* b : {PackButton, CloseButton, HelpButton})
        b->setAutoDefault(false);
    buttonRow_->addWidget(DBNavigator1);
    buttonRow_->addSpacing(12);
    buttonRow_->addWidget(PackButton);
    buttonRow_->addWidget(CloseButton);
    buttonRow_->addWidget(HelpButton);
    buttonRow_->addStretch();
    mainLayout_->addLayout(buttonRow_);

    fields_ = new QGridLayout;
    fields_->setHorizontalSpacing(8);
    mainLayout_->addLayout(fields_);

    model_ = new TableModel(table.table(), this);
    model_->setReadOnly(true);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    cursor_.attach(DBGrid1, model_, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    mainLayout_->addWidget(DBGrid1, 1);

    binder_ = new FieldBinder(table.table(), this);
    connect(binder_, &FieldBinder::edited, this, [this] {
        DBNavigator1->sync(&ref_.table());
        loadRecordExtras();
    });
    connect(binder_, &FieldBinder::recordStarted, this,
            [this](QWidget* typedInto) { binder_->load(typedInto); });
    connect(DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) { NavigatorClick(b); });
    connect(PackButton, &QPushButton::clicked, this, [this] { PackButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(kReferenceHelpTopic); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { GridRowChanged(); });

    model_->refresh(true);
    fitColumns();
}

Table& ReferenceForm::table() {
    return ref_.table();
}

void ReferenceForm::showEngineError(const QString& text) {
    prompter_.message(text, core::Prompter::Icon::Error);
}

void ReferenceForm::run(const std::function<void()>& action) {
    try {
        action();
    } catch (const engine::EngineError& e) {
        showEngineError(reftables::engineText(e.what()));
    }
}

void ReferenceForm::fitColumns() {
    const Table& t = ref_.table();
    if (!t.isOpen()) return;
    const int charWidth = DBGrid1->fontMetrics().averageCharWidth();
    const QFontMetrics header = DBGrid1->horizontalHeader()->fontMetrics();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int field = model_->fieldAt(c);
        if (field < 0 || field >= int(t.fields().size())) continue;
        const auto& f = t.fields()[size_t(field)];
        const int title =
            header.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 20;
        DBGrid1->setColumnWidth(c, std::max(title, std::clamp<int>(f.width, 4, 24) * charWidth + 14));
    }
}

void ReferenceForm::setFieldControl(const std::string& field, QWidget* control) {
    fieldControls_[QString::fromStdString(field).toUpper()] = control;
}

void ReferenceForm::setFieldTitle(const std::string& field, const QString& title) {
    fieldTitles_[QString::fromStdString(field).toUpper()] = title;
}

void ReferenceForm::titleColumns() {
    // A label's text without its mnemonic ("C&lass:" reads "Class") and without the colon.
    static const QRegularExpression mnemonic("&(?!&)");
    auto labelOf = [this](QWidget* control) -> QString {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
        for (const QLabel* label : findChildren<QLabel*>())
            if (text.isEmpty() && label->buddy() == control) text = label->text();
        text.remove(mnemonic);
        text = text.trimmed();
        if (text.endsWith(':')) text.chop(1);
        return text.trimmed();
    };
    std::map<QString, QString> titles = fieldTitles_;
    for (const auto& f : ref_.table().fields()) {
        const QString name = core::fromTable(f.name).toUpper();
        if (titles.count(name)) continue;
        QWidget* control = fieldControls_.count(name) ? fieldControls_[name] : binder_->controlOf(f.name);
        if (const QString label = control ? labelOf(control) : QString(); !label.isEmpty())
            titles[name] = label;
    }
    model_->titleOf = [titles](const engine::FieldDef& f) {
        const auto it = titles.find(core::fromTable(f.name).toUpper());
        return it == titles.end() ? QString() : it->second;
    };
    emit model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, model_->columnCount() - 1));
    fitColumns();
}

void ReferenceForm::sync() {
    cursor_.refresh([this] {
        Table& t = ref_.table();
        const bool columnsWere = model_->columnCount() > 0;
        model_->refresh();
        if (!columnsWere && model_->columnCount() > 0) fitColumns();
        if (t.isOpen() && t.RecNo() > 0) cursor_.showRow(model_->rowOf(t.RecNo()));
        binder_->load();
        loadRecordExtras();
        DBNavigator1->sync(&t);
        PackButton->setEnabled(t.isOpen());
    });
}

bool ReferenceForm::postPending() {
    Table& t = ref_.table();
    if (!t.isOpen() || t.state() == Table::State::Browse) return true;
    bool posted = false;
    run([&] { posted = t.Post(); });
    return posted;
}

void ReferenceForm::NavigatorClick(int button) {
    Table& t = ref_.table();
    if (!t.isOpen()) return;
    run([&] {
        switch (button) {
        case DBNavigator::First:
        case DBNavigator::Prior:
        case DBNavigator::Next:
        case DBNavigator::Last:
        case DBNavigator::Refresh:
            // The engine moves even when the post is refused, so moving waits for a posted record.
            if (!postPending()) break;
            if (button == DBNavigator::First) t.First();
            if (button == DBNavigator::Prior) t.Prior();
            if (button == DBNavigator::Next) t.Next();
            if (button == DBNavigator::Last) t.Last();
            if (button == DBNavigator::Refresh) t.Refresh();
            break;
        case DBNavigator::Insert:
            t.Append();
            break;
        case DBNavigator::Delete:
            if (t.state() == Table::State::Insert)
                t.Cancel();
            else if (reftables::hasCurrentRecord(t) && prompter_.question("Delete record?"))
                t.Delete();
            break;
        case DBNavigator::Edit:
            reftables::beginEdit(t);
            break;
        case DBNavigator::Post:
            postPending();
            break;
        case DBNavigator::Cancel:
            t.Cancel();
            break;
        }
    });
    sync();
}

void ReferenceForm::PackButtonClick() {
    if (!postPending()) return;
    run([&] { ref_.pack(); });
    sync();
}

void ReferenceForm::GridRowChanged() {
    Table& t = ref_.table();
    const long recno = cursor_.movedTo();
    if (recno <= 0 || recno == t.RecNo()) return;
    if (postPending()) run([&] { t.GoTo(recno); });
    sync();
}

void ReferenceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (!titled_) {
        titled_ = true;
        titleColumns();
    }
    // Until a placement is stored the window opens centred over its owner; a stored one is pulled
    // back into reach when it lies off the screen.
    if (settings_ && !placementSection_.isEmpty())
        restorePlacement(this, *settings_, placementSection_, size());
    prepareToShow();
    Table& t = ref_.table();
    if (t.isOpen() && postPending()) run([&] { t.First(); });
    sync();
}

void ReferenceForm::done(int result) {
    postPending();
    if (settings_ && !placementSection_.isEmpty()) savePlacement(this, *settings_, placementSection_);
    QDialog::done(result);
    emit closed();
}

} // namespace qv::ui
