#include "ui/tools/size_coder_form.h"

#include "core/settings_store.h"
#include "tools/size_codes.h"
#include "tools/talkgroup_id.h"
#include "ui/widgets/window_placement.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace qv::ui {

TSizeCoderForm::TSizeCoderForm(core::SettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), settings_(settings) {
    setObjectName("TSizeCoderForm");
    setWindowTitle("Size Code Helper");
    auto* grid = new QGridLayout(this);
    // The twelve readings are made first, so they stay the window's first twelve controls.
    for (int s = 0; s < 12; ++s) {
        Label[s] = new QLabel("0", this);
        Label[s]->setObjectName(QString("Label%1").arg(s + 1));
        Label[s]->setAlignment(Qt::AlignCenter);
        Label[s]->setToolTip("Red: subfleet 0, less likely to be the proper size code");
        // Room for a reading from the start, so the window does not jump wider at the first Calculate.
        Label[s]->setMinimumWidth(Label[s]->fontMetrics().horizontalAdvance("000-00") + 6);
        // Tab reaches each reading and a screen reader says which size code it is for.
        Label[s]->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        Label[s]->setFocusPolicy(Qt::StrongFocus);
        Label[s]->setAccessibleName(QString("Size code %1: 0").arg(s + 1));
        auto* header = new QLabel(QString::number(s + 1), this);
        header->setObjectName(QString("SizeCodeLabel%1").arg(s + 1));
        header->setAlignment(Qt::AlignCenter);
        grid->addWidget(header, 2, s + 1);
        grid->addWidget(Label[s], 3, s + 1);
    }
    grid->addWidget(new QLabel("Size 0", this), 0, 0);
    Type2IDEdit = new QLineEdit(this);
    Type2IDEdit->setObjectName("Type2IDEdit");
    Type2IDEdit->setToolTip("The talkgroup ID as a decimal number");
    Type2IDEdit->setAccessibleName("Talkgroup ID");
    Type2IDEdit->setAutoFillBackground(true);
    grid->addWidget(Type2IDEdit, 1, 0, 1, 3);
    Button1 = new QPushButton("&Calculate", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true); // Enter calculates
    grid->addWidget(Button1, 1, 3, 1, 3);
    connect(Button1, &QPushButton::clicked, this, &TSizeCoderForm::ShowType1IDs);
    // Typing the ID comes first, then the readings in size-code order.
    setTabOrder(Type2IDEdit, Button1);
    setTabOrder(Button1, Label[0]);
    for (int s = 1; s < 12; ++s)
        setTabOrder(Label[s - 1], Label[s]);
    Type2IDEdit->setFocus();
}

TSizeCoderForm::~TSizeCoderForm() {
    savePlacement(this, settings_, "SizeCoderView");
}

void TSizeCoderForm::showEvent(QShowEvent* event) {
    // Never smaller than its twelve readings need (restorePlacement keeps the minimum size hint).
    if (!event->spontaneous()) restorePlacement(this, settings_, "SizeCoderView");
    QDialog::showEvent(event);
}

void TSizeCoderForm::ShowType1IDs() {
    const QString text = Type2IDEdit->text();
    if (text.isEmpty()) return;
    const auto id = tools::readWholeInteger(text.toStdString());
    if (!id) {
        for (int s = 0; s < 12; ++s) {
            Label[s]->clear();
            Label[s]->setAccessibleName(QString("Size code %1: none").arg(s + 1));
            Label[s]->setAccessibleDescription(QString());
        }
        return;
    }
    const tools::SizeCodeReading reading = tools::readUnderSizeCodes(*id);
    for (int s = 0; s < 12; ++s) {
        const QString caption = QString::fromStdString(reading.cells[size_t(s)].caption);
        Label[s]->setText(caption);
        // A screen reader reads the name, which would hide the reading: the name carries it.
        Label[s]->setAccessibleName(QString("Size code %1: %2").arg(s + 1).arg(caption));
        QPalette p = Label[s]->palette();
        p.setColor(QPalette::WindowText, reading.cells[size_t(s)].red ? Qt::red : Qt::black);
        Label[s]->setPalette(p);
        // The colour in words, for who cannot see it.
        Label[s]->setAccessibleDescription(reading.cells[size_t(s)].red
                                               ? "Red: subfleet 0, less likely to be the proper size code"
                                               : "Black: a subfleet other than 0");
    }
    QPalette p = Type2IDEdit->palette();
    p.setColor(QPalette::Base, reading.idGreen ? Qt::green : Qt::red);
    Type2IDEdit->setPalette(p);
    Type2IDEdit->setAccessibleDescription(reading.idGreen ? "Green: 16 more than a multiple of 32"
                                                          : "Red: not 16 more than a multiple of 32");
}

} // namespace qv::ui
