#include "core/filter_row.h"

#include "core/xbase_text.h"

#include <QStringList>

namespace qv::core {

namespace {
QString part(const QString& text) {
    return text == QLatin1String(kAllEntry) ? QString() : text;
}
} // namespace

QString filterRowExpression(const FilterRowTexts& t) {
    return "SYSTEM=" + xbaseLiteral(part(t.system)) + "AND USER=" + xbaseLiteral(part(t.user)) +
           "AND CLASS=" + xbaseLiteral(part(t.cls));
}

QString describeEmptyFilterRow(const FilterRowTexts& t) {
    QStringList parts;
    const std::pair<const char*, QString> named[] = {
        {"System", t.system}, {"User", t.user}, {"Class", t.cls}};
    for (const auto& [label, text] : named)
        if (!part(text).isEmpty()) parts << QString("%1 = \"%2\"").arg(label, text);
    if (parts.isEmpty()) return "No records";
    return "No records match " + parts.join(" and ") +
           " (a value matches names that begin with it, case as typed)";
}

} // namespace qv::core
