// The scanner's ten search banks: reading their tags and ranges, and writing one bank back.
#pragma once

#include "scanner/contact.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace qv::scanner {
class ScannerLink;
}

namespace qv::channels {

const QStringList& searchStepList();  // "AUTO", "0.0050", ... "0.1000"
const QStringList& searchStepCodes(); // "AUTO", "5K", ... "100K"
const QStringList& searchModeList();  // "AUTO", "AM", "FM", "NFM", "WFM"

// The list position of a step text the scanner gave, or -1 (the selection then stays as it was).
int searchStepPosition(const QString& stepText);
// The list position of a mode text the scanner gave; 0 for anything not in the list.
int searchModePosition(const QString& modeText);
// The bank letter at list position 0..9.
inline QChar searchBankLetter(int position) {
    return QChar('A' + position);
}

struct SearchBank {
    QString alphaTag, lower, upper;
    int step = -1; // list positions; -1 when not read
    int mode = 0;
};

class SearchRanges {
  public:
    explicit SearchRanges(scanner::ScannerLink& link) : link_(link) {}
    // Search mode on, as the window does when it opens.
    void enter();
    // The list entries "0:TAG" .. "9:TAG"; fewer when the scanner went away or silent.
    QStringList bankEntries(const std::function<void(const QString&)>& status = {});
    // Limits, step and mode of one bank (its tag is the list entry's).
    SearchBank read(int position);
    void write(int position, const SearchBank& bank);

    // Whether the scanner was still there after the last of the above; once it is not, nothing
    // more is sent.
    scanner::Contact contact() const { return contact_; }
    // "Lost Contact with the Scanner. Last search bank read: 3" and the like; empty while in contact.
    QString stoppedText() const;

  private:
    bool inContact();

    scanner::ScannerLink& link_;
    scanner::Contact contact_ = scanner::Contact::Ok;
    QString last_; // "Last search bank read: 3"
};

} // namespace qv::channels
