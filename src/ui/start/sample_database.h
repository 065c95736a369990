// The sample database that comes with the program: QVSAMPLE.DBF, the talkgroups of an invented
// trunked system, with that system's entries for the four reference tables beside it.
#pragma once

#include <QString>

namespace qv::engine {
class Table;
}
namespace qv::core {
class Prompter;
}

namespace qv::ui {

inline constexpr const char* kSampleFileName = "QVSAMPLE.DBF";

// The folder holding the sample: share/quorvane/sample beside the installed program, else the
// source tree's data/sample (a program run from its build folder); empty when neither has it.
QString sampleDirectory();

// The user's reference tables, as the program has them open; a null table is left alone.
struct SampleReferenceTables {
    engine::Table* systems = nullptr;
    engine::Table* frequencies = nullptr;
    engine::Table* users = nullptr;
    engine::Table* classes = nullptr;
};

// Puts the sample into the data folder and returns the path to open, or empty when there is
// nothing to open (the user cancelled, or the sample could not be copied: the Prompter said why).
// A file of the sample's name already there is replaced only when the user says so; otherwise
// that file is opened as it is. The sample's system, frequencies, users and classes are added to
// the reference tables that lack them, and nothing the user has there is changed.
QString provideSampleDatabase(const QString& sampleDir, const QString& dataDir,
                              const SampleReferenceTables& tables, core::Prompter& prompter);

} // namespace qv::ui
