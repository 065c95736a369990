// Table bytes (Windows-1252) <-> QString, in one place at the boundary.
#pragma once

#include "engine/codepage.h"

#include <QString>
#include <string>
#include <string_view>

namespace qv::core {

inline QString fromTable(std::string_view bytes) {
    return QString::fromStdString(engine::cp1252ToUtf8(bytes));
}

inline std::string toTable(const QString& text) {
    return engine::utf8ToCp1252(text.toStdString());
}

} // namespace qv::core
