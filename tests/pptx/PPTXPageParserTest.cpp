// What the page parser makes of the interpreter's reports.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "fonts/VQPDFFontUtilities.h"
#include "pdf/VQPDFColorSpace.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/capture/VQPageSetup.h"
#include "pdf/raster/VQPDFExporterRaster.h"
#include "platform/pdf/PdfDocument.h"
#include "pptx/VQPPTXDocument.h"
#include "pptx/VQPPTXPDFPageParser.h"
#include "pptx/VQPPTXPage.h"
#include "support/TestSupport.h"

using namespace vq;
namespace fs = std::filesystem;

namespace {

Path pagePath(std::initializer_list<Point> points, bool close) {
  Path p;
  p.addLines(points);
  if (close) p.closeSubpath();
  return p;
}

// One US Letter page's parser, begun and ready for the interpreter's reports.
struct LetterPage {
  vqtest::ScratchDir dir;
  VQPPTXDocument doc{(dir / "p.pptx").string(), 1};
  VQPPTXPDFPageParser parser{doc};
  LetterPage() {
    doc.writeDocumentBegin();
    const Rect page = RectMake(0, 0, 612, 792);
    parser.beginPageForTesting(VQPageSetupMake(page, page, 0), 1);
  }
  VQPDFRenderState& state() { return parser.renderingStateStack().topRenderingState(); }
};

}  // namespace

// A full-page fill is the page's background: dark or light, it stays, so
// light text on a dark page shows on the slide.
TEST(VQPPTXPDFPageParser, PathsBecomeFreeformsBackgroundsToo) {
  vqtest::ScratchDir dir;
  VQPPTXDocument doc((dir / "p.pptx").string(), 1);
  doc.writeDocumentBegin();
  const Rect page = RectMake(0, 0, 612, 792);
  const Path full = pagePath({{0, 0}, {612, 0}, {612, 792}, {0, 792}}, true);
  struct Case {
    const char* name;
    Path path;
    bool stroke, fill, white;
    std::optional<Rect> box;  // display box of the freeform, none when dropped
  };
  const Case cases[] = {
      {"black page fill", full, false, true, false, page},
      {"white page fill", full, false, true, true, page},
      {"stroked page", full, true, false, false, page},
      // A rule drawn as a zero-height path is as high as its stroke.
      {"hairline rule", pagePath({{0, 692}, {200, 692}}, false), true, false, false, RectMake(0, 98, 200, 4)},
      {"empty path", Path{}, true, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    VQPPTXPDFPageParser parser(doc);
    parser.beginPageForTesting(VQPageSetupMake(page, page, 0), 1);
    auto& state = parser.renderingStateStack().topRenderingState();
    state.lineWidth = 4;
    if (c.white) {
      state.fillColorSpace = VQPDFColorSpace::DefaultDeviceRGBColorSpace();
      state.fillColor.c[0] = state.fillColor.c[1] = state.fillColor.c[2] = 255;
    }
    parser.didScanPathStrokeFill(nullptr, c.path, c.stroke, c.fill);
    auto& shapes = parser.currentPage()->sharepsArr;
    ASSERT_EQ(shapes.size(), c.box ? 1u : 0u) << c.name;
    if (!c.box) continue;
    const auto* ff = dynamic_cast<VQPPTXFreeform*>(shapes[0].get());
    ASSERT_NE(ff, nullptr);
    const Rect r = ff->spInfo.displayRect();
    EXPECT_NEAR(r.origin.x, c.box->origin.x, 1e-6) << c.name;
    EXPECT_NEAR(r.origin.y, c.box->origin.y, 1e-6) << c.name;
    EXPECT_NEAR(r.size.width, c.box->size.width, 1e-6) << c.name;
    EXPECT_NEAR(r.size.height, c.box->size.height, 1e-6) << c.name;
  }
}

// Dash lengths follow the drawing's scale, like the line width.
TEST(VQPPTXPDFPageParser, DashesAreInSlidePoints) {
  LetterPage letter;
  auto& parser = letter.parser;
  auto& state = letter.state();
  state.ctm = AffineTransformMakeScale(2, 2);
  state.lineWidth = 1;
  state.lineDashPattern = {3, 1, 0.5, 1};
  parser.didScanPathStrokeFill(nullptr, pagePath({{10, 10}, {100, 10}}, false), true, false);
  const auto& shapes = parser.currentPage()->sharepsArr;
  ASSERT_EQ(shapes.size(), 1u);
  const auto* ff = dynamic_cast<const VQPPTXFreeform*>(shapes[0].get());
  ASSERT_NE(ff, nullptr);
  EXPECT_NEAR(ff->spInfo.strokeweight, 2, 1e-9);
  EXPECT_EQ(ff->spInfo.strokeDashPattern, (std::vector<double>{6, 2, 1, 2}));
}

// A picture drawn again through its clip keeps its own resolution, from
// 144 up to 300 dpi, within a bitmap budget for very large pages.
TEST(VQPPTXPDFPageParser, ClippedPicturesKeepTheirResolution) {
  struct Case {
    const char* name;
    int pixelWidth, pixelHeight;
    double width, height;
    Size page;
    double scale;
    double minScale = 2;  // the least resolution asked for
  };
  const Case cases[] = {
      {"picture at 72 dpi, 288 dpi asked", 100, 100, 100, 100, {612, 792}, 4, 4},
      {"more than 300 dpi asked", 100, 100, 100, 100, {612, 792}, 300.0 / 72, 8},
      {"full-page scan at 853 dpi", 2336, 2857, 197.2, 241.2, {187, 242}, 300.0 / 72},
      {"picture at 216 dpi", 300, 150, 100, 50, {612, 792}, 3},
      {"picture at 72 dpi", 100, 100, 100, 100, {612, 792}, 2},
      {"tall picture counts its height", 10, 900, 100, 300, {612, 792}, 3},
      {"largest page", 10000, 10000, 1583, 1583, {1583, 1583}, std::sqrt(36e6) / 1583},
      {"empty frame", 100, 100, 0, 0, {612, 792}, 2},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(
        VQPDFExporterRaster::ClippedPictureScale(c.pixelWidth, c.pixelHeight, c.width, c.height, c.page, c.minScale),
        c.scale, 1e-9)
        << c.name;
}

// Real pages: the text reaches the slide in text boxes, upright pages keep
// their crop box as the slide size.
TEST(VQPPTXPDFPageParserCorpus, PageTextLandsInTextBoxes) {
  struct Case {
    const char* file;
    int page;
    std::vector<std::string> words;
    std::string absentFace;   // a face the slide must not name
    std::string presentFace;  // the face of the same kind it names instead
    // The present face is a face of the page's script, named for its East
    // Asian text too, where it is installed.
    bool scriptFace = false;
  };
  const Case cases[] = {
      {"minimal-jspdf.pdf", 1, {"Hello, world!"}, "", ""},
      {"text-distiller.pdf", 1, {"The rcs Package\n", "Joachim Schrod", "August 2, 1995\n"}, "CMR10", "Times"},
      {"annots-links-jpeg.pdf", 2, {"Subjects"}, "Arial Unicode MS", "Arial"},
      // Faces without a blank of their own (TeX's Type 3 fonts) and faces
      // with a wide one (a Korean face's Latin text) still get word gaps.
      {"fonts-type3.pdf", 2, {"in the medium series a slanted shape"}, "", ""},
      {"cjk-korean-cidtype2.pdf", 1, {"Some English to begin with."}, "", ""},
      // Hangul in a face the page names Consolas, and Chinese in SimSun,
      // neither installed: the reader would fill them from a face of its
      // own choosing, as wide as it likes.
      {"cjk-korean-quartz.pdf", 1, {"나는 여름 방학이 되어 집"}, "Consolas", "Noto Sans CJK KR", true},
      {"cjk-chinese-exam.pdf", 1, {"普通高等学校"}, "SimSun", "Noto Serif CJK SC", true},
  };
  for (const auto& c : cases) {
    vqtest::ScratchDir dir;
    const auto document = pdf::Document::open(vqtest::corpusFile(c.file).string(), "");
    ASSERT_TRUE(document);
    VQPPTXDocument doc((dir / "t.pptx").string(), 1);
    doc.writeDocumentBegin();
    VQPPTXPDFPageParser parser(doc);
    ASSERT_TRUE(parser.convertPDFPage(document->page(c.page), 1));
    EXPECT_FALSE(parser.convertPDFPage(std::nullopt, 1));
    const std::string slide = vqtest::readFile(fs::path(doc.savedWorkFolder()) / "ppt/slides/slide1.xml");
    // Runs of one paragraph joined, paragraphs apart.
    std::string text;
    const std::regex piece(R"(<a:t>([^<]*)</a:t>|</a:p>)");
    for (std::sregex_iterator it(slide.begin(), slide.end(), piece), end; it != end; ++it)
      text += (*it)[1].matched ? (*it)[1].str() : "\n";
    for (const auto& w : c.words) EXPECT_NE(text.find(w), std::string::npos) << c.file << ": " << w << "\n" << text;
    EXPECT_NE(slide.find("<p:cNvSpPr txBox=\"1\"/>"), std::string::npos);
    // Its text is set in a face of the same kind that readers have.
    if (c.scriptFace && !VQPDFFontUtilities::SystemFontNameIsExist(c.presentFace)) continue;
    if (!c.absentFace.empty()) {
      EXPECT_EQ(slide.find("typeface=\"" + c.absentFace + "\""), std::string::npos) << c.file;
      EXPECT_NE(slide.find("typeface=\"" + c.presentFace + "\""), std::string::npos) << c.file;
    }
    if (c.scriptFace) {
      EXPECT_NE(slide.find("<a:ea typeface=\"" + c.presentFace + "\""), std::string::npos) << c.file;
    }
  }
}

// A heading in Arial Black, which this machine lacks, is named as Arial
// Black and not made bold as well (it is its family's heaviest weight
// already); text in Arial's bold face stays Arial made bold. Shown as Arial
// made bold, the heavy heading came out light.
TEST(VQPPTXPDFPageParser, HeavyFacesAreNamedWithTheirWeight) {
  std::string widths;
  for (int c = 32; c <= 126; ++c) widths += " 667";
  const auto font = [&](const char* name, int weight) {
    return fmt::format(
        "<< /Type /Font /Subtype /TrueType /BaseFont /{0} /FirstChar 32 /LastChar 126 /Widths [{1}] "
        "/Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName /{0} /Flags 32 "
        "/FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV {2} "
        "/FontWeight {3} >> >>",
        name, widths, weight / 4, weight);
  };
  vqtest::ScratchDir dir;
  const fs::path pdf = dir / "heavy.pdf";
  std::ofstream(pdf, std::ios::binary) << vqtest::BuildPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 720 540] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> "
      "/Contents 6 0 R >>",
      font("ABCDEF+Arial-Black", 900),
      font("ABCDEG+Arial-BoldMT", 700),
      vqtest::PDFStream("BT /F1 28 Tf 72 440 Td (Quarterly results) Tj ET\n"
                        "BT /F2 14 Tf 72 300 Td (Sales rose in every region) Tj ET"),
  });
  const auto document = pdf::Document::open(pdf.string(), "");
  ASSERT_TRUE(document);
  VQPPTXDocument doc((dir / "t.pptx").string(), 1);
  doc.writeDocumentBegin();
  VQPPTXPDFPageParser parser(doc);
  ASSERT_TRUE(parser.convertPDFPage(document->page(1), 1));
  const std::string slide = vqtest::readFile(fs::path(doc.savedWorkFolder()) / "ppt/slides/slide1.xml");
  struct Row {
    const char* text;
    const char* typeface;
    const char* bold;
  } rows[] = {{"Quarterly", "Arial Black", "b=\"0\""}, {"Sales", "Arial", "b=\"1\""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    const std::smatch run = [&] {
      std::smatch m;
      std::regex_search(slide, m, std::regex(std::string("<a:rPr([^>]*)>((?:(?!</a:rPr>).)*)</a:rPr><a:t>") + r.text));
      return m;
    }();
    ASSERT_FALSE(run.empty()) << slide;
    EXPECT_NE(run[1].str().find(r.bold), std::string::npos) << run[0];
    EXPECT_NE(run[2].str().find(std::string("<a:latin typeface=\"") + r.typeface + "\""), std::string::npos) << run[0];
  }
}

// Text reports fed by hand (no font: 10 pt, a space of a quarter em, so
// 2.5 points): how characters join runs, paragraphs and boxes.
TEST(VQPPTXPDFPageParser, TextJoinsLinesParagraphsAndBoxes) {
  struct Glyph {
    std::string text;
    double x, y;  // PDF user space, y up
    double angle = 0;
    int mode = 0;  // text rendering mode
    double size = 10;
    double advance = 6;
  };
  struct Case {
    const char* name;
    std::vector<Glyph> glyphs;
    std::vector<std::vector<std::string>> boxes;  // box -> paragraph texts
    std::vector<double> rotations;
  };
  const Case cases[] = {
      {"lone space opens nothing", {{" ", 100, 700}}, {}, {}},
      {"three spaces forward", {{"A", 100, 700}, {"B", 113.5, 700}}, {{"A   B"}}, {0}},
      {"five spaces forward", {{"A", 100, 700}, {"B", 118.5, 700}}, {{"A"}, {"B"}}, {0, 0}},
      {"next line", {{"A", 100, 700}, {"B", 100, 686}}, {{"A", "B"}}, {0}},
      {"far line", {{"A", 100, 700}, {"B", 100, 600}}, {{"A"}, {"B"}}, {0, 0}},
      // A glyph half a line or more off its line is a box of its own, where
      // the page has it: a fraction's numerator, its denominator a line
      // below in the same box; the text after it takes a new box.
      {"fraction",
       {{"(", 100, 700}, {"p", 106, 708}, {"2", 106.5, 691.8}, {")", 112, 700}},
       {{"("}, {"p", "2"}, {")"}},
       {0, 0, 0}},
      // A superscript, less than half a line up, keeps to its line.
      {"superscript", {{"x", 100, 700}, {"1", 106, 704}, {"y", 110, 700}}, {{"x1y"}}, {0}},
      {"turned text", {{"A", 100, 700, 88}, {"B", 100, 650, 3}}, {{"A"}, {"B"}}, {90, 0}},
      // Turned text joins like upright text, its gaps measured down or up
      // the slide.
      {"text down the page",
       {{"A", 100, 700, 90}, {"B", 100, 694, 90}, {"C", 100, 686.5, 90}, {"D", 100, 668, 90}},
       {{"AB C"}, {"D"}},
       {90, 90}},
      {"text up the page",
       {{"A", 100, 100, 270}, {"B", 100, 106, 270}, {"C", 100, 113.5, 270}, {"D", 100, 132, 270}},
       {{"AB C"}, {"D"}},
       {270, 270}},
      // An accent set over a letter, before or after it, makes one accented
      // letter (TeX's stroke over an l its ł); one that only touches the
      // glyph before stays as it is.
      {"accent then letter", {{"\u00A8", 100, 700}, {"a", 100.5, 700}}, {{"\u00E4"}}, {0}},
      {"letter then accent", {{"c", 100, 700}, {"\u00B8", 100.5, 700}}, {{"\u00E7"}}, {0}},
      {"accent after a quote",
       {{"\u2018", 100, 700}, {"\u00A8", 105, 700}, {"a", 105.5, 700}},
       {{"\u2018\u00E4"}},
       {0}},
      {"stroke then l", {{"W", 94, 700}, {"\u0337", 100, 700}, {"l", 100, 700}}, {{"W\u0142"}}, {0}},
      // Drawn after a wide letter, a narrow accent ends short of it: the
      // letter's end, not the accent's, is where the next glyph goes on.
      {"narrow accent after a wide letter",
       {{"O", 100, 700}, {"\u00A8", 101, 700, 0, 0, 10, 3}, {"s", 106, 700}},
       {{"\u00D6s"}},
       {0}},
      // Two accents on one letter (Vietnamese \u1EBF), after it or before it,
      // the circumflex nearer the letter.
      {"two accents after their letter",
       {{"T", 94, 700}, {"e", 100, 700}, {"\u02C6", 100, 700}, {"\u00B4", 100, 700}},
       {{"T\u1EBF"}},
       {0}},
      {"two accents before their letter",
       {{"T", 94, 700}, {"\u00B4", 100, 702}, {"\u02C6", 100, 700}, {"e", 100, 700}},
       {{"T\u1EBF"}},
       {0}},
      // Fake bold: the same text again a hair to the side shows once, bold.
      {"overprinted text", {{"A", 100, 700}, {"B", 106, 700}, {"A", 100.3, 700}, {"B", 106.3, 700}}, {{"AB"}}, {0}},
      {"same text elsewhere", {{"A", 100, 700}, {"A", 100, 600}}, {{"A"}, {"A"}}, {0, 0}},
      // A logo's letters, smaller and raised or lowered, each set back
      // over the one before: one line, each letter once.
      {"logo letters set back",
       {{"L", 100, 700}, {"A", 101.5, 703, 0, 0, 7}, {"T", 106, 700}, {"E", 110.3, 697.8}, {"X", 115.05, 700}},
       {{"LATEX"}},
       {0}},
      // Bold faked glyph by glyph: each printed again at once a hair aside.
      {"glyphs printed twice",
       {{"P", 100, 700}, {"P", 100.3, 700}, {"o", 106.3, 700}, {"o", 106.6, 700}},
       {{"Po"}},
       {0}},
      {"OCR layer over its text",
       {{"A", 100, 700}, {"B", 106, 700}, {"A", 100.3, 700, 0, 3}, {"B", 106.3, 700, 0, 3}},
       {{"AB"}, {"AB"}},
       {0, 0}},
      // An OCR layer keeps its text, in runs of its own.
      {"invisible text", {{"A", 100, 700}, {"B", 106, 700, 0, 3}, {"C", 112, 700, 0, 7}}, {{"ABC"}}, {0}},
      // A right-to-left item drawn from its right end after its amount: a
      // word apart it is read with the amount; a column apart it is a box
      // of its own, where it stands, as text drawn left to right would be.
      {"right-to-left words drawn from their right end",
       {{"1", 100, 700}, {"2", 106, 700}, {"א", 126.5, 700}, {"ב", 120.5, 700}, {"ג", 114.5, 700}},
       {{"אבג 12"}},
       {0}},
      {"right-to-left item a column right of its amount",
       {{"1", 100, 700}, {"2", 106, 700}, {"א", 160, 700}, {"ב", 154, 700}, {"ג", 148, 700}},
       {{"12"}, {"אבג"}},
       {0, 0}},
      // Writer draws a line read from the right a stretch at a time in
      // reading order, each stretch's blanks ahead of its words: the Arabic
      // words left to right as they stand, then the number left of them
      // (two numbers in Arabic text, the first right of the hyphen). The
      // line stays one, read from the right, the number in it.
      {"right-to-left line drawn a stretch at a time, blanks first",
       {{" ", 130, 700},
        {" ", 148, 700},
        {"ب", 136, 700},
        {"ت", 142, 700},
        {"ج", 154, 700},
        {"د", 160, 700},
        {"0", 118, 700},
        {"4", 124, 700},
        {"-", 112, 700},
        {"5", 100, 700},
        {"5", 106, 700}},
       {{"دج تب 04-55"}},
       {0}},
  };
  vqtest::ScratchDir dir;
  VQPPTXDocument doc((dir / "t.pptx").string(), 1);
  doc.writeDocumentBegin();
  const Rect page = RectMake(0, 0, 612, 792);
  for (const auto& c : cases) {
    VQPPTXPDFPageParser parser(doc);
    parser.beginPageForTesting(VQPageSetupMake(page, page, 0), 1);
    auto& state = parser.renderingStateStack().topRenderingState();
    for (const auto& g : c.glyphs) {
      state.fontSize = g.size;
      // Rotation in display space (y down) turns the other way round.
      const double rad = -g.angle * M_PI / 180;
      state.textMatrix = AffineTransformMake(std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), g.x, g.y);
      state.textRenderMode = g.mode;
      parser.didScanTextTextOffset(nullptr, g.text, Size{g.advance, 0});
    }
    parser.endTextBoxWritingIfNeed();
    const auto& shapes = parser.currentPage()->sharepsArr;
    ASSERT_EQ(shapes.size(), c.boxes.size()) << c.name;
    for (size_t b = 0; b < shapes.size(); ++b) {
      const auto* box = dynamic_cast<const VQPPTXTextbox*>(shapes[b].get());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->spInfo.rotation, c.rotations[b]) << c.name;
      std::vector<std::string> texts;
      for (const auto& p : box->paragraphs) {
        std::string t;
        for (const auto& r : p.runArray) t += r.text;
        if (!t.empty()) texts.push_back(t);
      }
      EXPECT_EQ(texts, c.boxes[b]) << c.name;
      if (std::string(c.name) == "overprinted text") {
        EXPECT_EQ(box->paragraphs.back().runArray[0].rProperty.b, 1);
      }
      if (std::string(c.name) == "invisible text") {
        const auto& runs = box->paragraphs.back().runArray;
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].rProperty.invisible, 0);
        EXPECT_EQ(runs[1].rProperty.invisible, 1);
        EXPECT_EQ(runs[1].text, "BC");
      }
      if (std::string(c.name) == "right-to-left item a column right of its amount") {
        EXPECT_NEAR(box->spInfo.displayX, b == 0 ? 100 : 148, 1e-6);
        EXPECT_NEAR(box->spInfo.displayWidth, b == 0 ? 12 : 18, 1e-6);
      }
      if (std::string(c.name) == "next line") {
        ASSERT_EQ(box->paragraphs.size(), 2u);
        EXPECT_NEAR(box->paragraphs[1].pProperty.lnSpc, 14, 1e-6);
        EXPECT_NEAR(box->paragraphs[1].pProperty.marL, 0, 1e-6);
      }
    }
  }
}

// A slide turns a text box about its centre: turned text must land where the
// page drew it, its glyphs inside the box as the slide shows it.
TEST(VQPPTXPDFPageParser, TurnedTextBoxesCoverTheirGlyphs) {
  vqtest::ScratchDir dir;
  VQPPTXDocument doc((dir / "t.pptx").string(), 1);
  doc.writeDocumentBegin();
  const Rect page = RectMake(0, 0, 612, 792);
  for (const double angle : {0.0, 90.0, 180.0, 270.0}) {
    VQPPTXPDFPageParser parser(doc);
    parser.beginPageForTesting(VQPageSetupMake(page, page, 0), 1);
    auto& state = parser.renderingStateStack().topRenderingState();
    state.fontSize = 10;
    const double rad = -angle * M_PI / 180;
    std::vector<Point> origins;  // slide points, y down
    for (int i = 0; i < 12; ++i) {
      const double x = 300 + 6 * i * std::cos(rad), y = 400 + 6 * i * std::sin(rad);
      state.textMatrix = AffineTransformMake(std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), x, y);
      parser.didScanTextTextOffset(nullptr, std::string(1, static_cast<char>('A' + i)), Size{6, 0});
      origins.push_back({x, 792 - y});
    }
    parser.endTextBoxWritingIfNeed();
    const auto& shapes = parser.currentPage()->sharepsArr;
    ASSERT_EQ(shapes.size(), 1u) << angle;
    const auto& s = dynamic_cast<const VQPPTXTextbox&>(*shapes[0]).spInfo;
    ASSERT_EQ(s.rotation, angle);
    // What the writer puts down: the box before turning, its extents
    // exchanged for a quarter turn.
    const bool quarter = angle == 90 || angle == 270;
    const double cx = quarter ? s.displayHeight : s.displayWidth, cy = quarter ? s.displayWidth : s.displayHeight;
    const Point centre{s.displayX + cx / 2, s.displayY + cy / 2};
    for (const Point& p : origins) {
      EXPECT_LE(std::fabs(p.x - centre.x), s.displayWidth / 2 + 0.01) << angle;
      EXPECT_LE(std::fabs(p.y - centre.y), s.displayHeight / 2 + 0.01) << angle;
    }
  }
}

// Text starts at its box's left edge (no insets): the box must stand where
// the first glyph does and be as wide as its widest line, or a slide program
// that centres a line in its box moves it off the page's place.
TEST(VQPPTXPDFPageParser, TextBoxIsTheExtentOfItsText) {
  LetterPage letter;
  auto& parser = letter.parser;
  auto& state = letter.state();
  state.fontSize = 10;
  // Twelve glyphs 6 pt apart at x 100, then an indented line of four below.
  for (int i = 0; i < 12; ++i) {
    state.textMatrix = AffineTransformMakeTranslation(100 + 6 * i, 700);
    parser.didScanTextTextOffset(nullptr, std::string(1, static_cast<char>('A' + i)), Size{6, 0});
  }
  for (int i = 0; i < 4; ++i) {
    state.textMatrix = AffineTransformMakeTranslation(130 + 6 * i, 686);
    parser.didScanTextTextOffset(nullptr, std::string(1, static_cast<char>('a' + i)), Size{6, 0});
  }
  parser.endTextBoxWritingIfNeed();
  const auto& shapes = parser.currentPage()->sharepsArr;
  ASSERT_EQ(shapes.size(), 1u);
  const auto& box = dynamic_cast<const VQPPTXTextbox&>(*shapes[0]);
  EXPECT_NEAR(box.spInfo.displayX, 100, 1e-6);
  EXPECT_NEAR(box.spInfo.displayWidth, 72, 1e-4);
  ASSERT_EQ(box.paragraphs.size(), 2u);
  EXPECT_NEAR(box.paragraphs[1].pProperty.marL, 30, 1e-6);
  EXPECT_EQ(box.bodyPr.lIns, 0);
  EXPECT_EQ(box.bodyPr.rIns, 0);
}

// A run is as wide as the page sets its glyphs: glyphs placed closer than
// their advances (each set on its own, or kerned) and a word gap that its
// blanks do not fill exactly. The run's spacing is fitted to that width, so
// a run wider than the page's would push every run after it off its place.
TEST(VQPPTXPDFPageParser, RunsAreAsWideAsThePageSetsThem) {
  LetterPage letter;
  auto& parser = letter.parser;
  auto& state = letter.state();
  state.fontSize = 10;
  // Advances of 6 points, glyphs 5.5 apart; a gap of 4.5 points (two
  // blanks of 2.5) between the words.
  const std::pair<const char*, double> glyphs[] = {{"A", 100}, {"B", 105.5}, {"C", 116}, {"D", 121.5}};
  for (const auto& [text, x] : glyphs) {
    state.textMatrix = AffineTransformMakeTranslation(x, 700);
    parser.didScanTextTextOffset(nullptr, text, Size{6, 0});
  }
  parser.endTextBoxWritingIfNeed();
  const auto& shapes = parser.currentPage()->sharepsArr;
  ASSERT_EQ(shapes.size(), 1u);
  const auto& box = dynamic_cast<const VQPPTXTextbox&>(*shapes[0]);
  ASSERT_EQ(box.paragraphs.size(), 1u);
  ASSERT_EQ(box.paragraphs[0].runArray.size(), 1u);
  EXPECT_EQ(box.paragraphs[0].runArray[0].text, "AB  CD");
  EXPECT_NEAR(box.paragraphs[0].textWidth(), 127.5 - 100, 1e-6);
  EXPECT_NEAR(box.spInfo.displayWidth, 127.5 - 100, 1e-4);
}

// A box's top is its first line's: a small line number before a line of
// code, or a bullet of a symbol font that claims little height above its
// base line, would otherwise set the box, and with it every line, too low.
// A raised mark alone on its base line (a footnote's number before its
// note) keeps the box at its own top.
TEST(VQPPTXPDFPageParser, BoxStandsWhereItsFirstLineDoes) {
  struct Glyph {
    std::string text;
    double x, base, size;
  };
  const auto boxTop = [](const std::vector<Glyph>& glyphs) {
    LetterPage letter;
    for (const auto& g : glyphs) {
      letter.state().fontSize = g.size;
      letter.state().textMatrix = AffineTransformMakeTranslation(g.x, g.base);
      letter.parser.didScanTextTextOffset(nullptr, g.text, Size{0.6 * g.size, 0});
    }
    letter.parser.endTextBoxWritingIfNeed();
    const auto& shapes = letter.parser.currentPage()->sharepsArr;
    return shapes.empty() ? -1.0 : dynamic_cast<const VQPPTXTextbox&>(*shapes[0]).spInfo.displayY;
  };
  const double line = boxTop({{"A", 106, 700, 10}, {"B", 112, 700, 10}, {"C", 118, 700, 10}});
  // A slide sets a line of exact height on a base line four fifths of the
  // height below its top, whatever the face: the page's base line, 92
  // points down the slide, is where the slide's line stands.
  EXPECT_NEAR(line, 792 - 700 - 0.8 * 10, 1e-6);
  const double number = boxTop({{"1", 103, 700, 5}});
  ASSERT_LT(line, number);
  EXPECT_NEAR(boxTop({{"1", 102.5, 700, 5}, {"A", 106, 700, 10}, {"B", 112, 700, 10}, {"C", 118, 700, 10}}), line,
              1e-6);
  EXPECT_NEAR(boxTop({{"1", 102.5, 704, 5}, {"A", 106, 700, 10}, {"B", 112, 700, 10}, {"C", 118, 700, 10}}),
              boxTop({{"1", 102.5, 704, 5}}), 1e-6);
}
