#include "ui/snapshots/differences_form.h"

#include "core/prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv::ui {

TDifferencesForm::TDifferencesForm(const snapshots::Differences& rows, core::Prompter& prompter,
                                   QWidget* parent)
    : QDialog(parent), rows_(rows), prompter_(prompter) {
    setObjectName("TDifferencesForm");
    setWindowTitle(tr("Upload Differences"));
    CaptionLabel =
        new QLabel(rows.size() == 1
                       ? tr("The scanner holds 1 item otherwise than it was written:")
                       : tr("The scanner holds %1 items otherwise than they were written:").arg(rows.size()),
                   this);
    CaptionLabel->setObjectName("CaptionLabel");
    DifferencesGrid = new QTableWidget(int(rows.size()), 4, this);
    DifferencesGrid->setObjectName("DifferencesGrid");
    QStringList header;
    for (const char* h : snapshots::kDifferenceHeader)
        header << tr(h);
    DifferencesGrid->setHorizontalHeaderLabels(header);
    DifferencesGrid->verticalHeader()->hide();
    DifferencesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DifferencesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < int(rows.size()); ++r) {
        const auto& d = rows[size_t(r)];
        int c = 0;
        for (const QString& v : {d.where, d.field, d.meant, d.scannerHas})
            DifferencesGrid->setItem(r, c++, new QTableWidgetItem(v));
    }
    DifferencesGrid->resizeColumnsToContents();
    DifferencesGrid->horizontalHeader()->setStretchLastSection(true);
    SaveCsvButton = new QPushButton(tr("Save as C&SV..."), this);
    SaveCsvButton->setObjectName("SaveCsvButton");
    CloseButton = new QPushButton(tr("&Close"), this);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveCsvButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CaptionLabel);
    layout->addWidget(DifferencesGrid, 1);
    layout->addLayout(buttons);
    resize(560, 320);
    connect(SaveCsvButton, &QPushButton::clicked, this, &TDifferencesForm::SaveCsvButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TDifferencesForm::SaveCsvButtonClick() {
    const QString proposed = QDir::current().filePath("DIFFERENCES.CSV");
    const QString path = chooseSaveFile
                             ? chooseSaveFile(proposed)
                             : QFileDialog::getSaveFileName(this, tr("Save As"), proposed,
                                                            tr("Comma delimited (*.csv);;All files (*)"));
    if (path.isEmpty()) return;
    QString error;
    if (!snapshots::saveDifferencesCsv(path, rows_, &error))
        prompter_.message(
            tr("The differences could not be saved to %1: %2").arg(QDir::toNativeSeparators(path), error),
            core::Prompter::Icon::Error);
}

} // namespace qv::ui
