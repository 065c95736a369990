#include "ui/reftables/systems_form.h"

#include "core/text_codec.h"
#include "reftables/systems_table.h"
#include "ui/reftables/field_binder.h"
#include "ui/widgets/db_navigator.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv::ui {

namespace {

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

TSystemsForm::TSystemsForm(reftables::SystemsTable& systems, core::SettingsStore& settings,
                           core::Prompter& prompter, QWidget* parent)
    : ReferenceForm(systems, prompter, &settings, "SystemsView", parent), systems_(systems) {
    setObjectName("TSystemsForm");
    setWindowTitle("Systems");
    PackButton->setObjectName("BitBtn3");

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    auto list = [this](const char* name, const auto& entries, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(name);
        c->setEditable(editable);
        c->setInsertPolicy(QComboBox::NoInsert);
        for (const char* e : entries)
            c->addItem(e);
        return c;
    };
    SystemDBEdit = edit("SystemDBEdit");
    BrandDBComboBox = list("BrandDBComboBox", reftables::kBrandChoices, true);
    TypeDBComboBox = list("TypeDBComboBox", reftables::kTypeChoices, true);
    NotesDBEdit = edit("NotesDBEdit");
    DataFileDBEdit = edit("DataFileDBEdit");
    // Stored values 0 and 2 both mean E2-800: the list names it once and each entry carries the
    // value it stores.
    UnidenTypeComboBox = list("UnidenTypeComboBox", std::array<const char*, 0>{}, false);
    for (int value = 0; value < int(reftables::kTrunkTypes.size()); ++value)
        if (value != 2) UnidenTypeComboBox->addItem(reftables::kTrunkTypes[size_t(value)], value);
    EnabledSLs = edit("EnabledSLs");
    EnabledSLs->setToolTip("Scan lists to enable: letters A to J for scan lists 1 to 10");

    fields_->addWidget(label("&System:", SystemDBEdit, this), 0, 0);
    fields_->addWidget(SystemDBEdit, 0, 1);
    fields_->addWidget(label("&Brand:", BrandDBComboBox, this), 0, 2);
    fields_->addWidget(BrandDBComboBox, 0, 3);
    fields_->addWidget(label("T&ype:", TypeDBComboBox, this), 0, 4);
    fields_->addWidget(TypeDBComboBox, 0, 5);
    fields_->addWidget(label("&Notes:", NotesDBEdit, this), 1, 0);
    fields_->addWidget(NotesDBEdit, 1, 1, 1, 5);
    fields_->addWidget(label("&Data File:", DataFileDBEdit, this), 2, 0);
    fields_->addWidget(DataFileDBEdit, 2, 1, 1, 5);
    fields_->addWidget(label("&Uniden Type:", UnidenTypeComboBox, this), 3, 0);
    fields_->addWidget(UnidenTypeComboBox, 3, 1);
    fields_->addWidget(label("&Enabled Scan Lists:", EnabledSLs, this), 3, 2);
    fields_->addWidget(EnabledSLs, 3, 3, 1, 3);
    for (int c : {1, 3, 5})
        fields_->setColumnStretch(c, 1);

    // The blocks and the base/offset pair share one row: a type never uses both.
    auto* typeRow = new QWidget(this);
    auto* typeLayout = new QHBoxLayout(typeRow);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    blocksGroup_ = new QWidget(typeRow);
    auto* blocks = new QHBoxLayout(blocksGroup_);
    blocks->setContentsMargins(0, 0, 0, 0);
    const int numberWidth = fontMetrics().horizontalAdvance("000") + 12;
    for (int i = 0; i < 8; ++i) {
        BlockDBEdits[size_t(i)] = edit(qPrintable(QString("Block%1DBEdit").arg(i)));
        BlockDBEdits[size_t(i)]->setFixedWidth(numberWidth);
        BlockLabels[size_t(i)] = new QLabel(QString("B%1").arg(i), blocksGroup_);
        BlockLabels[size_t(i)]->setObjectName(QString("B%1Label").arg(i));
        BlockLabels[size_t(i)]->setBuddy(BlockDBEdits[size_t(i)]);
        blocks->addWidget(BlockLabels[size_t(i)]);
        blocks->addWidget(BlockDBEdits[size_t(i)]);
        blocks->addSpacing(4);
    }
    baseOffsetGroup_ = new QWidget(typeRow);
    auto* baseOffset = new QHBoxLayout(baseOffsetGroup_);
    baseOffset->setContentsMargins(0, 0, 0, 0);
    BaseDBEdit = edit("BaseDBEdit");
    OffSetDBEdit = edit("OffSetDBEdit");
    BaseLabel = label("Base Frequency:", BaseDBEdit, baseOffsetGroup_);
    BaseLabel->setObjectName("BaseLabel");
    OffSetLabel = label("OffSet Frequency:", OffSetDBEdit, baseOffsetGroup_);
    OffSetLabel->setObjectName("OffSetLabel");
    baseOffset->addWidget(BaseLabel);
    baseOffset->addWidget(BaseDBEdit);
    baseOffset->addSpacing(12);
    baseOffset->addWidget(OffSetLabel);
    baseOffset->addWidget(OffSetDBEdit);
    typeLayout->addWidget(blocksGroup_);
    typeLayout->addWidget(baseOffsetGroup_);
    typeLayout->addStretch();
    typeRow->setMinimumHeight(
        std::max(blocksGroup_->sizeHint().height(), baseOffsetGroup_->sizeHint().height()));
    fields_->addWidget(typeRow, 4, 1, 1, 5);

    binder_->bind(SystemDBEdit, "System");
    binder_->bind(BrandDBComboBox, "Brand");
    binder_->bind(TypeDBComboBox, "Type");
    binder_->bind(NotesDBEdit, "Notes");
    binder_->bind(DataFileDBEdit, "DataFile");
    binder_->bind(EnabledSLs, "EnabledSLs", true);
    for (int i = 0; i < 8; ++i)
        binder_->bind(BlockDBEdits[size_t(i)], qPrintable(QString("Block%1").arg(i)));
    binder_->bind(BaseDBEdit, "Base");
    setFieldControl("TTType", UnidenTypeComboBox);
    for (int i = 0; i < 8; ++i)
        setFieldTitle(qPrintable(QString("Block%1").arg(i)), QString("Block %1").arg(i));
    binder_->bind(OffSetDBEdit, "OffSet");
    connect(UnidenTypeComboBox, &QComboBox::activated, this,
            [this](int index) { UnidenTypeComboBoxChange(index); });

    resize(720, 520);
    sync();
}

void TSystemsForm::loadRecordExtras() {
    // The list follows TTType; an empty or unknown value selects nothing.
    const engine::Table& t = systems_.table();
    const bool onRecord = t.isOpen() && t.currentData() && t.fieldIndex("TTType") >= 0;
    UnidenTypeComboBox->setEnabled(t.isOpen() && t.fieldIndex("TTType") >= 0);
    const int value = onRecord ? reftables::trunkTypePosition(t.getString("TTType")) : -1;
    UnidenTypeComboBox->setCurrentIndex(UnidenTypeComboBox->findData(value == 2 ? 0 : value));
    ShowTypeStuff();
}

void TSystemsForm::ShowTypeStuff() {
    const int value = UnidenTypeComboBox->currentIndex() < 0 ? -1 : UnidenTypeComboBox->currentData().toInt();
    const reftables::TypeStuff view = reftables::ShowTypeStuff(value);
    blocksGroup_->setVisible(view.blocks);
    baseOffsetGroup_->setVisible(view.baseOffset);
}

void TSystemsForm::UnidenTypeComboBoxChange(int index) {
    if (!systems_.isOpen() || index < 0) return;
    int value = UnidenTypeComboBox->itemData(index).toInt();
    // E2-800 picked again on a record stored as 2 keeps its 2.
    const engine::Table& t = systems_.table();
    if (value == 0 && t.currentData() && reftables::trunkTypePosition(t.getString("TTType")) == 2) value = 2;
    run([&] { systems_.pickTrunkType(value); });
    UnidenTypeComboBox->setCurrentIndex(index);
    ShowTypeStuff();
    DBNavigator1->sync(&systems_.table());
}

} // namespace qv::ui
