// What the simulator knows of each scanner it plays, written from the scanners' documented behaviour
// and kept apart from the program's own model table on purpose: a wrong row there (a channel count,
// a list letter, a reply form) then fails against this one instead of being agreed with.
#pragma once

#include <QString>

namespace qv::sim {

// The scanners, numbered as the program's scanner configuration numbers them.
enum SimulatedModel : int { BC895XLT = 0, BC245XLT = 1, Pro2052 = 2, BC780XLT = 3, BC250Family = 4 };
inline constexpr int kSimulatedModelCount = 5;

// How a bank's trunked lock-outs are cleared through the scanner's menu: none (only key 6 held in
// trunk tracking), menu 3 + bank digit + 4 then key 4, or menu 2 2 + bank digit + item then key 6 held.
enum class LockoutMenu { None, Menu3, Menu22 };

struct ScannerDescription {
    int model = BC780XLT;
    const char* name = ""; // what "SI" reports
    int defaultSpeed = 9600;
    int bankSize = 0; // memory channels per bank
    int banks = 0;    // memory banks; trunked banks are as many
    int channels = 0;
    char lastScanList = 'J';

    // Command families it knows; anything else it refuses with "ERR".
    bool identifies = false;     // "SI", "VR"
    bool trunkTypes = false;     // "TR", "FB", "TB"
    bool trunkBankOn = false;    // "TBN"
    bool priorityIds = false;    // "PI"
    bool tones = false;          // "CS", "ST"
    bool alphaTags = false;      // "TA", "LCD", "BA", "CB", "LL", "LU"
    bool trunkFrequency = false; // "PM" takes "T" for a trunk frequency

    // Reply forms.
    int toneDigits = 2;         // digits of the tone in a "CS" reply
    int channelToneDigits = 0;  // digits of the tone closing a "MA" reply; 0: "000", it keeps none
    bool delayAmounts = false;  // "DL" answers with the amount after the flag
    bool bareOkOnEntry = false; // the "MA" that enters manual mode, or follows a "PM", gets "OK"

    // Trunk type codes "TR" accepts, for types 1..8 in order; a blank: the type has no code.
    const char* typeCodes = "";

    // The keypad.
    LockoutMenu lockoutMenu = LockoutMenu::None;
    bool trunkKeySetsIndicator = false; // KEY13 sets the trunk indicator, KEY00 then starts tracking
    bool scanKeyTracks = false;         // KEY00 always starts trunk tracking
};

// The description of a model (0..4); nullptr for any other number.
const ScannerDescription* describedScanner(int model);

// A name a scanner of the family reports, and its model.
struct ReportedName {
    const char* name;
    int model;
};
const ReportedName* reportedNamesBegin();
const ReportedName* reportedNamesEnd();

} // namespace qv::sim
