/*
 * Translates between the ways a bank, scan list, ID or system is written: window entries, letters
 * and digits, table fields and xBase expressions. bankAt is the one place a Bank is filled in, and
 * bankFromText reduces typed text to a position for it, so the model's bank count limits both. The
 * functions keep no state, and a bank, list or type that does not exist gives an empty result
 * rather than a default.
 */
#include "trunked/trunk_bank.h"

#include <array>

namespace qv::trunked {

QStringList bankEntries(const scanner::ModelTraits& traits) {
    QStringList out;
    for (int i = 0; i < traits.bankCount; ++i)
        out << QStringLiteral("%1/%2").arg(QChar(QLatin1Char(char('A' + i)))).arg(i + 1);
    return out;
}

std::optional<Bank> bankAt(int position, const scanner::ModelTraits& traits) {
    if (position < 0 || position >= traits.bankCount) return std::nullopt;
    Bank b;
    b.position = position;
    b.number = position + 1;
    b.letter = QChar(QLatin1Char(char('A' + position)));
    // The remainder keeps this to one character: banks 10 and 20 both give 0 and bank 12 gives 2,
    // so the digit alone does not identify a bank on a model with more than ten.
    b.digit = QChar(QLatin1Char(char('0' + b.number % 10)));
    return b;
}

std::optional<Bank> bankFromText(const QString& text, const scanner::ModelTraits& traits) {
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty()) return std::nullopt;
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // Both halves go through this function again and must agree: "B/2" gives position 1 twice
        // and is accepted, "B/3" gives 1 and 2 and is refused.
        const auto byLetter = bankFromText(t.left(slash), traits);
        const auto byNumber = bankFromText(t.mid(slash + 1), traits);
        if (byLetter && byNumber && byLetter->position == byNumber->position) return byLetter;
        return std::nullopt;
    }
    if (t.size() == 1 && t.at(0).isLetter()) return bankAt(t.at(0).toLatin1() - 'A', traits);
    bool ok = false;
    const int number = t.toInt(&ok);
    return ok ? bankAt(number - 1, traits) : std::nullopt;
}

QChar scanListLetter(const QString& bankField, char lastScanListLetter) {
    QString b = bankField.trimmed().toUpper();
    // Only the first character is used below, so 10 must become 0 here; its leading 1 would
    // otherwise select list A.
    if (b.startsWith(QLatin1String("10"))) b = QStringLiteral("0");
    if (b.isEmpty()) return {};
    QChar c = b.at(0);
    if (c == QLatin1Char('0'))
        c = QLatin1Char('J');
    else if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
        c = QChar(QLatin1Char(char('A' + c.digitValue() - 1)));
    if (c < QLatin1Char('A') || c > QLatin1Char(lastScanListLetter)) return {};
    return c;
}

QString scannerId(const QString& talkgroupS, bool ltr) {
    // The sort form is 11 characters; a shorter stored text is taken as right-aligned.
    const QString s = talkgroupS.rightJustified(11, QLatin1Char('0'));
    // 12345 is padded to 00000012345, which gives 012345, or 00012345 for LTR.
    return s.right(ltr ? 8 : 6);
}

std::string systemExpression(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    // xBase strings have three delimiters; pick one the name does not contain.
    char open = '"', close = '"';
    if (trimmed.find('"') != std::string::npos) {
        open = close = '\'';
        if (trimmed.find('\'') != std::string::npos) {
            open = '[';
            close = ']';
        }
    }
    return "UPPER(RTRIM(System))==UPPER(" + std::string(1, open) + trimmed + std::string(1, close) + ")";
}

namespace {
// Nine entries for types 0 to 8; the range tests in the two label functions must match this size.
constexpr std::array<const char*, 9> kUploadLabels = {
    "E2-800", "E1", "E2-800", "E2-900", "E2-UHF", "E2-VHi", "EDACS Wide", "EDACS Narrow", "LTR"};
constexpr std::array<const char*, 9> kDownloadLabels = {
    "E2-800", "E1", "E2-800", "E2-900", "E2-UHF", "E2-Hi", "EDACS Wide", "EDACS Narrow", "LTR"};
} // namespace

QString uploadTypeLabel(int type) {
    return type >= 0 && type <= 8 ? QString::fromLatin1(kUploadLabels[size_t(type)]) : QString();
}

QString downloadTypeLabel(int type) {
    return type >= 0 && type <= 8 ? QString::fromLatin1(kDownloadLabels[size_t(type)]) : QString();
}

} // namespace qv::trunked
