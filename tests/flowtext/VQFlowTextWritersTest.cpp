// The three writers: token limits, escaping, style tables, page separation
// and the failures a conversion must report.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/text/InstalledFonts.h"

#include "FlowTextTestSupport.h"

namespace {

using namespace ftest;

TEST(VQFlowTextFileWriter, TokenRunsAreCutAfterFive) {
  vqtest::ScratchDir dir;
  auto html = VQFlowTextFileWriter::Open<VQHTMLFileWriter>((dir / "a.html").string());
  auto text = VQFlowTextFileWriter::Open<VQTextFileWriter>((dir / "a.txt").string());
  auto rtf = VQFlowTextFileWriter::Open<VQRTFFileWriter>((dir / "a.rtf").string());
  ASSERT_TRUE(html && text && rtf);
  for (int i = 0; i < 7; ++i) html->writeIndentation();
  html->write("x");
  for (int i = 0; i < 3; ++i) html->writeLinebreak();
  html->write("   ");  // a run text of three blanks is a token too
  html->write("   ");
  html->write("   ");
  for (int i = 0; i < 7; ++i) text->writeLinebreak();
  // RTF line breaks are paragraph marks and never limited; indentations are.
  for (int i = 0; i < 7; ++i) rtf->writeLinebreak();
  for (int i = 0; i < 7; ++i) rtf->writeIndentation();
  ASSERT_TRUE(html->closeFile() && text->closeFile() && rtf->closeFile());
  EXPECT_EQ(vqtest::readFile(dir / "a.html"), std::string(15, ' ') + "x<br><br><br>      ");
  EXPECT_EQ(vqtest::readFile(dir / "a.txt"), "\n\n\n\n\n");
  EXPECT_EQ(vqtest::readFile(dir / "a.rtf"),
            std::string(7 * 2, ' ').replace(0, 14, "\\\n\\\n\\\n\\\n\\\n\\\n\\\n") + std::string(20, ' '));
}

// Text written in many small pieces reaches the file whole and in order,
// closed or not.
TEST(VQFlowTextFileWriter, ManyWritesAndUnclosedWriters) {
  vqtest::ScratchDir dir;
  std::string expected;
  {
    auto text = VQFlowTextFileWriter::Open<VQTextFileWriter>((dir / "long.txt").string());
    auto unclosed = VQFlowTextFileWriter::Open<VQTextFileWriter>((dir / "unclosed.txt").string());
    ASSERT_TRUE(text && unclosed);
    for (int i = 0; i < 30000; ++i) {
      const std::string piece = std::to_string(i) + ' ';
      text->write(piece);
      expected += piece;
    }
    unclosed->write("kept");
    ASSERT_TRUE(text->closeFile());
  }
  EXPECT_EQ(vqtest::readFile(dir / "long.txt"), expected);
  EXPECT_EQ(vqtest::readFile(dir / "unclosed.txt"), "kept");
}

// A held body stays in memory under its limit and asks for no file; past
// it, the file named then takes what was held and everything after, in
// order; with no file to be had, the writer fails rather than drop text.
TEST(VQFlowTextFileWriter, HeldTextGoesToAFileOnlyPastItsLimit) {
  vqtest::ScratchDir dir;
  struct Case {
    size_t limit;
    bool fileAvailable;
    bool expectFile, expectOk;
  } cases[] = {{1 << 20, true, false, true}, {64, true, true, true}, {64, false, false, false}};
  for (const auto& c : cases) {
    int asked = 0;
    const std::string path = (dir / ("body-" + std::to_string(c.limit) + std::to_string(c.fileAvailable))).string();
    auto body = VQFlowTextFileWriter::Held<VQHTMLFileWriter>(
        [&] {
          ++asked;
          return c.fileAvailable ? path : std::string();
        },
        c.limit);
    auto out = VQFlowTextFileWriter::Open<VQTextFileWriter>(path + ".out");
    ASSERT_TRUE(body && out);
    std::string expected;
    for (int i = 0; i < 100; ++i) {
      body->writeContent("w" + std::to_string(i) + "<");
      expected += "w" + std::to_string(i) + "&lt;";
    }
    const bool closed = body->closeFile();
    EXPECT_EQ(closed, c.expectOk) << c.limit;
    EXPECT_EQ(asked, c.limit < expected.size() ? 1 : 0) << c.limit;
    EXPECT_EQ(std::filesystem::exists(path), c.expectFile) << c.limit;
    if (!c.expectOk) continue;
    ASSERT_TRUE(body->copyTo(*out) && out->closeFile());
    EXPECT_EQ(vqtest::readFile(path + ".out"), expected) << c.limit;
  }
}

TEST(VQFlowTextFileWriter, Escaping) {
  struct Case {
    const char* in;
    const char* html;
    const char* rtf;
  } cases[] = {
      {"a<b & \"c\">", "a&lt;b &amp; &quot;c&quot;&gt;", "a<b & \"c\">"},
      {"{x}\\", "{x}\\", "\\{x\\}\\\\"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", "caf\\u233? \\u8364?"},
      {"a\tb", "a<br \\>b", "a\\tab b"},
      {"a\nb\rc", "a<br \\>b<br \\>c", "a\\\nb\\\rc"},
      {"a\x01\x1F\x7F"
       "b",
       "ab", "ab"},
  };
  VQHTMLFileWriter html;
  VQRTFFileWriter rtf;
  VQTextFileWriter text;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(html.formatText(c.in), c.html);
    EXPECT_EQ(rtf.formatText(c.in), c.rtf);
    EXPECT_EQ(text.formatText(c.in), c.in);
  }
  // The head's text also escapes the apostrophe, and has no line breaks.
  EXPECT_EQ(VQHTMLEscape("it's <a>\t\"b\"\n&", VQHTMLEscaping::headText), "it&#39;s &lt;a&gt;&quot;b&quot;&amp;");
  EXPECT_EQ(VQHTMLEscape("it's", VQHTMLEscaping::bodyText), "it's");
}

// \u takes a signed 16-bit number: UTF-16 units from 32768 up are written
// less 65536, characters beyond U+FFFF as their surrogate pair, and every
// unit is followed by its one fallback character.
TEST(VQRTFFileWriter, UnicodeIsSigned16BitWithFallback) {
  struct Case {
    const char* in;
    const char* rtf;
  } cases[] = {
      {"\xC3\xA9", "\\u233?"},                              // U+00E9
      {"\xE4\xB8\xAD", "\\u20013?"},                        // U+4E2D
      {"\xEA\xB0\x80", "\\u-21504?"},                       // U+AC00, 44032
      {"\xEF\xBF\xBD", "\\u-3?"},                           // U+FFFD, 65533
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},          // U+1F600: D83D DE00
      {"\xE7\xBF\xBF\xE8\x80\x80", "\\u32767?\\u-32768?"},  // U+7FFF, U+8000
      {"a\xC3\xA9"
       "b",
       "a\\u233?b"},
  };
  VQRTFFileWriter rtf;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(rtf.formatText(c.in), c.rtf);
  }
}

TEST(VQHTMLWriter, WholeFile) {
  vqtest::ScratchDir dir;
  VQFlowTextRunText a = MakeRun("a<b & \"c\"", 72, 100, 40);
  VQFlowTextRunText b = MakeRun("bold", 112, 100, 20);
  b.rProperty.b = true;
  VQFlowTextRunText c = MakeRun("u", 132, 100, 5);
  c.rProperty.b = true;
  c.rProperty.i = true;
  c.rProperty.color = {255, 0, 16, 255};
  const std::string out = Convert("html", dir / "doc.html", {{a, b, c}});
  EXPECT_EQ(out,
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/html4/strict.dtd\">\n"
            "<!--Powered by Vellumate 0.1 VQ Software-->\n"
            "<html>\n<head>\n  <title>doc</title>\n"
            "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
            "  <meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\n"
            "  <meta name=\"Generator\" content=\"Vellumate\">\n"
            "  <meta name=\"Version\" content=\"0.1\">\n"
            " <style type=\"text/css\">\n"
            "    p {white-space: pre-wrap}\n"
            "    p.p0 {margin: 0px 0px 0px 0px; text-indent: 0px; font: 14px 'Times New Roman'; color: #000000}\n"
            "    p.p1 {margin: 0px 0px 0px 0px; text-indent: 0px; font: 12px 'Helvetica'; color: #ff0010}\n"
            "    span.s0 { font: 12px 'Helvetica'; color: #000000}\n"
            "    span.s1 { font: 12px 'Helvetica'; color: #ff0010}\n"
            " </style>\n</head>\n<body>"
            "\n<p class=\"p0\"><br></p>"
            "\n<p class=\"p1\"><span class=\"s0\">a&lt;b &amp; &quot;c&quot;<b>bold</b></span>"
            "<span class=\"s1\"><b><i>u</i></b></span></p>"
            "\n</body>\n</html>");
}

TEST(VQHTMLWriter, SharedLinesAndEmptyParagraphs) {
  vqtest::ScratchDir dir;
  // Same baseline, 30 points apart, blanks 4 points wide: eight blanks.
  std::string out =
      Convert("html", dir / "a.html", {{MakeRun("one", 72, 88, 20, 16), MakeRun("two", 122, 88, 20, 16)}});
  EXPECT_NE(out.find(">one        two</span>"), std::string::npos);
  // A browser shows them all, not one: paragraphs keep their blanks.
  EXPECT_NE(out.find("    p {white-space: pre-wrap}\n"), std::string::npos);
  // A long gap inside a column makes many blank paragraphs; one is written.
  out = Convert("html", dir / "b.html", {{MakeRun("one", 72, 82, 20), MakeRun("two", 72, 500, 20)}});
  size_t breaks = 0;
  for (size_t at = out.find("<br>"); at != std::string::npos; at = out.find("<br>", at + 1)) ++breaks;
  EXPECT_EQ(breaks, 1u);
}

// Lines of Hebrew stand on the page with their first word on the right:
// each format writes them in reading order, HTML in a paragraph marked right
// to left; a line read left to right keeps its own direction.
TEST(VQFlowTextWriters, RightToLeftLinesInReadingOrder) {
  vqtest::ScratchDir dir;
  const std::vector<std::vector<VQFlowTextRunText>> page = {
      {MakeRun("ןאכ", 203, 100, 30), MakeRun(" םולש", 233, 100, 43), MakeRun("Hebrew:", 72, 140, 40),
       MakeRun(" 2024", 112, 140, 24), MakeRun(" ינועברה", 136, 140, 44), MakeRun(" חודה", 180, 140, 26)}};
  for (const char* format : {"txt", "html", "rtf"}) {
    SCOPED_TRACE(format);
    const std::string out = Convert(format, dir / (std::string("a.") + format), page);
    if (std::string(format) == "rtf") continue;  // its Unicode is written escaped
    EXPECT_NE(out.find("שלום כאן"), std::string::npos) << out;
    EXPECT_NE(out.find("Hebrew: הדוח הרבעוני 2024"), std::string::npos) << out;
  }
  const std::string html = vqtest::readFile(dir / "a.html");
  size_t marked = 0;
  for (size_t at = html.find("dir=\"rtl\""); at != std::string::npos; at = html.find("dir=\"rtl\"", at + 1)) ++marked;
  EXPECT_EQ(marked, 1u) << html;
  const std::string rtf = vqtest::readFile(dir / "a.rtf");
  // שלום: U+05E9 U+05DC U+05D5 U+05DD, read first on its line.
  EXPECT_NE(rtf.find("\\u1513?\\u1500?\\u1493?\\u1501?"), std::string::npos) << rtf;
}

// A Hebrew line opens a paragraph read right to left in RTF, aligned as the
// page has it: flush right (its indent kept from the right edge), filling
// the line (justified) or standing at the left. A row whose Hebrew item
// stands right of its amount reads from the right, as one paragraph; one
// whose item stands left of its amount reads from the left, a left-to-right
// mark starting the amount, which would otherwise take the item's
// direction and stand left of it (in HTML too).
TEST(VQRTFWriter, RightToLeftLinesOpenParagraphsReadRightToLeft) {
  vqtest::ScratchDir dir;
  const std::string hebrew = "\xD7\x94\xD7\x93\xD7\x95\xD7\x97";  // U+05D4 U+05D3 U+05D5 U+05D7
  const std::vector<std::vector<VQFlowTextRunText>> page = {{
      MakeRun("Latin line across the page", 72, 100, 400),
      MakeRun(hebrew, 72, 112, 400),
      MakeRun(hebrew, 300, 124, 160),
      MakeRun(hebrew, 72, 136, 100),
      MakeRun("Latin to close the paragraph", 72, 148, 400),
      MakeRun(hebrew, 72, 240, 60),
      MakeRun("12.50", 300, 240, 30),
      MakeRun("7.25", 72, 300, 25),
      MakeRun(hebrew, 412, 300, 60),
  }};
  const std::string rtf = Convert("rtf", dir / "r.rtf", page);
  const std::string word = "\\u1495?\\u1493?\\u1491?\\u1492?";
  const auto opening = [&](size_t line) {
    size_t at = 0;
    for (size_t k = 0; k <= line; ++k) at = rtf.find("\\pard", at + 1);
    return at == std::string::npos ? std::string() : rtf.substr(at, rtf.find(' ', at) - at);
  };
  EXPECT_EQ(opening(0).find("\\rtlpar"), std::string::npos) << rtf;
  EXPECT_NE(opening(1).find("\\rtlpar\\qj\\lin"), std::string::npos) << rtf;
  EXPECT_NE(opening(2).find("\\rtlpar\\qr\\lin"), std::string::npos) << rtf;
  EXPECT_NE(opening(3).find("\\rtlpar\\ql\\rin0"), std::string::npos) << rtf;
  EXPECT_EQ(opening(4).find("\\rtlpar"), std::string::npos) << rtf;
  // The item left of its amount: read from the left, the amount marked.
  EXPECT_EQ(opening(5).find("\\rtlpar"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(word + " ", rtf.find(opening(5))), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\u8206?12.50"), std::string::npos) << rtf;
  // The item right of its amount: the row reads from the right, unmarked.
  EXPECT_NE(opening(6).find("\\rtlpar\\qr\\lin"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\u8206?7.25"), std::string::npos) << rtf;
  const std::string html = Convert("html", dir / "r.html", page);
  EXPECT_NE(html.find("\u200E12.50"), std::string::npos) << html;
  EXPECT_EQ(html.find("\u200E7.25"), std::string::npos) << html;
}

TEST(VQHTMLWriter, StyleValuesAreClampedAndSafe) {
  vqtest::ScratchDir dir;
  VQFlowTextRunText small = MakeRun("s", 72, 82, 10, 5);
  VQFlowTextRunText big = MakeRun("B", 72, 400, 10, 300);
  VQFlowTextRunText evil = MakeRun("e", 72, 500, 10);
  evil.rProperty.fontName = "Evil'; }</style><script>x()</script>";
  VQFlowTextRunText italicToggle = MakeRun("i", 82, 500, 10);
  italicToggle.rProperty = evil.rProperty;
  italicToggle.rProperty.i = true;
  italicToggle.rProperty.b = true;
  VQFlowTextRunText boldOff = MakeRun("n", 92, 500, 10);
  boldOff.rProperty = evil.rProperty;
  boldOff.rProperty.i = true;
  const std::string out = Convert("html", dir / "x<y>&.html", {{small, big, evil, italicToggle, boldOff}});
  EXPECT_NE(out.find("font: 8px 'Helvetica'"), std::string::npos);
  EXPECT_NE(out.find("font: 288px 'Helvetica'"), std::string::npos);
  EXPECT_NE(out.find("'Evil stylescriptx()script'"), std::string::npos);
  EXPECT_EQ(out.find("<script>"), std::string::npos);
  EXPECT_NE(out.find("<title>x&lt;y&gt;&amp;</title>"), std::string::npos);
  // Bold and italic tags nest inside one span whatever toggles.
  EXPECT_NE(out.find("e<b><i>i</i></b><i>n</i></span>"), std::string::npos);
}

// A browser finds a font by its family and takes bold and italic from the
// tags: the style sheet names the family of the face a run was set in, an
// installed one as installed, another as its PostScript or face name shows it.
TEST(VQHTMLWriter, StylesNameFontsByFamily) {
  struct Listed : vq::text::FontProvider {
    std::vector<vq::text::InstalledFace> faces() const override {
      return {{"DejaVu Sans", "Book", "DejaVu Sans", "DejaVuSans", "/s.ttf", 0},
              {"DejaVu Sans", "Bold", "DejaVu Sans Bold", "DejaVuSans-Bold", "/sb.ttf", 0},
              {"Noto Sans", "Regular", "Noto Sans Regular", "NotoSans-Regular", "/n.ttf", 0}};
    }
  };
  vq::text::InstalledFonts::setProvider(std::make_shared<Listed>());
  const struct {
    const char* name;
    const char* family;
  } cases[] = {
      {"DejaVu Sans Bold", "DejaVu Sans"},
      {"ABCDEF+DejaVuSans-Bold", "DejaVu Sans"},
      {"dejavu sans", "DejaVu Sans"},
      {"Noto Sans Regular", "Noto Sans"},
      {"NotoSans-Regular", "Noto Sans"},
      {"ABCDEF+Helvetica-Bold", "Helvetica"},
      {"Helvetica-BoldOblique", "Helvetica"},
      {"Helvetica Bold Oblique", "Helvetica"},
      {"Verdana,Bold", "Verdana"},
      {"GeorgiaBoldItalic", "Georgia"},
      {"TimesNewRomanPS-BoldMT", "Times New Roman"},
      {"TimesNewRomanPSMT", "Times New Roman"},
      {"TimesNewRomanPS", "Times New Roman"},
      {"ArialMT", "Arial"},
      {"GillSansMT", "Gill Sans MT"},
      // Family names as they stand, however they are spelled.
      {"Times New Roman", "Times New Roman"},
      {"Arial Unicode MS", "Arial Unicode MS"},
      {"CMR10", "CMR10"},
      {"UnBatang", "UnBatang"},
      {"\xE7\xAD\x89\xE7\xBA\xBF", "\xE7\xAD\x89\xE7\xBA\xBF"},
      {"Bold", "Bold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VQHTMLUtilities::cssFontFamily(c.name), c.family);
  }
  // Bold and regular runs of one family share a class; the face shows in
  // the tag.
  vqtest::ScratchDir dir;
  VQFlowTextRunText head = MakeRun("Item", 72, 82, 20);
  head.rProperty.fontName = "DejaVu Sans Bold";
  head.rProperty.b = true;
  VQFlowTextRunText cell = MakeRun(" nails", 92, 82, 30);
  cell.rProperty.fontName = "DejaVu Sans";
  const std::string out = Convert("html", dir / "f.html", {{head, cell}});
  vq::text::InstalledFonts::setProvider(nullptr);
  EXPECT_NE(out.find("span.s0 { font: 12px 'DejaVu Sans'; color: #000000}\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("span.s1 "), std::string::npos) << out;
  EXPECT_EQ(out.find("Bold'"), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"s0\"><b>Item</b> nails</span>"), std::string::npos) << out;
}

// A style met again, after others, takes the class it was first given;
// bold and italic are no part of a span's class.
TEST(VQHTMLWriter, StylesMetAgainKeepTheirClass) {
  vqtest::ScratchDir dir;
  std::vector<VQFlowTextRunText> runs;
  for (int i = 0; i < 6; ++i) {
    VQFlowTextRunText r = MakeRun(std::string(1, static_cast<char>('a' + i)), 72 + 10 * i, 82, 10);
    r.rProperty.fontName = i % 3 == 0 ? "Alpha" : i % 3 == 1 ? "Beta" : "Gamma";
    r.rProperty.b = i >= 3;
    runs.push_back(r);
  }
  const std::string out = Convert("html", dir / "s.html", {{runs}});
  EXPECT_NE(out.find("span.s2 "), std::string::npos);
  EXPECT_EQ(out.find("span.s3 "), std::string::npos);
  EXPECT_NE(out.find("<span class=\"s0\"><b>d"), std::string::npos) << out;
  EXPECT_NE(out.find("<span class=\"s2\"><b>f"), std::string::npos) << out;
}

TEST(VQHTMLWriter, EmptyDocumentAndClassNumbersPerDocument) {
  vqtest::ScratchDir dir;
  const std::string empty = Convert("html", dir / "e.html", {{}});
  EXPECT_NE(
      empty.find(
          " <style type=\"text/css\">\n    p {white-space: pre-wrap}\n </style>\n</head>\n<body>\n</body>\n</html>"),
      std::string::npos);
  VQFlowTextRunText r = MakeRun("t", 72, 82, 10, 20);
  const std::string first = Convert("html", dir / "a.html", {{r}});
  const std::string second = Convert("html", dir / "b.html", {{r}});
  EXPECT_NE(second.find("p.p0 "), std::string::npos);
  EXPECT_EQ(first.substr(first.find("<style")), second.substr(second.find("<style")));
}

TEST(VQRTFWriter, WholeFile) {
  vqtest::ScratchDir dir;
  VQFlowTextRunText a = MakeRun("Caf\xC3\xA9 {x}\\", 72, 82, 40, 10.3);
  a.rProperty.fontName = "Arial";
  a.rProperty.color = {250, 250, 250, 255};
  VQFlowTextRunText b = MakeRun("\t\xE2\x82\xAC\x02", 112, 82, 20, 10.5);
  b.rProperty = a.rProperty;
  b.rProperty.sz = 10.5;
  b.rProperty.b = true;
  VQFlowTextRunText c = MakeRun("same", 132, 82, 20, 10.5);
  c.rProperty = b.rProperty;
  VQFlowTextRunText d = MakeRun("next", 72, 100, 20, 10.5);
  d.rProperty = b.rProperty;
  d.rProperty.fontName = "Bad{Name};\\";
  const std::string out = Convert("rtf", dir / "doc.rtf", {{a, b, c, d}});
  EXPECT_EQ(out,
            "{\\rtf1\\ansi\\mac\\uc1\n"
            "{\\fonttbl\\f0\\fnil\\fcharset0 Arial Unicode MS;\\f1\\fnil\\fcharset0 Arial;"
            "\\f2\\fnil\\fcharset0 Bad\\{Name\\}\\\\;}\n"
            "{\\colortbl\\red0\\green0\\blue0;\\red128\\green128\\blue128;}\n"
            "{\\info\n{\\doccomm Powered by Vellumate v0.1 VQ Software}\n}\n"
            // The paper of the page; the text keeps its left and top distance.
            "\\paperw12240\\paperh15840\\margl1440\\margr360\\margt1430\\margb360\n"
            // Lines the PDF's distance apart: the first its height, the next 18 points below.
            "\\pard\\sl-210\\slmult0\\li0 \\f1\\i0\\b0\\ul0\\fs20 \\cf1 Caf\\u233? \\{x\\}\\\\"
            "\\b\\fs21 \\tab \\u8364?same"
            "\\par\\pard\\sl-360\\slmult0\\li0 \\f2 next"
            "\n}");
}

TEST(VQRTFWriter, EmptyDocument) {
  vqtest::ScratchDir dir;
  // Two pages without text are two empty pages.
  EXPECT_EQ(Convert("rtf", dir / "e.rtf", {{}, {}}),
            "{\\rtf1\\ansi\\mac\\uc1\n{\\fonttbl\\f0\\fnil\\fcharset0 Arial Unicode MS;}\n"
            "{\\colortbl\\red0\\green0\\blue0;}\n{\\info\n{\\doccomm Powered by Vellumate v0.1 VQ Software}\n}\n"
            "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n\\page\n}");
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Every PDF page is a page of the RTF: breaks between pages (a page without
// text too), none after the last, and a page break opens the next page's
// first paragraph, so no empty line stands at its top.
TEST(VQRTFWriter, PageBreaksKeepThePages) {
  vqtest::ScratchDir dir;
  const VQFlowTextRunText a = MakeRun("one", 72, 82, 20), b = MakeRun("two", 72, 82, 20);
  struct Case {
    const char* name;
    std::vector<std::vector<VQFlowTextRunText>> pages;
    const char* body;
  } cases[] = {
      {"three pages", {{a}, {b}, {a}}, "one\\page\\pard\\sl-200\\slmult0\\li0 two\\page\\pard"},
      {"empty page between", {{a}, {}, {b}}, "one\\page\\page\\pard\\sl-200\\slmult0\\li0 two\n}"},
      {"empty first and last pages", {{}, {a}, {}}, "\\page\\pard\\sl-200\\slmult0\\li0 \\f1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Convert("rtf", dir / "p.rtf", c.pages);
    EXPECT_EQ(Count(out, "\\page"), c.pages.size() - 1);
    EXPECT_NE(out.find(c.body), std::string::npos) << out;
    EXPECT_EQ(Count(out, "\\par\\"), 0u) << out;
  }
  const std::string trailing = Convert("rtf", dir / "t.rtf", {{}, {a}, {}});
  EXPECT_EQ(trailing.substr(trailing.size() - 7), "\\page\n}");
}

// A page of another size starts a section of its own size; a page whose
// lines would not fit the paper has them closer, never closer than the type
// size; narrow margins on the right and at the bottom leave room for wider
// fonts.
TEST(VQRTFWriter, PaperAndLineSpacingHoldEachPage) {
  vqtest::ScratchDir dir;
  auto doc = VQFlowTextMakeDocument("rtf", (dir / "s.rtf").string(), 3);
  ASSERT_TRUE(doc && doc->writeDocumentBegin());
  const std::pair<vq::Size, std::vector<VQFlowTextRunText>> pages[] = {
      {{612, 792}, {MakeRun("portrait", 72, 82, 40)}},
      {{792, 612}, {MakeRun("landscape", 72, 82, 40)}},
      {{612, 792}, {}},
  };
  for (const auto& [size, runs] : pages) {
    doc->writeDocumentBegin(size.width, size.height);
    doc->currentPage().allRunTextArray = runs;
    doc->writePageEnd();
  }
  ASSERT_TRUE(doc->packetZipFileIfNeed());
  const std::string out = vqtest::readFile(dir / "s.rtf");
  EXPECT_NE(out.find("\\paperw12240\\paperh15840\\margl1440\\margr360"), std::string::npos);
  EXPECT_NE(out.find("portrait\\sect\\sectd\\pgwsxn15840\\pghsxn12240\\lndscpsxn\\pard"), std::string::npos) << out;
  // The empty last page goes back to the document's paper.
  EXPECT_NE(out.find("landscape\\sect\\sectd\n}"), std::string::npos) << out;

  // Ninety lines of 10-point type 12 points apart, from 36 to 1104: more
  // than a letter page holds.
  std::vector<VQFlowTextRunText> lines;
  for (int i = 0; i < 90; ++i) lines.push_back(MakeRun("line", 72, 46 + 12 * i, 20));
  const std::string tight = Convert("rtf", dir / "tight.rtf", {lines});
  const std::string loose = Convert("rtf", dir / "loose.rtf", {{lines.begin(), lines.begin() + 50}});
  EXPECT_EQ(Count(loose, "\\sl-240\\"), 49u);
  EXPECT_EQ(Count(tight, "\\sl-240\\"), 0u);
  // 792 less 36 and 18 of margins over 1078 of lines: 8.2 points, held at 10.
  EXPECT_EQ(Count(tight, "\\sl-200\\"), 90u);
}

// Text in columns is set in columns as wide as the PDF gives them, each
// line indented from its own column's edge; the text after them is one
// column again. A line cut by wide gaps stays one line.
TEST(VQRTFWriter, ColumnsKeepTheirWidths) {
  vqtest::ScratchDir dir;
  std::vector<VQFlowTextRunText> runs = {MakeRun("Heading across the page", 72, 60, 200)};
  for (int i = 0; i < 6; ++i) {
    runs.push_back(MakeRun("left column text", 72, 100 + 12 * i, 200));
    runs.push_back(MakeRun("right column text", 320, 100 + 12 * i, 200));
  }
  runs.push_back(MakeRun("Footer", 72, 300, 30));
  runs.push_back(MakeRun("Label", 72, 340, 30));
  runs.push_back(MakeRun("value", 400, 340, 30));
  const std::string out = Convert("rtf", dir / "c.rtf", {runs});
  // Text area 612 - 72 - 18 = 522 points: 248 for the left column, 274 for the right.
  EXPECT_NE(out.find("\\sect\\sectd\\sbknone\\cols2\\colsx0"
                     "\\colno1\\colw4960\\colsr0\\colno2\\colw5480\\colsr0\\pard"),
            std::string::npos)
      << out;
  EXPECT_EQ(Count(out, "\\column\\pard"), 1u);
  EXPECT_NE(out.find("\\column\\pard\\sl-200\\slmult0\\li0 right column text"), std::string::npos) << out;
  EXPECT_NE(out.find("right column text\\sect\\sectd\\sbknone\\pard"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "\\cols2"), 1u);
  EXPECT_NE(out.find("Label"), std::string::npos);
  EXPECT_EQ(out.find("Label\\par"), std::string::npos) << out;
}

// The cells of a ruled table's row, each cell's text wrapped onto lines of
// its own, stand side by side at the row's height: a table's row of cells
// as wide as their columns, however narrow, each cell's lines in it; the
// next row another, and the text under the table one column. A page break
// right after a row breaks the page as a section's break, which LibreOffice
// keeps where it drops a page break there.
TEST(VQRTFWriter, RowsOfWrappedCellsStandSideBySide) {
  vqtest::ScratchDir dir;
  const double rights[] = {180, 250, 540};  // each cell's rule on the right
  std::vector<VQFlowTextRunText> runs;
  std::vector<vq::Rect> rules;
  const auto ruleAcross = [&](double y) { rules.push_back(vq::Rect{{70, y}, {470, 0.5}}); };
  for (int row = 0; row < 2; ++row) {
    const double top = 100 + 60.0 * row;
    ruleAcross(top);
    const double lefts[] = {72, 184, 254};
    runs.push_back(MakeRun("Coarse gravel laid", lefts[0], top + 12, 104));
    runs.push_back(MakeRun("by glacial water", lefts[0], top + 24, 80));
    runs.push_back(MakeRun("Free draining", lefts[1], top + 12, 62));
    runs.push_back(MakeRun("at depth", lefts[1], top + 24, 40));
    runs.push_back(MakeRun("Deep all year", lefts[2], top + 12, 60));
  }
  ruleAcross(220);
  for (double x : {70.0, rights[0], rights[1], rights[2]}) rules.push_back(vq::Rect{{x, 100}, {0.5, 120}});
  // The table, with or without the paragraph under it, then a page.
  const auto write = [&](const std::string& name, bool under) {
    auto doc = VQFlowTextMakeDocument("rtf", (dir / name).string(), 2);
    if (!doc || !doc->writeDocumentBegin()) return std::string("<no document>");
    doc->writeDocumentBegin(612, 792);
    doc->currentPage().allRunTextArray = runs;
    if (under) doc->currentPage().allRunTextArray.push_back(MakeRun("Wet soils were sampled.", 72, 240, 120));
    doc->currentPage().rules = rules;
    doc->writePageEnd();
    doc->writeDocumentBegin(612, 792);
    doc->currentPage().allRunTextArray = {MakeRun("next page", 72, 82, 40)};
    doc->writePageEnd();
    return doc->packetZipFileIfNeed() ? vqtest::readFile(dir / name) : std::string("<failed>");
  };
  const std::string out = write("cells.rtf", true);
  EXPECT_EQ(Count(out, "\\trowd"), 2u) << out;
  EXPECT_EQ(Count(out, "\\row"), 2u) << out;
  EXPECT_EQ(Count(out, "\\cell\\"), 6u) << out;
  EXPECT_EQ(Count(out, "\\cellx"), 6u) << out;
  EXPECT_NE(out.find("Coarse gravel laid\\par\\pard\\intbl"), std::string::npos) << out;
  EXPECT_NE(out.find("by glacial water\\cell\\pard\\intbl"), std::string::npos) << out;
  EXPECT_NE(out.find("Deep all year\\cell\\row"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "\\cols"), 0u) << out;
  // The paragraph under the table stands outside it.
  EXPECT_NE(out.find("\\row\\pard\\sl"), std::string::npos) << out;
  EXPECT_EQ(out.find("\\intbl\\sl-200\\slmult0\\li0 Wet"), std::string::npos) << out;
  // A page that ends with a row: the next page starts a section.
  const std::string ended = write("end.rtf", false);
  EXPECT_NE(ended.find("\\row\\sect\\sectd\\pard"), std::string::npos) << ended;
  EXPECT_EQ(ended.find("\\row\\page"), std::string::npos) << ended;
}

// The columns of a Hebrew page are read from the right-most: its section
// fills them from the right, the right-most first with its own width, the
// left-hand one's lines indented from that column's edge.
TEST(VQRTFWriter, RightToLeftColumnsAreFilledFromTheRight) {
  vqtest::ScratchDir dir;
  const std::string right = "\xD7\xA2\xD7\x9C\xD7\x95\xD7\x9F";  // read first
  const std::string left = "\xD7\x94\xD7\x9B\xD7\xA4\xD7\xA8";
  std::vector<VQFlowTextRunText> runs;
  for (int i = 0; i < 6; ++i) {
    runs.push_back(MakeRun(left, 72, 100 + 12 * i, 200));
    runs.push_back(MakeRun(right, 320, 100 + 12 * i, 200));
  }
  const std::string out = Convert("rtf", dir / "c.rtf", {runs});
  EXPECT_NE(out.find("\\rtlsect\\cols2\\colsx0\\colno1\\colw5480\\colsr0\\colno2\\colw4960\\colsr0\\pard"),
            std::string::npos)
      << out;
  const size_t column = out.find("\\column\\pard\\sl-200\\slmult0\\rtlpar");
  ASSERT_NE(column, std::string::npos) << out;
  EXPECT_EQ(Count(out, "\\column"), 1u);
  // The right-hand column's six lines, then the left-hand one's (each
  // line's letters as read, the painted run turned round).
  const std::string rightEscaped = "\\u1503?\\u1493?\\u1500?\\u1506?";
  EXPECT_EQ(Count(out.substr(0, column), rightEscaped), 6u) << out;
  EXPECT_EQ(Count(out.substr(column), rightEscaped), 0u) << out;
  // Every line fills its column, the left-hand one's too: read right to
  // left, justified.
  EXPECT_EQ(Count(out, "\\rtlpar\\qj"), 12u) << out;
}

// The white above and between lines comes from their places on the page:
// a line far down the page, and lines of a form far apart, stand where the
// PDF has them, however many empty lines stand for the white (the reader
// sets the space before a paragraph exactly).
TEST(VQRTFWriter, WhiteComesFromThePlacesOfTheLines) {
  vqtest::ScratchDir dir;
  // The sum of the top margin and the spaces before, up to the paragraph
  // holding `text`, and of the exact line spacings of the paragraphs
  // before it, in points.
  const auto placeOf = [](const std::string& rtf, const std::string& text) {
    const auto number = [&](const std::string& word, size_t from) {
      const size_t at = rtf.find(word, from);
      return at == std::string::npos ? 0.0 : std::stod(rtf.substr(at + word.size()));
    };
    double y = number("\\margt", 0) / 20;
    const size_t end = rtf.find(text);
    for (size_t at = rtf.find("\\pard"); at < end; at = rtf.find("\\pard", at + 1)) {
      const size_t next = std::min(rtf.find("\\pard", at + 1), end);
      const std::string paragraph = rtf.substr(at, next - at);
      if (const size_t sb = paragraph.find("\\sb"); sb != std::string::npos)
        y += std::stod(paragraph.substr(sb + 3)) / 20;
      if (next < end) y += std::stod(paragraph.substr(paragraph.find("\\sl-") + 4)) / 20;
    }
    return y;
  };
  struct Case {
    const char* name;
    std::vector<VQFlowTextRunText> runs;
    const char* text;
    double top;  // the line's top on the PDF page
  } cases[] = {
      {"one line far down the page", {MakeRun("alone", 90, 300, 200, 12)}, "alone", 288},
      {"one line near the top", {MakeRun("high", 90, 50, 200, 12)}, "high", 38},
      {"a form's blocks far apart",
       {MakeRun("Name", 72, 100, 60), MakeRun("Address", 72, 112, 60), MakeRun("Signature", 72, 400, 60)},
       "Signature",
       390},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Convert("rtf", dir / "w.rtf", {c.runs});
    EXPECT_NEAR(placeOf(out, c.text), c.top, 2) << out;
  }
}

TEST(VQTextWriter, LinesPagesAndBlankRuns) {
  vqtest::ScratchDir dir;
  struct Case {
    const char* name;
    std::vector<std::vector<VQFlowTextRunText>> pages;
    const char* text;
  } cases[] = {
      {"columns on one baseline", {{MakeRun("one", 72, 82, 20), MakeRun("two", 300, 83.5, 20)}}, "one    two"},
      {"columns 2.5 apart", {{MakeRun("one", 72, 82, 20), MakeRun("two", 300, 84.5, 20)}}, "one\ntwo"},
      {"pages are separated", {{MakeRun("end", 72, 82, 20)}, {MakeRun("start", 72, 82, 20)}}, "end\nstart"},
      {"empty page between", {{MakeRun("a", 72, 82, 20)}, {}, {MakeRun("b", 72, 82, 20)}}, "a\nb"},
      {"long gap", {{MakeRun("one", 72, 82, 20), MakeRun("two", 72, 500, 20)}}, "one\n\n\n\n\ntwo"},
      {"markup unchanged", {{MakeRun("<a href=\"&\">{\\}", 72, 82, 20)}}, "<a href=\"&\">{\\}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Convert("txt", dir / "t.txt", c.pages), c.text);
  }
}

// A table whose first column is set in a face that reaches further down
// than the others' (Cyrillic letters beside their typewriter transliteration,
// on one baseline): each row stays one line, its cells parted by a wide gap
// or by the rule between them, in every format. Each row's first cell
// became a line of its own above the rest of its row, and in RTF a 34-page
// manual laid out on 35.
TEST(VQTextWriter, CellsOfAFaceReachingLowerStayOnTheirRow) {
  vqtest::ScratchDir dir;
  struct Row {
    const char* letters;     // the first cell, set in the lower-reaching face
    const char* lastLetter;  // its last letter as RTF writes it
    const char* latin;       // the two cells after it
  } rows[] = {{"\xD0\x96 \xD0\xB6", "\\u1078?", "Zh"},
              {"\xD0\xA7 \xD1\x87", "\\u1095?", "Ch"},
              {"\xD0\xA8 \xD1\x88", "\\u1096?", "Sh"}};
  for (const bool ruled : {false, true}) {
    SCOPED_TRACE(ruled ? "ruled" : "set apart by gaps");
    std::vector<VQFlowTextRunText> runs;
    for (int k = 0; k < 3; ++k) {
      const double base = 120 + 13 * k;
      runs.push_back(WithBase(MakeRun(rows[k].letters, 72, base + 2.5, 20), base));
      runs.push_back(MakeRun(rows[k].latin, 108, base, 12, 9));
      runs.push_back(MakeRun(rows[k].latin, 204, base + 0.4, 12, 9));
    }
    std::vector<vq::Rect> rules;
    if (ruled) {
      for (double x : {68.0, 100.0, 196.0, 240.0}) rules.push_back(vq::Rect{{x, 108}, {0.5, 39}});
      for (int k = 0; k <= 3; ++k) rules.push_back(vq::Rect{{68, 108 + 13.0 * k}, {172, 0.5}});
    }
    for (const std::string type : {"txt", "html", "rtf"}) {
      SCOPED_TRACE(type);
      const std::filesystem::path path = dir / ("t." + type);
      auto doc = VQFlowTextMakeDocument(type, path.string(), 1);
      ASSERT_TRUE(doc && doc->writeDocumentBegin());
      doc->writeDocumentBegin(612, 792);
      doc->currentPage().allRunTextArray = runs;
      doc->currentPage().rules = rules;
      doc->writePageEnd();
      ASSERT_TRUE(doc->packetZipFileIfNeed());
      const std::string out = vqtest::readFile(path);
      if (type == "txt") {
        // The blank lines above the table stand for the white over it.
        EXPECT_EQ(out.substr(out.find_first_not_of('\n')), std::string(rows[0].letters) + "    Zh    Zh\n" +
                                                               rows[1].letters + "    Ch    Ch\n" + rows[2].letters +
                                                               "    Sh    Sh")
            << out;
        continue;
      }
      for (const Row& row : rows) {
        // From the first cell's last letter to the last cell, no line ends.
        const size_t from = out.find(type == "rtf" ? row.lastLetter : row.letters);
        ASSERT_NE(from, std::string::npos) << out;
        const size_t to = out.find(row.latin, out.find(row.latin, from) + 2);
        ASSERT_NE(to, std::string::npos) << out;
        const std::string between = out.substr(from, to - from);
        for (const char* lineEnd : {"\\par", "\\line", "</p>", "<br"})
          EXPECT_EQ(between.find(lineEnd), std::string::npos) << lineEnd << " in " << between;
      }
    }
  }
}

// Two tables set side by side, each row of the right one a point or more
// higher than the left one's (its rows spaced apart by a taller cell above,
// or by a little space after its head): a row of the page reads, and opens,
// at its left table's row, then goes on into the right one's, on one line.
// Read top-down, the right row came first and the left one after it on its
// line, and RTF opened that line at the page's middle, where its text ran
// past the page's edge onto a second line; rows 2.6 points apart were read
// as two lines each, the tables' rows in turn, and RTF took two pages for
// pdfLaTeX's one.
TEST(VQTextWriter, TablesSideBySideReadFromTheLeft) {
  vqtest::ScratchDir dir;
  for (const double apart : {1.15, 2.6}) {
    SCOPED_TRACE(apart);
    std::vector<VQFlowTextRunText> runs;
    for (int k = 0; k < 8; ++k) {
      const double base = 100 + 16.6 * k;
      const std::string n = std::to_string(k);
      runs.push_back(MakeRun("00A" + n, 56, base + apart, 14, 9.5));
      runs.push_back(MakeRun("Q Q Q", 80, base + apart, 30, 11.5));
      runs.push_back(MakeRun("left" + n, 170, base + apart, 28, 9.5));
      runs.push_back(MakeRun("00B" + n, 310, base, 14, 9.5));
      runs.push_back(MakeRun("R R R", 332, base, 30, 11.5));
      runs.push_back(MakeRun("right" + n, 423, base, 35, 9.5));
    }
    const std::string text = Convert("txt", dir / "t.txt", {runs});
    std::istringstream lines(text);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("00B") == std::string::npos) continue;
      ++rows;
      EXPECT_NE(line.find("00A"), std::string::npos) << line;
      EXPECT_LT(line.find("00A"), line.find("00B")) << line;
    }
    EXPECT_EQ(rows, 8) << text;
  }
}

TEST(VQFlowTextDocument, FailuresAndCancellation) {
  vqtest::ScratchDir dir;
  for (const char* type : {"html", "rtf", "txt"}) {
    SCOPED_TRACE(type);
    // A destination that cannot be created fails at once.
    auto missing = VQFlowTextMakeDocument(type, (dir / "no/such/folder/out").string(), 1);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->writeDocumentBegin());
    EXPECT_TRUE(missing->hasFailed());

    // The output is written beside the destination, which keeps what it
    // held until the output is complete; a cancelled conversion leaves
    // nothing of its own.
    const auto dest = dir / (std::string("cancel.") + type);
    std::ofstream(dest) << "before";
    auto doc = VQFlowTextMakeDocument(type, dest.string(), 2);
    ASSERT_TRUE(doc->writeDocumentBegin());
    doc->writeDocumentBegin(612, 792);
    doc->currentPage().allRunTextArray = {MakeRun("text", 72, 82, 20)};
    doc->writePageEnd();
    EXPECT_EQ(std::filesystem::file_size(dest), 6u);
    doc->convertPDFClean();
    EXPECT_EQ(std::filesystem::file_size(dest), 6u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().string().find(".vqpapyrant-"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(VQFlowTextMakeDocument("docx", "x", 1));

  // A destination that fills up fails at the end instead of reporting success.
  if (std::filesystem::exists("/dev/full")) {
    VQTextWriter full("/dev/full", 1);
    ASSERT_TRUE(full.writeDocumentBegin());
    full.writeDocumentBegin(612, 792);
    full.currentPage().allRunTextArray = {MakeRun(std::string(100000, 'x'), 72, 82, 20)};
    full.writePageEnd();
    EXPECT_FALSE(full.packetZipFileIfNeed());
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }
}

}  // namespace
