// The main window's menu commands: one table, one row per menu item, in menu order.
//
// To make a menu item live, hook it with one line where its window's owner is wired (startup.cpp
// for the windows that live outside the main window, TMainForm's constructor for its own):
//
//     main.commands().hook(Command::UploadTrunkedData, [&] { TUploadForm form(...); form.exec(); });
//
// A command that is never hooked stays disabled (so a missing hook shows on screen), and a
// misspelt id does not compile. hook() takes an optional extra condition, for example
// [] { return printerInstalled(); } for Print.
//
// To add a menu item that does not exist yet: add its id to `Command` and one row to kMainCommands
// below (menu, objectName, text, shortcut, what it needs). Nothing else is needed for it to appear.
//
// Needs::File items are enabled while a talkgroup database is open, Needs::WritableFile only while
// it is open for writing (not read-only, not damaged); Needs::Nothing items always.
#pragma once

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenuBar;

namespace qv::ui {

enum class Command {
    // File
    New,
    Open,
    SaveAs,
    Print,
    Import,
    Pack,
    RepairDamagedFile,
    Exit,
    // Edit
    Find,
    FindNext,
    CopyRecord,
    PasteRecord,
    InsertNewRecord,
    EasyAdd,
    CalculateNextTalkgroup,
    MassChangeAll,
    MassChangeSelected,
    DeleteAll,
    DeleteSelected,
    SelectNone,
    UndeleteRecord,
    UndoBulkChange,
    // Filter
    ClearFilters,
    EditCustomFilter,
    UseCustomFilter,
    ShowDeletedRecords,
    // Manage
    Systems,
    Frequencies,
    Users,
    Classes,
    // Tools
    HTMLSettings,
    SizeCodeHelper,
    Conversions,
    Options,
    // Scanner
    Configuration,
    UploadTrunkedData,
    UploadAlphaTags,
    DownloadTrunkedData,
    ChannelManager,
    ManageSearchRanges,
    ShowScannerVersion,
    RestoreSnapshot,
    // Help
    Contents,
    About,
};

enum class Needs { Nothing, File, WritableFile };

struct CommandRow {
    Command id;
    const char* menu;       // the menu's title, e.g. "&File"
    const char* objectName; // tests and other windows find the action by it
    const char* text;
    const char* shortcut = "";
    Needs needs = Needs::Nothing;
    bool separatorBefore = false;
    bool checkable = false;
    bool checked = false;
};

// clang-format off
inline constexpr CommandRow kMainCommands[] = {
    {Command::New,                 "&File", "New1",       "&New..."},
    {Command::Open,                "&File", "Open1",      "&Open...",            "Ctrl+O"},
    {Command::SaveAs,              "&File", "SaveAs1",    "Save &As...",         "", Needs::File},
    {Command::Print,               "&File", "Print1",     "&Print...",           "", Needs::File},
    {Command::Import,              "&File", "Import1",    "&Import...",          "", Needs::WritableFile},
    {Command::Pack,                "&File", "Pack1",      "Pac&k",               "", Needs::WritableFile},
    {Command::RepairDamagedFile,   "&File", "RepairDamagedFile1", "&Repair Damaged File...", "", Needs::File},
    {Command::Exit,                "&File", "Exit1",      "E&xit",               "", Needs::Nothing, true},

    {Command::Find,                "&Edit", "Find1",      "&Find...",            "Ctrl+F", Needs::File},
    {Command::FindNext,            "&Edit", "FindNext1",  "Find &Next",          "F3", Needs::File},
    {Command::CopyRecord,          "&Edit", "Copy1",      "&Copy Record",        "Ctrl+Shift+C", Needs::File, true},
    {Command::PasteRecord,         "&Edit", "Paste1",     "&Paste Record",       "Ctrl+Shift+V", Needs::WritableFile},
    {Command::InsertNewRecord,     "&Edit", "InsertNewRecord1", "&Insert New Record", "Alt+Ins", Needs::WritableFile},
    {Command::EasyAdd,             "&Edit", "EasyAdd1",   "&Easy Add",           "", Needs::Nothing, false, true, true},
    {Command::CalculateNextTalkgroup, "&Edit", "CalculateNextTalkgroup1", "Ca&lculate Next Talkgroup", "",
                                   Needs::Nothing, false, true},
    {Command::MassChangeAll,       "&Edit", "MassChangeAll1", "&Mass Change - All Records Visible with Current Filter",
                                   "", Needs::WritableFile, true},
    {Command::MassChangeSelected,  "&Edit", "MassChangeSelected1", "Mass Change - Only Selected Records (Rows)...",
                                   "", Needs::WritableFile},
    {Command::DeleteAll,           "&Edit", "DeleteAll1", "Delete - All Records Visible with Current Filter",
                                   "", Needs::WritableFile},
    {Command::DeleteSelected,      "&Edit", "DeleteSelected1", "Delete - All Selected Records(Rows)",
                                   "", Needs::WritableFile},
    {Command::SelectNone,          "&Edit", "SelectNone1", "Select None",        "", Needs::File},
    {Command::UndeleteRecord,      "&Edit", "UndeleteRecord1", "&Undelete Record", "", Needs::WritableFile},
    {Command::UndoBulkChange,      "&Edit", "UndoLastBulkChange1", "Undo Last &Bulk Change...", "",
                                   Needs::WritableFile},

    {Command::ClearFilters,        "Filte&r", "ClearFilters1", "&Clear Filters",  "", Needs::File},
    {Command::EditCustomFilter,    "Filte&r", "EditCustomFilter1", "&Edit Custom Filter...", "", Needs::File},
    {Command::UseCustomFilter,     "Filte&r", "UseCustomFilter1", "&Use Custom Filter", "", Needs::File},
    {Command::ShowDeletedRecords,  "Filte&r", "ShowDeletedRecords1", "&Show Deleted Records", "", Needs::File, true,
                                   true},

    {Command::Systems,             "&Manage", "Systems1",     "&Systems..."},
    {Command::Frequencies,         "&Manage", "Frequencies1", "&Frequencies..."},
    {Command::Users,               "&Manage", "Users1",       "&Users..."},
    {Command::Classes,             "&Manage", "Classes1",     "&Classes..."},

    {Command::HTMLSettings,        "&Tools", "HTMLSettings1",   "HTML &Settings..."},
    {Command::SizeCodeHelper,      "&Tools", "SizeCodeHelper1", "Si&ze Code Helper..."},
    {Command::Conversions,         "&Tools", "Conversions1",    "AFS/Decimal/&Hex Conversions"},
    {Command::Options,             "&Tools", "Options1",        "&Options...",    "", Needs::Nothing, true},

    {Command::Configuration,       "&Scanner", "Configuration1",      "&Configuration..."},
    {Command::UploadTrunkedData,   "&Scanner", "UploadTrunkedData1",  "&Upload Trunked Data to Scanner..."},
    {Command::UploadAlphaTags,     "&Scanner", "UploadAlphaTags1",    "Upload &Alpha Tags to Scanner..."},
    {Command::DownloadTrunkedData, "&Scanner", "DownloadTrunkedData1", "&Download Trunked Data from Scanner...",
                                   "", Needs::WritableFile},
    {Command::ChannelManager,      "&Scanner", "ChannelManager1",
                                   "Channel &Manager for Conventional Scanner Channels", "", Needs::Nothing, true},
    {Command::ManageSearchRanges,  "&Scanner", "ManageSearchRanges1", "Manage &Search Ranges"},
    {Command::ShowScannerVersion,  "&Scanner", "ShowScannerVersion1", "Show Scanner &Version...", "",
                                   Needs::Nothing, true},
    {Command::RestoreSnapshot,     "&Scanner", "RestoreSnapshot1",    "&Restore Snapshot...", "", Needs::Nothing, true},

    {Command::Contents,            "&Help", "Contents1", "&Contents", "F1"},
    {Command::About,               "&Help", "About1",    "&About..."},
};
// clang-format on

// The command whose row has this objectName; an unknown name throws, it is never ignored.
Command commandNamed(const QString& objectName);

// The menus built from kMainCommands, and what each command runs.
class MainCommands {
  public:
    // Builds the menus into `bar`, every item disabled until hooked.
    void build(QMenuBar* bar);

    QAction* action(Command id) const;
    const CommandRow& row(Command id) const;

    // Makes the command live; `alsoNeeds` is an extra condition for its being enabled.
    void hook(Command id, std::function<void()> run, std::function<bool()> alsoNeeds = {});
    bool isHooked(Command id) const;

    // Enables each hooked command by what it needs; unhooked ones stay disabled.
    void enable(bool fileOpen, bool writable);
    // Called with whether a file is open each time the commands are enabled by it (after every
    // open, close and change of the file), for what else follows it, such as the start panel.
    void onFileState(std::function<void(bool fileOpen)> observer) {
        fileObservers_.push_back(std::move(observer));
    }

  private:
    std::map<Command, QAction*> actions_;
    std::map<Command, std::function<bool()>> hooked_;
    bool fileOpen_ = false;
    bool writable_ = false;
    std::vector<std::function<void(bool)>> fileObservers_;
};

} // namespace qv::ui
