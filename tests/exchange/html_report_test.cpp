/*
 * Checks the HTML report by exporting small views and comparing the page text, whole where the
 * layout matters and by searching where one rule is at stake. A page runs from the head and titles
 * through an optional date line and table of contents to one section per run of a system, with its
 * system data, frequencies and talkgroups. Expected pages are assembled from shared constants plus
 * the part a test is about. A small tokenizer also confirms that field values have not broken the
 * markup.
 */
#include "exchange_fixture.h"

#include "exchange/html_report.h"

#include <QLocale>
#include <regex>

namespace qv::test {
namespace {

// The page top as the default titles and headings give it, down to the empty second title. Tests
// that change a title cannot compare against it and search the page instead.
const char* const kHead =
    "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
    "<TITLE>Quorvane for Windows Report</TITLE>\r\n"
    "<BODY vLink=\"#800080\" link=\"#0000FF\" text=\"#000000\" bgColor=\"#C0C0C0\">\r\n"
    "<HEAD>\r\n<META NAME=\"GENERATOR\" CONTENT=\"Quorvane for Windows\">\r\n"
    "<META NAME=\"description\" CONTENT=\"Trunked Radio System Information\">\r\n"
    "<META NAME=\"keywords\" CONTENT=\"Trunked, Radio, Scanning, Talkgroup, Fleet, Subbfleet\">\r\n"
    "</HEAD>\r\n<A Name=\"TopOfReport\"><Font Face=\"\">\r\n"
    "<H1>Quorvane for Windows Report<BR></H1>\r\n<H2></H2>\r\n";
// Opens the table but does not close it; the expected text adds the closing tag after the rows. A
// system without frequencies still gets this heading and an empty table.
const char* const kFrequencyHeader = "<H4>Frequencies:</H4>\r\n<TABLE>\r\n<TR><U>\r\n"
                                     "<TD Width=50><U>Ch. #</TD>\r\n<TD Width=100><U>Frequency</TD>\r\n"
                                     "<TD Width=100><U>Callsign</TD>\r\n<TD Width=200><U>Location</TD>\r\n"
                                     "<TD Width=300><U>Notes</TD></TR></U>\r\n";
const char* const kTalkgroupHeader =
    "<H4>Talkgroup/Fleet Information:</H4>\r\n<TABLE>\r\n"
    "<TD Width=75><U>Talkgroup/Fleet</TD><TD Width=75><U>Ch. Name</TD><TD Width=100><U>User</TD>"
    "<TD Width=100><U>Class</TD><TD Width=250><U>Service</TD></TR></U>\r\n";

// Every "<" opens a well-formed tag (a name, then attributes whose values are bare words or quoted
// without a quote inside) and no ">" stands in text: the page tokenizes as a tolerant HTML reader
// reads it, and no field value has opened a tag of its own. Returns the tag names in order.
std::vector<std::string> tagsOf(const std::string& page, std::string* fault) {
    static const std::regex tag(
        R"(^<(/?[A-Za-z][A-Za-z0-9]*)((\s+[A-Za-z][A-Za-z-]*=("[^"<>]*"|[^\s"<>]+))*)\s*>)");
    std::vector<std::string> names;
    for (size_t i = 0; i < page.size(); ++i) {
        // Accepted tags are skipped whole further down, so a bracket met here stands outside any
        // tag.
        if (page[i] == '>') {
            *fault = "stray > at " + std::to_string(i);
            return names;
        }
        if (page[i] != '<') continue;
        std::smatch m;
        // The window keeps the copy and the regex search small for each tag. A tag longer than 400
        // characters would not match and would be reported as bad.
        const std::string rest = page.substr(i, 400);
        if (!std::regex_search(rest, m, tag)) {
            *fault = "bad tag at " + std::to_string(i) + ": " + rest.substr(0, 40);
            return names;
        }
        std::string name = m[1];
        for (char& c : name)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(name);
        // Lands on the tag's closing bracket, and the loop's own increment then steps past it. A
        // four-character tag at 10 moves i to 13, then to 14.
        i += size_t(m.length(0)) - 1;
    }
    return names;
}

struct HtmlReport : ExchangeFixture {
    exchange::ReportSettings settings;
    // The date line would differ on each run, so it is off unless a test passes a fixed time.
    HtmlReport() { settings.includeDate = false; }

    exchange::ExportResult run(const char* name = "report.htm") {
        // Besides the view, the report gets the systems table for the system data and the
        // frequencies table for each section's list.
        return exchange::ExportHtmlReport({t, &refs.systems.table(), &refs.frequencies.table()}, settings,
                                          out(name), prompter);
    }
};

TEST_F(HtmlReport, AnEmptyViewIsTheSkeletonAlone) {
    ASSERT_TRUE(run().written());
    EXPECT_EQ(slurp(out("report.htm")), std::string(kHead) + "<TABLE></TABLE></BODY>\r\n</HTML>\r\n");

    // The date and time line stands under the titles, in the system's own forms.
    settings.includeDate = true;
    // A fixed time is passed as the last argument, which the run helper does not offer, so the
    // export is called directly.
    const QDateTime when(QDate(2024, 3, 9), QTime(14, 5, 6));
    ASSERT_TRUE(exchange::ExportHtmlReport({t}, settings, out("dated.htm"), prompter, when).written());
    // Built with the system locale because the date and time forms depend on the machine; a
    // literal would pass on some and fail on others.
    const QString line = QLocale::system().toString(when.date(), QLocale::ShortFormat) + " " +
                         QLocale::system().toString(when.time(), QLocale::LongFormat) + "<BR>\r\n";
    EXPECT_EQ(slurp(out("dated.htm")),
              std::string(kHead) + line.toStdString() + "<TABLE></TABLE></BODY>\r\n</HTML>\r\n");
}

TEST_F(HtmlReport, TwoSystemsGetTheirSectionsWithSystemDataFrequenciesAndEscapedValues) {
    // Metro has Base and OffSet, County has the eight blocks, and each section prints its own kind
    // of line. Brand and Type are joined, as in "Motorola Type II".
    addTo(refs.systems.table(), {{{"System", "Metro"},
                                  {"Brand", "Motorola"},
                                  {"Type", "Type II"},
                                  {"Notes", "Line 1\r\nLine 2"},
                                  {"TTType", "4"},
                                  {"Base", "451.0125"},
                                  {"OffSet", "380"}},
                                 {{"System", "County"},
                                  {"Brand", "Motorola"},
                                  {"Type", "Type I"},
                                  {"TTType", "1"},
                                  {"Block0", "11"},
                                  {"Block1", "4"},
                                  {"Block2", "0"},
                                  {"Block3", "0"},
                                  {"Block4", "0"},
                                  {"Block5", "0"},
                                  {"Block6", "0"},
                                  {"Block7", "0"}}});
    // A set Control flag puts a C under the channel number; the second row, without it, gets a
    // blank there.
    addTo(refs.frequencies.table(), {{{"System", "Metro"},
                                      {"Channel", "1"},
                                      {"Frequency", "851.0125"},
                                      {"CallSign", "WPXX123"},
                                      {"Control", "T"},
                                      {"Location", "Hill"},
                                      {"Notes", "main"}},
                                     {{"System", "Metro"}, {"Channel", "2"}, {"Frequency", "852.5"}},
                                     // Not Metro's although its name begins with it.
                                     {{"System", "Metro North"}, {"Channel", "3"}, {"Frequency", "853"}}});
    // Metro is added first, yet County leads the page because the view is sorted by system.
    // Talkgroup 300 carries nopub in its custom text and must not appear.
    add({{{"System", "Metro"},
          {"Talkgroup", "200"},
          {"CH_Name", "Police"},
          {"User", "City"},
          {"Class", "Law"}},
         {{"System", "Metro"}, {"Talkgroup", "300"}, {"CH_Name", "Hidden"}, {"CustomTXT", "nopub"}},
         {{"System", "County"},
          {"Talkgroup", "100"},
          {"CH_Name", "Fire"},
          {"User", "County"},
          {"Class", "Fire"},
          {"Service", "Disp & <b>Ops</b>"}}});

    const auto r = run();
    ASSERT_TRUE(r.written());
    // Three talkgroups were added; the unpublished one is not counted.
    EXPECT_EQ(r.records, 2);
    // The line break inside Metro's Notes comes out as a BR tag, CR LF and one more LF. County has
    // no Notes, and its section shows a bare BR line in that place.
    const std::string expected =
        std::string(kHead) +
        "<TABLE><TD Width=250><A HREF=\"#County\"><Font Face=\"\">County </A></TD>\r\n"
        "<TD Width=250><A HREF=\"#Metro\"><Font Face=\"\">Metro </A></TD>\r\n"
        "</TABLE><A Name=\"County\"><H3><Font Face=\"\"><A HREF=\"#TopOfReport\">System:</A> "
        "County</H3>\r\n<BR>\r\n"
        "Motorola Type I<BR>\r\n<BR>\r\n"
        "Block 0=11 Block 1=4 Block 2=0 Block 3=0 Block 4=0 Block 5=0 Block 6=0 Block 7=0<BR><HR>\r\n" +
        kFrequencyHeader + "</TABLE>\r\n<HR>\r\n" + kTalkgroupHeader +
        "<TD Width=75>100</TD><TD Width=75>Fire</TD><TD Width=100>County</TD><TD Width=100>Fire</TD>"
        "<TD Width=250>Disp &amp; &lt;b&gt;Ops&lt;/b&gt;</TD></TR>\r\n"
        "</TABLE>\r\n<HR>\r\n"
        "<A Name=\"Metro\"><H3><Font Face=\"\"><A HREF=\"#TopOfReport\">System:</A> Metro</H3>\r\n<BR>\r\n"
        "Motorola Type II<BR>\r\nLine 1<BR>\r\n\nLine 2<BR>\r\nBase=451.0125 OffSet=380 <HR>\r\n" +
        kFrequencyHeader +
        "<TR>\r\n<TD Width=50>1\r\nC</TD>\r\n<TD Width=100>851.0125</TD>\r\n<TD Width=100>WPXX123</TD>\r\n"
        "<TD Width=200>Hill</TD>\r\n<TD Width=300>main</TD></TR>\r\n"
        "<TR>\r\n<TD Width=50>2\r\n </TD>\r\n<TD Width=100>852.5</TD>\r\n<TD Width=100></TD>\r\n"
        "<TD Width=200></TD>\r\n<TD Width=300></TD></TR>\r\n"
        "</TABLE>\r\n<HR>\r\n" +
        kTalkgroupHeader +
        "<TD Width=75>200</TD><TD Width=75>Police</TD><TD Width=100>City</TD><TD Width=100>Law</TD>"
        "<TD Width=250></TD></TR>\r\n"
        "</TABLE>\r\n<HR>\r\n</BODY>\r\n</HTML>\r\n";
    const std::string page = slurp(out("report.htm"));
    EXPECT_EQ(page, expected);
    std::string fault;
    // The names are ignored here; the call is made for its fault text, which checks the expected
    // page itself as well.
    tagsOf(page, &fault);
    EXPECT_EQ(fault, "");
    // The reference tables keep their filters.
    EXPECT_EQ(refs.frequencies.table().queryExpression(), "");
}

// A name or note from a download cannot put markup into the published page; the titles, typed by
// the user in the settings window, may.
TEST_F(HtmlReport, FieldValuesAreEscapedTitlesAreNot) {
    settings.title2 = "<I>Club</I> page";
    settings.includeNotes = true;
    // Turns on every extra column, so that the custom text and the bank are written and pass
    // through the escaping too.
    settings.includeExtra.fill(true);
    // The system name starts with a quote and a closing bracket, which unescaped would end the
    // link's attribute and its tag. It is used both there and as text.
    add({{{"System", "\"><script>"},
          {"Talkgroup", "1"},
          {"CH_Name", "<img src=x>"},
          {"Notes", "a < b & \"c\""},
          {"CustomTXT", "<b>"},
          {"Bank", "&"}}});
    ASSERT_TRUE(run().written());
    const std::string page = slurp(out("report.htm"));
    EXPECT_NE(page.find("<H2><I>Club</I> page<BR></H2>"), std::string::npos);
    EXPECT_NE(page.find("<A HREF=\"#&quot;&gt;&lt;script&gt;\">"), std::string::npos);
    EXPECT_NE(page.find("<TD>Notes: a &lt; b &amp; &quot;c&quot;</TD></TR>"), std::string::npos);
    std::string fault;
    const auto tags = tagsOf(page, &fault);
    EXPECT_EQ(fault, "");
    // Searching for escaped text shows that it is present; going through the tag names shows that
    // no raw copy was written elsewhere.
    for (const auto& name : tags) {
        EXPECT_NE(name, "SCRIPT");
        EXPECT_NE(name, "IMG");
    }
}

TEST_F(HtmlReport, SectionsFollowRunsOfTheSystemIgnoringCase) {
    // With these parts off, the page is little more than contents, section anchors and talkgroup
    // cells, which is what gets counted.
    settings.includeSystemInformation = false;
    settings.includeFrequencies = false;
    settings.includeColumnHeaders = false;
    // In file order: Metro, METRO (same run), County, Metro again, then Quiet, all unpublished.
    add({{{"System", "Metro"}, {"Talkgroup", "1"}},
         {{"System", "METRO"}, {"Talkgroup", "2"}},
         {{"System", "County"}, {"Talkgroup", "3"}},
         {{"System", "Metro"}, {"Talkgroup", "4"}},
         {{"System", "Quiet"}, {"Talkgroup", "5"}, {"CustomTXT", "NoPubEmail"}}});
    // Order 0 is the file order. Under the sorted order the Metro records would stand together and
    // form a single run.
    t.SetOrder(0);
    ASSERT_TRUE(run().written());
    const std::string page = slurp(out("report.htm"));
    // Counts occurrences by restarting the search one character after each hit.
    auto count = [&page](const std::string& what) {
        size_t n = 0;
        for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<A Name=\"Metro\">"), 2u);  // two runs, two sections
    EXPECT_EQ(count("<A Name=\"METRO\">"), 0u);  // same run as Metro
    EXPECT_EQ(count("<A HREF=\"#Metro\">"), 2u); // and two contents entries
    EXPECT_EQ(count("<A Name=\"Quiet\">"), 1u);  // an unpublished system keeps its (empty) section
    EXPECT_EQ(count("<A HREF=\"#Quiet\">"), 0u); // but gets no contents entry
    EXPECT_EQ(count("<TD Width=75>5</TD>"), 0u);
    EXPECT_EQ(count("</TD>\r\n<TR>\r\n"), 1u); // a row of three cells, then the fourth
}

TEST_F(HtmlReport, FirstSystemNamedLikeTheStartValueOpensNoSection) {
    settings.includeTableOfContents = false;
    // Heading 3 wraps the first title in H3 even when the title is empty, while heading 0 writes
    // the second title as plain text followed by a BR.
    settings.heading1 = 3;
    settings.title1.clear();
    settings.heading2 = 0;
    settings.title2 = "plain";
    // ZZZZZ is the value the report starts with as its previous system, so the first record looks
    // like no change of system and no section is opened.
    add({{{"System", "ZZZZZ"}, {"Talkgroup", "1"}, {"CH_Name", "a"}}});
    ASSERT_TRUE(run().written());
    const std::string page = slurp(out("report.htm"));
    // The talkgroup cell follows the titles directly, with no section heading, system data or
    // column headers between them.
    EXPECT_NE(page.find("<Font Face=\"\">\r\n<H3></H3>\r\nplain<BR><TD Width=75>1</TD>"), std::string::npos)
        << page;
    // The empty title's H3 is followed at once by its closing tag, so this text could only come
    // from a section heading.
    EXPECT_EQ(page.find("<H3><Font"), std::string::npos);
}

TEST_F(HtmlReport, ACancelInTheContentsLeavesTheEarlierPageAsItWas) {
    add({{{"System", "A"}, {"Talkgroup", "1"}}, {{"System", "B"}, {"Talkgroup", "2"}}});
    spit(out("report.htm"), "<HTML>earlier</HTML>");
    // The request is raised at the second call, when the export is already under way, and not
    // before it starts.
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) {
        if (p.processEventsCalls == 2) p.setCancelRequested(true);
    };
    EXPECT_EQ(run().outcome, exchange::ExportResult::Outcome::Cancelled);
    // The earlier page must survive unchanged, and the folder may hold no leftover file beside it.
    EXPECT_EQ(slurp(out("report.htm")), "<HTML>earlier</HTML>");
    EXPECT_TRUE(strayFiles({"report.htm"}).empty());
}

} // namespace
} // namespace qv::test
