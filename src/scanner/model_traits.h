// Everything that differs between the supported scanner models, as one table of data.
#pragma once

#include <QString>

#include <array>

namespace qv::scanner {

// The configured model; the values are the ones kept in the settings store.
enum ScannerModel : int { BC895XLT = 0, BC245XLT = 1, Pro2052 = 2, BC780XLT = 3, BC250Family = 4 };
inline constexpr int kScannerModelCount = 5;

struct ModelTraits {
    int model;
    const char* configurationName; // as the configuration window lists it
    int defaultSpeed;              // bits per second when none is stored
    int bankSize;                  // memory channels per bank
    int bankCount;
    int channelCount;
    char lastScanListLetter;
    bool alphaTags;          // "TA" tags and search ranges
    bool trunkFrequencyFlag; // "PM" marks trunk frequencies with "T"
    bool threeDigitTones;    // "CS" codes are padded to three digits
    int channelToneDigits;   // digits of the tone in a "MA" reply; 0: the reply carries none
    // Type code of the "TR" command per trunking type 0..8; nullptr sends the command without one.
    std::array<const char*, 9> typeCodes;
    int idReplyLength;       // read after "IC" and "TA I" writes
    bool versionQuery;       // answers "SI" and "VR"
    int leaveTrunkFirst = 0; // mode codes that EnterManualMode reads as trunk tracking
    int leaveTrunkLast = 0;
};

// The table row of a model; a value outside 0..4 gets the BC780XLT row, the program's default.
const ModelTraits& modelTraits(int model);
bool isValidModel(int model);
// The configuration list's name of a model, and back; -1 for a name that is not in the list.
QString configurationName(int model);
int modelFromConfigurationName(const QString& name);

// Which of the main window's Scanner menu items are visible for a configured model.
struct ScannerMenuVisibility {
    bool uploadAlphaTags = false;    // "Upload &Alpha Tags to Scanner..."
    bool manageSearchRanges = false; // "Manage &Search Ranges"
    bool showScannerVersion = false; // "Show Scanner Version..."
};
ScannerMenuVisibility scannerMenuVisibility(int model);

} // namespace qv::scanner
