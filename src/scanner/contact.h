// Whether the scanner is still at the other end of the link, and how the flows say it is not.
#pragma once

#include <QString>

namespace qv::scanner {

enum class Contact {
    Ok,
    Lost,   // the port went away under the open link (a cable pulled, an adapter gone)
    Silent, // a command went unanswered, and so did the identification that followed it
};

// "Lost Contact with the Scanner" or "No reply from the scanner"; empty for Ok.
inline QString contactText(Contact c) {
    switch (c) {
    case Contact::Lost:
        return QStringLiteral("Lost Contact with the Scanner");
    case Contact::Silent:
        return QStringLiteral("No reply from the scanner");
    case Contact::Ok:
        break;
    }
    return {};
}

// "Uploading Stopped: Lost Contact with the Scanner. Last channel written: 15" and the like; `last`
// says what was the last item done, empty when there is nothing to say.
inline QString stoppedText(const QString& phase, Contact c, const QString& last) {
    if (c == Contact::Ok) return {};
    return phase + QStringLiteral(" Stopped: ") + contactText(c) +
           (last.isEmpty() ? QString() : QStringLiteral(". ") + last);
}

// "Last channel written: 15", "Last channel read: none".
inline QString lastText(const QString& what, int last) {
    return QStringLiteral("Last ") + what + QStringLiteral(": ") +
           (last > 0 ? QString::number(last) : QStringLiteral("none"));
}

} // namespace qv::scanner
