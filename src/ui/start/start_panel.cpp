#include "ui/start/start_panel.h"

#include "core/app_info.h"
#include "ui/main/main_form.h"
#include "ui/reftables/classes_form.h"
#include "ui/reftables/frequencies_form.h"
#include "ui/reftables/reference_windows.h"
#include "ui/reftables/systems_form.h"
#include "ui/reftables/users_form.h"
#include "ui/start/sample_database.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::ui {

TStartPanel::TStartPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("StartPanel");
    auto* title = new QLabel(tr("No talkgroup database is open."), this);
    title->setObjectName("StartTitleLabel");
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    title->setFont(f);

    NewButton = new QCommandLinkButton(tr("Create a new talkgroup database"),
                                       tr("Start your own list of talkgroups."), this);
    NewButton->setObjectName("NewDatabaseButton");
    OpenButton =
        new QCommandLinkButton(tr("Open a talkgroup database"), tr("A DBF file you already have."), this);
    OpenButton->setObjectName("OpenDatabaseButton");
    SampleButton = new QCommandLinkButton(tr("Open the sample database"),
                                          tr("An invented trunked system to try things on."), this);
    SampleButton->setObjectName("OpenSampleButton");

    auto* column = new QVBoxLayout;
    column->addWidget(title);
    column->addSpacing(8);
    for (QCommandLinkButton* b : {NewButton, OpenButton, SampleButton})
        column->addWidget(b);
    auto* box = new QWidget(this);
    box->setLayout(column);
    // Wide enough for each description on one line: a link button does not grow taller to wrap it.
    int widest = 0;
    for (QCommandLinkButton* b : {NewButton, OpenButton, SampleButton}) {
        QFont small = b->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        widest = std::max(widest, QFontMetrics(small).horizontalAdvance(b->description()));
    }
    box->setMinimumWidth(std::min(widest + 80, 520));

    // The style draws no focus frame on these buttons: without one a keyboard user cannot tell
    // which way Enter takes.
    setStyleSheet(QStringLiteral("QCommandLinkButton:focus { border: 2px solid palette(highlight); "
                                 "border-radius: 4px; }"));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

TStartPanel* installStartPanel(TMainForm& main, ReferenceWindows* refs, const QString& dataDir,
                               core::Prompter& prompter) {
    // The window's own central area (record panel and grid) and the start panel take turns.
    auto* stack = new QStackedWidget(&main);
    stack->setObjectName("CentralStack");
    QWidget* grid = main.takeCentralWidget();
    auto* panel = new TStartPanel(stack);
    stack->addWidget(grid);
    stack->addWidget(panel);
    main.setCentralWidget(stack);

    const auto follow = [stack, grid, panel](bool fileOpen) {
        QWidget* shown = fileOpen ? grid : static_cast<QWidget*>(panel);
        if (stack->currentWidget() == shown) return;
        stack->setCurrentWidget(shown);
        if (fileOpen) return;
        panel->NewButton->setFocus(); // the keyboard starts on the first way to begin
    };
    main.commands().onFileState(follow);
    follow(main.database().isOpen());

    QObject::connect(panel->NewButton, &QCommandLinkButton::clicked, &main,
                     [&main] { main.action(Command::New)->trigger(); });
    QObject::connect(panel->OpenButton, &QCommandLinkButton::clicked, &main,
                     [&main] { main.action(Command::Open)->trigger(); });
    QObject::connect(
        panel->SampleButton, &QCommandLinkButton::clicked, &main, [&main, refs, dataDir, &prompter] {
            SampleReferenceTables tables;
            if (refs)
                tables = {refs->SystemsTable(), refs->FrequenciesTable(), refs->UsersTable(),
                          refs->ClassesTable()};
            const QString path = provideSampleDatabase(sampleDirectory(), dataDir, tables, prompter);
            if (path.isEmpty()) return;
            main.openFile(path);
            // The sample's system, users and classes belong in the filter lists.
            main.PopulateFilterCB();
        });
    return panel;
}

} // namespace qv::ui
