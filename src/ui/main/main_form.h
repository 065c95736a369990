// The main window: the open talkgroup database, its views, filters and menus.
#pragma once

#include <QMainWindow>

namespace qv::ui {

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
};

} // namespace qv::ui
