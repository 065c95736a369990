#include "ui/main/main_form.h"

#include "core/app_info.h"
#include "core/custom_filter.h"
#include "core/custom_sort.h"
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
#include "ui/widgets/help.h"
#include "ui/widgets/table_model.h"

#include <QAction>
#include <QApplication>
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
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::ui {

using engine::EngineError;
using engine::Table;

namespace {

const char* const kAll = "***ALL***";
// Designed column order: what a user scans first, then where it sits in a scanner.
const int kDesignedFields[] = {0, 1, 2, 7, 8, 3, 4, 5, 6, 9, 10, 11, 12, 13, 15, 14};

// Quotes a filter-row text so that whatever the user types stays a text literal.
QString literal(const QString& text) {
    if (!text.contains('"')) return '"' + text + '"';
    if (!text.contains('\'')) return '\'' + text + '\'';
    return '[' + QString(text).remove(']') + ']';
}

// Pick lists of the grid: the User and Class names, and True/False for logicals.
class PickListDelegate : public QStyledItemDelegate {
public:
    PickListDelegate(std::function<QStringList(int column)> items, QObject* parent)
        : QStyledItemDelegate(parent), items_(std::move(items)) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStringList list = items_(index.column());
        if (list.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->addItems(list);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setEditText(index.data(Qt::EditRole).toString());
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) model->setData(index, combo->currentText(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    std::function<QStringList(int)> items_;
};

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

    buildMenus();
    buildToolbar();
    buildCentral();

    db_.onFinished = [this] { onFileFinished(); };
    db_.onClosed = [this] { syncFromTable(); };
    rules_.attach(db_.table());
    rules_.focusField = [this](const char* field) {
        if (!tableView_) Panel1->focusField(field);
    };
    rules_.countsChanged = [this] { UpdateRecordCount(); };

    chooseNewFile = [this](const QString& proposed) {
        QFileDialog dialog(this, "New", QDir::currentPath() + "/" + proposed);
        dialog.setObjectName("SaveDialog1");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters({"DBF (*.DBF)", "HTML (*.HTM)", "trunker.exe Text (*GRP.TXT) ", "Comma Delimited (*.CSV)",
                               "All (*.*)"});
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
        dialog.setNameFilters({"DBF Files (*.DBF)", "All Files (*.*)", "Text Files (*.TXT)", "CSV Files (*.CSV)",
                               "TRUNKER.EXE (*GRP.TXT)"});
        dialog.setDefaultSuffix("DBF");
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };

    hookAction("Find1", [this] { Find1Click(); }, true);
    hookAction("FindNext1", [this] { FindNext1Click(); }, true);
    hookAction("MassChangeAll1", [this] { MassChange1Click(); }, true);
    hookAction("MassChangeSelected1", [this] { MassChangeSelectedRowsClick(); }, true);
    hookAction("DeleteAll1", [this] { DeleteAllVisiblewithCurrentFilter1Click(); }, true);
    hookAction("DeleteSelected1", [this] { DeleteAllSelectedRows1Click(); }, true);
    hookAction("SelectNone1", [this] { SelectNone1Click(); }, true);
    hookAction("EditCustomFilter1", [this] { EditCustomFilter1Click(); }, true);
    hookAction("UseCustomFilter1", [this] { UseCustomFilter1Click(); }, true);
    hookAction("SizeCodeHelper1", [this] { SizeCodeHelper1Click(); });
    hookAction("Conversions1", [this] { Conversions1Click(); });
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
    resize(600, 450);
    move(15, 3);
}

TMainForm::~TMainForm() = default;

void TMainForm::hookAction(const QString& name, std::function<void()> run, bool needsFile) {
    QAction* a = action(name);
    if (!a) return;
    connect(a, &QAction::triggered, this, std::move(run));
    hooked_.insert(name);
    a->setEnabled(!needsFile || db_.isOpen());
}

QAction* TMainForm::action(const QString& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------ building the window

void TMainForm::buildMenus() {
    auto add = [this](QMenu* menu, const char* name, const QString& text, QKeySequence key = {},
                      std::function<void()> run = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        if (run) {
            connect(a, &QAction::triggered, this, run);
            hooked_.insert(name);
        } else {
            a->setEnabled(false); // its window arrives with later work
        }
        actions_[name] = a;
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    add(file, "New1", "&New...", {}, [this] { New1Click(); });
    add(file, "Open1", "&Open...", QKeySequence("Ctrl+O"), [this] { Open1Click(); });
    add(file, "SaveAs1", "Save &As...");
    add(file, "Print1", "&Print...");
    add(file, "Import1", "&Import...");
    add(file, "Pack1", "Pac&k", {}, [this] { Pack1Click(); });
    file->addSeparator();
    add(file, "Exit1", "E&xit", {}, [this] { close(); });

    QMenu* edit = menuBar()->addMenu("&Edit");
    add(edit, "Find1", "&Find...", QKeySequence("Ctrl+F"));
    add(edit, "FindNext1", "Find &Next", QKeySequence("F3"));
    edit->addSeparator();
    add(edit, "Copy1", "&Copy", QKeySequence("Ctrl+C"), [this] { Copy1Click(); });
    add(edit, "Paste1", "&Paste", QKeySequence("Ctrl+V"), [this] { Paste1Click(); })->setEnabled(false);
    add(edit, "InsertNewRecord1", "&Insert New Record", QKeySequence("Alt+Ins"), [this] { InsertNewRecord1Click(); });
    QAction* easy = add(edit, "EasyAdd1", "&Easy Add", {}, [this] { rules_.easyAdd = action("EasyAdd1")->isChecked(); });
    easy->setCheckable(true);
    easy->setChecked(true);
    QAction* next = add(edit, "CalculateNextTalkgroup1", "&Calulate Next Talkgroup", {},
                        [this] { rules_.calculateNextTalkgroup = action("CalculateNextTalkgroup1")->isChecked(); });
    next->setCheckable(true);
    edit->addSeparator();
    add(edit, "MassChangeAll1", "&Mass Change - All Records Visible with Current Filter");
    add(edit, "MassChangeSelected1", "Mass Change - Only Selected Records (Rows)...");
    add(edit, "DeleteAll1", "Delete - All Records Visible with Current Filter");
    add(edit, "DeleteSelected1", "Delete - All Selected Records(Rows)");
    add(edit, "SelectNone1", "Select None");

    QMenu* filter = menuBar()->addMenu("Filte&r");
    filter->setObjectName("Filter1");
    add(filter, "ClearFilters1", "&Clear Filters", {}, [this] { ClearFilters1Click(); });
    add(filter, "EditCustomFilter1", "&Edit Custom Filter...");
    add(filter, "UseCustomFilter1", "&Use Custom Filter");
    filter->addSeparator();
    add(filter, "ShowDeletedRecords1", "&Show Deleted Records", {}, [this] { ShowDeletedRecords1Click(); })
        ->setCheckable(true);

    QMenu* manage = menuBar()->addMenu("&Manage");
    add(manage, "Systems1", "&Systems...");
    add(manage, "Frequencies1", "&Frequencies...");
    add(manage, "Users1", "&Users...");
    add(manage, "Classes1", "&Classes...");

    QMenu* tools = menuBar()->addMenu("&Tools");
    add(tools, "HTMLSettings1", "HTML &Settings...");
    add(tools, "SizeCodeHelper1", "&Size Code Helper...");
    add(tools, "Conversions1", "AFS/Decimal/Hex Conversions");
    tools->addSeparator();
    add(tools, "Options1", "&Options...", {}, [this] { OptionsClick(); });

    QMenu* scanner = menuBar()->addMenu("&Scanner");
    add(scanner, "Configuration1", "&Configuration...");
    add(scanner, "UploadTrunkedData1", "&Upload Trunked Data to Scanner...");
    add(scanner, "UploadAlphaTags1", "Upload &Alpha Tags to Scanner...");
    add(scanner, "DownloadTrunkedData1", "&Download Trunked Data from Scanner...");
    scanner->addSeparator();
    add(scanner, "ChannelManager1", "Channel &Manager for Conventional Scanner Channels");
    add(scanner, "ManageSearchRanges1", "Manage &Search Ranges");
    scanner->addSeparator();
    add(scanner, "ShowScannerVersion1", "Show Scanner Version...");

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "Contents1", "&Contents", QKeySequence("F1"), [] { showHelpTopic(911); });
    add(help, "About1", "&About...", {}, [this] {
        QMessageBox::about(this, "About", QString("<b>%1</b><br>Version %2<br>Database Engine: %3")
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
        b->setAutoExclusive(checkable);
        bar->addWidget(b);
        return b;
    };
    TableViewButton = tool("TableViewButton", "Table", "Table view: the grid only", true);
    RecordViewButton = tool("RecordViewButton", "Record", "Record view: the record's fields above the grid", true);
    RecordViewButton->setChecked(true);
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
        b->setAutoExclusive(true);
        sortLayout->addWidget(b);
    }
    bar->addWidget(sortGroup);
    EditCustomIndex = tool("EditCustomIndex", "Edit Custom Sort...", "Choose the fields of the custom sort", false);
    // The filter row gets a line of its own so the window stays usable at its designed width.
    addToolBarBreak();
    bar = addToolBar("Filters");
    bar->setObjectName("FilterBar");
    bar->setMovable(false);
    auto* filterRow = new QWidget(bar);
    auto* row = new QHBoxLayout(filterRow);
    row->setContentsMargins(4, 0, 4, 0);
    auto combo = [this, filterRow, row](const char* name, const char* labelName, const QString& caption) {
        auto* label = new QLabel(caption, filterRow);
        label->setObjectName(labelName);
        auto* c = new QComboBox(filterRow);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumContentsLength(10);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->addItem(kAll);
        label->setBuddy(c);
        row->addWidget(label);
        row->addWidget(c);
        connect(c, &QComboBox::editTextChanged, this, [this] { ApplyFilterClick(); });
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(c)}) {
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
                QMenu menu(this);
                menu.setObjectName("FilterPopupMenu");
                menu.addAction("&Clear Filters", this, [this] { ClearFilters1Click(); });
                menu.addAction("&Edit Custom Filter...", this, [this] { EditCustomFilter1Click(); })
                    ->setEnabled(db_.isOpen());
                menu.addAction("&Use Default Custom Filter", this, [this] { UseCustomFilter1Click(); })
                    ->setEnabled(db_.isOpen());
                menu.exec(w->mapToGlobal(at));
            });
        }
        return c;
    };
    SystemFilterComboBox = combo("SystemFilterComboBox", "SystemFilterLabel", "System:");
    UserFilterComboBox = combo("UserFilterComboBox", "UserFilterLabel", "User:");
    ClassFilterComboBox = combo("ClassFilterComboBox", "ClassFilterLabel", "Class:");
    ApplyFilter = new QToolButton(filterRow);
    ApplyFilter->setObjectName("ApplyFilter");
    ApplyFilter->setText("&Filter Options");
    ApplyFilter->hide();
    row->addWidget(ApplyFilter);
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
    DBGrid2 = new QTableView(central);
    DBGrid2->setObjectName("DBGrid2");
    model_ = new TableModel(db_.table(), this);
    model_->onEditError = [this](const QString& text) { showEngineError(text); };
    DBGrid2->setModel(model_);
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
            case 3: return userList_;
            case 4: return classList_;
            case 9: case 13: case 15: return {"True", "False"};
            default: return {};
            }
        },
        this));
    layout->addWidget(DBGrid2, 1);
    setCentralWidget(central);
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

    const int widths[4] = {350, 125, 75, 100};
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
        StatusPanel[i]->setFrameShape(QFrame::StyledPanel);
        // The designed widths are minimums: counts of a large file must not be cut off.
        // Panel 1 takes what is left, so a narrow window squeezes the message, not the counts.
        StatusPanel[i]->setMinimumWidth(i == 0 ? 80 : widths[i]);
        if (i == 0) statusBar()->addWidget(StatusPanel[i], 1);
        else statusBar()->addPermanentWidget(StatusPanel[i]);
    }
    StatusPanel[1]->setText("Number of Records:");
    statusBar()->setSizeGripEnabled(true);
}

void TMainForm::designGridColumns() {
    applyColumns(std::vector<int>(std::begin(kDesignedFields), std::end(kDesignedFields)));
}

void TMainForm::applyColumns(const std::vector<int>& columns) {
    model_->setColumns(columns);
    model_->refresh(true);
    const QFontMetrics fm = DBGrid2->fontMetrics();
    const auto& fields = db_.table().fields();
    for (int c = 0; c < int(columns.size()); ++c) {
        const int f = columns[size_t(c)];
        if (f < 0 || f >= int(fields.size())) continue;
        if (f == 11) { // CUSTOMTXT keeps its designed width
            DBGrid2->setColumnWidth(c, 52);
            continue;
        }
        const int chars = fields[size_t(f)].type == 'L' ? 5 : std::min<int>(fields[size_t(f)].width, 40);
        const int title = fm.horizontalAdvance(QString::fromStdString(fields[size_t(f)].name)) + 16;
        DBGrid2->setColumnWidth(c, std::max(title, fm.averageCharWidth() * chars + 12));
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
    if (path.isEmpty()) return;
    postPending();
    const std::string before = db_.table().path();
    if (db_.openFile(path) && db_.table().path() != before) designGridColumns();
    syncFromTable();
}

void TMainForm::Pack1Click() {
    if (!db_.isOpen()) return;
    postPending();
    ClearFilters1Click();
    db_.pack();
    ApplyFilterClick();
    UpdateRecordCount();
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
    QAction* a = action("ShowDeletedRecords1");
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
        QComboBox* panel;
        QStringList* list;
    } sources[] = {
        {refs_.systems, "System", "Systems Table Not Open", SystemFilterComboBox, Panel1->SystemDBComboBox, nullptr},
        {refs_.users, "User", "Users Table Not Open", UserFilterComboBox, Panel1->UserDBComboBox, &userList_},
        {refs_.classes, "Class", "Classes Table Not Open", ClassFilterComboBox, Panel1->ClassDBComboBox, &classList_},
    };
    for (auto& s : sources) {
        const QString keep = s.filter->currentText();
        const QString keepPanel = s.panel->currentText();
        QSignalBlocker a(s.filter), b(s.panel);
        s.filter->clear();
        s.filter->addItem(kAll);
        s.panel->clear();
        if (s.list) s.list->clear();
        engine::Table* t = s.table ? s.table() : nullptr;
        if (!t || !t->isOpen()) {
            prompter_.message(s.notOpen);
        } else {
            // One entry per record from the first; an empty table gives one empty entry.
            const auto saved = t->bookmark();
            t->First();
            if (t->Eof()) {
                s.filter->addItem(QString());
                s.panel->addItem(QString());
            }
            for (; !t->Eof(); t->Next()) {
                const QString name = core::fromTable(t->getString(s.field));
                s.filter->addItem(name);
                s.panel->addItem(name);
                if (s.list) s.list->append(name);
                if (t->RecNo() == 0) break;
            }
            if (saved > 0) t->gotoBookmark(saved);
        }
        s.filter->setEditText(keep);
        s.panel->setEditText(keepPanel);
    }
    for (QComboBox* c : {SystemFilterComboBox, UserFilterComboBox, ClassFilterComboBox}) c->setEnabled(db_.isOpen());
}

void TMainForm::ApplyFilterClick() {
    if (!db_.isOpen()) return;
    auto part = [](QComboBox* c) {
        const QString t = c->currentText();
        return t == kAll ? QString() : t;
    };
    const QString expression = "SYSTEM=" + literal(part(SystemFilterComboBox)) + "AND USER=" +
                               literal(part(UserFilterComboBox)) + "AND CLASS=" + literal(part(ClassFilterComboBox));
    postPending();
    if (!db_.table().Query(core::toTable(expression))) {
        prompter_.message("Invalid Query Expression");
        return;
    }
    setStatusText(expression);
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::ClearFilters1Click() {
    for (QComboBox* c : {SystemFilterComboBox, UserFilterComboBox, ClassFilterComboBox}) {
        QSignalBlocker block(c);
        c->setEditText(kAll);
    }
    ApplyFilterClick();
}

void TMainForm::UpdateRecordCount() {
    if (!db_.isOpen()) {
        StatusPanel[2]->clear();
        return;
    }
    StatusPanel[2]->setText(
        QString("%1 (%2)").arg(db_.table().QueryRecCount()).arg(db_.table().RecCount()));
}

void TMainForm::EnableMenus() {
    const bool a = db_.isOpen();
    for (const char* name : {"SaveAs1", "Import1", "Pack1", "Find1", "ClearFilters1", "EditCustomFilter1",
                             "UseCustomFilter1", "ShowDeletedRecords1", "FindNext1", "InsertNewRecord1",
                             "MassChangeAll1", "MassChangeSelected1", "DeleteAll1", "DeleteSelected1", "SelectNone1",
                             "DownloadTrunkedData1"}) {
        QAction* act = action(name);
        // Items whose window has not been hooked up yet stay disabled.
        if (act && hooked_.count(name)) act->setEnabled(a);
    }
    action("DownloadTrunkedData1")
        ->setText(a ? "&Download Trunked Data from Scanner..."
                    : "&Download Trunked Data from Scanner...(Use FILE|NEW or FILE|OPEN first)");
    for (QWidget* w : std::initializer_list<QWidget*>{SystemFilterComboBox, UserFilterComboBox, ClassFilterComboBox,
                                                      ApplyFilter, UseNormalIndex, UseCustomIndex, EditCustomIndex})
        w->setEnabled(a);
}

void TMainForm::setStatusText(const QString& text) { StatusPanel[0]->setText(text); }

void TMainForm::showEngineError(const QString& text) { prompter_.message(text, core::Prompter::Icon::Error); }

// ------------------------------------------------------------------ records

void TMainForm::syncFromTable() {
    if (syncing_) return;
    syncing_ = true;
    Table& t = db_.table();
    model_->refresh();
    if (t.isOpen() && t.RecNo() > 0) {
        const int row = model_->rowOf(t.RecNo());
        if (row >= 0) {
            const QModelIndex current = DBGrid2->currentIndex();
            const QModelIndex target = model_->index(row, current.isValid() ? current.column() : 0);
            if (current.row() != row) {
                DBGrid2->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
                DBGrid2->scrollTo(target);
            }
        }
    }
    if (!Panel1->hasChanges()) Panel1->load();
    StatusPanel[3]->setText(t.isOpen() && t.Deleted() ? "Deleted" : "");
    DBNavigator1->sync(&t);
    action("Paste1")->setEnabled(rules_.canPaste() && t.isOpen());
    syncing_ = false;
}

void TMainForm::onGridRowChanged() {
    if (syncing_) return;
    const long recno = model_->recnoAt(DBGrid2->currentIndex().row());
    if (recno <= 0 || recno == db_.table().RecNo()) return;
    if (!postPending()) {
        syncFromTable(); // stay on the record that could not be posted
        return;
    }
    db_.table().GoTo(recno);
    Panel1->load();
    syncFromTable();
}

bool TMainForm::postPending() {
    Table& t = db_.table();
    if (!t.isOpen() || t.state() == Table::State::Browse) return true;
    const QString error = Panel1->store();
    if (!error.isEmpty()) {
        showEngineError(error);
        return false;
    }
    try {
        if (!t.Post()) return false;
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
        return false;
    }
    Panel1->clearChanges();
    return true;
}

void TMainForm::beginEdit() {
    Table& t = db_.table();
    if (!t.isOpen() || t.state() != Table::State::Browse) return;
    try {
        if (t.RecNo() <= 0) t.Append(); // typing into an empty table starts a new record
        else t.Edit();
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    DBNavigator1->sync(&t);
}

void TMainForm::onNavigator(int button) {
    Table& t = db_.table();
    if (!t.isOpen()) return;
    switch (button) {
    case DBNavigator::First:
    case DBNavigator::Prior:
    case DBNavigator::Next:
    case DBNavigator::Last:
        if (!postPending()) return;
        if (button == DBNavigator::First) t.First();
        if (button == DBNavigator::Prior) t.Prior();
        if (button == DBNavigator::Next) t.Next();
        if (button == DBNavigator::Last) t.Last();
        break;
    case DBNavigator::Insert:
        InsertNewRecord1Click();
        return;
    case DBNavigator::Delete:
        deleteCurrentRecord(true);
        return;
    case DBNavigator::Edit:
        beginEdit();
        break;
    case DBNavigator::Post:
        postPending();
        break;
    case DBNavigator::Cancel:
        t.Cancel();
        Panel1->clearChanges();
        break;
    case DBNavigator::Refresh:
        if (!postPending()) return;
        t.Refresh();
        break;
    }
    Panel1->clearChanges();
    syncFromTable();
}

void TMainForm::InsertNewRecord1Click() {
    Table& t = db_.table();
    if (!t.isOpen()) return;
    if (DBGrid2->hasFocus() && Panel1->isVisible()) Panel1->focusField("System");
    if (!postPending()) return;
    try {
        t.Insert();
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    Panel1->load();
    syncFromTable();
}

void TMainForm::deleteCurrentRecord(bool confirm) {
    Table& t = db_.table();
    if (!t.isOpen() || t.RecNo() <= 0) return;
    if (t.state() == Table::State::Insert) {
        t.Cancel();
        Panel1->clearChanges();
        syncFromTable();
        return;
    }
    if (confirm && !prompter_.question("Delete record?")) return;
    t.Cancel();
    Panel1->clearChanges();
    try {
        t.Delete();
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::Copy1Click() {
    if (!db_.isOpen()) return;
    Panel1->store();
    rules_.copy(db_.table());
    action("Paste1")->setEnabled(true);
}

void TMainForm::Paste1Click() {
    if (!db_.isOpen() || db_.table().RecNo() <= 0) return;
    if (!postPending()) return;
    try {
        rules_.paste(db_.table());
    } catch (const EngineError& e) {
        showEngineError(core::fromTable(e.what()));
    }
    Panel1->load();
    model_->refresh(true);
    DBNavigator1->sync(&db_.table());
}

void TMainForm::openFileFromNotes() {
    const QString name = Panel1->NotesDBMemo->toPlainText().left(255).trimmed();
    if (name.isEmpty()) return;
    if (!openWithAssociation(name)) {
        prompter_.beep();
        prompter_.message("No File Association Found for: " + name, core::Prompter::Icon::Information);
    }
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
    for (int i = 0; i < int(std::size(kDesignedFields)); ++i) columns.push_back(i);
    applyColumns(columns);
}

// ------------------------------------------------------------------ custom filter and custom sort

void TMainForm::EditCustomFilter1Click() {
    if (!db_.isOpen()) return;
    TCustomFilterForm dialog(settings_, customFilterExpression_, this);
    const int result = runDialog(dialog);
    // A text saved as default stays current even when the window is cancelled afterwards.
    customFilterExpression_ = dialog.currentFilter();
    if (result == QDialog::Accepted) applyCustomFilterExpression();
}

void TMainForm::UseCustomFilter1Click() {
    if (!db_.isOpen()) return;
    customFilterExpression_ = core::readDefaultCustomFilter(settings_);
    applyCustomFilterExpression();
}

void TMainForm::applyCustomFilterExpression() {
    if (!postPending()) return;
    if (!core::applyCustomFilter(db_.table(), customFilterExpression_, prompter_)) return;
    setStatusText(customFilterExpression_);
    UpdateRecordCount();
    syncFromTable();
}

void TMainForm::syncSortButtons() {
    Table& t = db_.table();
    const int custom = t.isOpen() ? t.TagArea(core::kCustomTag) : 0;
    if (custom > 0 && t.IndexOrder() == custom)
        UseCustomIndex->setChecked(true);
    else
        UseNormalIndex->setChecked(true);
}

void TMainForm::UseCustomIndexClick() {
    if (!db_.isOpen() || !postPending()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto outcome = customSort_->apply(db_.table());
    QApplication::restoreOverrideCursor();
    syncSortButtons();
    switch (outcome) {
    case core::CustomSort::Outcome::NoExpression:
        syncFromTable();
        EditCustomIndexClick(); // its OK applies the custom sort again
        return;
    case core::CustomSort::Outcome::ExclusiveOpenFailed:
        syncFromTable();
        endProgram();
        return;
    case core::CustomSort::Outcome::Sorted:
    case core::CustomSort::Outcome::NotSorted:
        break;
    }
    ApplyFilterClick(); // a custom filter in force gives way to the filter row
    syncFromTable();
}

void TMainForm::UseNormalIndexClick() {
    if (!db_.isOpen() || !postPending()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    customSort_->normal(db_.table());
    QApplication::restoreOverrideCursor();
    syncSortButtons();
    ApplyFilterClick();
    syncFromTable();
}

void TMainForm::EditCustomIndexClick() {
    if (!db_.isOpen()) return;
    TCustomIndexForm dialog(*customSort_, this);
    if (runDialog(dialog) == QDialog::Accepted) UseCustomIndexClick();
}

// ------------------------------------------------------------------ find, mass change, bulk delete

namespace {
QStringList entriesOf(const QComboBox* list, int from) {
    QStringList out;
    for (int i = from; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}
} // namespace

void TMainForm::Find1Click() {
    if (!db_.isOpen() || !postPending()) return;
    TMyFindDialogBox dialog(entriesOf(SystemFilterComboBox, 0), entriesOf(UserFilterComboBox, 0),
                            entriesOf(ClassFilterComboBox, 0), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    findExpression_ = core::buildFindExpression(dialog.criteria());
    QString status;
    const auto result = core::findFirst(db_.table(), findExpression_, prompter_, status);
    setStatusText(status);
    action("FindNext1")->setEnabled(result == core::FindResult::Found);
    Panel1->load();
    syncFromTable();
}

void TMainForm::FindNext1Click() {
    if (!db_.isOpen() || !postPending()) return;
    QString status;
    core::findNext(db_.table(), findExpression_, prompter_, status);
    setStatusText(status);
    Panel1->load();
    syncFromTable();
}

std::optional<core::MassChangeOptions> TMainForm::chooseMassChange(long count) {
    TMassChangeForm form(count, entriesOf(SystemFilterComboBox, 1), entriesOf(UserFilterComboBox, 1),
                         entriesOf(ClassFilterComboBox, 1), this);
    if (runDialog(form) != QDialog::Accepted) return std::nullopt;
    return form.options();
}

std::vector<long> TMainForm::selectedRecnos() const {
    QModelIndexList rows = DBGrid2->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<long> out;
    for (const QModelIndex& row : rows)
        if (const long recno = model_->recnoAt(row.row()); recno > 0) out.push_back(recno);
    return out;
}

void TMainForm::runBulk(const std::function<void()>& loop) {
    if (!postPending()) return;
    // While the loop lets events run, only the status dialog's Cancel is meant to be pressed, and
    // the counts are refreshed once at the end rather than after every record.
    std::vector<QWidget*> shut = {menuBar(), centralWidget()};
    for (QToolBar* bar : findChildren<QToolBar*>())
        shut.push_back(bar);
    for (QWidget* w : shut)
        w->setEnabled(false);
    auto counts = std::exchange(rules_.countsChanged, nullptr);
    try {
        loop();
    } catch (const EngineError& e) {
        prompter_.hideStatus();
        showEngineError(core::fromTable(e.what()));
    }
    rules_.countsChanged = std::move(counts);
    for (QWidget* w : shut)
        w->setEnabled(true);
    EnableMenus();
    UpdateRecordCount();
    Panel1->clearChanges();
    Panel1->load();
    model_->refresh(true);
    syncFromTable();
}

void TMainForm::MassChange1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.chooseOptions = [this](long count) { return chooseMassChange(count); };
    // Back to the order in force: the custom one is rebuilt, so changed records fall into place.
    const bool sorted = UseCustomIndex->isChecked();
    bulk.restoreOrder = [this, sorted] {
        if (sorted)
            UseCustomIndexClick();
        else
            UseNormalIndexClick();
    };
    runBulk([&bulk] { bulk.changeVisible(); });
}

void TMainForm::MassChangeSelectedRowsClick() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.chooseOptions = [this](long count) { return chooseMassChange(count); };
    const std::vector<long> rows = selectedRecnos();
    runBulk([&] { bulk.changeSelected(rows); });
}

void TMainForm::DeleteAllVisiblewithCurrentFilter1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    bulk.clearFilters = [this] { ClearFilters1Click(); };
    runBulk([&bulk] { bulk.deleteVisible(); });
}

void TMainForm::DeleteAllSelectedRows1Click() {
    if (!db_.isOpen()) return;
    core::BulkRecords bulk(db_.table(), prompter_);
    const std::vector<long> rows = selectedRecnos();
    runBulk([&] { bulk.deleteSelected(rows); });
}

void TMainForm::SelectNone1Click() {
    if (db_.isOpen()) DBGrid2->clearSelection();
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
    const QRect r = settings_.ReadWindowPlacement("View", QRect(15, 3, 600, 450));
    resize(r.width(), r.height());
    move(r.left(), r.top());
    if (db_.isOpen()) restoreGrid();
    if (db_.isOpen() && settings_.ReadBool("Custom Index", "Sorted", false)) {
        UseCustomIndex->setChecked(true);
        UseCustomIndexClick();
    }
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
    for (int c = 0; c < int(columns.size()); ++c) designed << DBGrid2->columnWidth(c);
    model_->setColumns(columns);
    model_->refresh(true);
    for (int c = 0; c < int(columns.size()); ++c)
        DBGrid2->setColumnWidth(c, widths[size_t(c)] >= 0 ? widths[size_t(c)] : designed.value(c, 80));
}

void TMainForm::saveSettings() {
    const core::SettingsBatch batch(settings_); // one rewrite of the settings file for all of them
    settings_.WriteBool("View", "Table View", tableView_);
    settings_.WriteWindowPlacement("View", QRect(pos(), size()));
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
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
}

} // namespace qv::ui
