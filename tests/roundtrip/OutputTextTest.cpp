// The readers of converted files, the word comparison and the reading of
// amounts, on small inputs written by hand: a reader that drops, doubles or
// joins text would make the round trips blame the converter for its own
// fault, or hide one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "TableRows.h"
#include "WordCheck.h"
#include "support/OutputText.h"

namespace {

using Words = std::vector<std::string>;

// Every reader test compares what a reader gives through this one splitter, so each case can state
// its expected words rather than an exact string with its spacing and line ends.
Words WordsOf(const std::string& text) { return vqtest::SplitWords(text); }

// Each case is a hand-written RTF document and the words its text must split into; a failing case
// prints its own RTF beside the mismatch.
TEST(OutputText, RtfReader) {
  struct Case {
    const char* rtf;
    Words words;
  } cases[] = {
      // Tables, \info and \* destinations are no text; \'hh is Windows-1252.
      {R"({\rtf1\ansi{\fonttbl\f0\fnil Arial;}{\colortbl\red0\green0\blue0;}{\*\generator Gen 1;})"
       R"({\info{\doccomm hidden}}\f0\fs20 caf\'e9 \'93quoted\'94\par next})",
       {"café", "“quoted”", "next"}},
      // \uN skips \ucN fallback characters (a group's setting); \uc0 has none; pairs of
      // surrogates make one character; negative values count from 65536.
      {R"({\rtf1 na\uc1\u239?ve end\uc0\u8217 s \uc0\u55357 \uc0\u56832  \uc1 x\u-4064?y})",
       {"naïve", "end’s", "😀", "x\uF020y"}},
      // Breaks, tabs and cells part words; escaped symbols are text; an
      // optional hyphen is nothing; a backslash before a line end is a
      // paragraph mark; raw line ends are not.
      {"{\\rtf1 a\\tab b\\line c\\cell d\\\n e\\{x\\}\\\\ har\\-bour sp\nlit}",
       {"a", "b", "c", "d", "e{x}\\", "harbour", "split"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WordsOf(vqtest::RtfText(c.rtf)), c.words) << c.rtf;
}

// Runs of one paragraph join with nothing between them, so Har and bour in separate runs read as
// Harbour, while a tab or a line break inside a run parts words.
TEST(OutputText, DocxReader) {
  // The paragraph properties carry a tab stop and run formatting that must give no text; the text
  // box is given twice, under Choice and under Fallback, and must be read once.
  const std::string xml =
      R"(<w:document xmlns:w="w" xmlns:mc="mc" xmlns:wps="wps"><w:body>)"
      R"(<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="720"/></w:tabs><w:rPr><w:b/></w:rPr></w:pPr>)"
      R"(<w:r><w:t>Har</w:t></w:r><w:r><w:t>bour</w:t><w:tab/><w:t>pier</w:t><w:br/><w:t>east</w:t></w:r>)"
      R"(<w:r><w:t xml:space="preserve"> </w:t></w:r><w:r><w:t>quay</w:t></w:r>)"
      R"(<w:r><mc:AlternateContent><mc:Choice><w:drawing><wps:txbx><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p>)"
      R"(</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r>)"
      R"(<w:t>boxed</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>)"
      R"(<w:r><w:t>after</w:t></w:r></w:p>)"
      R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>one</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>two</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
      R"(<w:p><w:r><w:t>last</w:t></w:r></w:p><w:sectPr/></w:body></w:document>)";
  // Boxed appears once, and the table's two cells follow the paragraph in document order, then
  // last.
  EXPECT_EQ(WordsOf(vqtest::DocxText(xml)),
            (Words{"Harbour", "pier", "east", "quay", "boxed", "after", "one", "two", "last"}));

  // Paragraphs: the box's paragraph is one of its own, an empty one is none,
  // and a page break, or the end of a section, stands before the next text.
  const std::string paragraphs =
      R"(<w:document xmlns:w="w"><w:body><w:p><w:r><w:t>first</w:t></w:r></w:p><w:p/>)"
      R"(<w:p><w:r><w:t>cut</w:t><w:drawing><w:txbxContent><w:p><w:r><w:t>boxed</w:t></w:r></w:p></w:txbxContent>)"
      R"(</w:drawing><w:br w:type="page"/></w:r></w:p><w:p><w:r><w:t>on</w:t></w:r></w:p>)"
      R"(<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>end</w:t></w:r></w:p><w:p><w:r><w:t>next</w:t></w:r></w:p>)"
      R"(</w:body></w:document>)";
  // Text and afterBreak are paired so one comparison checks both the split into paragraphs and the
  // break flags.
  std::vector<std::pair<std::string, bool>> read;
  for (const auto& p : vqtest::DocxParagraphs(paragraphs)) read.emplace_back(p.text, p.afterBreak);
  // The box's paragraph is listed before the paragraph that holds it (boxed before cut), the empty
  // paragraph gives no entry, on follows the page break and next follows the section end in end's
  // properties, so both are flagged.
  EXPECT_EQ(read,
            (std::vector<std::pair<std::string, bool>>{
                {"first", false}, {"boxed", false}, {"cut", false}, {"on", true}, {"end", false}, {"next", true}}));
}

// The sheets and cells are stored out of order on purpose: the reader must follow the workbook's
// sheet list, then rows by number and cells by column, and show each number through its cell's
// format.
TEST(OutputText, XlsxReaderShowsNumbersAsTheirFormats) {
  std::map<std::string, std::string> parts;
  // B is listed first and points through rId2 to sheet2.xml, so sheet2's cells come first and are
  // numbered sheet 1.
  parts["xl/workbook.xml"] =
      R"(<workbook xmlns:r="r"><sheets><sheet name="B" r:id="rId2"/><sheet name="A" r:id="rId1"/></sheets></workbook>)";
  parts["xl/_rels/workbook.xml.rels"] = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
                                        R"(<Relationship Id="rId2" Target="worksheets/sheet2.xml"/></Relationships>)";
  // The second shared string is split into two runs with a phonetic reading; the runs join as
  // Fence and the reading is no text.
  parts["xl/sharedStrings.xml"] =
      R"(<sst><si><t>Unit price</t></si><si><r><t>Fen</t></r><r><t>ce</t></r><rPh><t>fensu</t></rPh></si></sst>)";
  // A cell's s attribute indexes cellXfs: s=2 picks built-in format 10, shown as 12.50% for 0.125;
  // s=3 takes the negative section of 165, showing -$4.75 without the colour; s=5 takes the
  // bracketed section, showing (1,234.50).
  parts["xl/styles.xml"] =
      R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="#,##0.00"/><numFmt numFmtId="165" formatCode="&quot;$&quot;#,##0.00;[Red]-&quot;$&quot;#,##0.00"/>)"
      R"x(<numFmt numFmtId="166" formatCode="#,##0.00;(#,##0.00)"/></numFmts>)x"
      R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="10"/><xf numFmtId="165"/><xf numFmtId="3"/><xf numFmtId="166"/></cellXfs></styleSheet>)";
  // Row 2 is written before row 1 and C2 before A2, and B2 uses the General format, so 18.20 shows
  // as 18.2.
  parts["xl/worksheets/sheet1.xml"] =
      R"(<worksheet><sheetData><row r="2"><c r="C2" s="1"><v>1125</v></c><c r="A2" t="s"><v>1</v></c>)"
      R"(<c r="B2" s="0"><v>18.20</v></c></row><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>)";
  // An inline string, a boolean shown as TRUE and formatted numbers share one row here.
  parts["xl/worksheets/sheet2.xml"] =
      R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>first</t></is></c><c r="B1" s="2"><v>0.125</v></c>)"
      R"(<c r="C1" s="3"><v>-4.75</v></c><c r="D1" s="4"><v>1234567</v></c><c r="E1" t="b"><v>1</v></c>)"
      R"(<c r="F1" s="5"><v>-1234.5</v></c></row></sheetData></worksheet>)";
  // Sheet2's words come first, then sheet1's in row and column order: Unit price from A1, then A2,
  // B2, C2.
  EXPECT_EQ(WordsOf(vqtest::XlsxText(parts)), (Words{"first", "12.50%", "-$4.75", "1,234,567", "TRUE", "(1,234.50)",
                                                     "Unit", "price", "Fence", "18.2", "1,125.00"}));
  // The same cells one by one, numbers with their values.
  std::vector<std::string> cells;
  // A number cell prints its value through fmt's default formatting, so 1125 prints as 1125 while
  // its shown text is 1,125.00; text and boolean cells print text.
  for (const auto& c : vqtest::XlsxCells(parts))
    cells.push_back(
        fmt::format("{} {} {} {}", c.sheet, c.reference, c.number ? fmt::format("{}", c.value) : "text", c.shown));
  EXPECT_EQ(cells, (std::vector<std::string>{"1 A1 text first", "1 B1 0.125 12.50%", "1 C1 -4.75 -$4.75",
                                             "1 D1 1234567 1,234,567", "1 E1 text TRUE", "1 F1 -1234.5 (1,234.50)",
                                             "2 A1 text Unit price", "2 A2 text Fence", "2 B2 18.2 18.2",
                                             "2 C2 1125 1,125.00"}));
}

// Both a tab and a comma end a field: the first two rows split on tabs and the third on its comma,
// and a doubled quote inside a quoted field is one quote.
TEST(OutputText, CsvReader) {
  // UTF-16 little-endian with its byte-order mark, as the converter writes
  // tables; a quoted field keeps its separators.
  const std::u16string text = u"Item\tPrice\n\t\"1,125.00\"\tcaf\u00E9\n\"say \"\"hi\"\"\",end\n";
  // The little-endian byte-order mark, FF then FE.
  std::string bytes = "\xFF\xFE";
  // Each UTF-16 unit is written low byte first; é (0x00E9) becomes E9 then 00, and every unit here
  // is in the Basic Multilingual Plane, so no surrogates are needed.
  for (char16_t u : text) bytes += static_cast<char>(u & 0xFF), bytes += static_cast<char>(u >> 8);
  EXPECT_EQ(WordsOf(vqtest::CsvText(bytes)), (Words{"Item", "Price", "1,125.00", "café", "say", "\"hi\"", "end"}));
  // The leading tab makes the second row's first field empty, which CsvRows keeps and the word
  // split drops.
  EXPECT_EQ(vqtest::CsvRows(bytes), (std::vector<std::vector<std::string>>{
                                        {"Item", "Price"}, {"", "1,125.00", "caf\u00E9"}, {"say \"hi\"", "end"}}));
  // A UTF-8 byte-order mark is no text either, and one line may mix both separators.
  EXPECT_EQ(WordsOf(vqtest::CsvText("\xEF\xBB\xBF"
                                    "a,b\tc")),
            (Words{"a", "b", "c"}));
}

// Slides are read in the order of the presentation's slide list, not by id or file name: rId3
// comes first and points to slide2.xml, so the table's words lead.
TEST(OutputText, PptxReaderFollowsTheSlideList) {
  std::map<std::string, std::string> parts;
  parts["ppt/presentation.xml"] =
      R"(<p:presentation xmlns:p="p" xmlns:r="r"><p:sldIdLst><p:sldId id="257" r:id="rId3"/><p:sldId id="256" r:id="rId2"/></p:sldIdLst></p:presentation>)";
  parts["ppt/_rels/presentation.xml.rels"] =
      R"(<Relationships><Relationship Id="rId2" Target="slides/slide1.xml"/><Relationship Id="rId3" Target="slides/slide2.xml"/></Relationships>)";
  // The two runs join as Valley, the line break parts Trust from it, and each shape's text follows
  // the last.
  parts["ppt/slides/slide1.xml"] =
      R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>Val</a:t></a:r><a:r><a:t>ley</a:t></a:r>)"
      R"(<a:br/><a:r><a:t>Trust</a:t></a:r></a:p></p:txBody></p:sp><p:sp><p:txBody><a:p><a:r><a:t>next</a:t></a:r></a:p></p:txBody></p:sp>)"
      R"(</p:spTree></p:cSld></p:sld>)";
  // Table cells on a slide are read in row order, like any other text body.
  parts["ppt/slides/slide2.xml"] =
      R"(<p:sld xmlns:p="p" xmlns:a="a"><p:cSld><p:spTree><p:graphicFrame><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>cell</a:t></a:r></a:p>)"
      R"(</a:txBody></a:tc><a:tc><a:txBody><a:p><a:r><a:t>two</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></p:graphicFrame></p:spTree></p:cSld></p:sld>)";
  EXPECT_EQ(WordsOf(vqtest::PptxText(parts)), (Words{"cell", "two", "Valley", "Trust", "next"}));
}

// Title, style, comment and script content give no text, whatever the case of the tag; a quoted
// attribute holding > does not end the tag; inline tags join Har and bour while a non-breaking
// space and the break part words; entities are decoded.
TEST(OutputText, HtmlReader) {
  const std::string html =
      "<!DOCTYPE HTML><html><head><title>hidden</title><style>p.p0 {font: 13px}</style></head><body>\n"
      "<!-- a comment --><p class=\"p0\" title=\"a > b\"><span>Har</span><b>bour</b>&nbsp;pier<br \\>east</p>"
      "<div>caf&#233; &#x2019;s &amp; &lt;tag&gt;</div><table><tr><td>one</td><td>two</td></tr></table>"
      "<SCRIPT>var x = '<p>';</SCRIPT>end</body></html>";
  EXPECT_EQ(WordsOf(vqtest::HtmlText(html)),
            (Words{"Harbour", "pier", "east", "café", "’s", "&", "<tag>", "one", "two", "end"}));
}

// Each case gives text and the words NormalisedWords must make of it: ligatures unfold, bullets
// and list labels drop, edge punctuation strips while end.Next stays whole, curly apostrophes and
// non-breaking hyphens turn plain, and numbers lose trailing decimal zeros, so 1,125.00 becomes
// 1,125.
TEST(WordCheck, Normalisation) {
  struct Case {
    const char* text;
    Words words;
  } cases[] = {
      {"\uFB01sh o\uFB00 caf\u00E9", {"fish", "off", "café"}},                                     // NFKC
      {"\u2022 one \u25CF two \u2013 1. three a) iv. (3) four", {"one", "two", "three", "four"}},  // bullets, labels
      {"sketches. \u201Cquoted,\u201D (aside) end.Next", {"sketches", "quoted", "aside", "end.Next"}},
      {"chandler\u2019s forty\u2011two", {"chandler's", "forty-two"}},
      {"har\u00ADbour glu\u200Bed", {"harbour", "glued"}},  // invisible characters join
      {"18.20 3.10 1,125.00 2400 0.5", {"18.2", "3.1", "1,125", "2400", "0.5"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rtest::NormalisedWords(c.text), c.words) << c.text;
}

// The source is two streams of words; each case names the WordCheck list that must hold its
// expected words.
TEST(WordCheck, Comparison) {
  const std::vector<Words> source = {{"alder", "rises", "high", "up"}, {"wendle", "meanders", "south"}};
  struct Case {
    const char* name;
    Words output;
    bool interleave;
    // The pointer to member picks that list, and since ok() must be true exactly when the expected
    // list is empty, the other lists must stay empty in the passing case.
    Words rtest::WordCheck::*list;
    Words expected;
  } cases[] = {
      {"missing", {"alder", "high", "up", "wendle", "meanders", "south"}, false, &rtest::WordCheck::missing, {"rises"}},
      {"doubled",
       {"alder", "rises", "rises", "high", "up", "wendle", "meanders", "south"},
       false,
       &rtest::WordCheck::doubled,
       {"rises"}},
      {"glued",
       {"alderrises", "high", "up", "wendle", "meanders", "south"},
       false,
       &rtest::WordCheck::glued,
       {"alderrises"}},
      {"split",
       {"al", "der", "rises", "high", "up", "wendle", "meanders", "south"},
       false,
       &rtest::WordCheck::unexpected,
       {"al", "der"}},
      {"moved",
       {"rises", "high", "alder", "up", "wendle", "meanders", "south"},
       false,
       &rtest::WordCheck::outOfOrder,
       {"alder"}},
      {"interleaved, read in order",
       {"alder", "wendle", "rises", "meanders", "high", "up", "south"},
       false,
       &rtest::WordCheck::outOfOrder,
       {"wendle", "meanders"}},
      {"interleaved, streams may interleave",
       {"alder", "wendle", "rises", "meanders", "high", "up", "south"},
       true,
       &rtest::WordCheck::outOfOrder,
       {}},
      {"a stream out of its order",
       {"alder", "south", "rises", "wendle", "meanders", "high", "up"},
       true,
       &rtest::WordCheck::outOfOrder,
       {"south"}},
  };
  for (const auto& c : cases) {
    // With interleave false the streams are read one after the other, so wendle and meanders
    // coming before rises count as out of order; with it true only the order within each stream
    // counts, so south before wendle still fails.
    const auto check = rtest::CompareWords(source, c.output, c.interleave);
    EXPECT_EQ(check.*c.list, c.expected) << c.name;
    EXPECT_EQ(check.ok(), c.expected.empty()) << c.name << "\n" << check.describe();
  }
}

// Paragraphs joined or split against the source's; cells of one row may share
// a line, and a paragraph may go on after a break.
TEST(WordCheck, ParagraphComparison) {
  // The number beside each source paragraph groups it: the two cells share 1, so printing them as
  // one paragraph is not a join, while row two, with 2, joins when it shares their paragraph.
  const std::vector<rtest::SourceParagraph> source = {{{"alder", "rises"}, 0},
                                                      {{"wendle", "meanders"}, 0},
                                                      {{"cell", "one"}, 1},
                                                      {{"cell", "two"}, 1},
                                                      {{"row", "two"}, 2}};
  using Output = std::vector<rtest::OutputParagraph>;
  struct Case {
    const char* name;
    Output output;
    // The expected numbers of source paragraphs found joined and split; the joined case counts
    // two, alder with wendle and the cells with row two.
    size_t joined, split;
  } cases[] = {
      {"as the source",
       {{{"alder", "rises"}}, {{"wendle", "meanders"}}, {{"cell", "one", "cell", "two"}}, {{"row", "two"}}},
       0,
       0},
      {"joined", {{{"alder", "rises", "wendle", "meanders"}}, {{"cell", "one", "cell", "two", "row", "two"}}}, 2, 0},
      {"split",
       {{{"alder"}}, {{"rises"}}, {{"wendle", "meanders"}}, {{"cell", "one"}}, {{"cell", "two"}}, {{"row", "two"}}},
       0,
       1},
      {"split at a break",
       {{{"alder"}},
        {{"rises"}, true},
        {{"wendle", "meanders"}},
        {{"cell", "one"}},
        {{"cell", "two"}},
        {{"row", "two"}}},
       0,
       0},
  };
  // In the last case the second paragraph is flagged as coming after a break, so alder and rises
  // on either side of it are not counted as a split.
  for (const auto& c : cases) {
    const auto check = rtest::CompareParagraphs(source, c.output);
    EXPECT_EQ(check.joined.size(), c.joined) << c.name << "\n" << check.describe();
    EXPECT_EQ(check.split.size(), c.split) << c.name << "\n" << check.describe();
  }
}

// An amount's blanks may only group its digits by three: two figures a blank
// apart in one cell ("12 3,50") are no amount, else a cell that joined two
// would pass as one.
TEST(TableRows, AmountOf) {
  // A nullopt value means the cell must not read as an amount at all.
  struct Case {
    const char* cell;
    // Both the English and the continental decimal mark are accepted, and 1.250 is read as
    // English, giving 1.25.
    std::optional<double> value;
  } cases[] = {
      {"15,625.00", 15625},
      {"-3", -3},
      {"1.250", 1.25},  // read both ways: as English
      {"-1.250,75", -1250.75},
      {"1250,75", 1250.75},
      {"1 250,75", 1250.75},
      {"1\u00A0250,75", 1250.75},
      {"\u22121\u202F250,75", -1250.75},
      {"12\u2009345\u2009678,5", 12345678.5},
      {" 630.40 ", 630.40},
      {"12 3,50", std::nullopt},
      {"1 25,75", std::nullopt},
      {"1 2500,75", std::nullopt},
      {"1250 750,00", std::nullopt},
      {"1 250.75", std::nullopt},
      {"1,875.50 2", std::nullopt},
      {"12,5 3", std::nullopt},
      {"\u94A2 1,875.50", std::nullopt},
  };
  // Blanks, non-breaking, narrow and thin spaces group only runs of exactly three digits before a
  // comma decimal, so 1 2500,75 fails on its group of four, while 1 250.75 fails with a point
  // decimal, and a second figure or a leading word in the cell fails too.
  for (const auto& c : cases) EXPECT_EQ(rtest::AmountOf(c.cell), c.value) << c.cell;
}

}  // namespace
