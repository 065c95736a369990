/*
 * Applies one set of field values to the selected channel rows, and can delete them or sort their
 * contents. The values are tested first, then a first pass changes each row and, for a sort,
 * copies it to a temporary table indexed on the chosen order. A second pass walks that table in
 * index order and the selected rows in record order side by side, writing contents back while bank
 * and channel stay in place. The rules' massChange flag is set throughout both passes and the
 * final pack.
 */
#include "channels/channel_mass_change.h"

#include "channels/bank_file.h"
#include "channels/channel_rules.h"
#include "core/prompter.h"
#include "core/text_codec.h"
#include "engine/value_text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace qv::channels {

using engine::EngineError;
using engine::Table;

// The position in this list is the stored choice, so it must stay parallel to
// sortOrderExpressions.
const QStringList& sortOrderCaptions() {
    static const QStringList list{"Alpha Tag", "Frequency", "Class, Alpha Tag", "User, Class, Service",
                                  "Mode",      "Channel"};
    return list;
}

// Numbers are turned into fixed-width text so that they sort by value: Str(Channel,4,0) pads 9 and
// 10 to four characters, and the blank before the 9 puts it first.
const QStringList& sortOrderExpressions() {
    static const QStringList list{"Upper(AlphaTag)",
                                  "Str(Frequency,15,9)",
                                  "Upper(Class)+Upper(AlphaTag)",
                                  "Upper(User)+Upper(Class)+Upper(Service)",
                                  "Upper(Mode)",
                                  "Str(Channel,4,0)"};
    return list;
}

namespace {

// Every field but Bank and Channel travels from the sort file back into the rows.
const char* const kSortedFields[] = {"Mode",       "Frequency", "Tone",      "Trunked", "User",
                                     "Class",      "Service",   "AlphaTag",  "BankLO",  "ChannelLO",
                                     "Delay",      "DelayAmt",  "Attenuate", "Tape",    "StepSize",
                                     "SelectEnab", "BeepAlert", "CustomLog"};

struct FieldValue {
    const char* field;
    std::string value; // table bytes
};

// The checked fields as table values, checked against their fields once, so that a value a field
// cannot hold stops the change before the first row instead of in the middle.
bool prepare(const Table& table, const ChannelMassChangeOptions& o, std::vector<FieldValue>& out,
             core::Prompter& prompter) {
    // Numbers lose the blanks around them, while text keeps them as typed. An option without a
    // value adds nothing, so its field is left alone.
    auto text = [&](const char* field, const std::optional<QString>& v, bool number = false) {
        if (v) out.push_back({field, core::toTable(number ? v->trimmed() : *v)});
    };
    auto flag = [&](const char* field, const std::optional<bool>& v) {
        if (v) out.push_back({field, *v ? "T" : "F"});
    };
    text("User", o.user);
    text("Class", o.cls);
    text("Service", o.service);
    text("Mode", o.mode);
    text("Tone", o.tone, true);
    text("AlphaTag", o.alphaTag);
    flag("ChannelLO", o.lockout);
    flag("Delay", o.delay);
    text("DelayAmt", o.delayAmount, true);
    flag("Trunked", o.trunked);
    flag("Attenuate", o.attenuate);
    flag("Tape", o.record);
    flag("BeepAlert", o.beepAlert);
    text("StepSize", o.stepSize, true);
    flag("CustomLog", o.customLogic);
    for (const auto& v : out) {
        const int index = table.fieldIndex(v.field);
        const auto& f = table.fields()[size_t(index)];
        // The trial write goes into a buffer of the field's own width, so no record is touched by
        // the test.
        std::vector<uint8_t> scratch(f.width);
        try {
            engine::setValueText(f, scratch.data(), v.value);
        } catch (const EngineError& e) {
            prompter.message(core::fromTable(e.what()), core::Prompter::Icon::Warning);
            return false;
        }
    }
    return true;
}

// Takes the first free name: with ~SORTFILE1.DBF present the result is ~SORTFILE2.DBF. An existing
// file is thus never overwritten.
QString sortFilePath(const QString& directory) {
    QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    for (int n = 1;; ++n) {
        const QString name = "~SORTFILE" + QString::number(n) + ".DBF";
        if (!QFileInfo::exists(dir.filePath(name))) return dir.filePath(name);
    }
}

// The temporary sort file: the bank layout with one tag on the chosen order, not unique.
bool createSortFile(Table& sortTable, const QString& path, const ChannelMassChangeOptions& o,
                    core::Prompter& prompter) {
    std::string why;
    switch (core::createTable(path.toStdString(), bankFileLayout(), &why)) {
    case 1:
        prompter.message("Create failed", core::Prompter::Icon::None, {}, QString::fromStdString(why));
        return false;
    case 2:
        prompter.message("File New failed", core::Prompter::Icon::Warning, {}, QString::fromStdString(why));
        Table::DeleteTable(path.toStdString());
        return false;
    }
    try {
        // The index is built while the table is open exclusively. It is then reopened shared with
        // the new tag as its order, which First and Next follow later.
        sortTable.setPath(path.toStdString());
        sortTable.setExclusive(true);
        sortTable.open();
        // The caller must have set sortOrder. A position out of range is pulled to the nearest
        // end: 9 becomes 5, the channel order.
        const int order = std::clamp(*o.sortOrder, 0, int(sortOrderExpressions().size()) - 1);
        // The tag must not be unique: rows with equal keys would otherwise drop out of the walk,
        // and their contents would be missing when the rows are written back.
        if (!sortTable.IndexTag("Default", sortOrderExpressions()[order].toStdString(), false,
                                o.descending)) {
            prompter.message("Index Creation failed.", core::Prompter::Icon::Warning);
            sortTable.close();
            Table::DeleteTable(path.toStdString());
            return false;
        }
        sortTable.close();
        sortTable.setExclusive(false);
        sortTable.open();
        sortTable.SetOrder(sortTable.TagArea("Default"));
    } catch (const EngineError& e) {
        prompter.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
        sortTable.close();
        Table::DeleteTable(path.toStdString());
        return false;
    }
    return true;
}

// The target must already be in append or edit state, and the caller posts it. The key goes along
// only into the sort file; on the way back the target row keeps its own Bank and Channel.
void copyRow(const Table& from, Table& to, bool withKey) {
    if (withKey) {
        to.setString("Bank", from.getString("Bank"));
        to.setString("Channel", from.getString("Channel"));
    }
    for (const char* f : kSortedFields)
        to.setString(f, from.getString(f));
}

} // namespace

// Each return before the first pass leaves result.ran false. Later failures leave it true, and
// rows posted before the failure keep their changes.
ChannelMassChangeResult channelMassChange(BankFile& file, ChannelRules& rules, std::vector<long> selected,
                                          const ChannelMassChangeOptions& o, core::Prompter& prompter) {
    ChannelMassChangeResult result;
    Table& table = file.table();
    if (!file.isOpen()) {
        prompter.message("No Table Active. Use File|New or File|Open");
        return result;
    }
    if (selected.empty()) {
        prompter.message("Please select 1 or more rows first.");
        return result;
    }
    // The second pass relies on ascending record order. Duplicates are removed because a row
    // listed twice would be copied to the sort file twice and counted twice.
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // A row still being edited is posted first, since the passes below move the table to other
    // records.
    if (table.state() != Table::State::Browse && !table.Post()) return result;
    std::vector<FieldValue> values;
    if (!prepare(table, o, values, prompter)) return result;

    const bool sorting = o.sortOrder.has_value();
    Table sortTable;
    QString sortPath;
    if (sorting) {
        sortPath = sortFilePath(QString::fromStdString(table.directory()));
        if (!createSortFile(sortTable, sortPath, o, prompter)) return result;
    }
    // While this is set the rules do not call packAfterDelete. Packing renumbers xBase records, so
    // a pack between two deletions would make the remaining numbers in selected point at other
    // rows.
    rules.massChange = true;
    result.ran = true;
    const long n = long(selected.size());
    long channelRows = 0, sortRows = 0;
    bool failed = false, keepSortFile = false;
    prompter.showStatus({}, true);
    prompter.setProgressRange(1, int(n + 1));
    for (long i = 1; i <= n; ++i) {
        prompter.setStatusLine1(QString::number(i) + " of " + QString::number(n + 1));
        prompter.setProgress(int(i));
        prompter.processEvents();
        if (prompter.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        // Record numbers that cannot be reached and rows that are no channel are skipped without
        // being counted, so channelRows is the number of copies the sort file should hold.
        if (!table.GoTo(selected[size_t(i - 1)]) || !isChannelRow(table)) continue;
        ++channelRows;
        try {
            // Each row is changed in one post: a failure leaves it as it was.
            if (!values.empty()) {
                table.Edit();
                for (const auto& v : values)
                    table.setString(v.field, v.value);
                if (!table.Post()) {
                    table.Cancel();
                    failed = true;
                    break;
                }
            }
            if (sorting) {
                // The copy is taken after the changes are posted, so the sort works on the new
                // values, and before the deletion.
                sortTable.Append();
                copyRow(table, sortTable, true);
                sortTable.Post();
                ++sortRows;
            }
            if (o.deleteRows) table.Delete();
            ++result.changed;
        } catch (const EngineError& e) {
            // Both tables are brought back to browse state, which drops whatever was half entered.
            if (table.state() != Table::State::Browse) table.Cancel();
            if (sortTable.isOpen() && sortTable.state() != Table::State::Browse) sortTable.Cancel();
            prompter.hideStatus();
            prompter.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
            failed = true;
            break;
        }
    }
    prompter.hideStatus();

    // The rows take their sorted contents only from a sort file that holds every one of them: after
    // a cancel or a failure half-way the contents stay where they are.
    if (sorting && n > 0 && !o.deleteRows && !result.cancelled && !failed && sortRows == channelRows) {
        prompter.showStatus({}, false);
        prompter.setProgressRange(1, int(n + 1));
        int renumber = o.renumberFrom.value_or(0);
        try {
            // If channels 1, 2 and 3 hold the tags C, A and B, an Alpha Tag sort gives channel 1
            // the contents of A, channel 2 those of B and channel 3 those of C.
            sortTable.First();
            for (long i = 1; i <= n; ++i) {
                if (!table.GoTo(selected[size_t(i - 1)])) continue;
                prompter.setStatusLine1("Sorting: " + QString::number(i) + " of " + QString::number(n + 1));
                prompter.setProgress(int(i));
                // Leaving here without Next keeps the two tables in step: only a channel row uses
                // up a sorted row.
                if (!isChannelRow(table)) continue;
                table.Edit();
                // Starting from 10, three channel rows become 10, 11 and 12; skipped rows use up
                // no number.
                if (o.renumberFrom) table.setInteger("Channel", renumber++);
                copyRow(sortTable, table, false);
                if (!table.Post()) table.Cancel();
                sortTable.Next();
            }
            result.sorted = true;
        } catch (const EngineError& e) {
            if (table.state() != Table::State::Browse) table.Cancel();
            prompter.hideStatus();
            // Some rows already hold other rows' contents: the sort file is the only full copy left.
            keepSortFile = true;
            prompter.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error, {},
                             "The sorted rows are kept in " + QDir::toNativeSeparators(sortPath));
        }
        prompter.hideStatus();
    }
    if (sorting && !keepSortFile) {
        // The sort file is closed before it is deleted. This also happens after a cancel or a
        // failure in the first pass, when it was not needed.
        sortTable.close();
        Table::DeleteTable(sortPath.toStdString());
    }
    // Runs even after a cancel, so rows deleted up to then are removed too. The flag is cleared
    // only afterwards, when the record numbers in selected are no longer used.
    file.pack();
    rules.massChange = false;
    return result;
}

} // namespace qv::channels
