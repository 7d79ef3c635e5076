/*
 * Tests the capture run: how its text sets the blank flags, when two runs count as the same text
 * printed twice, trailing-blank geometry and splitting, half-point size rounding, font fitting,
 * XML output and the static array helpers. The helpers `Text` and `TextAt` build bare runs with
 * only text and position set. The fitting fixture writes generated TrueType files and a
 * line-height plist into a scratch directory. It installs a fake font provider and rebuilds the
 * shared `VQDocxManager` around each test, so no face or table leaks into another test.
 */
#include "docx/capture/VQDocxRunText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "docx/capture/VQDocxRunTextLineSpace.h"
#include "office/OfficeTestSupport.h"
#include "office/docx/VQDocxManager.h"
#include "office/docx/VQDocxUtilities.h"
#include "platform/text/InstalledFonts.h"

namespace {

using namespace vq;
using vq::text::InstalledFace;
using vq::text::InstalledFonts;

// Only the text is set; every other field keeps the run's default, which the description test
// relies on (for example `sz` 12).
std::shared_ptr<VQDocxRunText> Text(const std::string& s) {
  auto run = std::make_shared<VQDocxRunText>();
  run->setRunText(s);
  return run;
}

// Left edge and base line are the two positions the duplicate and base-line checks compare.
std::shared_ptr<VQDocxRunText> TextAt(const std::string& s, double xLeft, double yBase) {
  auto run = Text(s);
  run->ctmInfo.xLeft = xLeft;
  run->ctmInfo.yBase = yBase;
  return run;
}

// Non-empty text without blanks leaves both flags as they were, empty text clears both, and `"a "`
// then sets only the last.
TEST(VQDocxRunText, BlankFlagsAreOnlyEverTurnedOnByText) {
  auto run = Text(" ab ");
  EXPECT_TRUE(run->isSpaceFirst && run->isSpaceLast);
  run->setRunText("ab");  // a merged run keeps knowing that a part of it had the blanks
  EXPECT_TRUE(run->isSpaceFirst && run->isSpaceLast);
  run->setRunText("");
  EXPECT_FALSE(run->isSpaceFirst || run->isSpaceLast);
  run->setRunText("a ");
  EXPECT_FALSE(run->isSpaceFirst);
  EXPECT_TRUE(run->isSpaceLast);
}

TEST(VQDocxRunText, DuplicatesAndBlanks) {
  struct Case {
    const char* text;
    double xLeft, yBase;
    bool bold;
    bool duplicate;
  } cases[] = {
      {"a", 101.5, 201, false, true}, {"a", 101.6, 200, false, false}, {"a", 100, 201.1, false, false},
      {"b", 100, 200, false, false},  {"a", 98.5, 199, false, true},   {"a", 100, 200, true, false},
  };
  // With no font size the reach is fixed: 1.5 across with 1 down, or 1.5 back with 1 up, is a
  // duplicate; 1.6 across, 1.1 down, other text or bold is not.
  const auto first = TextAt("a", 100, 200);
  for (const auto& c : cases) {
    auto other = TextAt(c.text, c.xLeft, c.yBase);
    other->mutableRProperty().b = c.bold;
    EXPECT_EQ(first->isDuplicateRunText(*other), c.duplicate) << c.text << " at " << c.xLeft << ", " << c.yBase;
  }

  // Sized runs: the reach follows the type and the glyphs' advance. The
  // second l of "all" at 5.5 and 6 points stands one advance (about 1.2 and
  // 1.3 points) on and is a letter of its own; a second printing a fraction
  // of a point off, or 1.3 points off a 10-point caption, is the same text.
  struct SizedCase {
    // `advance` is the run's text width; `dx` and `dy` move the second copy right and down from
    // (100, 200).
    double size, advance, dx, dy;
    bool duplicate;
  } sized[] = {
      {5.5, 1.22, 1.22, 0, false}, {6, 1.33, 1.33, 0, false}, {6, 1.33, 0.3, 0, true}, {6, 1.33, 0.7, 0, false},
      {10, 6.0, 1.3, 0, true},     {10, 2.2, 1.3, 0, false},  {20, 11, 2.5, 0, true},  {6, 1.33, 0.2, 0.95, false},
  };
  // At 6 points a shift equal to the advance (1.33) is a new letter, 0.3 is a duplicate and 0.7 is
  // not. At 10 points the same 1.3 shift passes with a 6.0 advance but fails with 2.2. A 0.95 drop
  // defeats even a 0.2 shift.
  for (const auto& c : sized) {
    auto a = TextAt("l", 100, 200), b = TextAt("l", 100 + c.dx, 200 + c.dy);
    // The comma operator sets both the font size and the advance on each run in one statement.
    for (auto* run : {a.get(), b.get()}) run->ctmInfo.fontSize = {c.size, c.size}, run->textWidth = c.advance;
    EXPECT_EQ(a->isDuplicateRunText(*b), c.duplicate)
        << c.size << " pt, advance " << c.advance << ", " << c.dx << " across, " << c.dy << " down";
  }

  // Another face or colour at about the same size is the same text printed
  // again; another weight, or a size a fifth larger, is another text.
  struct FaceCase {
    const char* face;
    float size;
    int red;
    bool italic;
    bool duplicate;
  } faces[] = {{"Times", 10.1f, 0, false, true},
               {"Helvetica", 9.96f, 128, false, true},
               {"Times", 12, 0, false, false},
               {"Times", 10.1f, 0, true, false}};
  // The reference run is 9.96-point Helvetica; each other run sits 1.3 across and 0.2 down. 12
  // points is about 1.2 times 9.96, so it falls outside the size match.
  for (const auto& c : faces) {
    auto a = TextAt("Submit", 155.7, 700), b = TextAt("Submit", 157, 700.2);
    a->mutableRProperty().sz = 9.96f;
    a->mutableRProperty().rFonts.ascii.assign("Helvetica");
    b->mutableRProperty().sz = c.size;
    b->mutableRProperty().i = c.italic;
    b->mutableRProperty().color.red = c.red;
    b->mutableRProperty().rFonts.ascii.assign(c.face);
    // Equal font size and width on both runs leave only the run properties to decide.
    for (auto* run : {a.get(), b.get()}) run->ctmInfo.fontSize = {10, 10}, run->textWidth = 30;
    EXPECT_EQ(a->isDuplicateRunText(*b), c.duplicate) << c.face << " " << c.size;
  }

  auto blanks = Text(" \t\xE3\x80\x80");  // a full-width blank too
  // A run of blanks alone counts as blank until an underline or a strikethrough is set; one letter
  // among blanks already makes it not blank.
  EXPECT_TRUE(blanks->isBankSpaceRunText());
  blanks->mutableRProperty().u = 1;  // an underline drawn under blanks is visible
  EXPECT_FALSE(blanks->isBankSpaceRunText());
  blanks->mutableRProperty().u = 0;
  blanks->mutableRProperty().strikethrough = 1;
  EXPECT_FALSE(blanks->isBankSpaceRunText());
  EXPECT_FALSE(Text(" a ")->isBankSpaceRunText());
}

// The frame is 20 wide and each trailing blank takes `spaceWidth` 3 off: `"ab  "` gives 20 - 2 x 3
// = 14, and an inner blank is not trimmed. The two-byte blank after `"ab"` counts as one
// character, giving 17. Empty text keeps the full 20.
TEST(VQDocxRunText, GeometryOfTrailingBlanks) {
  struct Case {
    const char* text;
    double width;
  } cases[] = {{"ab  ", 14}, {"ab", 20}, {"a b", 20}, {" \n", 14}, {"", 20}, {"ab\xC2\xA0", 17}};
  for (const auto& c : cases) {
    auto run = Text(c.text);
    run->spaceWidth = 3;
    run->ctmInfo.frame = RectMake(5, 6, 20, 10);
    EXPECT_EQ(run->trimBehindTextRect(), RectMake(5, 6, c.width, 10)) << c.text;
  }

  auto run = Text("ab");
  run->textWidth = 20;
  run->ctmInfo.xLeft = 50;
  run->ctmInfo.frame = RectMake(50, 80, 20, 12);
  // Returns old width minus new, 20 - 16 = 4, and moves the right edge to 50 + 16 = 66 with the
  // frame.
  EXPECT_EQ(run->updateToNewFontWidth(16), 4);
  EXPECT_EQ(run->textWidth, 16);
  EXPECT_EQ(run->ctmInfo.xRight, 66);
  EXPECT_EQ(run->ctmInfo.frame, RectMake(50, 80, 16, 12));

  // Without Word's line height the frame height is used: 80 + 1.5 x 12 + 1 = 99. Once a height of
  // 14 is set it replaces the frame's: 80 + 21 + 1 = 102.
  EXPECT_EQ(run->doubleBottomLine(), 80 + 1.5 * 12 + 1);
  // Passing the current blank top back changes only the height.
  run->setWordSingleLine(14, run->wordSingleLineBlankTop());
  EXPECT_EQ(run->doubleBottomLine(), 80 + 1.5 * 14 + 1);
}

// Every field is set to a non-default value, so the split test can see which ones the split-off
// blank inherits and which are reset.
std::shared_ptr<VQDocxRunText> SplitSource(const std::string& text, uint64_t length) {
  auto run = Text(text);
  run->setPdfScanIndex(10);
  run->pdfScanLength = length;
  run->spaceWidth = 4;
  run->textWidth = 20;
  run->insideSpacing = 3;
  run->pdfScanIndex_BegainText = 2;
  run->pdfScanIndex_ShowText = 3;
  run->isAnnotion = true;
  run->mutableRProperty().spacing = 1;
  run->ctmInfo.xLeft = 50;
  run->ctmInfo.xRight = 70;
  run->ctmInfo.yTop = 80;
  run->ctmInfo.yBase = 90;
  run->ctmInfo.frame = RectMake(50, 80, 20, 12);
  return run;
}

TEST(VQDocxRunText, SplittingOffTheTrailingBlank) {
  // With a scan length of 1 nothing is split off, though the text ends in a blank.
  EXPECT_EQ(SplitSource("ab ", 1)->splitBlackSpaceRunTextBehind(), nullptr);

  // From 3 scan positions the letters keep 2. Their width drops by the 4-wide blank to 16, and
  // their spacing drops from 3 to 2.
  auto run = SplitSource("ab ", 3);
  auto blank = run->splitBlackSpaceRunTextBehind();
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(run->runText(), "ab");
  EXPECT_EQ(run->textWidth, 16);
  EXPECT_EQ(run->pdfScanLength, 2u);
  EXPECT_EQ(run->insideSpacing, 2);  // one third of the spacing left with the blank
  EXPECT_EQ(run->ctmInfo.frame, RectMake(50, 80, 16, 12));

  // The blank takes the last scan position, 10 + 2 = 12, and its width equals `spaceWidth`. Its
  // frame starts at 50 + 16 = 66 and reaches 70, with bottom 80 + 12 = 92. It keeps the operator
  // indices and annotation flag, but its spacing is zeroed.
  EXPECT_EQ(blank->runText(), " ");
  EXPECT_EQ(blank->pdfScanIndex(), 12u);
  EXPECT_EQ(blank->pdfScanLength, 1u);
  EXPECT_EQ(blank->textWidth, 4);
  EXPECT_EQ(blank->spaceWidth, 4);
  EXPECT_EQ(blank->insideSpacing, 0);
  EXPECT_EQ(blank->rProperty().spacing, 0);
  EXPECT_TRUE(blank->isAnnotion);
  EXPECT_EQ(blank->pdfScanIndex_BegainText, 2u);
  EXPECT_EQ(blank->pdfScanIndex_ShowText, 3u);
  EXPECT_EQ(blank->ctmInfo.frame, RectMake(66, 80, 4, 12));
  EXPECT_EQ(blank->ctmInfo.xLeft, 66);
  EXPECT_EQ(blank->ctmInfo.xRight, 70);
  EXPECT_EQ(blank->ctmInfo.yBottom, 92);
  EXPECT_EQ(blank->ctmInfo.yBase, 90);
  EXPECT_EQ(blank->ctmInfo.bottomLeft, PointMake(66, 92));

  // Without a blank to cut the letters stay, and a blank still follows them.
  auto letters = SplitSource("ab", 2);
  // With no blank in the text a new one is still made: it starts at the old right edge, 70, with
  // the next scan index, 12, and the letters keep width 20.
  auto after = letters->splitBlackSpaceRunTextBehind();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(letters->runText(), "ab");
  EXPECT_EQ(letters->textWidth, 20);
  EXPECT_EQ(after->pdfScanIndex(), 12u);
  EXPECT_EQ(after->ctmInfo.frame, RectMake(70, 80, 4, 12));

  // A multi-byte blank goes whole.
  auto wide = SplitSource("ab\xE3\x80\x80", 3);
  // All three bytes of the blank go, not just the last one.
  wide->splitBlackSpaceRunTextBehind();
  EXPECT_EQ(wide->runText(), "ab");
}

TEST(VQDocxRunText, AppendingABlankSpreadsTheSpacing) {
  auto run = Text("ab");
  run->insideSpacing = 2;
  run->spaceWidth = 3;
  run->textWidth = 10;
  run->ctmInfo.xLeft = 5;
  run->ctmInfo.frame = RectMake(5, 0, 10, 8);
  // Returns the blank's width, 3. The spacing of 1 per character is kept, so three characters
  // carry 3. The text width grows to 10 + 3 = 13, and the frame to 13 + 1 = 14 with the new
  // character's share, ending at 5 + 14 = 19.
  EXPECT_EQ(run->addBlankSpaceTextBehind(), 3);
  EXPECT_EQ(run->runText(), "ab ");
  EXPECT_EQ(run->insideSpacing, 3);
  EXPECT_EQ(run->textWidth, 13);
  EXPECT_EQ(run->ctmInfo.frame.size.width, 14);
  EXPECT_EQ(run->ctmInfo.xRight, 19);

  // With no characters the spacing of 2 is left as it was, and the frame is the blank alone, 3
  // wide.
  auto empty = Text("");  // nothing to divide the spacing by
  empty->insideSpacing = 2;
  empty->spaceWidth = 3;
  EXPECT_EQ(empty->addBlankSpaceTextBehind(), 3);
  EXPECT_EQ(empty->runText(), " ");
  EXPECT_EQ(empty->insideSpacing, 2);
  EXPECT_EQ(empty->ctmInfo.frame.size.width, 3);
}

// Sizes round to the nearest half point, a tie such as 10.25 going up to 10.5. Widths scale by
// rounded over old size, and the width lost goes into the spacing. For 10.74: r is about 0.978,
// the width about 97.8, and the spacing about 100 - 97.8 + 1 = 3.2. `spaceWidth_orignal` keeps the
// unscaled 5.
TEST(VQDocxRunText, SizesRoundToHalfPointsAndWidthsScaleWithoutFitting) {
  struct Case {
    float size, rounded;
  } cases[] = {{10.74f, 10.5f}, {10.76f, 11}, {10.25f, 10.5f}, {12, 12}, {0, 0}};
  for (const auto& c : cases) {
    auto run = Text("Hello");
    run->mutableRProperty().sz = c.size;
    run->textWidth = 100;
    run->spaceWidth = 5;
    run->insideSpacing = 1;
    run->optimizePropertyAtStart(false);
    EXPECT_EQ(run->rProperty().sz, c.rounded) << c.size;
    EXPECT_EQ(run->rProperty().szCs, c.rounded) << c.size;
    // A size of 0 has no ratio, so the expectation uses 1: nothing scales, and the spacing must
    // still come out finite.
    const double r = c.size != 0 ? static_cast<double>(c.rounded / c.size) : 1.0;
    EXPECT_NEAR(run->textWidth, 100 * r, 1e-4) << c.size;
    EXPECT_NEAR(run->spaceWidth, 5 * r, 1e-5) << c.size;
    EXPECT_NEAR(run->insideSpacing, 100 - 100 * r + 1, 1e-4) << c.size;
    EXPECT_EQ(run->rProperty().spacing, static_cast<float>(run->insideSpacing)) << c.size;
    EXPECT_EQ(run->spaceWidth_orignal, 5) << c.size;
    EXPECT_TRUE(std::isfinite(run->rProperty().spacing)) << c.size;
  }
}

// Fonts with known advances (listed by character: the font's map needs
// them in order): "Fit Serif", and "Stand In" in two weights that stand in
// for fonts the machine lacks.
class FixedFaces : public text::FontProvider {
 public:
  explicit FixedFaces(std::vector<InstalledFace> faces) : faces_(std::move(faces)) {}
  // Hands `InstalledFonts` exactly the faces given, so fitting sees only the fonts written by the
  // fixture.
  std::vector<InstalledFace> faces() const override { return faces_; }

 private:
  std::vector<InstalledFace> faces_;
};

class VQDocxRunTextFitting : public ::testing::Test {
 protected:
  // Fonts are written first, then the provider is installed. The manager is destroyed before the
  // table is read, so the read goes into a fresh instance and no earlier test's table is left in
  // it.
  void SetUp() override {
    auto font = [&](const std::string& family, const std::string& style, const std::string& full, const std::string& ps,
                    std::vector<std::pair<uint32_t, uint16_t>> advances) {
      // Each font file is named by its PostScript name inside the scratch directory.
      const std::string file = (dir_ / (ps + ".ttf")).string();
      std::ofstream(file, std::ios::binary) << vqtest::BuildTrueTypeFont(family, advances);
      return InstalledFace{family, style, full, ps, file, 0};
    };
    InstalledFonts::setProvider(std::make_shared<FixedFaces>(std::vector<InstalledFace>{
        font("Fit Serif", "Regular", "Fit Serif", "FitSerif", {{' ', 250}, {'a', 500}, {'b', 600}}),
        font("Stand In", "Regular", "Stand In", "StandIn",
             {{' ', 200}, {'A', 700}, {'B', 600}, {'a', 400}, {'b', 400}}),
        font("Stand In", "Bold", "Stand In Bold", "StandIn-Bold", {{' ', 300}, {'a', 550}, {'b', 550}}),
    }));
    // One entry, keyed in lower case: a height factor of 1.25 and an ascent factor of 0.875 for
    // "fit serif" only, so the "Stand In" faces have no line height.
    const auto table = dir_ / "heights.plist";
    std::ofstream(table) << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                         << "<key>fit serif</key><dict><key>font-height-factor</key><string>1.25</string>"
                            "<key>font-ascent-factor</key><string>0.875</string></dict></dict></plist>";
    VQDocxManager::destory();
    ASSERT_TRUE(VQDocxManager::sharedInstance()->readWordInfoDictionaryAtPath(table.string()));
  }
  // The provider and manager are cleared so that later tests find neither the fake faces nor this
  // table.
  void TearDown() override {
    InstalledFonts::setProvider(nullptr);
    VQDocxManager::destory();
  }

  // The size of 10.2 rounds to 10 before fitting. A preset line height of 7 shows whether fitting
  // replaced it, and the width of 12 stands for the PDF's measure.
  static std::shared_ptr<VQDocxRunText> Fitted(const std::string& text, const char* font, const char* replacement,
                                               bool bold = false, bool upperCase = false) {
    auto run = Text(text);
    VQDocxSetText(run->mutableRProperty().rFonts.ascii, font);
    VQDocxSetText(run->mutableRProperty().rFonts_replace.ascii, replacement);
    run->mutableRProperty().sz = 10.2f;  // fitted at 10
    run->mutableRProperty().b = bold;
    run->mutableRProperty().upperCase = upperCase;
    run->textWidth = 12;
    run->spaceWidth = 0.05;  // too narrow to keep: the fitted blank replaces it
    run->insideSpacing = 0.5;
    run->setWordSingleLine(7, run->wordSingleLineBlankTop());
    run->optimizePropertyAtStart(true);
    return run;
  }

  vqtest::ScratchDir dir_;
};

TEST_F(VQDocxRunTextFitting, MeasuresInTheInstalledFontOrItsStandIn) {
  struct Case {
    const char* name;
    std::shared_ptr<VQDocxRunText> run;
    const char* text;
    const char* font;
    double textWidth, spaceWidth, insideSpacing, lineHeight;
  } cases[] = {
      // The PDF's 12 points less the measured width, plus the 0.5 the run had.
      {"installed", Fitted("ab", "Fit Serif", "Stand In"), "ab", "Fit Serif", 11, 2.5, 1.5, 12.5},
      {"stand-in", Fitted("ab", "Gone", "Stand In"), "ab", "Stand In", 8, 2, 4.5, 0},
      {"bold stand-in", Fitted("ab", "Gone", "Stand In", true), "ab", "Stand In", 11, 2, 1.5, 0},
      {"caps stand-in", Fitted("ab", "Gone", "Stand In", false, true), "AB", "Stand In", 13, 2, -0.5, 0},
      // Unmeasured: the spacing makes up for the size rounding alone; the
      // line height stays as it was.
      {"nothing installed", Fitted("ab", "Gone", "Also Gone"), "ab", "Gone", 12, 0.05 * 10 / 10.2f,
       12 - 12 * 10 / 10.2 + 0.5, 7},
  };
  // After fitting, `spaceWidth_orignal` must equal the fitted blank width, not the value given
  // before.
  for (const auto& c : cases) {
    const auto& run = *c.run;
    EXPECT_EQ(run.runText(), c.text) << c.name;
    EXPECT_EQ(VQDocxText(run.rProperty().rFonts.ascii), c.font) << c.name;
    EXPECT_EQ(run.rProperty().sz, 10) << c.name;
    EXPECT_NEAR(run.textWidth, c.textWidth, 1e-9) << c.name;
    EXPECT_NEAR(run.spaceWidth, c.spaceWidth, 1e-6) << c.name;
    EXPECT_EQ(run.spaceWidth_orignal, run.spaceWidth) << c.name;
    EXPECT_NEAR(run.insideSpacing, c.insideSpacing, 1e-5) << c.name;
    EXPECT_EQ(run.rProperty().spacing, static_cast<float>(run.insideSpacing)) << c.name;
    EXPECT_NEAR(run.wordSingleLineHeight(), c.lineHeight, 1e-9) << c.name;
  }
  // 12.5 x 0.875 - 10: the blank band above the glyphs in a Word line.
  EXPECT_NEAR(cases[0].run->wordSingleLineBlankTop(), 12.5 * 0.875 - 10, 1e-9);
}

// The same fitted run gets 12.5 before the taller table and 10 x 1.5 = 15 after it, both when
// fitted with fonts and when not. So the line height is never kept from an earlier table.
TEST_F(VQDocxRunTextFitting, ALineTableReadAgainIsTheOneFittedTo) {
  // The same text, face and size fitted before and after Word's line table
  // changes (and again without fitting the fonts) takes the new table's line.
  EXPECT_NEAR(Fitted("ab", "Fit Serif", "Stand In")->wordSingleLineHeight(), 12.5, 1e-9);
  const auto table = dir_ / "taller.plist";
  std::ofstream(table) << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                       << "<key>fit serif</key><dict><key>font-height-factor</key><string>1.5</string>"
                          "<key>font-ascent-factor</key><string>0.875</string></dict></dict></plist>";
  // Fitting an already fitted run again with `false` checks the path that does not fit fonts.
  auto unfitted = [] {
    auto run = Fitted("ab", "Fit Serif", "Stand In");
    run->optimizePropertyAtStart(false);
    return run->wordSingleLineHeight();
  };
  EXPECT_NEAR(unfitted(), 12.5, 1e-9);
  // Read into the same manager without destroying it, so the new table must replace the one in
  // use.
  ASSERT_TRUE(VQDocxManager::sharedInstance()->readWordInfoDictionaryAtPath(table.string()));
  EXPECT_NEAR(Fitted("ab", "Fit Serif", "Stand In")->wordSingleLineHeight(), 15, 1e-9);
  EXPECT_NEAR(unfitted(), 15, 1e-9);
}

// The blank width of 2.5 still comes from "Fit Serif", though no face measures the letter.
TEST_F(VQDocxRunTextFitting, AWidthThatCannotBeMeasuredKeepsThePDFWidth) {
  // "c" is in no installed face: nothing measures, so the PDF width stays.
  const auto run = Fitted("c", "Fit Serif", "Stand In");
  EXPECT_EQ(run->textWidth, 12);
  EXPECT_EQ(run->spaceWidth, 2.5);
  // Empty text leaves nothing to measure: the PDF width stays 12, and the spacing must not become
  // a non-number.
  const auto empty = Fitted("", "Gone", "Stand In");
  EXPECT_EQ(empty->textWidth, 12);
  EXPECT_TRUE(std::isfinite(empty->insideSpacing));
}

// The sizes 10 and 12 come round twice, each time in a new run with its own record. A run must get
// its own size's answer, never the one before.
TEST_F(VQDocxRunTextFitting, GlyphsFittedAlikeTakeTheAnswerOfTheirOwnRecord) {
  // A glyph fitted like one before takes that one's answer; one of another
  // record is fitted anew, even where its record takes the memory of a
  // record gone (each run's own record here, made and let go in turn).
  for (const float size : {10.0f, 12.0f, 14.0f, 10.0f, 12.0f}) {
    auto run = Text("a");
    VQDocxSetText(run->mutableRProperty().rFonts.ascii, "Fit Serif");
    run->mutableRProperty().sz = size;
    run->textWidth = 7;
    run->spaceWidth = 2;
    run->optimizePropertyAtStart(true);
    EXPECT_EQ(run->rProperty().sz, size);
    // At size 14 the width is 7 and the spacing 7 - 7 = 0; at 10 the width is 5 and the spacing 2.
    EXPECT_NEAR(run->textWidth, size / 2, 1e-9) << size;  // "a" is half an em
    EXPECT_NEAR(run->insideSpacing, 7 - size / 2, 1e-5) << size;
    // Changed in the run's own copy and fitted again: the change counts.
    run->mutableRProperty().sz = size + 1;
    run->textWidth = 7;
    run->optimizePropertyAtStart(true);
    EXPECT_NEAR(run->textWidth, (size + 1) / 2, 1e-9) << size;
  }
}

// `glyph` gives each run the same shared property record, unlike `Fitted`, which edits a run's own
// copy.
TEST_F(VQDocxRunTextFitting, GlyphsOfOneRecordAreEachMeasuredByTheirText) {
  // A page's glyphs share the record of their font: the face is found once
  // for the record, the width for each text, and a face fitted in between
  // leaves both alone.
  auto glyph = [](const std::string& text, const std::shared_ptr<VQDocx_RPr>& record) {
    auto run = Text(text);
    run->setSharedRProperty(record);
    run->textWidth = 7;
    run->spaceWidth = 2;
    run->optimizePropertyAtStart(true);
    return run;
  };
  // The shared record starts from the default properties with "Fit Serif", a "Stand In"
  // replacement and size 10.
  auto record = std::make_shared<VQDocx_RPr>(VQDocxUtilities::defaultRProperty());
  VQDocxSetText(record->rFonts.ascii, "Fit Serif");
  VQDocxSetText(record->rFonts_replace.ascii, "Stand In");
  record->sz = 10;
  const auto a = glyph("a", record);
  // A run fitted in between falls back to "Stand In", width 4, and must not change the shared
  // record, which the loop checks keeps "Fit Serif".
  const auto between = Fitted("a", "Gone", "Stand In");
  const auto b = glyph("b", record);
  const auto again = glyph("a", record);
  for (const auto& [run, width] : {std::pair{a, 5.0}, {b, 6.0}, {again, 5.0}}) {
    EXPECT_EQ(VQDocxText(run->rProperty().rFonts.ascii), "Fit Serif") << run->runText();
    EXPECT_NEAR(run->textWidth, width, 1e-9) << run->runText();
    EXPECT_NEAR(run->insideSpacing, 7 - width, 1e-5) << run->runText();
    EXPECT_NEAR(run->wordSingleLineHeight(), 12.5, 1e-9) << run->runText();
  }
  EXPECT_EQ(VQDocxText(between->rProperty().rFonts.ascii), "Stand In");
  EXPECT_NEAR(between->textWidth, 4, 1e-9);
}

// Renders one run's XML into a string for an exact comparison.
std::string Written(VQDocxRunText& run) {
  return vqtest::writeXML([&](XMLFileWriter& w) { run.writeWithXMLWriter(w); });
}

// Expected XML for a 12-point run: `sz` 24 is in half points, and the language fills all three
// attributes. `xml:space="preserve"` is added only when the text starts with a blank.
std::string RunXML(const std::string& lang, const std::string& extra, const std::string& text) {
  return "<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" "
         "w:eastAsia=\"Times New Roman\"/><w:noProof/><w:color w:val=\"000000\"/>" +
         extra + "<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/><w:lang w:val=\"" + lang + "\" w:eastAsia=\"" + lang +
         "\" w:bidi=\"" + lang + "\"/></w:rPr><w:t" + (text.front() == ' ' ? " xml:space=\"preserve\">" : ">") + text +
         "</w:t></w:r>";
}

// Positive outside spacing is spread over every character and written in twentieths of a point: 3
// over `"ab"` is 1.5 points, so 30; over `"a"` it is 60. A negative amount skips the last
// character: -6 over `"abc"` is -3 points, so -60.
TEST(VQDocxRunText, WritesOneRunWithItsLanguageAndSpreadSpacing) {
  struct Case {
    const char* text;
    std::optional<std::string> language;
    double outsideSpacing;
    std::string xml;
  } cases[] = {
      {"ab", "EN-us", 3, RunXML("en-US", "<w:spacing w:val=\"30\"/>", "ab")},
      {"a", "zh-CN", 3, RunXML("zh-CN", "<w:spacing w:val=\"60\"/>", "a")},
      // Condensing leaves the last character alone.
      {"abc", "en-US", -6, RunXML("en-US", "<w:spacing w:val=\"-60\"/>", "abc")},
      {" a&b<c> ", std::nullopt, 0, RunXML("en-US", "", " a&amp;b&lt;c&gt; ")},
      {"ab", "de-DE", std::nan(""), RunXML("de-DE", "", "ab")},
      // A tag longer than the field is cut whole characters at a time.
      {"x", std::string(30, 'q') + "\xC3\xA9", 0, RunXML(std::string(30, 'q'), "", "x")},
  };
  // No language falls back to `en-US`, and a non-number spacing writes no spacing element. Text is
  // escaped as XML, and `"EN-us"` comes out as `en-US`.
  for (const auto& c : cases) {
    auto run = Text(c.text);
    // A missing language is passed as a null pointer, not as an empty string.
    run->setMarkLanguage(c.language ? std::make_shared<const std::string>(*c.language) : nullptr);
    run->outsideSpacing = c.outsideSpacing;
    EXPECT_EQ(Written(*run), c.xml) << c.text;
  }
}

TEST(VQDocxRunText, ArrayOperations) {
  auto runs =
      VQDocxRunText::Array{TextAt("a", 0, 100), TextAt("b", 0, 100.9), TextAt("c", 0, 101), TextAt("d", 0, 99.2)};
  // With bases 100, 100.9, 101 and 99.2, the run at 101 is left out while the runs 0.9 and 0.8
  // from the first are kept.
  EXPECT_EQ(VQDocxRunText::CollectSameBaseLineRunTexts(runs), (VQDocxRunText::Array{runs[0], runs[1], runs[3]}));
  EXPECT_EQ(VQDocxRunText::FindMinBaseLineRunText(runs), runs[3]);
  EXPECT_EQ(VQDocxRunText::FindMinBaseLineRunText({}), nullptr);
  EXPECT_TRUE(VQDocxRunText::CollectSameBaseLineRunTexts({}).empty());

  runs[0]->ctmInfo.frame = RectMake(0, 10, 5, 10);
  runs[1]->ctmInfo.frame = RectMake(20, 0, 5, 40);
  runs[2]->ctmInfo.frame = RectMake(0, 30, 5, 10);
  runs[3]->ctmInfo.frame = RectMake(-5, 20, 5, 5);
  // Union of the frames: x from -5 to 25 and y from 0 to 40, so 30 by 40.
  EXPECT_EQ(VQDocxRunText::FrameOfRunTextArray(runs), RectMake(-5, 0, 30, 40));
  EXPECT_EQ(VQDocxRunText::FrameOfRunTextArray({}), RectZero);
  // Bottoms 26, 61, 46, 28.5: the second reaches lowest.
  EXPECT_EQ(VQDocxRunText::FindBottomAfterRunText(runs), runs[1]);
  EXPECT_EQ(VQDocxRunText::FindBottomAfterRunText({}), nullptr);

  // Scan indices 8, 2, 5 and 3 put the runs in the order b, d, c, a.
  runs[0]->setPdfScanIndex(8);
  runs[1]->setPdfScanIndex(2);
  runs[2]->setPdfScanIndex(5);
  runs[3]->setPdfScanIndex(3);
  runs[2]->textScanLength = 3;
  // Sorts the array itself by scan index, then renumbers the text indices 0 to 3 with length 1,
  // overwriting the length of 3 set above.
  VQDocxRunText::UpdateRunTextArrayPDFScanIndex(runs);
  std::string order;
  for (size_t k = 0; k < runs.size(); ++k) {
    order += runs[k]->runText();
    EXPECT_EQ(runs[k]->textScanIndex, k);
    EXPECT_EQ(runs[k]->textScanLength, 1u);
  }
  EXPECT_EQ(order, "bdca");
}

TEST(VQDocxRunText, GroupsByAnnotation) {
  auto runs = VQDocxRunText::Array{Text("a"), Text("b"), Text("c"), Text("d")};
  runs[1]->isAnnotion = runs[2]->isAnnotion = true;
  runs[1]->pdfAnnotionIndex = runs[2]->pdfAnnotionIndex = 4;
  runs[3]->pdfAnnotionIndex = 4;  // not drawn by an annotation
  const auto all = runs;
  // Takes the runs out of the array passed in, leaving it empty. The two annotation runs with
  // index 4 share a group. The run with index 4 but no annotation flag is kept apart, as is the
  // first run.
  const auto groups = VQDocxRunText::FindGroupSameAnnotionRunText(runs);
  EXPECT_TRUE(runs.empty());
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (VQDocxRunText::Array{all[0]}));
  EXPECT_EQ(groups[1], (VQDocxRunText::Array{all[1], all[2]}));
  EXPECT_EQ(groups[2], (VQDocxRunText::Array{all[3]}));
}

// Setting `"xy"` after `" x "` keeps both blank flags, and the copy must carry them too.
TEST(VQDocxRunText, CopyAndDescription) {
  auto run = Text(" x ");
  run->setRunText("xy");
  run->setPdfScanIndex(4);
  run->pdfScanLength = 2;
  run->textScanIndex = 1;
  run->setMarkLanguage(std::make_shared<const std::string>("fr-FR"));
  run->textWidth = 9;
  run->outsideSpacing = 1.25;
  run->setWordSingleLine(run->wordSingleLineHeight(), 2);
  run->ctmInfo.frame = RectMake(1, 2, 3, 4);
  run->setGapFont({11, 0.25, 5.5});
  run->setPdfScanIndex_orignal(3);
  auto copy = run->clone();
  // A copy's second index follows its first.
  EXPECT_EQ(copy->pdfScanIndex_orignal(), 4u);
  EXPECT_EQ(copy->gapFont().fontSize, 11);
  EXPECT_EQ(copy->gapFont().blankEm, 0.25);
  EXPECT_EQ(copy->gapFont().averageGlyphWidth, 5.5);
  EXPECT_NE(copy, run);
  EXPECT_EQ(copy->runText(), "xy");
  EXPECT_TRUE(copy->isSpaceFirst && copy->isSpaceLast);
  ASSERT_TRUE(copy->markLanguage());
  EXPECT_EQ(*copy->markLanguage(), "fr-FR");
  EXPECT_EQ(copy->textWidth, 9);
  EXPECT_EQ(copy->outsideSpacing, 1.25);
  EXPECT_EQ(copy->wordSingleLineBlankTop(), 2);
  EXPECT_EQ(copy->displayRect(), RectMake(1, 2, 3, 4));
  EXPECT_EQ(copy->pdfScanLength, 2u);
  // Scan ranges print as first~last, 4 + 2 - 1 = 5, and the base line prints with two decimals.
  // The size of 12 is the default, since `Text` sets none.
  EXPECT_EQ(run->description(),
            fmt::format("<VQDocxRunText: {}:[pdfScanIndex:4~5][textScanIndex:1~1][pdfAnnotionIndex:0]"
                        "[ShowTextIndex:0][yBase:0.00][bottomLeft:[0.000000, 0.000000]][xRight:0.000000]"
                        "[frame:[1.000000, 2.000000, 3.000000, 4.000000]][fontSize:[0.000000, 0.000000]]"
                        "[textWidth=9.000000][spaceWidth=0.000000][insideSpacing=0.000000][Text=xy]"
                        "[rProperty.sz=12.000000][rProperty.scrpit=0][rProperty.strikethrough=0]"
                        "[rProperty.spacing:0.000000]>",
                        fmt::ptr(run.get())));
}

}  // namespace
