#include "ui/main/main_form.h"

#include "core/app_info.h"

namespace qv::ui {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName("TMainForm");
    setWindowTitle(core::kProgramTitle);
    resize(600, 450);
}

} // namespace qv::ui
