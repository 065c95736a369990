/*
 * Offers two options for the talkgroup report and rearranges the layout whenever one is clicked.
 * The constructor creates the check boxes and then the design, since PrepToPrint() reads the first
 * and changes the second in place.
 */
#include "ui/print/print_form.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace qv::ui {

TPrintForm::TPrintForm(engine::Table& table1, QWidget* parent) : ReportWindow(parent), table1_(table1) {
    setObjectName(QStringLiteral("TPrintForm"));
    PrintNotesCheckbox = new QCheckBox(QStringLiteral("Print Notes"), this);
    PrintNotesCheckbox->setObjectName(QStringLiteral("PrintNotesCheckbox"));
    CheckBox1 = new QCheckBox(QStringLiteral("Print Extra Detail Line"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PrintNotesCheckbox);
    layout->addWidget(CheckBox1);
    addReportButtons(layout);

    QuickRep1 = print::talkgroupReportDesign();
    // The report is arranged before the first preview, whether or not a box is clicked.
    PrepToPrint();
    connect(PrintNotesCheckbox, &QCheckBox::clicked, this, &TPrintForm::PrepToPrint);
    connect(CheckBox1, &QCheckBox::clicked, this, &TPrintForm::PrepToPrint);
}

void TPrintForm::PrepToPrint() {
    // The order of the two values matters: notes first, then the extra detail line.
    print::PrepToPrint(QuickRep1, {PrintNotesCheckbox->isChecked(), CheckBox1->isChecked()});
}

std::unique_ptr<print::ReportRows> TPrintForm::reportRows() {
    // The rows read table1_, held by reference, so the table has to outlive this window.
    return std::make_unique<print::TalkgroupReportRows>(table1_);
}

} // namespace qv::ui
