#include "core/xbase_text.h"

#include "core/text_codec.h"
#include "engine/codepage.h"

namespace qv::core {

QString xbaseUpper(const QString& text) {
    std::string bytes = toTable(text);
    for (char& c : bytes)
        c = static_cast<char>(engine::upper1252(static_cast<unsigned char>(c)));
    return fromTable(bytes);
}

QString xbaseLiteral(const QString& text) {
    if (!text.contains('"')) return '"' + text + '"';
    if (!text.contains('\'')) return '\'' + text + '\'';
    // The language has no escape; a text holding all three delimiters loses its closing brackets.
    return '[' + QString(text).remove(']') + ']';
}

} // namespace qv::core
