#include "ui/main/main_form.h"

#include "core/app_info.h"
#include "core/custom_filter.h"
#include "core/custom_sort.h"
#include "core/filter_row.h"
#include "core/find_records.h"
#include "core/mass_change.h"
#include "core/program_options.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "ui/dialogs/custom_filter_form.h"
#include "ui/dialogs/custom_index_form.h"
#include "ui/dialogs/find_dialog_box.h"
#include "ui/dialogs/mass_change_form.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/main/file_association.h"
#include "ui/main/record_panel.h"
#include "ui/tools/number_converter_form.h"
#include "ui/tools/size_coder_form.h"
#include "ui/widgets/db_navigator.h"
#include "ui/widgets/filter_row.h"
#include "ui/widgets/help.h"
#include "ui/widgets/record_grid.h"
#include "ui/widgets/table_model.h"
#include "ui/widgets/window_placement.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace qv::ui {

using engine::EngineError;
using engine::Table;

namespace {

// Designed column order: what a user scans first, then where it sits in a scanner.
const int kDesignedFields[] = {0, 1, 2, 7, 8, 3, 4, 5, 6, 9, 10, 11, 12, 13, 15, 14};

// Pick lists of the grid: the User and Class names, and True/False for logicals.
class PickListDelegate : public QStyledItemDelegate {
  public:
    PickListDelegate(std::function<QStringList(int column)> items, QObject* parent)
        : QStyledItemDelegate(parent), items_(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const QStringList list = items_(index.column());
        if (list.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(list);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(index.data(Qt::EditRole).toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

  private:
    std::function<QStringList(int)> items_;
};

// Column titles in the words of the record panel (the file may spell the names in capitals).
QString gridTitle(const std::string& field) {
    const QString name = QString::fromStdString(field);
    if (name.compare("Bank", Qt::CaseInsensitive) == 0) return "Bank";
    if (name.compare("TalkgroupS", Qt::CaseInsensitive) == 0) return "Talkgroup Sort";
    return RecordPanel::labelOf(field);
}

// Hints (tool tips) are switched for the whole program at once.
class HintFilter : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::ToolTip && !core::programOptions().showHints;
    }
};

} // namespace

TMainForm::TMainForm(core::SettingsStore& settings, core::Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), settings_(settings), prompter_(prompter), db_(settings, prompter) {
    setObjectName("TMainForm");
    setWindowTitle(core::kProgramTitle);
    static HintFilter hints;
    qApp->installEventFilter(&hints);

    commands_.build(menuBar());
    buildToolbar();
    buildCentral();

    db_.onFinished = [this] { onFileFinished(); };
    db_.onClosed = [this] { syncFromTable(); };
    rules_.attach(db_.table());
    rules_.focusField = [this](const char* field) {
        if (!tableView_ && !cursor_.startingTypedRecord()) Panel1->focusField(field);
    };
    rules_.countsChanged = [this] { UpdateRecordCount(); };

    chooseNewFile = [this](const QString& proposed) {
        QFileDialog dialog(this, "New", QDir::currentPath() + "/" + proposed);
        dialog.setObjectName("SaveDialog1");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters({"DBF (*.DBF)", "HTML (*.HTM)", "trunker.exe Text (*GRP.TXT) ",
                               "Comma Delimited (*.CSV)", "All (*.*)"});
        dialog.setDefaultSuffix("DBF");
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    runDialog = [](QDialog& dialog) { return dialog.exec(); };
    endProgram = [this] {
        // After the current command has returned: the window closes (writing its settings) and
        // the event loop ends, also when this happens while the window is first shown.
        QTimer::singleShot(0, this, [this] {
            close();
            QCoreApplication::quit();
        });
    };
    chooseOpenFile = [this] {
        QFileDialog dialog(this, "Open", QDir::currentPath());
        dialog.setObjectName("OpenDialog1");
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters({"DBF Files (*.DBF)", "All Files (*.*)", "Text Files (*.TXT)",
                               "CSV Files (*.CSV)", "TRUNKER.EXE (*GRP.TXT)"});
        dialog.setDefaultSuffix("DBF");
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };

    hookOwnCommands();
    connect(UseNormalIndex, &QToolButton::clicked, this, [this] { UseNormalIndexClick(); });
    connect(UseCustomIndex, &QToolButton::clicked, this, [this] { UseCustomIndexClick(); });
    connect(EditCustomIndex, &QToolButton::clicked, this, [this] { EditCustomIndexClick(); });

    // Creation steps: hints, view, the custom sort and filter texts, the start-up file, menus.
    core::programOptions().showHints = settings_.ReadBool("View", "Show Hints", true);
    if (settings_.ReadBool("View", "Table View", false)) TableViewButtonClick();
    customSort_ = std::make_unique<core::CustomSort>(settings_, prompter_);
    OpenStartupFile();
    EnableMenus();
    customFilterExpression_ = settings_.ReadString("Custom Filters", "Default", "");
    UseNormalIndex->setChecked(true);
}

QSize TMainForm::firstStartSize() const {
    // The whole toolbar without its overflow button, and the record panel over a dozen rows.
    int width = std::max(menuBar()->sizeHint().width(), Panel1->sizeHint().width());
    int bars = 0;
    for (const QToolBar* bar : findChildren<QToolBar*>()) {
        width = std::max(width, bar->sizeHint().width());
        bars += bar->sizeHint().height();
    }
    const int rows = 12 * DBGrid2->verticalHeader()->defaultSectionSize() +
                     DBGrid2->horizontalHeader()->sizeHint().height() + 2 * DBGrid2->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int height = menuBar()->sizeHint().height() + bars + Panel1->sizeHint().height() + 2 + rows +
                       statusBar()->sizeHint().height();
    return {width + 24, height};
}

TMainForm::~TMainForm() = default;

// ------------------------------------------------------------------ building the window

void TMainForm::hookOwnCommands() {
    using C = Command;
    const std::pair<Command, void (TMainForm::*)()> own[] = {
        {C::New, &TMainForm::New1Click},
        {C::Open, &TMainForm::Open1Click},
        {C::Pack, &TMainForm::Pack1Click},
        {C::Find, &TMainForm::Find1Click},
        {C::CopyRecord, &TMainForm::Copy1Click},
        {C::InsertNewRecord, &TMainForm::InsertNewRecord1Click},
        {C::MassChangeAll, &TMainForm::MassChange1Click},
        {C::MassChangeSelected, &TMainForm::MassChangeSelectedRowsClick},
        {C::DeleteAll, &TMainForm::DeleteAllVisiblewithCurrentFilter1Click},
        {C::DeleteSelected, &TMainForm::DeleteAllSelectedRows1Click},
        {C::SelectNone, &TMainForm::SelectNone1Click},
        {C::UndeleteRecord, &TMainForm::UndeleteRecord1Click},
        {C::ClearFilters, &TMainForm::ClearFilters1Click},
        {C::EditCustomFilter, &TMainForm::EditCustomFilter1Click},
        {C::UseCustomFilter, &TMainForm::UseCustomFilter1Click},
        {C::ShowDeletedRecords, &TMainForm::ShowDeletedRecords1Click},
        {C::SizeCodeHelper, &TMainForm::SizeCodeHelper1Click},
        {C::Conversions, &TMainForm::Conversions1Click},
        {C::Options, &TMainForm::OptionsClick},
    };
    for (auto [id, handler] : own)
        commands_.hook(id, [this, handler = handler] { (this->*handler)(); });
    // Find Next goes on from a search that found something.
    commands_.hook(
        C::FindNext, [this] { FindNext1Click(); }, [this] { return lastFindFound_; });
    commands_.hook(
        C::PasteRecord, [this] { Paste1Click(); }, [this] { return rules_.canPaste(); });
    commands_.hook(C::Exit, [this] { close(); });
    commands_.hook(
        C::RepairDamagedFile, [this] { RepairDamagedFile1Click(); }, [this] { return db_.damaged(); });
    commands_.hook(C::EasyAdd, [this] { rules_.easyAdd = action(C::EasyAdd)->isChecked(); });
    commands_.hook(C::CalculateNextTalkgroup, [this] {
        rules_.calculateNextTalkgroup = action(C::CalculateNextTalkgroup)->isChecked();
    });
    // The page of what has the focus: the start panel has its own.
    commands_.hook(C::Contents, [this] { showHelpFor(focusWidget() ? focusWidget() : this); });
    commands_.hook(C::About, [this] {
        QMessageBox::about(this, "About",
                           QString("<b>%1</b><br>Version %2<br>Database Engine: %3")
                               .arg(core::kProgramTitle, core::versionText(), core::engineVersionText()));
    });
}

void TMainForm::buildToolbar() {
    QToolBar* bar = addToolBar("Tools");
    bar->setObjectName("ToolBar1");
    bar->setMovable(false);
    DBNavigator1 = new DBNavigator(bar);
    DBNavigator1->setObjectName("DBNavigator1");
    bar->addWidget(DBNavigator1);
    connect(DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) { onNavigator(b); });
    bar->addSeparator();

    auto tool = [bar](const char* name, const QString& text, const QString& hint, bool checkable) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setCheckable(checkable);
        bar->addWidget(b);
        return b;
    };
    // Each pair of buttons is a group of its own. Qt's automatic exclusivity counts every such button
    // below the toolbar as one group for the keyboard, so Tab could never reach the sort buttons.
    auto group = [this](QToolButton* a, QToolButton* b) {
        auto* g = new QButtonGroup(this);
        g->addButton(a);
        g->addButton(b);
    };
    TableViewButton = tool("TableViewButton", "Table", "Table view: the grid only", true);
    RecordViewButton =
        tool("RecordViewButton", "Record", "Record view: the record's fields above the grid", true);
    RecordViewButton->setChecked(true);
    group(TableViewButton, RecordViewButton);
    connect(TableViewButton, &QToolButton::clicked, this, [this] { TableViewButtonClick(); });
    connect(RecordViewButton, &QToolButton::clicked, this, [this] { RecordViewButtonClick(); });
    bar->addSeparator();
    // The sort buttons form their own group, apart from the view buttons.
    auto* sortGroup = new QWidget(bar);
    auto* sortLayout = new QHBoxLayout(sortGroup);
    sortLayout->setContentsMargins(0, 0, 0, 0);
    UseNormalIndex = new QToolButton(sortGroup);
    UseNormalIndex->setObjectName("UseNormalIndex");
    UseNormalIndex->setText("Normal");
    UseNormalIndex->setToolTip("Browse by system and talkgroup");
    UseCustomIndex = new QToolButton(sortGroup);
    UseCustomIndex->setObjectName("UseCustomIndex");
    UseCustomIndex->setText("Sort");
    UseCustomIndex->setToolTip("Browse in the custom sort order");
    for (QToolButton* b : {UseNormalIndex, UseCustomIndex}) {
        b->setCheckable(true);
        sortLayout->addWidget(b);
    }
    group(UseNormalIndex, UseCustomIndex);
    bar->addWidget(sortGroup);
    EditCustomIndex =
        tool("EditCustomIndex", "Edit Custom Sort...", "Choose the fields of the custom sort", false);
    // The filter row gets a line of its own so the window stays usable at its designed width.
    addToolBarBreak();
    bar = addToolBar("Filters");
    bar->setObjectName("FilterBar");
    bar->setMovable(false);
    filterRow = new FilterRow(bar);
    SystemFilterComboBox = filterRow->SystemFilterComboBox;
    UserFilterComboBox = filterRow->UserFilterComboBox;
    ClassFilterComboBox = filterRow->ClassFilterComboBox;
    ApplyFilter = filterRow->ApplyFilter;
    connect(filterRow, &FilterRow::changed, this, [this] { ApplyFilterClick(); });
    connect(filterRow, &FilterRow::clearRequested, this, [this] { ClearFilters1Click(); });
    connect(filterRow, &FilterRow::editCustomFilterRequested, this, [this] { EditCustomFilter1Click(); });
    connect(filterRow, &FilterRow::useDefaultCustomFilterRequested, this,
            [this] { UseCustomFilter1Click(); });
    bar->addWidget(filterRow);
}

void TMainForm::buildCentral() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2); // the grid sits 2 pixels below the record panel
    Panel1 = new RecordPanel(central);
    Panel1->bind(&db_.table());
    layout->addWidget(Panel1);
    DBGrid2 = new RecordGrid(central);
    DBGrid2->setObjectName("DBGrid2");
    model_ = new TableModel(db_.table(), this);
    model_->onEditError = [this](const QString& text) { showEngineError(text); };
    model_->setNaturalNumbers(true);
    model_->titleOf = [](const engine::FieldDef& f) { return gridTitle(f.name); };
    DBGrid2->setModel(model_);
    cursor_.attach(DBGrid2, model_, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid2->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid2->verticalHeader()->setDefaultSectionSize(DBGrid2->fontMetrics().height() + 6);
    DBGrid2->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid2->verticalHeader()->setFixedWidth(14);
    DBGrid2->horizontalHeader()->setSectionsMovable(true);
    DBGrid2->horizontalHeader()->setHighlightSections(false);
    DBGrid2->setAlternatingRowColors(true);
    DBGrid2->setWordWrap(false);
    DBGrid2->installEventFilter(this);
    DBGrid2->setItemDelegate(new PickListDelegate(
        [this](int column) -> QStringList {
            switch (model_->fieldAt(column)) {
            case 3:
                return userList_;
            case 4:
                return classList_;
            case 9:
            case 13:
            case 15:
                return {"True", "False"};
            default:
                return {};
            }
        },
        this));
    layout->addWidget(DBGrid2, 1);
    EmptyNote = new QLabel(DBGrid2->viewport());
    EmptyNote->setObjectName("EmptyNote");
    EmptyNote->setWordWrap(true);
    EmptyNote->setStyleSheet("QLabel { color: palette(dark); font-style: italic; }");
    EmptyNote->hide();
    setCentralWidget(central);
    // A cell edit posts at once: the record panel and the counts follow.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { syncFromTable(); });
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { onGridRowChanged(); });

    connect(Panel1, &RecordPanel::editingStarted, this, [this] { beginEdit(); });
    connect(Panel1, &RecordPanel::todayRequested, this, [this] {
        const QDate d = QDate::currentDate();
        beginEdit();
        if (db_.table().state() == Table::State::Browse) return;
        Panel1->store();
        core::TalkgroupRules::today(db_.table(), d.year(), d.month(), d.day());
        Panel1->load();
        model_->refresh(true);
    });
    connect(Panel1, &RecordPanel::openFileRequested, this, [this] { openFileFromNotes(); });
    connect(Panel1, &RecordPanel::postRequested, this, [this] { onNavigator(DBNavigator::Post); });
    connect(Panel1, &RecordPanel::cancelRequested, this, [this] { onNavigator(DBNavigator::Cancel); });

    const int widths[4] = {350, 125, 75, 100};
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        // The designed widths are minimums: counts of a large file must not be cut off.
        // Panel 1 takes what is left, so a narrow window squeezes the message, not the counts.
        StatusPanel[i]->setMinimumWidth(i == 0 ? 80 : widths[i]);
        if (i == 0)
            statusBar()->addWidget(StatusPanel[i], 1);
        else
            statusBar()->addPermanentWidget(StatusPanel[i]);
    }
    StatusPanel[1]->setText("Number of Records:");
    ReadOnlyPanel = new QLabel(this);
    ReadOnlyPanel->setObjectName("ReadOnlyPanel");
    ReadOnlyPanel->setFrameShape(QFrame::StyledPanel);
    ReadOnlyPanel->setStyleSheet("QLabel { font-weight: bold; }");
    ReadOnlyPanel->hide();
    statusBar()->addPermanentWidget(ReadOnlyPanel);
    statusBar()->setSizeGripEnabled(true);
}

void TMainForm::designGridColumns() {
    applyColumns(std::vector<int>(std::begin(kDesignedFields), std::end(kDesignedFields)));
}

void TMainForm::applyColumns(const std::vector<int>& columns) {
    model_->setColumns(columns);
    model_->refresh(true);
    const QFontMetrics fm = DBGrid2->fontMetrics();
    const QFontMetrics headerFm = DBGrid2->horizontalHeader()->fontMetrics();
    const auto& fields = db_.table().fields();
    for (int c = 0; c < int(columns.size()); ++c) {
        const int f = columns[size_t(c)];
        if (f < 0 || f >= int(fields.size())) continue;
        const auto& field = fields[size_t(f)];
        // Room for the value as shown (a whole mm/dd/yyyy date, True/False) and for the title.
        int chars = std::min<int>(field.width, 40);
        if (field.type == 'L') chars = 5;
        if (field.type == 'D') chars = 10;
        if (f == 11) chars = 8; // Custom Text stays narrow: it mostly holds colour numbers
        const int value =
            field.type == 'D' ? fm.horizontalAdvance("00/00/00000") + 12 : fm.averageCharWidth() * chars + 12;
        const int title =
            headerFm.horizontalAdvance(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
            20;
        DBGrid2->setColumnWidth(c, std::max(title, value));
    }
}

// ------------------------------------------------------------------ file and view commands

void TMainForm::OpenStartupFile() {
    db_.openStartupFile();
    if (db_.isOpen()) designGridColumns();
    syncFromTable();
}

void TMainForm::onFileFinished() {
    EnableMenus();
    setWindowTitle(db_.caption());
    ApplyFilterClick();
    UpdateRecordCount();
    emit fileOpened(QString::fromStdString(db_.table().path()));
}

void TMainForm::New1Click() {
    const QString path = chooseNewFile(core::proposeFileName(QDir::currentPath()));
    if (path.isEmpty()) return;
    postPending();
    const bool opened = db_.newFile(path);
    if (!opened) {
        setWindowTitle(db_.caption());
        EnableMenus();
    }
    designGridColumns();
    syncFromTable();
    if (opened && !tableView_) Panel1->focusField("System");
}

void TMainForm::Open1Click() {
    const QString path = chooseOpenFile();
    if (!path.isEmpty()) openFile(path);
}

void TMainForm::openFile(const QString& path) {
    postPending();
    const std::string before = db_.table().path();
    if (db_.openFile(path) && db_.table().path() != before) designGridColumns();
    syncFromTable();
}

void TMainForm::Pack1Click() {
    if (!db_.isOpen() || !postPending()) return;
    // Pack removes the deleted records for good: say how many, and ask first.
    const Table& t = db_.table();
    long deleted = 0;
    for (long r = 1; r <= t.RecCount(); ++r)
        if (const uint8_t* rec = t.recordData(r); rec && rec[0] == '*') ++deleted;
    if (deleted == 0) {
        prompter_.message("There are no deleted records to remove.");
        return;
    }
    if (!prompter_.question(QString("Pack removes %1 deleted record%2 from %3 for good. Pack now?")
                                .arg(deleted)
                                .arg(deleted == 1 ? "" : "s")
                                .arg(QString::fromStdString(t.fileName()))))
        return;
    ClearFilters1Click();
    db_.pack();
    ApplyFilterClick();
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::RepairDamagedFile1Click() {
    if (!db_.damaged()) return;
    db_.repairDamagedFile();
    EnableMenus();
    setWindowTitle(db_.caption());
    syncFromTable();
}

void TMainForm::TableViewButtonClick() {
    tableView_ = true;
    TableViewButton->setChecked(true);
    Panel1->hide();
}

void TMainForm::RecordViewButtonClick() {
    tableView_ = false;
    RecordViewButton->setChecked(true);
    Panel1->show();
}

void TMainForm::ShowDeletedRecords1Click() {
    QAction* a = action(Command::ShowDeletedRecords);
    postPending();
    db_.table().SetDeleted(!a->isChecked());
    UpdateRecordCount();
    syncFromTable();
}

// ------------------------------------------------------------------ filters and counts

void TMainForm::PopulateFilterCB() {
    struct Source {
        std::function<engine::Table*()> table;
        const char* field;
        const char* notOpen;
        QComboBox* filter;
        QStringList* list;
    } sources[] = {
        {refs_.systems, "System", "Systems Table Not Open", SystemFilterComboBox, nullptr},
        {refs_.users, "User", "Users Table Not Open", UserFilterComboBox, &userList_},
        {refs_.classes, "Class", "Classes Table Not Open", ClassFilterComboBox, &classList_},
    };
    for (auto& s : sources) {
        const QString keep = s.filter->currentText();
        QSignalBlocker block(s.filter);
        s.filter->clear();
        s.filter->addItem(core::kAllEntry);
        QStringList names;
        engine::Table* t = s.table ? s.table() : nullptr;
        if (!t || !t->isOpen()) {
            prompter_.message(s.notOpen);
        } else {
            // One entry per record from the first; an empty table gives one empty entry.
            const auto saved = t->bookmark();
            t->First();
            for (; !t->Eof(); t->Next()) {
                names << core::fromTable(t->getString(s.field));
                if (t->RecNo() == 0) break;
            }
            if (saved > 0) t->gotoBookmark(saved);
        }
        if (s.list) *s.list = names; // the grid's pick list
        if (t && t->isOpen() && names.isEmpty()) names << QString();
        s.filter->addItems(names);
        s.filter->setEditText(keep);
        // The record panel's list offers the names; the record's own value stays as it is.
        Panel1->setListItems(s.field, names);
    }
    for (QComboBox* c : {SystemFilterComboBox, UserFilterComboBox, ClassFilterComboBox})
        c->setEnabled(db_.isOpen());
}

void TMainForm::ApplyFilterClick() {
    if (!db_.isOpen()) return;
    const QString expression = filterRow->expression();
    if (!leaveRecordForFilter()) return;
    if (!db_.table().Query(core::toTable(expression))) {
        prompter_.message("Invalid Query Expression");
        return;
    }
    customFilterInForce_ = false;
    setStatusText(expression);
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::ClearFilters1Click() {
    filterRow->clear();
    ApplyFilterClick();
}

void TMainForm::UpdateRecordCount() {
    if (!db_.isOpen()) {
        StatusPanel[2]->clear();
        return;
    }
    StatusPanel[2]->setText(QString("%1 (%2)").arg(db_.table().QueryRecCount()).arg(db_.table().RecCount()));
}

void TMainForm::EnableMenus() {
    const bool a = db_.isOpen();
    const bool writable = a && !db_.readOnly();
    commands_.enable(a, writable);
    // A file that must not be written is shown, never changed: the panel, the grid and the navigator
    // offer no edits, and the custom sort (which writes an index tag) waits for a writable file.
    Panel1->setWritable(writable);
    model_->setReadOnly(!writable);
    DBNavigator1->setWritable(writable);
    ReadOnlyPanel->setVisible(a && !writable);
    ReadOnlyPanel->setText(db_.damaged() ? "Damaged: read-only" : "Read-only");
    filterRow->setCustomFilterAvailable(a);
    action(Command::DownloadTrunkedData)
        ->setText(a ? "&Download Trunked Data from Scanner..."
                    : "&Download Trunked Data from Scanner...(Use FILE|NEW or FILE|OPEN first)");
    for (QWidget* w : std::initializer_list<QWidget*>{SystemFilterComboBox, UserFilterComboBox,
                                                      ClassFilterComboBox, ApplyFilter, UseNormalIndex})
        w->setEnabled(a);
    UseCustomIndex->setEnabled(writable);
    EditCustomIndex->setEnabled(writable);
}

void TMainForm::setStatusText(const QString& text) {
    StatusPanel[0]->setText(text);
}

void TMainForm::showEngineError(const QString& text) {
    // The engine names the stored field ("for field CustomNum"); the user knows the label.
    static const QRegularExpression field(" for field (\\w+)");
    QString shown = text;
    if (const auto m = field.match(text); m.hasMatch())
        shown.replace(m.capturedStart(), m.capturedLength(),
                      " for " + RecordPanel::labelOf(m.captured(1).toStdString()));
    prompter_.message(shown, core::Prompter::Icon::Error);
}

void TMainForm::OptionsClick() {
    TOptionsDialogBox dialog(settings_, this);
    connect(&dialog, &TOptionsDialogBox::resetColumnsRequested, this, [this] { resetGridToFileOrder(); });
    dialog.exec();
}

void TMainForm::resetGridToFileOrder() {
    if (!db_.isOpen()) return;
    // Column i shows field i, so the grid follows the file order; Record has no column.
    std::vector<int> columns;
    for (int i = 0; i < int(std::size(kDesignedFields)); ++i)
        columns.push_back(i);
    applyColumns(columns);
}

// ------------------------------------------------------------------ tools

void TMainForm::SizeCodeHelper1Click() {
    TSizeCoderForm form(settings_, this);
    runDialog(form);
}

void TMainForm::Conversions1Click() {
    TNumberConverterForm form(settings_, prompter_, this);
    runDialog(form);
}

// ------------------------------------------------------------------ window life

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid2 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteCurrentRecord(true);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!firstShow_) return;
    firstShow_ = false;
    PopulateFilterCB();
    restorePlacement(this, settings_, "View", firstStartSize());
    // The placement keys hold the normal place; a window closed maximised comes back maximised.
    if (settings_.ReadBool("View", "Maximized", false)) setWindowState(windowState() | Qt::WindowMaximized);
    if (db_.isOpen()) restoreGrid();
    if (db_.isOpen() && settings_.ReadBool("Custom Index", "Sorted", false)) {
        UseCustomIndex->setChecked(true);
        UseCustomIndexClick();
    }
    syncFromTable(); // the restored columns reset the grid: the current record is highlighted again
}

void TMainForm::restoreGrid() {
    std::vector<int> columns = model_->columns();
    std::vector<int> widths(columns.size(), -1);
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString key = QString::number(i);
        widths[i] = settings_.ReadInteger("DBGridWidth", key, -1);
        const int f = settings_.ReadInteger("DBFieldNumber", key, -1);
        if (f >= 1 && f <= int(db_.table().fields().size())) columns[i] = f - 1;
    }
    QList<int> designed;
    for (int c = 0; c < int(columns.size()); ++c)
        designed << DBGrid2->columnWidth(c);
    model_->setColumns(columns);
    model_->refresh(true);
    for (int c = 0; c < int(columns.size()); ++c)
        DBGrid2->setColumnWidth(c, widths[size_t(c)] >= 0 ? widths[size_t(c)] : designed.value(c, 80));
}

void TMainForm::saveSettings() {
    const core::SettingsBatch batch(settings_); // one rewrite of the settings file for all of them
    settings_.WriteBool("View", "Table View", tableView_);
    savePlacement(this, settings_, "View");
    settings_.WriteBool("View", "Maximized", isMaximized());
    settings_.WriteString("Startup", "Directory", QDir::currentPath() + "/");
    if (!db_.isOpen()) return;
    QHeaderView* header = DBGrid2->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        settings_.WriteInteger("DBGridWidth", QString::number(visual), DBGrid2->columnWidth(logical));
        settings_.WriteInteger("DBFieldNumber", QString::number(visual), model_->fieldAt(logical) + 1);
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    postPending();
    saveSettings();
    event->accept();
}

void TMainForm::restoreFromAnotherInstance() {
    // Out of the task bar as it was: a maximised window stays maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // A window open over this one (the Channel Manager, a dialog) is what the user works in.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace qv::ui
