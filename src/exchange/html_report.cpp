/*
 * Writes an HTML page of talkgroups grouped by system, with optional contents links, system
 * details and frequencies. ExportHtmlReport starts the run, then has Report write the head, the
 * contents, the sections and the end in that order; Report sends its output through Page, and Page
 * to the run's file. Records come in the order of the current view and a group ends when the
 * system name changes, so records of one system must be adjacent to share a section. Each field
 * list is indexed by the enum above it and must keep its order.
 */
#include "exchange/html_report.h"

#include "core/text_codec.h"
#include "engine/table.h"
#include "exchange/field_text.h"

#include <QLocale>
#include <unordered_map>

namespace qv::exchange {

// The whole field must equal one of the two words in any letter case; a longer text that merely
// contains one does not hide the record.
bool unpublished(std::string_view customText) {
    return equalsIgnoringCase(customText, "NOPUB") || equalsIgnoringCase(customText, "NOPUBEMAIL");
}

namespace {

enum TalkgroupField {
    System,
    Talkgroup,
    ChName,
    User,
    Class,
    Service,
    Notes,
    Bank,
    Channel,
    Lockout,
    Date,
    CustomTxt,
    CustomNum,
    CustomLog
};
const std::vector<const char*> kTalkgroupFields = {"System",  "Talkgroup", "CH_Name",   "User",     "Class",
                                                   "Service", "Notes",     "Bank",      "Channel",  "Lockout",
                                                   "Date",    "CustomTXT", "CustomNum", "CustomLog"};
// SBase is set to SBlock0 + 8 to leave room for Block1 to Block7, which have no names of their
// own: Block0 is index 4, Block7 is 11 and Base is 12, as in kSystemFields.
enum SystemField { SBrand, SType, SNotes, STTType, SBlock0, SBase = SBlock0 + 8, SOffSet, SSystem };
const std::vector<const char*> kSystemFields = {"Brand",  "Type",   "Notes",  "TTType", "Block0",
                                                "Block1", "Block2", "Block3", "Block4", "Block5",
                                                "Block6", "Block7", "Base",   "OffSet", "System"};
enum FrequencyField { FChannel, FControl, FFrequency, FCallSign, FLocation, FNotes, FSystem };
const std::vector<const char*> kFrequencyFields = {"Channel",  "Control", "Frequency", "CallSign",
                                                   "Location", "Notes",   "System"};

// The records of a reference table by their system name, in the table's order. A system's records
// are the ones whose name is exactly the section's (not merely starting with it).
class BySystem {
  public:
    // A null or closed table becomes null here, and the reader is then made on an empty table with
    // no fields, because it needs some table to refer to. table_ must stay declared before
    // reader_, as members are initialised in that order. The map holds record numbers, not data.
    BySystem(engine::Table* table, const std::vector<const char*>& fields, size_t systemIndex)
        : table_(table && table->isOpen() ? table : nullptr),
          reader_(table_ ? RecordReader(*table_, fields) : RecordReader(empty(), {})) {
        if (!table_) return;
        for (uint32_t r : allRecordsInOrder(*table_))
            map_[reader_.text(table_->recordData(long(r)), systemIndex)].push_back(r);
    }
    // The lookup is case-sensitive, and an unknown system gives a shared empty list, so callers
    // can loop without a test.
    const std::vector<uint32_t>& of(const std::string& system) const {
        static const std::vector<uint32_t> none;
        auto it = map_.find(system);
        return it == map_.end() ? none : it->second;
    }
    const uint8_t* record(uint32_t r) const { return table_->recordData(long(r)); }
    const RecordReader& reader() const { return reader_; }

  private:
    static const engine::Table& empty() {
        static const engine::Table t;
        return t;
    }
    engine::Table* table_;
    RecordReader reader_;
    std::unordered_map<std::string, std::vector<uint32_t>> map_;
};

class Page {
  public:
    Page(ExportFile& file, const ReportSettings& s) : f_(file), s_(s), font_(core::toTable(s.fontFace)) {}

    // write and line put text out as it stands, so they suit the page's own markup; text that
    // needs escaping goes through value or cell.
    void write(std::string_view text) { f_.write(text); }
    void line(std::string_view text) { f_.line(text); }
    void writeText(const QString& text) { f_.write(core::toTable(text)); }
    void lineText(const QString& text) { f_.line(core::toTable(text)); }
    // A field value, escaped so that it cannot open markup.
    void value(std::string_view text) {
        // The escaped text is appended straight to the file's buffer, past write(), so written()
        // has to follow to let the file take note of it.
        appendHtmlEscaped(f_.buffer(), text);
        f_.written();
    }
    void cell(int width, std::string_view text, bool endLine = false) {
        write("<TD Width=" + std::to_string(width) + ">");
        value(text);
        if (endLine)
            line("</TD></TR>");
        else
            write("</TD>");
    }
    const std::string& font() const { return font_; }

    void head(const QDateTime& now) {
        line("<HTML>");
        line("<HEAD>");
        // The page holds the table's bytes: say which character set they are in, before any of them.
        line("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">");
        write("<TITLE>");
        lineText(s_.title1 + "</TITLE>");
        lineText("<BODY vLink=\"#" + s_.visitedLinkColor + "\" link=\"#" + s_.linkColor + "\" text=\"#" +
                 s_.textColor + "\" bgColor=\"#" + s_.backgroundColor + "\">");
        line("<HEAD>");
        line("<META NAME=\"GENERATOR\" CONTENT=\"Quorvane for Windows\">");
        line("<META NAME=\"description\" CONTENT=\"Trunked Radio System Information\">");
        line("<META NAME=\"keywords\" CONTENT=\"Trunked, Radio, Scanning, Talkgroup, Fleet, Subbfleet\">");
        line("</HEAD>");
        write("<A Name=\"TopOfReport\">");
        line("<Font Face=\"" + font_ + "\">");
        title(s_.heading1, s_.title1);
        title(s_.heading2, s_.title2);
        if (s_.includeDate) {
            const QLocale locale = QLocale::system();
            lineText(locale.toString(now.date(), QLocale::ShortFormat) + " " +
                     locale.toString(now.time(), QLocale::LongFormat) + "<BR>");
        }
    }

    void end() {
        line("</BODY>");
        line("</HTML>");
    }

  private:
    // The titles are the user's own text and may hold intended markup: written as they are.
    void title(int level, const QString& text) {
        // A level outside 1 to 6 gives the text without heading tags. With a heading level and an
        // empty text the tags are still written.
        const bool heading = level >= 1 && level <= 6;
        if (heading) write("<H" + std::to_string(level) + ">");
        if (!text.isEmpty()) writeText(text + "<BR>");
        if (heading) line("</H" + std::to_string(level) + ">");
    }

    ExportFile& f_;
    const ReportSettings& s_;
    std::string font_;
};

class Report {
  public:
    // A table whose block is switched off is passed as null, so BySystem does not read it. t_ has
    // to stay declared ahead of f_, which is built from it.
    Report(const HtmlSources& src, const ReportSettings& s, ExportRun& run)
        : s_(s), run_(run), page_(run.file(), s), t_(src.talkgroups), f_(t_, kTalkgroupFields),
          systems_(s.includeSystemInformation ? src.systems : nullptr, kSystemFields, SSystem),
          frequencies_(s.includeFrequencies ? src.frequencies : nullptr, kFrequencyFields, FSystem) {}

    Page& page() { return page_; }

    // False when cancelled or the file failed.
    bool tableOfContents(const std::vector<uint32_t>& records) {
        run_.setLabel("Preparing Table of Contents...");
        page_.write("<TABLE>");
        std::string lastListed = "zzzzz";
        int cells = 0;
        for (uint32_t r : records) {
            const uint8_t* rec = t_.recordData(long(r));
            const std::string system = f_.text(rec, System);
            // lastListed changes only when a link is written, so a system whose first records are
            // unpublished is still listed at its first published one, and a system with none gets
            // no link.
            if (!equalsIgnoringCase(system, lastListed) && !unpublished(f_.text(rec, CustomTxt))) {
                page_.write("<TD Width=250>");
                page_.write("<A HREF=\"#");
                page_.value(system);
                page_.write("\">");
                page_.write("<Font Face=\"" + page_.font() + "\">");
                page_.value(system);
                page_.write(" ");
                lastListed = system;
                page_.write("</A>");
                page_.line("</TD>");
                // Each row holds three links; the tag written after the third one opens the next
                // row.
                if (++cells == 3) {
                    page_.line("<TR>");
                    cells = 0;
                }
            }
            if (!run_.step()) return false;
        }
        // sections() walks the same records again and steps once for each, so the progress starts
        // over.
        run_.resetProgress();
        page_.write("</TABLE>");
        return true;
    }

    bool sections(const std::vector<uint32_t>& records, long& rows) {
        run_.setLabel("Generating Report...");
        std::string current = "zzzzz";
        for (size_t i = 0; i < records.size(); ++i) {
            const uint8_t* rec = t_.recordData(long(records[i]));
            const std::string system = f_.text(rec, System);
            // Names are compared ignoring case, and current keeps the spelling of the group's
            // first record; openSection uses that spelling to look up the system and frequency
            // records.
            if (!equalsIgnoringCase(system, current)) {
                current = system;
                openSection(current);
            }
            // Unpublished records are left out of the rows and the count but still take part in
            // the grouping and the progress.
            if (!unpublished(f_.text(rec, CustomTxt))) {
                row(rec);
                ++rows;
            }
            if (!run_.step()) return false;
            const bool more = i + 1 < records.size();
            // Looks one record ahead: the table opened by openSection is closed at the last record
            // or before the system changes. For systems A, A, B it closes after the second and the
            // third record.
            if (!more || !equalsIgnoringCase(f_.text(t_.recordData(long(records[i + 1])), System), current)) {
                page_.line("</TABLE>");
                page_.line("<HR>");
            }
        }
        return true;
    }

  private:
    void openSection(const std::string& system) {
        // The name is escaped the same way as the link target in tableOfContents; changing one
        // without the other breaks the links.
        page_.write("<A Name=\"");
        page_.value(system);
        page_.write("\">");
        page_.write("<H3>");
        page_.write("<Font Face=\"" + page_.font() + "\"><A HREF=\"#TopOfReport\">System:</A> ");
        page_.value(system);
        page_.line("</H3>");
        page_.line("<BR>");
        if (s_.includeSystemInformation) systemBlock(system);
        if (s_.includeFrequencies) frequencyBlock(system);
        page_.line("<H4>Talkgroup/Fleet Information:</H4>");
        page_.line("<TABLE>");
        if (s_.includeColumnHeaders) {
            static const char* const captions[] = {"Talkgroup/Fleet", "Ch. Name", "User", "Class"};
            for (int i = 0; i < 4; ++i)
                page_.write("<TD Width=" + std::to_string(s_.talkgroupWidths[i]) + "><U>" + captions[i] +
                            "</TD>");
            page_.line("<TD Width=" + std::to_string(s_.talkgroupWidths[4]) + "><U>Service</TD></TR></U>");
        }
    }

    void systemBlock(const std::string& system) {
        const RecordReader& r = systems_.reader();
        for (uint32_t recno : systems_.of(system)) {
            const uint8_t* rec = systems_.record(recno);
            page_.value(r.text(rec, SBrand));
            page_.write(" ");
            page_.value(r.text(rec, SType));
            page_.line("<BR>");
            for (char c : r.text(rec, SNotes)) {
                // Notes are written character by character so that a carriage return becomes a
                // line break in the page while the rest is still escaped.
                if (c == '\r')
                    page_.write("<BR>\r\n");
                else
                    page_.value(std::string_view(&c, 1));
            }
            page_.line("<BR>");
            // The eight block values are written only for TTType 1; SBlock0 + b picks the field,
            // so b = 3 reads Block3.
            if (r.text(rec, STTType) == "1") {
                for (int b = 0; b < 8; ++b) {
                    page_.write("Block " + std::to_string(b) + "=");
                    page_.value(r.text(rec, size_t(SBlock0 + b)));
                    page_.write(b < 7 ? " " : "<BR>");
                }
            }
            const std::string base = r.text(rec, SBase), offset = r.text(rec, SOffSet);
            // An empty or non-numeric text counts as 0, so the value is shown only when it is
            // above zero.
            if (std::strtod(base.c_str(), nullptr) > 0) page_.write("Base=" + base + " ");
            if (std::strtod(offset.c_str(), nullptr) > 0) page_.write("OffSet=" + offset + " ");
        }
        page_.line("<HR>");
    }

    void frequencyBlock(const std::string& system) {
        const auto& w = s_.frequencyWidths;
        page_.write("<H4>");
        page_.write("Frequencies:");
        page_.line("</H4>");
        page_.line("<TABLE>");
        page_.line("<TR><U>");
        page_.line("<TD Width=" + std::to_string(w[0]) + "><U>Ch. #</TD>");
        page_.line("<TD Width=" + std::to_string(w[1]) + "><U>Frequency</TD>");
        page_.line("<TD Width=" + std::to_string(w[2]) + "><U>Callsign</TD>");
        page_.line("<TD Width=" + std::to_string(w[3]) + "><U>Location</TD>");
        page_.line("<TD Width=" + std::to_string(w[4]) + "><U>Notes</TD></TR></U>");
        const RecordReader& r = frequencies_.reader();
        for (uint32_t recno : frequencies_.of(system)) {
            const uint8_t* rec = frequencies_.record(recno);
            page_.line("<TR>");
            page_.write("<TD Width=" + std::to_string(w[0]) + ">");
            page_.value(r.text(rec, FChannel));
            page_.line("");
            page_.line(r.flag(rec, FControl) ? "C</TD>" : " </TD>");
            page_.cell(w[1], r.text(rec, FFrequency));
            page_.line("");
            page_.cell(w[2], r.text(rec, FCallSign));
            page_.line("");
            page_.cell(w[3], r.text(rec, FLocation));
            page_.line("");
            page_.cell(w[4], r.text(rec, FNotes), true);
        }
        page_.line("</TABLE>");
        page_.line("<HR>");
    }

    void row(const uint8_t* rec) {
        const auto& w = s_.talkgroupWidths;
        page_.cell(w[0], f_.text(rec, Talkgroup));
        page_.cell(w[1], f_.text(rec, ChName));
        page_.cell(w[2], f_.text(rec, User));
        page_.cell(w[3], f_.text(rec, Class));
        // The last argument ends the table row, so the notes and extra cells that follow stand in
        // rows of their own.
        page_.cell(w[4], f_.text(rec, Service), true);
        if (s_.includeNotes) {
            const std::string notes = f_.text(rec, Notes);
            if (!notes.empty()) {
                page_.write("<TD>Notes: ");
                page_.value(notes);
                page_.write("</TD></TR>");
            }
        }
        const auto& on = s_.includeExtra;
        const auto& e = s_.extraWidths;
        using S = ReportSettings;
        if (on[S::CustomText]) page_.cell(e[S::CustomText], f_.text(rec, CustomTxt));
        if (on[S::CustomNumber]) page_.cell(e[S::CustomNumber], f_.text(rec, CustomNum));
        // The check fields are shown as the user's own words from the settings, converted to the
        // table's character set like the rest of the page.
        if (on[S::CustomCheck])
            page_.cell(e[S::CustomCheck],
                       core::toTable(f_.flag(rec, CustomLog) ? s_.customChecked : s_.customUnchecked));
        if (on[S::Bank]) page_.cell(e[S::Bank], f_.text(rec, Bank));
        if (on[S::Channel]) page_.cell(e[S::Channel], f_.text(rec, Channel));
        if (on[S::Lockout])
            page_.cell(e[S::Lockout],
                       core::toTable(f_.flag(rec, Lockout) ? s_.lockoutChecked : s_.lockoutUnchecked));
        if (on[S::DateField]) page_.cell(e[S::DateField], f_.text(rec, Date));
        // The extra cells share one row, so its end is written once if at least one of them is on,
        // and not at all otherwise.
        for (bool b : on)
            if (b) {
                page_.line("</TR>");
                break;
            }
    }

    const ReportSettings& s_;
    ExportRun& run_;
    Page page_;
    engine::Table& t_;
    RecordReader f_;
    BySystem systems_, frequencies_;
};

} // namespace

ExportResult ExportHtmlReport(const HtmlSources& src, const ReportSettings& settings, const QString& path,
                              core::Prompter& prompter, const QDateTime& now) {
    ExportRun run(prompter, path);
    const std::vector<uint32_t> records = src.talkgroups.visibleRecords();
    if (!run.start("Generating Report...", long(records.size()))) return {};
    // Built only after start() succeeded, because its Page takes the run's file on construction.
    Report report(src, settings, run);
    report.page().head(now.isValid() ? now : QDateTime::currentDateTime());
    long rows = 0;
    // Without a table of contents this step counts as completed. When it was cancelled, the
    // sections are skipped, but the closing tags are still written and finish() is told that the
    // run did not complete.
    bool completed = !settings.includeTableOfContents || report.tableOfContents(records);
    if (completed) completed = report.sections(records, rows);
    report.page().end();
    return run.finish(rows, completed);
}

} // namespace qv::exchange
