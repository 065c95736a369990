/*
 * Shows one bank file in three linked views, the grid, the edit page and the navigator, and keeps
 * them on the table's current row. An edit on the page goes through writeField() into the table's
 * record buffer and stays unposted until Enter, a move or a close calls postPending(). Commands
 * change the table first and then call syncFromTable() or EnableControls(), which reload the views
 * from it. Engine errors raised inside runGuarded() become messages. showEvent() loads the lists
 * and stored settings on the first show, and done() writes the settings back.
 */
#include "ui/channels/channel_manager_form.h"

#include "channels/channel_grid.h"
#include "channels/channel_values.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "scanner/scanner_link.h"
#include "ui/channels/channel_table_model.h"
#include "ui/print/channel_print_form.h"
#include "ui/widgets/bound_list.h"
#include "ui/widgets/db_navigator.h"
#include "ui/widgets/file_drop.h"
#include "ui/widgets/help.h"
#include "ui/widgets/recent_files_menu.h"
#include "ui/widgets/window_placement.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

using engine::Table;

namespace {
// The row clipboard lives as long as the program.
struct RowClipboard {
    // Tells a clipboard never used from a copied row whose fields were all blank; Paste tests this
    // and not the texts.
    bool filled = false;
    QString frequency, mode, alphaTag, user, cls, service, tone, delayAmount, stepSize;
    bool delay = false, lockout = false, trunked = false, attenuate = false, beepAlert = false,
         record = false;
};
// A function-local static is shared by every instance of the window, so a row copied in one can be
// pasted after closing it and opening another.
RowClipboard& rowClipboard() {
    static RowClipboard clip;
    return clip;
}

// The step sizes as the edit page offers them; the empty entry clears the field.
QStringList stepSizeEntries() {
    // The extra entry has to stay last: buildEditPage() pairs this list by position with the
    // stored values, to which it also appends an empty string.
    return channels::stepSizesShown() << "";
}
} // namespace

// The order of the body matters. Pages, status bar, grid and menus must exist before
// EnableControls(), which touches all of them and finds the actions by name. The callbacks on
// model_, rules_ and file_ are set before openStartupFile(), so that a file opened there already
// finds them in place.
TChannelManagerForm::TChannelManagerForm(core::SettingsStore& settings, core::Prompter& prompter,
                                         scanner::ScannerLink& link, QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter), link_(link), file_(settings, prompter),
      rules_(settings) {
    setObjectName("TChannelManagerForm");
    setWindowTitle("Manage Conventional Channels");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    layout->setMenuBar(MainMenu);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    auto page = [this](const char* name, const QString& title) {
        auto* w = new QWidget(PageControl1);
        w->setObjectName(name);
        PageControl1->addTab(w, title);
        return w;
    };
    // Each Alt key once in the window: the Edit menu has Alt+E, the page buttons Alt+P and Alt+W.
    buildEditPage(page("EditTabSheet", "Ed&it"));
    buildUploadPage(page("UploadTabSheet", "&Upload"));
    buildDownloadPage(page("DownloadTabSheet", "&Download"));
    layout->addWidget(PageControl1);

    auto* bar = new QHBoxLayout;
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setObjectName("DBNavigator1");
    DBStatusLabel = new QLabel(this);
    DBStatusLabel->setObjectName("DBStatusLabel");
    CancelImportButton = new QPushButton("Cancel", this);
    CancelImportButton->setObjectName("CancelImportButton");
    CancelImportButton->setAutoDefault(false);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    // More than looks: busy() takes this button not being hidden as the sign that a run is under
    // way, so it must start hidden.
    CancelImportButton->hide();
    ProgressBar->hide();
    bar->addWidget(DBNavigator1);
    bar->addSpacing(10);
    bar->addWidget(DBStatusLabel, 1);
    bar->addWidget(ProgressBar);
    bar->addWidget(CancelImportButton);
    layout->addLayout(bar);

    model_ = new ChannelTableModel(file_.table(), this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    cursor_.attach(DBGrid1, model_, QItemSelectionModel::NoUpdate);
    DBGrid1->setItemDelegate(new PickListDelegate(*model_, DBGrid1));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->horizontalHeader()->setSectionsMovable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(DBGrid1, 1);
    buildMenus();

    // Errors from editing in a grid cell come through this callback and not through runGuarded(),
    // but end in the same kind of message.
    model_->onEditError = [this](const QString& text) {
        prompter_.message(text, core::Prompter::Icon::Error);
    };
    connect(DBNavigator1, &DBNavigator::clicked, this, [this](DBNavigator::Button b) { onNavigator(b); });
    // setModel() gives the view a new selection model, so this connection has to come after it; a
    // later setModel() would need the connection made again.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { onGridRowChanged(); });
    // Only raises the request flag on the prompter; nothing is stopped or undone here.
    connect(CancelImportButton, &QPushButton::clicked, this, [this] { prompter_.setCancelRequested(true); });

    rules_.attach(file_.table());
    rules_.packAfterDelete = [this] { file_.pack(); };
    // Puts the cursor where a new row is begun, but only with the edit page in front, so that an
    // insert does not pull the focus from another page.
    rules_.onInserted = [this] {
        if (PageControl1->currentIndex() == 0 && ChannelDBEdit->isVisible() && ChannelDBEdit->isEnabled())
            ChannelDBEdit->setFocus();
    };
    // EnableControls() ends in syncFromTable(), which works inside cursor_.refresh(). Skipping it
    // while the cursor is refreshing keeps a change reported from within a refresh from starting a
    // second one.
    file_.onOpenStateChanged = [this] {
        if (file_.isOpen()) recentFiles_->files().add(QString::fromStdString(file_.table().path()));
        if (!cursor_.refreshing()) EnableControls();
    };
    // A bank file dropped on the window opens as Open would open it.
    acceptFileDrops(this, [this](const QString& path) { openDroppedFile(path); });
    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, "Open", QDir::currentPath(),
                                            "DBF Files (*.DBF);;All Files (*.*)");
    };
    // The filter index counts from 0 in the order listed, so Comma Delimited gives 1. As selected
    // starts at the first filter, a dialog that leaves it unchanged gives 0.
    chooseSaveFile = [this](const QString& proposed, int* filterIndex) {
        const QStringList filters{"DBF Files (*.DBF)", "Comma Delimited (*.CSV)", "All Files (*.*)"};
        QString selected = filters[0];
        const QString title = saveDialogTitle_.isEmpty() ? QString("Save As") : saveDialogTitle_;
        const QString path = QFileDialog::getSaveFileName(this, title, QDir::current().filePath(proposed),
                                                          filters.join(";;"), &selected);
        if (filterIndex) *filterIndex = int(filters.indexOf(selected));
        return path;
    };
    runDialog = [](QDialog& d) { return d.exec(); };
    // The channel report of the open file's view; PDF needs no printer, so it is always offered.
    onPrint = [this] {
        if (!file_.isOpen()) return;
        TChannelPrintForm form(ChannelTable(), settings_, this);
        runDialog(form);
    };

    file_.openStartupFile();
    EnableControls();
}

TChannelManagerForm::~TChannelManagerForm() = default;

// Finds the wrapper made for a combo box in buildEditPage(). Callers use the result unchecked, so
// a new box must be entered in the lists table there before anything asks for it.
BoundList* TChannelManagerForm::boundList(QComboBox* combo) const {
    for (const auto& [list, field] : lists_)
        if (list->combo() == combo) return list;
    return nullptr;
}

// The object names set in buildMenus() are the keys here. A name that matches nothing yields
// nullptr, and EnableControls() dereferences the result, so rename an action in both places.
QAction* TChannelManagerForm::action(const QString& name) const {
    return findChild<QAction*>(name);
}

void TChannelManagerForm::buildMenus() {
    auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                      std::function<void()> run) {
        auto* a = menu->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    QMenu* file = MainMenu->addMenu("&File");
    add(file, "New1", "&New...", QKeySequence("Ctrl+N"), [this] { New1Click(); });
    add(file, "Open1", "&Open...", QKeySequence("Ctrl+O"), [this] { Open1Click(); });
    recentFiles_ = new RecentFilesMenu(
        settings_, "Channel Manager Recent Files", [this](const QString& path) { openFile(path); }, this);
    file->addMenu(recentFiles_);
    add(file, "SaveAs1", "Save &As...", {}, [this] { SaveAs1Click(); });
    // The callback is tested when the command runs, not when the menu is built, so it may be set
    // or replaced later; the constructor in fact assigns it after buildMenus().
    add(file, "Print1", "&Print...", QKeySequence("Ctrl+P"), [this] {
        if (onPrint) onPrint();
    });
    file->addSeparator();
    add(file, "ImportTextFile1", "&Import Text File...", {}, [this] { ImportTextFile1Click(); });
    add(file, "ImportBeaconlogBankFile1", "Import &Beaconlog Bank File...", {},
        [this] { ImportBeaconlogBankFile1Click(); });
    file->addSeparator();
    add(file, "Pack1", "Pac&k", {}, [this] { Pack1Click(); });
    add(file, "Close1", "&Close", {}, [this] { close(); });

    QMenu* edit = MainMenu->addMenu("&Edit");
    // EnableControls() finds the menu by this name to switch it as a whole.
    edit->setObjectName("Edit1");
    add(edit, "Find1", "&Find...", QKeySequence("Ctrl+F"), [this] { Find1Click(); });
    add(edit, "FindNext1", "Find Next", QKeySequence("F3"), [this] { FindNext1Click(); });
    edit->addSeparator();
    // Ctrl+C and Ctrl+V copy text in the fields; the row has the main window's record keys.
    add(edit, "Copy1", "&Copy Record", QKeySequence("Ctrl+Shift+C"), [this] { Copy1Click(); });
    add(edit, "Paste1", "&Paste Record", QKeySequence("Ctrl+Shift+V"), [this] { Paste1Click(); });
    edit->addSeparator();
    add(edit, "InsertRecord1", "Insert Record", QKeySequence("Alt+Ins"), [this] { InsertRecord1Click(); });
    add(edit, "DeleteRecord1", "Delete Record", QKeySequence("Ctrl+Del"), [this] { DeleteRecord1Click(); });
    edit->addSeparator();
    add(edit, "MassChange1", "&Mass Change...", {}, [this] { MassChange1Click(); });

    QMenu* easy = MainMenu->addMenu("Easy &Add");
    // The loop index is the EasyAddItem value, and the item's key doubles as the action's object
    // name, by which showEvent() finds it again. The separator sets item 0 apart from the others.
    for (int i = 0; i < channels::kEasyAddItemCount; ++i) {
        const auto item = channels::EasyAddItem(i);
        auto* a = easy->addAction(channels::easyAddCaption(item));
        a->setObjectName(channels::easyAddKey(item));
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, item](bool on) { rules_.setChecked(item, on); });
        if (i == 0) easy->addSeparator();
    }
    QMenu* tools = MainMenu->addMenu("&Tools");
    // The dialog may leave another scanner model selected, so the window is fitted to the model
    // again as soon as it returns.
    add(tools, "ScannerConfiguration1", "Scanner &Configuration...", {}, [this] {
        if (onScannerConfiguration) onScannerConfiguration();
        applyModel();
    });
    add(tools, "RestoreSnapshot1", "&Restore Snapshot...", {}, [this] { RestoreSnapshot1Click(); });
    QMenu* help = MainMenu->addMenu("&Help");
    // The page of what has the focus: the Upload and Download pages have their own.
    add(help, "Contents1", "Contents", QKeySequence("F1"),
        [this] { showHelpFor(focusWidget() ? focusWidget() : this); });
}

// Creates the fields of one row, places them and ties each to a table field. Users and classes
// stay empty until showEvent() fills them from their own tables.
void TChannelManagerForm::buildEditPage(QWidget* page) {
    auto* grid = new QGridLayout(page);
    auto edit = [page](const char* name, int maxLength) {
        auto* e = new QLineEdit(page);
        e->setObjectName(name);
        if (maxLength) e->setMaxLength(maxLength);
        return e;
    };
    auto combo = [page](const char* name, const QStringList& items, bool editable) {
        auto* c = new QComboBox(page);
        c->setObjectName(name);
        c->setEditable(editable);
        // Typed text is a value for this row only; without NoInsert, Enter would also add it to
        // the list.
        if (editable) c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        return c;
    };
    auto box = [page](const char* name, const QString& text) {
        auto* b = new QCheckBox(text, page);
        b->setObjectName(name);
        return b;
    };
    auto label = [page](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    ChannelDBEdit = edit("ChannelDBEdit", 4);
    ChannelDBEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"(^\d{0,4}$)"), ChannelDBEdit));
    FrequencyDBEdit = edit("FrequencyDBEdit", 15);
    // Five digits, a point and nine decimals make 15 characters, the edit's length limit:
    // 12345.123456789 just fits.
    FrequencyDBEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(R"(^\d{0,5}\.?\d{0,9}$)"), FrequencyDBEdit));
    AlphaTagDBEdit = edit("AlphaTagDBEdit", 16);
    ServiceDBEdit = edit("ServiceDBEdit", 44);
    ModeDBComboBox = combo("ModeDBComboBox", channels::modeList(), false);
    TonesDBComboBox = combo("TonesDBComboBox", channels::toneList(), false);
    TonesDBComboBox->setMaxVisibleItems(30);
    DelayAmountDBComboBox = combo("DelayAmountDBComboBox", channels::delayAmountList(), false);
    StepSizeDBComboBox = combo("StepSizeDBComboBox", {}, false);
    UserDBComboBox = combo("UserDBComboBox", {}, true);
    ClassDBComboBox = combo("ClassDBComboBox", {}, true);
    // lineEdit() is null on a combo box that is not editable, so these two calls depend on the
    // true passed above.
    UserDBComboBox->lineEdit()->setMaxLength(20);
    ClassDBComboBox->lineEdit()->setMaxLength(20);
    LockOutDBCheckBox = box("LockOutDBCheckBox", "Lock Out");
    DelayDBCheckBox = box("DelayDBCheckBox", "Delay");
    TrunkedDBCheckBox = box("TrunkedDBCheckBox", "Trunked");
    AttenuateDBCheckBox = box("AttenuateDBCheckBox", "Attenuate");
    RecordDBCheckBox = box("RecordDBCheckBox", "Record");
    BeepAlertDBCheckBox = box("BeepAlertDBCheckBox", "Beep Alert");
    DBCheckBox1 = box("DBCheckBox1", "Custom Logic");
    TonesLabel = label("T&one:", TonesDBComboBox);
    StepSizeLabel = label("&Step Size:", StepSizeDBComboBox);
    DelayAmountLabel = label("Dela&y Amount:", DelayAmountDBComboBox);

    grid->addWidget(label("Ch. #:", ChannelDBEdit), 0, 0);
    grid->addWidget(ChannelDBEdit, 0, 1);
    grid->addWidget(label("Freque&ncy:", FrequencyDBEdit), 0, 2);
    grid->addWidget(FrequencyDBEdit, 0, 3);
    grid->addWidget(label("&Mode:", ModeDBComboBox), 0, 4);
    grid->addWidget(ModeDBComboBox, 0, 5);
    grid->addWidget(TonesLabel, 1, 0);
    grid->addWidget(TonesDBComboBox, 1, 1);
    grid->addWidget(label("Alpha Ta&g:", AlphaTagDBEdit), 1, 2);
    grid->addWidget(AlphaTagDBEdit, 1, 3);
    grid->addWidget(StepSizeLabel, 1, 4);
    grid->addWidget(StepSizeDBComboBox, 1, 5);
    grid->addWidget(label("Use&r:", UserDBComboBox), 2, 0);
    grid->addWidget(UserDBComboBox, 2, 1);
    grid->addWidget(label("C&lass:", ClassDBComboBox), 2, 2);
    grid->addWidget(ClassDBComboBox, 2, 3);
    grid->addWidget(DelayAmountLabel, 2, 4);
    grid->addWidget(DelayAmountDBComboBox, 2, 5);
    grid->addWidget(label("Ser&vice:", ServiceDBEdit), 3, 0);
    grid->addWidget(ServiceDBEdit, 3, 1, 1, 5);
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* b : {LockOutDBCheckBox, DelayDBCheckBox, TrunkedDBCheckBox, AttenuateDBCheckBox,
                         RecordDBCheckBox, BeepAlertDBCheckBox, DBCheckBox1})
        boxes->addWidget(b);
    boxes->addStretch();
    grid->addLayout(boxes, 4, 0, 1, 6);
    auto* buttons = new QHBoxLayout;
    ClearFieldsButton = new QPushButton("&Clear All Fields", page);
    ClearFieldsButton->setObjectName("ClearFieldsButton");
    UploadThisChannelButton = new QPushButton("U&pload this Channel", page);
    UploadThisChannelButton->setObjectName("UploadThisChannelButton");
    DownloadThisChannelButton = new QPushButton("Do&wnload this Channel", page);
    DownloadThisChannelButton->setObjectName("DownloadThisChannelButton");
    for (QPushButton* b : {ClearFieldsButton, UploadThisChannelButton, DownloadThisChannelButton}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    grid->addLayout(buttons, 5, 0, 1, 6);
    grid->setColumnStretch(3, 1);

    // textEdited is emitted for typing only, not for setText(), so loading a row does not write
    // its values back.
    auto text = [this](QLineEdit* e, const char* field) {
        connect(e, &QLineEdit::textEdited, this, [this, field](const QString& t) { writeField(field, t); });
    };
    text(ChannelDBEdit, "Channel");
    text(FrequencyDBEdit, "Frequency");
    text(AlphaTagDBEdit, "AlphaTag");
    text(ServiceDBEdit, "Service");
    // The lists change the row only when the user picks or types: filling them or showing a row
    // writes nothing.
    const std::pair<QComboBox*, const char*> lists[] = {
        {ModeDBComboBox, "Mode"},         {TonesDBComboBox, "Tone"}, {DelayAmountDBComboBox, "DelayAmt"},
        {StepSizeDBComboBox, "StepSize"}, {UserDBComboBox, "User"},  {ClassDBComboBox, "Class"}};
    for (const auto& [combo, field] : lists) {
        auto* list = new BoundList(combo);
        lists_.push_back({list, field});
        connect(list, &BoundList::picked, this, [this, field](const QString& v) { writeField(field, v); });
    }
    // The first list is what the user sees, the second what the row stores; they match by
    // position, hence the empty entry at the end of both. The wrapper is only found because the
    // loop above has registered it.
    boundList(StepSizeDBComboBox)->setItems(stepSizeEntries(), channels::stepSizeList() + QStringList{""});
    // Several field names differ from their captions: Lock Out is ChannelLO, Record is Tape and
    // Custom Logic is CustomLog. loadEditPage() holds the same pairs and must be changed along
    // with these.
    const std::pair<QCheckBox*, const char*> flags[] = {
        {LockOutDBCheckBox, "ChannelLO"},   {DelayDBCheckBox, "Delay"}, {TrunkedDBCheckBox, "Trunked"},
        {AttenuateDBCheckBox, "Attenuate"}, {RecordDBCheckBox, "Tape"}, {BeepAlertDBCheckBox, "BeepAlert"},
        {DBCheckBox1, "CustomLog"}};
    // clicked comes from the user alone, whereas toggled would also fire when loadEditPage() sets
    // the box.
    for (const auto& [b, field] : flags)
        connect(b, &QCheckBox::clicked, this, [this, field](bool on) { writeField(field, on ? "T" : "F"); });
    // As in the main window: Enter posts the row from any field but the open list of a box.
    for (QWidget* w : std::initializer_list<QWidget*>{ChannelDBEdit, FrequencyDBEdit, AlphaTagDBEdit,
                                                      ServiceDBEdit, LockOutDBCheckBox, DelayDBCheckBox,
                                                      TrunkedDBCheckBox, AttenuateDBCheckBox,
                                                      RecordDBCheckBox, BeepAlertDBCheckBox, DBCheckBox1})
        w->installEventFilter(this);
    // An editable box has an inner line edit that can receive the key press itself, so both get
    // the filter; eventFilter() finds its way from the edit back to the box.
    for (const auto& [combo, field] : lists) {
        combo->installEventFilter(this);
        if (combo->lineEdit()) combo->lineEdit()->installEventFilter(this);
    }
    connect(ClearFieldsButton, &QPushButton::clicked, this, [this] { ClearFieldsButtonClick(); });
    connect(UploadThisChannelButton, &QPushButton::clicked, this, [this] { UploadThisChannelButtonClick(); });
    connect(DownloadThisChannelButton, &QPushButton::clicked, this,
            [this] { DownloadThisChannelButtonClick(); });
}

// Puts one value into the table's record buffer without posting it. Does nothing with no file
// open, or while loadEditPage() is filling the widgets.
void TChannelManagerForm::writeField(const char* field, const QString& text) {
    Table& t = file_.table();
    if (!t.isOpen() || loading_) return;
    runGuarded([&] {
        // A table in Browse accepts no values, so the first keystroke opens an edit. With no
        // current row it appends instead: typing a frequency into an empty bank starts its first
        // record. Later keystrokes find the table in Edit or Insert and skip this.
        if (t.state() == Table::State::Browse) {
            if (t.RecNo() > 0 && !t.Eof() && t.QueryRecCount() > 0)
                t.Edit();
            else
                t.Append();
        }
        t.setString(field, core::toTable(text));
    });
    // Only the navigator and the grid follow here. Running loadEditPage() as well would call
    // setText() on the edit being typed in and throw its caret to the end.
    DBNavigator1->sync(&t);
    model_->refresh(true);
}

// Shows the current row on the edit page, or blanks it when there is none. loading_ is up for the
// whole of it, so a signal from a widget being filled cannot reach the table through writeField().
void TChannelManagerForm::loadEditPage() {
    loading_ = true;
    Table& t = file_.table();
    // A row being inserted or edited counts in any case, even before it has a record number. In
    // Browse there must be a real record and at least one visible row.
    const bool onRow =
        t.isOpen() && (t.state() != Table::State::Browse || (t.RecNo() > 0 && t.QueryRecCount() > 0));
    auto value = [&](const char* field) -> QString {
        if (!onRow) return {};
        return channels::displayText(t.fields()[size_t(t.fieldIndex(field))], t.currentData());
    };
    ChannelDBEdit->setText(value("Channel"));
    FrequencyDBEdit->setText(value("Frequency"));
    // Cut to the 16 characters the edit allows.
    AlphaTagDBEdit->setText(value("AlphaTag").left(16));
    ServiceDBEdit->setText(value("Service"));
    for (const auto& [list, field] : lists_)
        list->show(value(field));
    const std::pair<QCheckBox*, const char*> flags[] = {
        {LockOutDBCheckBox, "ChannelLO"},   {DelayDBCheckBox, "Delay"}, {TrunkedDBCheckBox, "Trunked"},
        {AttenuateDBCheckBox, "Attenuate"}, {RecordDBCheckBox, "Tape"}, {BeepAlertDBCheckBox, "BeepAlert"},
        {DBCheckBox1, "CustomLog"}};
    // Compares with the display text of a logical field. Anything else, including the empty string
    // used when there is no row, leaves the box unticked.
    for (const auto& [b, field] : flags)
        b->setChecked(value(field) == "True");
    loading_ = false;
}

void TChannelManagerForm::setStatus(const QString& text) {
    DBStatusLabel->setText(text);
}

// Runs table work and reports an EngineError as a message. Other exceptions pass through. The work
// stops at the throw but the caller carries on, which is why callers reload their views afterwards
// whether it succeeded or not.
void TChannelManagerForm::runGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const engine::EngineError& e) {
        prompter_.message(core::fromTable(e.what()), core::Prompter::Icon::Error);
    }
}

// Stores the edit under way. True means nothing is pending any more, which includes having had
// nothing to post. False means the table refused the row or raised an error; callers that test it
// then stay on that row and skip their own step.
bool TChannelManagerForm::postPending() {
    Table& t = file_.table();
    if (!t.isOpen() || t.state() == Table::State::Browse) return true;
    bool posted = false;
    runGuarded([&] { posted = t.Post(); });
    return posted;
}

// Brings the whole window into line with whether a file is open: status line, buttons, actions,
// title and, last, the row shown. Call it after anything that may open, close or restructure the
// file.
void TChannelManagerForm::EnableControls() {
    const bool open = file_.isOpen();
    if (open) {
        // One hidden row reads "1 row with", three read "3 rows with"; with none the line is
        // plain.
        const long hidden = file_.hiddenRowCount();
        // Rows hidden by the unique index are kept in the file; the status line says so.
        setStatus(hidden ? QString("Ready... (%1 row%2 with a repeated channel and mode not shown)")
                               .arg(hidden)
                               .arg(hidden == 1 ? "" : "s")
                         : QString("Ready..."));
    } else {
        setStatus("No file open: Choose FILE|NEW or FILE|OPEN to open a file.");
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{DownLoadButton, UploadButton, DBGrid1, ClearFieldsButton,
                                         UploadThisChannelButton, DownloadThisChannelButton})
        w->setEnabled(open);
    // New, Open and Close are left out because they must work with no file open.
    for (const char* name : {"Pack1", "SaveAs1", "Print1", "Find1", "FindNext1", "InsertRecord1",
                             "DeleteRecord1", "MassChange1", "ImportTextFile1", "Copy1"})
        action(name)->setEnabled(open);
    // These two need more than an open file. The FindNext1 line must follow the loop, which has
    // just enabled that action on the open file alone.
    action("Paste1")->setEnabled(open && rowClipboard().filled);
    action("FindNext1")->setEnabled(open && !findExpression_.isEmpty());
    findChild<QMenu*>("Edit1")->setEnabled(open);
    setWindowTitle(open ? file_.caption() : QString("Manage Conventional Channels"));
    syncFromTable();
}

// Reloads the grid, the edit page and the navigator from the table. Everything runs inside
// cursor_.refresh(), so that current-row changes caused by the reload are not mistaken for the
// user moving.
void TChannelManagerForm::syncFromTable() {
    cursor_.refresh([this] {
        Table& t = file_.table();
        // The stored layout is applied only when columns first appear, for example after
        // New1Click() has emptied them. On later calls the user's present widths and order stay.
        const bool hadColumns = model_->columnCount() > 0;
        model_->refresh();
        if (!hadColumns && model_->columnCount() > 0) restoreGrid();
        // Looked up only now, since the refresh above may have given the record another row.
        if (t.isOpen() && t.RecNo() > 0) cursor_.showRow(model_->rowOf(t.RecNo()));
        loadEditPage();
        DBNavigator1->sync(t.isOpen() ? &t : nullptr);
    });
}

// The user chose another grid row. A row with no record, or the one the table is already on, needs
// nothing. If the pending edit cannot be posted, GoTo is skipped and the sync puts the grid back
// on the table's own record.
void TChannelManagerForm::onGridRowChanged() {
    Table& t = file_.table();
    const long recno = cursor_.movedTo();
    if (recno <= 0 || recno == t.RecNo()) return;
    if (postPending()) runGuarded([&] { t.GoTo(recno); });
    syncFromTable();
}

// Carries out a navigator button; Enter and Escape come here too, as Post and Cancel. Each move
// posts first and is dropped if that fails, so an edit is not left behind unstored.
void TChannelManagerForm::onNavigator(int button) {
    Table& t = file_.table();
    if (!t.isOpen()) return;
    runGuarded([&] {
        switch (button) {
        case DBNavigator::First:
            if (postPending()) t.First();
            break;
        case DBNavigator::Prior:
            if (postPending()) t.Prior();
            break;
        case DBNavigator::Next:
            if (postPending()) t.Next();
            break;
        case DBNavigator::Last:
            if (postPending()) t.Last();
            break;
        case DBNavigator::Refresh:
            if (postPending()) t.Refresh();
            break;
        // This return, like the one for Delete, leaves only the lambda; the refresh and sync below
        // still run.
        case DBNavigator::Insert:
            InsertRecord1Click();
            return;
        case DBNavigator::Delete:
            DeleteRecord1Click();
            return;
        case DBNavigator::Edit:
            // Asking for Edit on a row already being edited, or with no row, has no effect.
            if (t.state() == Table::State::Browse && t.RecNo() > 0) t.Edit();
            break;
        case DBNavigator::Post:
            postPending();
            break;
        case DBNavigator::Cancel:
            t.Cancel();
            break;
        }
    });
    model_->refresh(true);
    syncFromTable();
}

// Begins a new row once the previous edit is stored. The row exists only in the record buffer
// until it is posted, so Cancel removes it without trace.
void TChannelManagerForm::InsertRecord1Click() {
    Table& t = file_.table();
    if (!t.isOpen() || !postPending()) return;
    runGuarded([&] { t.Append(); });
    model_->refresh(true);
    syncFromTable();
}

// A row still being inserted was never stored, so cancelling is enough and no question is asked.
// For a stored record, confirm = false skips the question.
void TChannelManagerForm::DeleteRecord1Click(bool confirm) {
    Table& t = file_.table();
    if (!t.isOpen()) return;
    if (t.state() == Table::State::Insert) {
        t.Cancel();
    } else if (t.RecNo() > 0 && t.QueryRecCount() > 0 && (!confirm || prompter_.question("Delete record?"))) {
        runGuarded([&] { t.Delete(); }); // the rules pack the file at once
    }
    // More than a sync is needed: the status line counts the hidden rows again, and a deletion can
    // change that count.
    EnableControls();
}

// Reads the widgets and not the table, so values typed but not yet posted are copied as well. The
// system clipboard is not touched.
void TChannelManagerForm::Copy1Click() {
    if (!file_.isOpen()) return;
    RowClipboard& c = rowClipboard();
    c.filled = true;
    c.frequency = FrequencyDBEdit->text();
    c.mode = boundList(ModeDBComboBox)->value();
    c.alphaTag = AlphaTagDBEdit->text();
    c.user = boundList(UserDBComboBox)->value();
    c.cls = boundList(ClassDBComboBox)->value();
    c.service = ServiceDBEdit->text();
    c.tone = boundList(TonesDBComboBox)->value();
    c.delayAmount = boundList(DelayAmountDBComboBox)->value();
    c.stepSize = boundList(StepSizeDBComboBox)->value();
    c.delay = DelayDBCheckBox->isChecked();
    c.lockout = LockOutDBCheckBox->isChecked();
    c.trunked = TrunkedDBCheckBox->isChecked();
    c.attenuate = AttenuateDBCheckBox->isChecked();
    c.beepAlert = BeepAlertDBCheckBox->isChecked();
    c.record = RecordDBCheckBox->isChecked();
    // EnableControls() does not run after a copy, so the action is enabled here.
    action("Paste1")->setEnabled(true);
}

// Writes the copied values over the current row, or into the row already being inserted or edited.
// Unlike writeField() it does not append: with no current record nothing happens, so an empty bank
// needs Insert first.
void TChannelManagerForm::Paste1Click() {
    Table& t = file_.table();
    const RowClipboard& c = rowClipboard();
    if (!t.isOpen() || !c.filled) return;
    runGuarded([&] {
        if (t.state() == Table::State::Browse) {
            if (t.RecNo() <= 0) return;
            t.Edit();
        }
        // Channel and Custom Logic keep the row's own values; the row is not posted.
        const std::pair<const char*, QString> texts[] = {
            {"Frequency", c.frequency}, {"Mode", c.mode},
            {"AlphaTag", c.alphaTag},   {"User", c.user},
            {"Class", c.cls},           {"Service", c.service},
            {"Tone", c.tone},           {"DelayAmt", c.delayAmount},
            {"StepSize", c.stepSize}};
        for (const auto& [field, text] : texts)
            t.setString(field, core::toTable(text));
        const std::pair<const char*, bool> flags[] = {{"Delay", c.delay},         {"ChannelLO", c.lockout},
                                                      {"Trunked", c.trunked},     {"Attenuate", c.attenuate},
                                                      {"BeepAlert", c.beepAlert}, {"Tape", c.record}};
        for (const auto& [field, on] : flags)
            t.setBool(field, on);
    });
    model_->refresh(true);
    syncFromTable();
}

// Blanks the row but leaves Channel and Custom Logic as they are. Logical fields are set to false,
// not cleared. Nothing is posted, so Cancel can still drop the change.
void TChannelManagerForm::ClearFieldsButtonClick() {
    Table& t = file_.table();
    if (!t.isOpen()) return;
    runGuarded([&] {
        if (t.state() == Table::State::Browse) {
            if (t.RecNo() <= 0) return;
            t.Edit();
        }
        for (const char* f :
             {"Frequency", "Mode", "Tone", "DelayAmt", "StepSize", "User", "Class", "Service", "AlphaTag"})
            t.clearField(f);
        for (const char* f : {"Trunked", "Delay", "Tape", "BeepAlert", "ChannelLO", "Attenuate"})
            t.setBool(f, false);
    });
    model_->refresh(true);
    syncFromTable();
}

void TChannelManagerForm::New1Click() {
    postPending();
    int filter = 0;
    const QString path = chooseSaveFile(channels::proposeBankFileName(QDir::currentPath()), &filter);
    if (path.isEmpty()) return;
    // With no columns left, the sync after opening sees them appear anew and applies the stored
    // layout. It waits until a path is chosen, so giving up the dialog leaves the grid alone.
    model_->setColumns({});
    file_.newFile(path);
    EnableControls();
}

void TChannelManagerForm::Open1Click() {
    postPending();
    const QString path = chooseOpenFile();
    if (!path.isEmpty()) openFile(path);
}

// Common path for Open and the recent files menu. The busy test keeps a file from being exchanged
// while a run is working on it. EnableControls() runs whatever the outcome, so the window shows
// the state the file is really in.
void TChannelManagerForm::openFile(const QString& path) {
    if (busy()) return;
    postPending();
    file_.openFile(path);
    EnableControls();
}

// Any one of three signs means a run: the menu is disabled, the cancel button is shown, or a file
// is open with the grid disabled. The last works because EnableControls() enables the grid
// whenever a file is open. isHidden() is used because isVisible() would also be false when only
// the window is not on screen.
bool TChannelManagerForm::busy() const {
    return !MainMenu->isEnabled() || !CancelImportButton->isHidden() ||
           (file_.isOpen() && !DBGrid1->isEnabled());
}

// The pending edit has to be stored first, or the copy would lack it; if that is refused, nothing
// is saved. filter tells saveAs() which file type was picked.
void TChannelManagerForm::SaveAs1Click() {
    if (!file_.isOpen() || !postPending()) return;
    int filter = 0;
    const QString path = chooseSaveFile(QString(), &filter);
    if (path.isEmpty()) return;
    file_.saveAs(path, filter);
    EnableControls();
}

void TChannelManagerForm::Pack1Click() {
    if (!file_.isOpen() || !postPending()) return;
    file_.pack();
    EnableControls();
}

// Returns record numbers, not grid rows, since rows shift when the view is reloaded. They are
// sorted because the selection model promises no order: rows clicked as 7, 2, 5 come out
// ascending.
std::vector<long> TChannelManagerForm::selectedRecnos() const {
    std::vector<long> out;
    for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows())
        out.push_back(model_->recnoAt(i.row()));
    std::sort(out.begin(), out.end());
    return out;
}

// Selects the rows of the given records; those no longer shown are skipped. The ranges are
// gathered first so the view changes once, and Select adds to what is already selected without
// clearing it.
void TChannelManagerForm::selectRecnos(const std::vector<long>& recnos) {
    QItemSelection selection;
    for (long r : recnos) {
        const int row = model_->rowOf(r);
        if (row >= 0) selection.select(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
    }
    DBGrid1->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Applies the stored columns, their titles and widths. Stored field numbers count from 1 and the
// model's from 0, so stored field 4 becomes 3; saveGrid() adds the 1 again.
void TChannelManagerForm::restoreGrid() {
    const auto columns = channels::storedGridColumns(settings_);
    std::vector<int> fields;
    for (const auto& c : columns)
        fields.push_back(c.field - 1);
    model_->setColumns(fields);
    const int charWidth = DBGrid1->fontMetrics().averageCharWidth();
    for (size_t i = 0; i < columns.size(); ++i) {
        model_->setTitle(int(i), columns[i].title.isEmpty() ? QString(" ") : columns[i].title);
        const int field = columns[i].field;
        // Default width in characters, used only when the stored width is negative. With an
        // average character of 7 pixels, field 9 gets 30 * 7 + 14 = 224 pixels, or more if its
        // title needs it. A stored 0 counts as a real width.
        const int chars = field == 9                                ? 30
                          : field == 7 || field == 8 || field == 10 ? 16
                          : field == 4                              ? 10
                                                                    : 6;
        DBGrid1->setColumnWidth(
            int(i), columns[i].width >= 0
                        ? columns[i].width
                        : std::max(chars * charWidth + 14,
                                   DBGrid1->fontMetrics().horizontalAdvance(columns[i].title) + 20));
    }
}

// Stores the columns in the order seen on screen, so a column dragged to the front is saved first
// and restored there. With no file or no columns it returns early; otherwise an empty list would
// replace the stored layout.
void TChannelManagerForm::saveGrid() {
    if (!file_.isOpen() || model_->columnCount() == 0) return;
    std::vector<channels::GridColumn> columns;
    QHeaderView* header = DBGrid1->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Trimming turns the single space restoreGrid() uses for an untitled column back into an
        // empty title.
        columns.push_back({model_->fieldAt(logical) + 1,
                           model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().trimmed(),
                           DBGrid1->columnWidth(logical)});
    }
    channels::storeGridColumns(settings_, columns);
}

// Loads lists and settings on the first show only. Spontaneous events come from the window system,
// such as restoring a minimised window, and must not reset what the user has changed since.
void TChannelManagerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    singleChannel_ = false;
    // A source that was never supplied is passed over silently; one that yields no open table
    // brings up the message. Either way the list keeps what it had.
    auto fill = [this](QComboBox* combo, const std::function<const engine::Table*()>& source,
                       const char* field, const char* missing) {
        const engine::Table* t = source ? source() : nullptr;
        if (!t || !t->isOpen()) {
            if (source) prompter_.message(missing);
            return;
        }
        QStringList items;
        auto& table = const_cast<engine::Table&>(*t);
        for (uint32_t r : table.visibleRecords())
            items << core::fromTable(table.fieldText(table.fieldIndex(field), table.recordData(r))).trimmed();
        // The edit page and the grid's pick list receive the same items, so both places offer the
        // same choice.
        boundList(combo)->setItems(items);
        if (auto* d = qobject_cast<PickListDelegate*>(DBGrid1->itemDelegate()))
            (QString(field) == "User" ? d->users : d->classes) = items;
    };
    fill(UserDBComboBox, usersTable, "User", "Users Table Not Open");
    fill(ClassDBComboBox, classesTable, "Class", "Classes Table Not Open");
    rules_.busy = false;
    rules_.reloadChecks();
    for (int i = 0; i < channels::kEasyAddItemCount; ++i) {
        QAction* a = action(channels::easyAddKey(channels::EasyAddItem(i)));
        // setChecked() would otherwise emit toggled and send the value just read from rules_
        // straight back to it.
        const QSignalBlocker block(a);
        a->setChecked(rules_.checked(channels::EasyAddItem(i)));
    }
    // Over the main window until the user places it; a stored place off the screen is pulled back.
    restorePlacement(this, settings_, "Channel Manager", QSize(600, 450));
    // The window has three tabs, so a stored 7 opens the last one and -1 the first.
    PageControl1->setCurrentIndex(
        std::clamp(settings_.ReadInteger("Channel Manager", "Active Tab", 0), 0, 2));
    // The port opens only for a scanner operation: editing a bank file needs no scanner.
    link_.LoadScannerSettings();
    applyModel();
    EnableControls();
}

// Makes Enter post the row. The key is consumed, because passed on it would reach the dialog and
// could press a default button.
bool TChannelManagerForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* combo = widget ? qobject_cast<QComboBox*>(widget) : nullptr;
    // For the inner edit of an editable box, the parent widget is the box itself.
    if (!combo && widget) combo = qobject_cast<QComboBox*>(widget->parentWidget());
    // With the list open, Enter belongs to it and picks the highlighted entry.
    if (combo && combo->view()->isVisible()) return QDialog::eventFilter(watched, event);
    if (busy()) return true;
    onNavigator(DBNavigator::Post);
    return true;
}

// Escape has three meanings, tried in turn: stop a run, cancel an edit, close the window. Only the
// last reaches QDialog, which rejects the dialog.
void TChannelManagerForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // While a run goes, Escape stops it rather than closing the window under it.
        if (busy()) {
            prompter_.setCancelRequested(true);
            return;
        }
        // As in the main window: Escape first drops the edit under way; a second one closes.
        if (file_.isOpen() && file_.table().state() != Table::State::Browse) {
            onNavigator(DBNavigator::Cancel);
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TChannelManagerForm::closeEvent(QCloseEvent* event) {
    postPending();
    QDialog::closeEvent(event);
}

// Accepting, rejecting and closing a visible dialog all end here, so this is the one place where
// settings are saved. The post does nothing if closeEvent() has already stored the edit.
void TChannelManagerForm::done(int result) {
    postPending();
    settings_.WriteBool("Channel Manager", "Download 0.0 Channels",
                        DownloadBlankChannelsCheckBox->isChecked());
    settings_.WriteBool("Channel Manager", "Download Priorities", DownloadPrioritiesCheckBox->isChecked());
    // Options the model hides are unchecked only for this scanner: the stored choice stays for the
    // next scanner that has them.
    const std::pair<const char*, QCheckBox*> options[] = {
        {"Download Delay Amounts", DownloadDelayAmountsCheckbox},
        {"Download Beep Alert", DownloadBeepAlertCheckBox},
        {"Download Bank Alpha Tag", DownloadBankAlphaTagsCheckBox},
        {"Check for Tone Lock Outs", CheckForToneLockoutsCheckBox},
        {"Download Step Sizes", DownloadStepSizesCheckBox},
        {"Upload Step Sizes", UploadStepSizesCheckBox}};
    // isHidden() is true only for a box hidden on purpose. isVisible() would also be false for
    // boxes on a tab that is not in front, and their choices would then go unsaved.
    for (const auto& [key, box] : options)
        if (!box->isHidden()) settings_.WriteBool("Channel Manager", key, box->isChecked());
    settings_.WriteInteger("Channel Manager", "Active Tab", PageControl1->currentIndex());
    // A window that was never shown has had no placement restored, so saving would overwrite the
    // stored one with defaults.
    if (shown_) savePlacement(this, settings_, "Channel Manager");
    saveGrid();
    QDialog::done(result);
}

} // namespace qv::ui
