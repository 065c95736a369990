// What the main window shows while no talkgroup database is open: three ways to begin, in place of
// an empty grid. It gives way to the grid as soon as a file is open.
#pragma once

#include <QWidget>

class QCommandLinkButton;

namespace qv::core {
class Prompter;
}

namespace qv::ui {

class ReferenceWindows;
class TMainForm;

class TStartPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TStartPanel(QWidget* parent = nullptr);

    QCommandLinkButton* NewButton;
    QCommandLinkButton* OpenButton;
    QCommandLinkButton* SampleButton;
};

// Puts the start panel into the main window's central area, shown while no file is open: New and
// Open run the File menu's commands, the sample button copies the sample database into `dataDir`
// (the folder the program keeps its tables in) and opens it.
TStartPanel* installStartPanel(TMainForm& main, ReferenceWindows* refs, const QString& dataDir,
                               core::Prompter& prompter);

} // namespace qv::ui
