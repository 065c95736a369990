#include "ui/main/main_form.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvane");
    qv::ui::TMainForm window;
    window.show();
    return app.exec();
}
