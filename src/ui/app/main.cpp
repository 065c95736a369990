#include "core/app_info.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvane");
    QMainWindow window;
    window.setObjectName("TMainForm");
    window.setWindowTitle(qv::core::kProgramTitle);
    window.resize(600, 450);
    window.show();
    return app.exec();
}
