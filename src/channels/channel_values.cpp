/*
 * Holds the Channel Manager's value lists and converts between stored numbers, shown text, list
 * positions and scanner codes. The tone functions all rest on the layout of toneList, where a
 * position doubles as a code, so the order of its entries must not change. The lists are built on
 * first use and shared by reference afterwards.
 */
#include "channels/channel_values.h"

#include <cmath>

namespace qv::channels {

const QStringList& modeList() {
    static const QStringList list{"AM", "FM", "NFM", "WFM", "BNK", "PRI", "FMN"};
    return list;
}

const QStringList& toneList() {
    // Position 0 is the empty entry, 1 to 38 are the tones, 39 to 142 the digital codes, and 143
    // to 284 the same 142 entries with a minus sign for locked out. So 67.0 is position 1 and
    // -67.0 is position 143.
    static const QStringList list = [] {
        static const char* const ctcss[] = {
            "67.0",  "71.9",  "74.4",  "77.0",  "79.7",  "82.5",  "85.4",  "88.5",  "91.5",  "94.8",
            "97.4",  "100.0", "103.5", "107.2", "110.9", "114.8", "118.8", "123.0", "127.3", "131.8",
            "136.5", "141.3", "146.2", "151.4", "156.7", "162.2", "167.9", "173.8", "179.9", "186.2",
            "192.8", "203.5", "210.7", "218.1", "225.7", "233.6", "241.8", "250.3"};
        static const int dcs[] = {23,  25,  26,  31,  32,  36,  43,  47,  51,  53,  54,  65,  71,  72,  73,
                                  74,  114, 115, 116, 122, 125, 131, 132, 134, 143, 145, 152, 155, 156, 162,
                                  165, 172, 174, 205, 212, 223, 225, 226, 243, 244, 245, 246, 251, 252, 255,
                                  261, 263, 265, 266, 271, 274, 306, 311, 315, 325, 331, 332, 343, 346, 351,
                                  356, 364, 365, 371, 411, 412, 413, 423, 431, 432, 445, 446, 452, 454, 455,
                                  462, 464, 465, 466, 503, 506, 516, 523, 526, 532, 546, 565, 606, 612, 624,
                                  627, 631, 632, 654, 662, 664, 703, 712, 723, 731, 732, 734, 743, 754};
        QStringList l{QString()};
        for (const char* t : ctcss)
            l << t;
        for (int code : dcs)
            l << QString::number(code) + ".0";
        // kToneCount has to equal the number of entries above; scannerTone and toneFromCode use it
        // as the distance to the locked-out copies.
        for (int i = 1; i <= kToneCount; ++i)
            l << "-" + l[i];
        return l;
    }();
    return list;
}

const QStringList& stepSizeList() {
    static const QStringList list{".0000", ".0050", ".0075", ".0100", ".0125",
                                  ".0250", ".0500", ".0625", ".1000"};
    return list;
}

namespace {
const QString kAutoStep = QStringLiteral("0.0 (Auto)");
}

QString stepSizeShown(const QString& stored) {
    return stored == stepSizeList().first() ? kAutoStep : stored;
}

// Undoes stepSizeShown. Other text comes back as given, with its blanks, because the trim serves
// the comparison alone.
QString stepSizeStored(const QString& shown) {
    return shown.trimmed() == kAutoStep ? stepSizeList().first() : shown;
}

QStringList stepSizesShown() {
    QStringList shown;
    for (const QString& step : stepSizeList())
        shown << stepSizeShown(step);
    return shown;
}

const QStringList& delayAmountList() {
    static const QStringList list{"1", "2", "4", "-2", "-5", "-10", "999"};
    return list;
}

// Drops the zero before the decimal point: with 4 decimals 0.5 becomes ".5000" and -0.5 becomes
// "-.5000".
QString formatFloat(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith("0."))
        text.remove(0, 1);
    else if (text.startsWith("-0."))
        text.remove(1, 1);
    // A tiny negative value rounds to "-.0000"; the sign is removed so that it reads as plain
    // zero.
    if (text == "-" + QString(".") + QString(decimals, '0')) text.remove(0, 1);
    return text;
}

QString frequencyDisplay(double mhz) {
    return formatFloat(mhz, 4);
}
QString stepDisplay(double mhz) {
    return formatFloat(mhz, 4);
}
QString toneDisplay(double tone) {
    return formatFloat(tone, 1);
}

int tonePosition(double tone, bool empty) {
    if (empty || tone == 0) return 0;
    // Compares text with one decimal, not doubles, so small binary differences do not matter: 100
    // becomes "100.0" and is found at 12.
    return int(toneList().indexOf(toneDisplay(tone)));
}

ScannerTone scannerTone(int position) {
    // Position 143 becomes code 1 with the lock-out mark. A negative position falls through to
    // code 0.
    if (position > kToneCount) return {position - kToneCount, true};
    return {position < 0 ? 0 : position, false};
}

bool toneFromCode(int code, QString& entry) {
    if (code > kToneCount || code < -kToneCount) return false;
    // Code -1 gives 142 + 1 = 143, the locked-out copy of entry 1. For a code outside the list,
    // entry is left untouched.
    const int position = code < 0 ? kToneCount - code : code;
    entry = toneList()[position];
    return true;
}

// With 50 channels to a bank, 50 is in A and 51 in B.
QChar bankLetter(int channel, int bankSize) {
    int k = 1;
    while (k < 10 && channel > k * bankSize)
        ++k;
    return QChar('A' + k - 1);
}

// The reverse of bankLetter: C with a bank size of 50 gives 2 * 50 + 1 = 101.
int firstChannelOfBank(QChar letter, int bankSize) {
    return (letter.unicode() - 'A') * bankSize + 1;
}

QString stepCommandText(double stepMhz) {
    // The 'g' format drops trailing zeros, so a step of 0.0050 is sent as "0.005" and 0 as "0".
    return QString::number(stepMhz, 'g', 12);
}

QString frequencyTooHighText(int channel, double mhz) {
    return "Channel " + QString::number(channel) + ": " + QString::number(mhz, 'f', 4) +
           " MHz is above 999.9999 MHz, the highest frequency a scanner channel holds.";
}

} // namespace qv::channels
