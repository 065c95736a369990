#include "ui/scanner/scanner_configuration.h"

#include "core/settings_store.h"
#include "scanner/model_traits.h"
#include "scanner/scanner_link.h"
#include "scanner/serial_ports.h"
#include "ui/scanner/simulated_scanners.h"
#include "ui/widgets/window_placement.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace qv::ui {

namespace {
const QString kView = QStringLiteral("ScannerConfigurationView");
// Its size until the user gives it another; it opens centred over the window that opened it.
const QSize kDesignedSize(380, 200);
const QStringList kRates{"1200", "2400", "4800", "9600", "19200", "38400", "56000", "57600"};
} // namespace

TScannerConfiguration::TScannerConfiguration(scanner::ScannerLink& link, core::SettingsStore& settings,
                                             QWidget* parent)
    : QDialog(parent), link_(link), settings_(settings) {
    setObjectName("TScannerConfiguration");
    setWindowTitle(tr("Scanner Configuration"));

    scannerComboBox_ = new QComboBox(this);
    scannerComboBox_->setObjectName("ScannerComboBox");
    comPortComboBox_ = new QComboBox(this);
    comPortComboBox_->setObjectName("ComPortComboBox");
    // Pseudo-terminals and some adapters are not listed, so a device path may be typed too.
    comPortComboBox_->setEditable(true);
    comPortComboBox_->setInsertPolicy(QComboBox::NoInsert);
    comPortComboBox_->setToolTip(tr("Choose an available Com Port to connect the scanner to."));
    connectionRateComboBox_ = new QComboBox(this);
    connectionRateComboBox_->setObjectName("ConnectionRateComboBox");
    connectionRateComboBox_->addItems(kRates);

    // For a scanner or cable that misses replies when commands follow each other at line speed.
    standardTimingCheckBox_ =
        new QCheckBox(tr("Standard timing (slower; wait the full time for every reply)"), this);
    standardTimingCheckBox_->setObjectName("StandardTimingCheckBox");

    auto* form = new QFormLayout;
    form->addRow(tr("Scanner:"), scannerComboBox_);
    form->addRow(tr("Com Port:"), comPortComboBox_);
    form->addRow(tr("Connection Rate:"), connectionRateComboBox_);
    form->addRow(standardTimingCheckBox_);

    auto* buttons = new QDialogButtonBox(this);
    button1_ = buttons->addButton(QDialogButtonBox::Ok);
    button1_->setObjectName("Button1");
    button2_ = buttons->addButton(QDialogButtonBox::Cancel);
    button2_->setObjectName("Button2");
    connect(button1_, &QPushButton::clicked, this, &TScannerConfiguration::Button1Click);
    connect(button2_, &QPushButton::clicked, this, &QDialog::reject);
    connect(comPortComboBox_, &QComboBox::activated, this, &TScannerConfiguration::ComPortComboBoxActivated);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
}

TScannerConfiguration::~TScannerConfiguration() {
    if (placed_) savePlacement(this, settings_, kView);
}

void TScannerConfiguration::showEvent(QShowEvent* event) {
    link_.LoadScannerSettings();
    fillLists();
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        restorePlacement(this, settings_, kView, kDesignedSize);
    }
    QDialog::showEvent(event);
}

void TScannerConfiguration::fillLists() {
    scannerComboBox_->clear();
    for (int model = 0; model < scanner::kScannerModelCount; ++model)
        scannerComboBox_->addItem(scanner::configurationName(model));
    scannerComboBox_->setCurrentIndex(link_.model());

    comPortComboBox_->clear();
    for (const scanner::SerialPortEntry& port : scanner::presentSerialPorts())
        comPortComboBox_->addItem(scanner::serialPortLabel(port), port.name);
    // A scanner in the program itself, to try the scanner commands without hardware.
    for (const QString& name : SimulatedScanners::portNames())
        comPortComboBox_->addItem(name, name);
    comPortComboBox_->setEditText(link_.portName());
    // The open list is as wide as its longest entry ("Simulated scanner (BC250/785/296/796D)"),
    // even when the window is narrower.
    QAbstractItemView* list = comPortComboBox_->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    connectionRateComboBox_->setCurrentIndex(kRates.indexOf(QString::number(link_.speed())));
    standardTimingCheckBox_->setChecked(link_.timing() == scanner::LinkTiming::Standard);
}

void TScannerConfiguration::ComPortComboBoxActivated(int index) {
    // The list shows each port with its description; the port is its name alone.
    const QString name = comPortComboBox_->itemData(index).toString();
    comPortComboBox_->setEditText(name);
    // A simulated scanner is of one model: the model list follows, at that model's usual rate.
    const int model = SimulatedScanners::modelOfPort(name);
    if (model < 0) return;
    scannerComboBox_->setCurrentIndex(model);
    connectionRateComboBox_->setCurrentIndex(
        kRates.indexOf(QString::number(scanner::modelTraits(model).defaultSpeed)));
}

void TScannerConfiguration::Button1Click() {
    const int model = scanner::modelFromConfigurationName(scannerComboBox_->currentText());
    if (model >= 0) link_.setModel(model);
    link_.setPortName(comPortComboBox_->currentText().trimmed());
    if (connectionRateComboBox_->currentIndex() >= 0)
        link_.setSpeed(connectionRateComboBox_->currentText().toInt());
    link_.setTiming(standardTimingCheckBox_->isChecked() ? scanner::LinkTiming::Standard
                                                         : scanner::LinkTiming::Fast);
    link_.SaveScannerSettings();
    link_.LoadScannerSettings();
    accept();
}

} // namespace qv::ui
