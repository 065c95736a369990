// Everything that differs between the supported scanner models, as one table of data. The link, the
// flows and the windows read these rows; nothing else compares model numbers or reported names. The
// simulator keeps its own description of the scanners (sim/scanner_description.h) and never reads
// this one.
//
// Operations that pick the model's variant from this table, so that flows never branch on the model
// (all on ScannerLink):
//   ProgramTrunkSystem(system)           program the trunk system of a bank (type, fleet map, base)
//   WaitForTrunkMode(bankLetter)         switch into trunk tracking and wait for it
//   SelectChannelBank(bankNumber)        keypad bank selection before channel programming
//   SetChannelDelay(on, amount)          the delay command the reported model takes, or none
//   ClearTrunkLockouts(bankDigit)        clear a trunked bank's lock-outs by the keypad
//   WriteTalkgroupId(...)                write an ID into a scan-list slot, in or out of trunk tracking
//   ClearTalkgroupSlot(...)              empty a scan-list slot, in or out of trunk tracking
//   ReadTalkgroupSlot(...)               read the ID of a scan-list slot, in or out of trunk tracking
#pragma once

#include <QString>

#include <array>

namespace qv::scanner {

// The configured model; the values are the ones kept in the settings store.
enum ScannerModel : int { BC895XLT = 0, BC245XLT = 1, Pro2052 = 2, BC780XLT = 3, BC250Family = 4 };
inline constexpr int kScannerModelCount = 5;

// How a channel's delay is programmed.
enum class DelayCommand { None, Switch, Amount }; // nothing, "DLN"/"DLF", "DL" with an amount

// How a trunk system is programmed into a bank, and how trunk tracking is waited for.
enum class TrunkProgramming { SelectBankOnly, BC245, Pro2052, BC780 };
enum class TrunkWaitKind { BC895, BC245, None, BC780, BC250 };
// How a bank's lock-outs are cleared: after trunk tracking by the keypad (key 6 held, key 4), or
// before it through the scanner's menu.
enum class LockoutClearing { TrunkKeypad, Menu3, Menu22 };
// How channel programming picks its bank by the keypad first; None: it needs no bank selection.
enum class ChannelBankSelection { None, BC245, Pro2052 };

// The polling of a trunk-mode wait.
struct TrunkWaitTraits {
    enum class Display { StatusPanel, StatusDialog, None };
    int first = 0, last = 0;       // accepted mode codes
    int first2 = -1, last2 = -1;   // a second accepted range
    int pollReadLength = 5;        // read after each "MD"
    bool answersMd01AndNg = false; // "MD01" and "NG" are answered with KEY00 too, not only "MD00"
    int limitMs = 8000;
    Display display = Display::StatusDialog;
    const char* confirmKey = nullptr; // pressed after an accepted code
    bool finalDrain = true;
    bool clearLine2OnCancel = false;
};

// The trunked upload's steps around the wait for trunk tracking.
struct TrunkUploadSteps {
    bool waitIsOptional = false;         // the "Wait for Trunk Mode" box decides whether to wait
    bool waitingStatusFirst = false;     // "Waiting for Trunk Mode..." instead of the trunk key first
    int keyBeforeWait = -1;              // pressed before waiting; -1 none
    int keyWhenTracking = -1;            // pressed once tracking; -1 none
    int keyWhenNotWaiting = -1;          // after leaving for manual mode when the box is off; -1 none
    bool acquiredStatusAtWait = false;   // "Trunk Mode Aquired" as soon as the wait succeeds
    bool keyOneAroundScanLists = true;   // key 1 after clearing the lists and before the talkgroups
    bool acquiredStatusBeforeIds = true; // "Trunk Mode Aquired..." before the talkgroups when tracking
    bool waitAgainBeforeIds = false;     // not tracking: wait once more (or key 1) before the talkgroups
    bool shortWaitBeforeIds = false;     // a short check for tracking before the talkgroups
};

// When the trunked download gets the scanner into trunk tracking.
enum class TrunkDownloadTracking {
    AroundFrequencies, // a wait before and after reading the frequencies
    BeforeScanLists,   // one wait once the frequencies and the system are read
    TunedByHand,       // the user tunes it and says so; it counts as tracking
};

// How the trunked upload and download windows offer one of their model-dependent check boxes.
enum class Offer {
    On,          // checked; the user may change it
    OffDisabled, // unchecked; the user may not change it
    Hidden,      // checked and not shown
};

// The upload window's model-dependent check boxes.
struct TrunkUploadOffers {
    Offer fleetMap = Offer::On;
    Offer priorities = Offer::On;
    Offer beepAlert = Offer::On;
    Offer lockOuts = Offer::On;
    Offer clearLockOuts = Offer::On;
    Offer enabledScanLists = Offer::On;
    Offer waitForTrunkMode = Offer::On;
};

// The download window's model-dependent check boxes.
struct TrunkDownloadOffers {
    Offer fleetMap = Offer::On; // "Download Trunked System Type and Fleetmap"
    Offer priorities = Offer::On;
    Offer beepAlert = Offer::On;
};

// A reply that comes as several CR-ended lines: commands beginning with prefix get `lines` lines.
struct MultiLineReply {
    const char* prefix = nullptr;
    int lines = 1;
};

struct ModelTraits {
    int model = BC780XLT;
    const char* configurationName = ""; // as the configuration window lists it
    const char* reportedName = "";      // what the model answers to "SI" (the family: its first member)
    int defaultSpeed = 9600;            // bits per second when none is stored
    int bankSize = 0;                   // memory channels per bank
    int bankCount = 0;
    int channelCount = 0;
    char lastScanListLetter = 'J';

    // Command families the model has.
    bool trunkTypeCommands = false;  // "TR", "FB", "TB"
    bool priorityIds = false;        // "PI"
    bool toneCommands = false;       // "CS" and the scanner's "ST"
    bool alphaTags = false;          // "TA" tags, "LCD", beep alerts, search ranges, step upload
    bool versionQuery = false;       // answers "SI" and "VR"
    bool trunkBankOnCommand = false; // "TBN" after "TR"

    // Fields and widths.
    bool trunkFrequencyFlag = false; // "PM" marks trunk frequencies with "T"
    int toneDigits = 2;              // "CS" codes are padded to this many digits
    int channelToneDigits = 0;       // digits of the tone in a "MA" reply; 0: the reply carries none
    // Type code of the "TR" command per trunking type 0..8; nullptr sends the command without one.
    std::array<const char*, 9> typeCodes{};
    int idReplyLength = 10;               // read after "IC" and "TA I" writes
    int alphaTagWidth = 0;                // characters of the display a tag fills; 0: no tags
    bool trunkTypeQueryNamesBank = false; // "TB " + bank letter instead of a bare "TB"

    // Manual mode.
    bool manualModeChecksLcd = false; // asks "LCD TRUNK" for the trunk indicator
    int leaveTrunkFirst = 0;          // mode codes read as trunk tracking when leaving it
    int leaveTrunkLast = 0;
    const char* manualModeCommand = nullptr; // always sent instead of the mode-dependent one
    bool manualModeConfirmKey01 = true;
    // The first "MA" after manual mode is entered or a channel is programmed gets a bare "OK";
    // downloads read one channel more for it.
    bool bareOkAfterManualEntry = false;

    // Trunked programming and the keypad.
    TrunkProgramming trunkProgramming = TrunkProgramming::BC780;
    TrunkWaitKind trunkWait = TrunkWaitKind::None;
    TrunkWaitTraits trunkWaitTraits{};
    TrunkUploadSteps trunkUpload{};
    TrunkDownloadTracking trunkDownload = TrunkDownloadTracking::AroundFrequencies;
    TrunkUploadOffers uploadOffers{};
    TrunkDownloadOffers downloadOffers{};
    bool idByKeypadInTrunkMode = false; // IDs are keyed in, not sent with "IC"
    bool readsTalkgroupIds = false;     // "TG" reads a slot outside trunk tracking
    const char* clearedId = "0";        // the ID "TG" writes to empty a slot
    LockoutClearing lockoutClearing = LockoutClearing::TrunkKeypad;
    ChannelBankSelection channelBankSelection = ChannelBankSelection::None;
    DelayCommand delay = DelayCommand::None; // for any reported name

    std::array<MultiLineReply, 2> multiLineReplies{};
};

// One name a scanner reports, the model it belongs to, and what that name alone changes.
struct ReportedModel {
    const char* name;
    int model;
    bool versionChecked;   // "Show Scanner Version..." warns when the configured model differs
    DelayCommand delay;    // overrides the model's own when stronger
    char lockoutMenuDigit; // menu digit of the lock-out clearing on the BC250 family
    bool delayAmounts;     // the channel window offers the delay-amount list
};

// The table row of a model; a value outside 0..4 gets the BC780XLT row, the program's default.
const ModelTraits& modelTraits(int model);
bool isValidModel(int model);
// The configuration list's name of a model, and back; -1 for a name that is not in the list.
QString configurationName(int model);
int modelFromConfigurationName(const QString& name);
// The row of a reported name ("BC785D", "PRO-2052" is read as "PRO2052"), or nullptr.
const ReportedModel* reportedModel(const QString& name);
// Every reported name, for lists.
const ReportedModel* reportedModelsBegin();
const ReportedModel* reportedModelsEnd();
// The delay command a channel gets on this model with this reported name.
DelayCommand delayCommand(int model, const QString& reportedName);
// The lines a reply to this command has on this model (1 for all but the listed ones).
int replyLines(int model, const QByteArray& command);
// The wait of the BC780XLT and BC250 family after trunk tracking was first reached.
const TrunkWaitTraits& shortTrunkWait();

// Which of the main window's Scanner menu items are visible for a configured model.
struct ScannerMenuVisibility {
    bool uploadAlphaTags = false;    // "Upload &Alpha Tags to Scanner..."
    bool manageSearchRanges = false; // "Manage &Search Ranges"
    bool showScannerVersion = false; // "Show Scanner Version..."
};
ScannerMenuVisibility scannerMenuVisibility(int model);

} // namespace qv::scanner
