/*
 * Reads and writes the scanner's search banks through the link and turns its step and mode texts
 * into list positions. bankEntries, read and write test the contact around their commands with
 * inContact and remember the last finished bank in last_, from which stoppedText builds its
 * message.
 */
#include "channels/search_ranges.h"

#include "scanner/scanner_link.h"

#include <functional>

namespace qv::channels {

// Runs parallel to searchStepCodes: one position is the shown step here and the command code
// there, such as 3 for "0.0100" and "10K". A change to one list needs the same change in the
// other.
const QStringList& searchStepList() {
    static const QStringList list{"AUTO",   "0.0050", "0.0075", "0.0100",
                                  "0.0125", "0.0250", "0.0500", "0.1000"};
    return list;
}

const QStringList& searchStepCodes() {
    static const QStringList list{"AUTO", "5K", "7.5K", "10K", "12.5K", "25K", "50K", "100K"};
    return list;
}

const QStringList& searchModeList() {
    static const QStringList list{"AUTO", "AM", "FM", "NFM", "WFM"};
    return list;
}

int searchStepPosition(const QString& text) {
    // "0.0000" is not in the list; it means the automatic step at position 0.
    if (text == "0.0000") return 0;
    const int i = int(searchStepList().indexOf(text));
    return i > 0 ? i : -1;
}

int searchModePosition(const QString& text) {
    const int i = int(searchModeList().indexOf(text));
    return i > 0 ? i : 0;
}

void SearchRanges::enter() {
    link_.EnterSearchMode();
}

bool SearchRanges::inContact() {
    // The first loss sticks: the link is not asked again, so this object sends no more bank
    // commands even if the scanner comes back.
    if (contact_ == scanner::Contact::Ok) contact_ = link_.checkContact();
    return contact_ == scanner::Contact::Ok;
}

QString SearchRanges::stoppedText() const {
    if (contact_ == scanner::Contact::Ok) return {};
    return scanner::contactText(contact_) + (last_.isEmpty() ? QString() : ". " + last_);
}

QStringList SearchRanges::bankEntries(const std::function<void(const QString&)>& status) {
    QStringList out;
    if (status) status("Loading Search Range");
    for (int p = 0; p < 10 && inContact(); ++p) {
        const QChar letter = searchBankLetter(p);
        if (status) status(QString("Loading Search Range: ") + letter);
        const QString tag = link_.ReadSearchAlphaTag(letter);
        // Contact may be lost during the read itself; the tag is then dropped instead of being
        // listed as a real one.
        if (!inContact()) break;
        out << QString::number(p) + ":" + tag;
        last_ = "Last search bank read: " + QString::number(p);
    }
    // Shows why the reading stopped, or clears the status when it did not.
    if (status) status(stoppedText());
    return out;
}

// On lost contact returns a default bank, with step -1 and empty limits. The tag is not filled in
// here.
SearchBank SearchRanges::read(int position) {
    if (!inContact()) return {};
    const scanner::SearchRangeReading r = link_.ReadSearchRange(searchBankLetter(position));
    if (!inContact()) return {};
    last_ = "Last search bank read: " + QString::number(position);
    SearchBank b;
    b.lower = r.lower.trimmed();
    b.upper = r.upper.trimmed();
    b.step = searchStepPosition(r.step);
    b.mode = searchModePosition(r.mode);
    return b;
}

void SearchRanges::write(int position, const SearchBank& b) {
    if (!inContact()) return;
    const QChar letter = searchBankLetter(position);
    link_.SetSearchAlphaTag(letter, b.alphaTag);
    if (!inContact()) return;
    // An unread step of -1 is sent as AUTO, as is a position past the end of either list.
    link_.WriteSearchRange(letter, b.lower, b.upper, searchModeList().value(b.mode, "AUTO"),
                           searchStepCodes().value(b.step < 0 ? 0 : b.step, "AUTO"));
    // Set after both commands, so a bank whose range did not get through is not named as written.
    if (inContact()) last_ = "Last search bank written: " + QString::number(position);
}

} // namespace qv::channels
