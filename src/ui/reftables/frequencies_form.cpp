#include "ui/reftables/frequencies_form.h"

#include "core/text_codec.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"
#include "ui/reftables/field_binder.h"
#include "ui/widgets/bound_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace qv::ui {

namespace {

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The frequency column reads best left-aligned, like the text around it.
class LeftAlignedDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
};

} // namespace

TFrequenciesForm::TFrequenciesForm(reftables::FrequenciesTable& frequencies, reftables::SystemsTable& systems,
                                   core::Prompter& prompter, QWidget* parent)
    : ReferenceForm(frequencies, prompter, nullptr, QString(), parent), frequencies_(frequencies),
      systems_(systems) {
    setObjectName("TFrequenciesForm");
    setWindowTitle("Frequencies");

    const int frequencyColumn = frequencies.table().fieldIndex("Frequency");
    if (frequencyColumn >= 0)
        DBGrid1->setItemDelegateForColumn(frequencyColumn, new LeftAlignedDelegate(DBGrid1));

    // Top row: the system filter.
    auto* filterRow = new QHBoxLayout;
    SystemFilterComboBox = new QComboBox(this);
    SystemFilterComboBox->setObjectName("SystemFilterComboBox");
    SystemFilterComboBox->setEditable(true);
    SystemFilterComboBox->setInsertPolicy(QComboBox::NoInsert);
    SystemFilterComboBox->setMinimumContentsLength(20);
    ApplyFilterButton = new QPushButton("Apply Filter", this);
    ApplyFilterButton->setObjectName("ApplyFilterButton");
    DeleteAllButton = new QPushButton("&Delete All In Current Filter", this);
    DeleteAllButton->setObjectName("DeleteAllButton");
    auto* filterLabel = new QLabel("Filter Systems:", this);
    filterLabel->setBuddy(SystemFilterComboBox);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(SystemFilterComboBox);
    filterRow->addWidget(ApplyFilterButton);
    filterRow->addWidget(DeleteAllButton);
    filterRow->addStretch();
    mainLayout_->insertLayout(0, filterRow);

    ImportButton = new QPushButton("&Import...", this);
    ImportButton->setObjectName("ImportButton");
    ImportButton->setEnabled(false); // arrives with the frequency import
    // Enter in a field must never press a button, least of all the bulk delete.
    for (QPushButton* b : {ApplyFilterButton, DeleteAllButton, ImportButton})
        b->setAutoDefault(false);
    buttonRow_->insertWidget(buttonRow_->count() - 1, ImportButton);
    // Close before Pack, as in this window's design.
    buttonRow_->removeWidget(CloseButton);
    buttonRow_->insertWidget(buttonRow_->indexOf(PackButton), CloseButton);

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    SystemDBLookupComboBox = new QComboBox(this);
    SystemDBLookupComboBox->setObjectName("SystemDBLookupComboBox");
    SystemDBLookupComboBox->setMinimumContentsLength(20);
    ChannelDBEdit = edit("ChannelDBEdit");
    FrequencyDBEdit = edit("FrequencyDBEdit");
    CallSignDBEdit = edit("CallSignDBEdit");
    ControlDBCheckBox = new QCheckBox("&Control/Data", this);
    ControlDBCheckBox->setObjectName("ControlDBCheckBox");
    NotesDBEdit = edit("NotesDBEdit");
    LocationDBEdit = edit("LocationDBEdit");
    EasyAddCheckBox = new QCheckBox("&Easy Add (Call Sign, Note, && Location)", this);
    EasyAddCheckBox->setObjectName("EasyAddCheckBox");
    EasyAddFrequencyCheckBox = new QCheckBox("Add 1MHz for Next Frequency", this);
    EasyAddFrequencyCheckBox->setObjectName("EasyAddFrequencyCheckBox");
    EasyAddChannelCheckBox = new QCheckBox("Add 1 for Next Channel", this);
    EasyAddChannelCheckBox->setObjectName("EasyAddChannelCheckBox");

    fields_->addWidget(label("S&ystem:", SystemDBLookupComboBox, this), 0, 0);
    fields_->addWidget(SystemDBLookupComboBox, 0, 1);
    fields_->addWidget(label("C&hannel:", ChannelDBEdit, this), 0, 2);
    fields_->addWidget(ChannelDBEdit, 0, 3);
    fields_->addWidget(label("&Frequency:", FrequencyDBEdit, this), 1, 0);
    fields_->addWidget(FrequencyDBEdit, 1, 1);
    fields_->addWidget(label("Ca&llsign:", CallSignDBEdit, this), 1, 2);
    fields_->addWidget(CallSignDBEdit, 1, 3);
    fields_->addWidget(ControlDBCheckBox, 1, 4);
    fields_->addWidget(label("&Notes:", NotesDBEdit, this), 2, 0);
    fields_->addWidget(NotesDBEdit, 2, 1, 1, 4);
    fields_->addWidget(label("Loc&ation:", LocationDBEdit, this), 3, 0);
    fields_->addWidget(LocationDBEdit, 3, 1);
    auto* easyAdd = new QHBoxLayout;
    easyAdd->addWidget(EasyAddCheckBox);
    easyAdd->addWidget(EasyAddFrequencyCheckBox);
    easyAdd->addWidget(EasyAddChannelCheckBox);
    easyAdd->addStretch();
    fields_->addLayout(easyAdd, 4, 1, 1, 4);
    fields_->setColumnStretch(1, 2);
    fields_->setColumnStretch(3, 1);

    binder_->bind(SystemDBLookupComboBox, "System");
    binder_->bind(ChannelDBEdit, "Channel");
    binder_->bind(FrequencyDBEdit, "Frequency");
    binder_->bind(CallSignDBEdit, "CallSign");
    binder_->bind(ControlDBCheckBox, "Control");
    binder_->bind(NotesDBEdit, "Notes");
    binder_->bind(LocationDBEdit, "Location");

    connect(EasyAddCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { frequencies_.easyAdd.easyAdd = on; });
    connect(EasyAddFrequencyCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { frequencies_.easyAdd.addFrequency = on; });
    connect(EasyAddChannelCheckBox, &QCheckBox::toggled, this,
            [this](bool on) { frequencies_.easyAdd.addChannel = on; });
    frequencies_.easyAdd = {};
    frequencies_.focusFrequency = [this] { FrequencyDBEdit->setFocus(); };

    connect(SystemFilterComboBox, &QComboBox::currentTextChanged, this, [this] { ApplyFilterClick(); });
    connect(ApplyFilterButton, &QPushButton::clicked, this, [this] { ApplyFilterClick(); });
    connect(DeleteAllButton, &QPushButton::clicked, this, [this] { DeleteAllClick(); });

    resize(780, 520);
    sync();
}

void TFrequenciesForm::fillSystemLists() {
    QStringList entries;
    if (systemFilterEntries) {
        entries = systemFilterEntries();
    } else {
        entries << reftables::kAllEntry;
        for (const auto& name : systems_.values("System"))
            entries << core::fromTable(name);
    }
    QSignalBlocker block(SystemFilterComboBox);
    SystemFilterComboBox->clear();
    SystemFilterComboBox->addItems(entries);
    SystemFilterComboBox->setCurrentIndex(0);

    QStringList names;
    for (const auto& name : systems_.values("System"))
        names << core::fromTable(name);
    binder_->list(SystemDBLookupComboBox)->setItems(names);
}

void TFrequenciesForm::prepareToShow() {
    frequencies_.setDownloading(false);
    fillSystemLists();
    ApplyFilterClick();
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() -
             QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TFrequenciesForm::ApplyFilterClick() {
    if (!postPending()) return;
    run([&] { frequencies_.applySystemFilter(core::toTable(SystemFilterComboBox->currentText())); });
    sync();
}

void TFrequenciesForm::DeleteAllClick() {
    if (!postPending()) return;
    long deleted = -1;
    run([&] { deleted = frequencies_.deleteAllInCurrentFilter(); });
    if (deleted >= 0) {
        QSignalBlocker block(SystemFilterComboBox);
        SystemFilterComboBox->setCurrentIndex(0);
        if (SystemFilterComboBox->count() == 0) SystemFilterComboBox->setEditText(QString());
    }
    sync();
}

} // namespace qv::ui
