// The Channel Manager's value lists (modes, tones, step sizes, delay amounts), the tone codes
// exchanged with the scanner, bank letters, and the display formats of the bank-file numbers.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::channels {

const QStringList& modeList();        // "AM", "FM", "NFM", "WFM", "BNK", "PRI", "FMN"
const QStringList& toneList();        // 285 entries; position 0 is empty, the position is the tone code
const QStringList& stepSizeList();    // ".0000" ... ".1000"
const QStringList& delayAmountList(); // "1", "2", "4", "-2", "-5", "-10", "999"
// A step of 0 is the scanner's own step, as the upload option "Upload Step Sizes (0.0=AUTO)" says:
// shown as "0.0 (Auto)" wherever a step is shown or picked, stored as ".0000".
QString stepSizeShown(const QString& stored);
QString stepSizeStored(const QString& shown);
QStringList stepSizesShown(); // stepSizeList() as shown

inline constexpr int kToneCount = 142; // tones and codes before the locked-out copies

// xBase picture formats as the grid shows numbers: '#' digits are optional, so 0.5 reads ".5000".
QString formatFloat(double value, int decimals);
QString frequencyDisplay(double mhz); // "###.0000"
QString stepDisplay(double mhz);      // "#.0000"
QString toneDisplay(double tone);     // "###.0"

// Position of a tone value in the tone list: 0 for no tone (empty field or 0), -1 when the value
// is no tone of the list.
int tonePosition(double tone, bool empty);

struct ScannerTone {
    int code = 0; // 0 none, 1..142
    bool lockout = false;
};
// The code and lock-out mark a list position travels as.
ScannerTone scannerTone(int position);
// The tone list entry for a code the scanner gave (negative: locked out; 0 gives the empty entry).
// False for a code outside the list. The caller passes only codes that were really read.
bool toneFromCode(int code, QString& entry);

// The letter "A".."J" of the bank holding a channel; channels past the tenth bank stay in "J".
QChar bankLetter(int channel, int bankSize);
// The first channel of the bank with this letter.
int firstChannelOfBank(QChar letter, int bankSize);

// A scanner channel holds frequencies below 1000 MHz: the channel commands carry four integer digits,
// and the scanner reads a fifth back as a different frequency.
inline constexpr double kChannelFrequencyLimitMhz = 1000.0;
inline bool fitsScannerChannel(double mhz) {
    return mhz < kChannelFrequencyLimitMhz;
}
// "Channel 12: 1200.0000 MHz is above 999.9999 MHz, the highest frequency a scanner channel holds."
QString frequencyTooHighText(int channel, double mhz);

// The step text the upload gives the scanner's step command ("0", "0.005", ... "0.1"); a step of
// another size gives a text the command sends no code for.
QString stepCommandText(double stepMhz);

} // namespace qv::channels
