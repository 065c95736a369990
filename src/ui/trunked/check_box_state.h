// A check box set from a row of a window's per-model table.
#pragma once

#include "trunked/window_options.h"

#include <QCheckBox>

namespace qv::ui {

inline void applyCheckBoxState(QCheckBox* box, const trunked::CheckBoxState& state) {
    box->setChecked(state.checked);
    box->setEnabled(state.enabled);
    box->setVisible(state.visible);
}

} // namespace qv::ui
