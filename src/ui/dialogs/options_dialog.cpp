#include "ui/dialogs/options_dialog.h"

#include "core/program_options.h"
#include "core/settings_store.h"
#include "exchange/grp_export.h"
#include "ui/widgets/help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv::ui {

TOptionsDialogBox::TOptionsDialogBox(core::SettingsStore& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("TOptionsDialogBox");
    setWindowTitle("Options");
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1);

    auto* columns = new QWidget;
    auto* columnsLayout = new QVBoxLayout(columns);
    ResetColumnsButton = new QPushButton("Reset to Default Column Widths and Field Orders", columns);
    ResetColumnsButton->setObjectName("ResetColumnsButton");
    columnsLayout->addWidget(ResetColumnsButton);
    columnsLayout->addStretch();
    PageControl1->addTab(columns, "Columns");

    auto* grp = new QWidget;
    auto* form = new QFormLayout(grp);
    ColorSourceComboBox = new QComboBox(grp);
    ColorSourceComboBox->setObjectName("ColorSourceComboBox");
    ColorSourceComboBox->addItems({"Get Color from Classes Database", "Get Color from Custom # Field",
                                   "Get Color from Custom Text Field",
                                   "Set Color to White for All Talkgroups"});
    PrioritySourceComboBox = new QComboBox(grp);
    PrioritySourceComboBox->setObjectName("PrioritySourceComboBox");
    PrioritySourceComboBox->addItems(
        {"Get Priority from Classes Database", "Get Priority from Custom # Field",
         "Get Priority from Custom Text Field", "Set Priority to 0 for All Talkgroups"});
    ExportIDAsDecimalCheckBox = new QCheckBox("Export ID as Decimal", grp);
    ExportIDAsDecimalCheckBox->setObjectName("ExportIDAsDecimalCheckBox");
    form->addRow("Talkgroup Color:", ColorSourceComboBox);
    form->addRow("Talkgroup Priority:", PrioritySourceComboBox);
    form->addRow(QString(), ExportIDAsDecimalCheckBox);
    PageControl1->addTab(grp, "*GRP.TXT Exporting");

    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    DisplayHintsCheckBox = new QCheckBox("Display Hints", general);
    DisplayHintsCheckBox->setObjectName("DisplayHintsCheckBox");
    generalLayout->addWidget(DisplayHintsCheckBox);
    generalLayout->addStretch();
    PageControl1->addTab(general, "General");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    HelpButton = new QPushButton("Help", this);
    HelpButton->setObjectName("HelpButton");
    for (QPushButton* b : {OKButton, CancelButton, HelpButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    auto& options = core::programOptions();
    DisplayHintsCheckBox->setChecked(options.showHints);
    ColorSourceComboBox->setCurrentIndex(
        options.colorSource >= 0 && options.colorSource < 4 ? options.colorSource : -1);
    PrioritySourceComboBox->setCurrentIndex(
        options.prioritySource >= 0 && options.prioritySource < 4 ? options.prioritySource : -1);
    // Shows what the export will do; it takes yes when the key is absent.
    ExportIDAsDecimalCheckBox->setChecked(exchange::GrpOptions::read(settings_).exportIdAsDecimal);

    // Hints and the column reset take effect at once; Cancel does not undo them.
    connect(DisplayHintsCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        core::programOptions().showHints = on;
        settings_.WriteBool("View", "Show Hints", on);
    });
    connect(ResetColumnsButton, &QPushButton::clicked, this, &TOptionsDialogBox::resetColumnsRequested);
    connect(OKButton, &QPushButton::clicked, this, [this] {
        OKButtonClick();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpButton, &QPushButton::clicked, this, [] { showHelpTopic(1002); });
}

void TOptionsDialogBox::OKButtonClick() {
    auto& options = core::programOptions();
    options.colorSource = ColorSourceComboBox->currentIndex();
    options.prioritySource = PrioritySourceComboBox->currentIndex();
    settings_.WriteInteger("*GRP.TXT Export", "Color Source", options.colorSource);
    settings_.WriteInteger("*GRP.TXT Export", "Priority Source", options.prioritySource);
    settings_.WriteBool("*GRP.TXT Export", "Export ID As Decimal", ExportIDAsDecimalCheckBox->isChecked());
}

} // namespace qv::ui
