#include "ui/tools/number_converter_form.h"

#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/text_codec.h"
#include "tools/number_converter.h"
#include "ui/widgets/help.h"
#include "ui/widgets/window_placement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace qv::ui {

TNumberConverterForm::TNumberConverterForm(core::SettingsStore& settings, core::Prompter& prompter,
                                           QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter) {
    setObjectName("TNumberConverterForm");
    setWindowTitle("Number Converter");
    auto* grid = new QGridLayout(this);
    auto row = [this, grid](int r, const char* editName, const QString& caption, int length,
                            const char* buttonName, const QString& buttonText, QLineEdit*& edit,
                            QPushButton*& button) {
        edit = new QLineEdit(this);
        edit->setObjectName(editName);
        if (length > 0) edit->setMaxLength(length);
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        button = new QPushButton(buttonText, this);
        button->setObjectName(buttonName);
        button->setAutoDefault(false);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(button, r, 2);
    };
    row(0, "DecimalEdit", "Decimal Number:", 9, "BitBtn4", "to Hex./AFS", DecimalEdit, BitBtn4);
    row(1, "HexEdit", "Hexadecimal Number:", 7, "BitBtn5", "to Dec./AFS", HexEdit, BitBtn5);
    row(2, "AFSEdit", "AFS Number:", 0, "BitBtn2", "to Dec./Hex", AFSEdit, BitBtn2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAutoDefault(false); // Enter converts the box it is typed in; it never closes the window
    BitBtn3 = new QPushButton("Help", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(BitBtn4, &QPushButton::clicked, this, [this] { convert(From::Decimal); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { convert(From::Hex); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { convert(From::Afs); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(DecimalEdit, &QLineEdit::returnPressed, this, [this] { convert(From::Decimal); });
    connect(HexEdit, &QLineEdit::returnPressed, this, [this] { convert(From::Hex); });
    connect(AFSEdit, &QLineEdit::returnPressed, this, [this] { convert(From::Afs); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { showHelpFor(this); });
}

TNumberConverterForm::~TNumberConverterForm() {
    savePlacement(this, settings_, "ConverterView");
}

void TNumberConverterForm::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) restorePlacement(this, settings_, "ConverterView");
    QDialog::showEvent(event);
}

void TNumberConverterForm::convert(From from) {
    tools::ConverterBoxes boxes{core::toTable(DecimalEdit->text()), core::toTable(HexEdit->text()),
                                core::toTable(AFSEdit->text())};
    tools::ConverterStep step;
    QLineEdit* source = DecimalEdit;
    switch (from) {
    case From::Decimal:
        step = tools::decimalToOthers(boxes);
        break;
    case From::Hex:
        step = tools::hexToOthers(boxes);
        source = HexEdit;
        break;
    case From::Afs:
        step = tools::afsToOthers(boxes);
        source = AFSEdit;
        break;
    }
    if (step.outcome != tools::ConverterStep::Filled) {
        // Results of an earlier number would read as this one's: they go.
        for (QLineEdit* edit : {DecimalEdit, HexEdit, AFSEdit})
            if (edit != source) edit->clear();
    }
    if (step.outcome == tools::ConverterStep::Refused) {
        prompter_.message(QString::fromStdString(step.message), core::Prompter::Icon::Information);
        source->setFocus();
        return;
    }
    if (step.outcome != tools::ConverterStep::Filled) return;
    for (auto [edit, text] :
         {std::pair{DecimalEdit, &boxes.decimal}, {HexEdit, &boxes.hex}, {AFSEdit, &boxes.afs}})
        if (edit != source) edit->setText(core::fromTable(*text));
}

} // namespace qv::ui
