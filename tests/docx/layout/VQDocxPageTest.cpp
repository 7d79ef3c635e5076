#include "docx/layout/VQDocxPage.h"

#include <gtest/gtest.h>

#include "PlacedPathRun.h"
#include "SectionTestSupport.h"

#include "docx/capture/VQDocxProperty.h"
#include "docx/capture/VQDocxRunText.h"
#include "office/OfficeTestSupport.h"
#include "office/docx/VQDocxDocument.h"
#include "support/TestSupport.h"

using vq::VQDocxPage;

namespace {

const vq::AffineTransform kTransform{1, 0, 0, -1, -10, 800};

VQDocxPage makePage(int64_t wordPageIndex, int64_t pdfPageIndex) {
  return VQDocxPage(612, 792, kTransform, pdfPageIndex, wordPageIndex, false, false);
}

// A section stand-in that shows where the page writes it.
struct MarkSection : vq::VQDocxPageSection {
  explicit MarkSection(std::string name) : name(std::move(name)) {}
  void writeWithXMLWriter(vq::XMLFileWriter& w) override {
    w.writeStartElementWithNamespace(vq::gl_namespace_xmlns_w, name);
    w.writeEndElement();
  }
  std::string name;
};

template <class R>
std::shared_ptr<R> run(uint64_t scanIndex, bool mask = false) {
  auto r = std::make_shared<R>();
  r->setPdfScanIndex(scanIndex);
  r->isExtGStateSMask = mask;
  return r;
}

// A one-line text paragraph of exact 12 pt lines whose base line stands at
// `baseLine`, with the space after it was given.
std::shared_ptr<vq::VQDocxParagraph> textParagraph(double baseLine, float after) {
  auto p = std::make_shared<vq::VQDocxParagraph>();
  auto line = std::make_shared<vq::VQDocxRunTextLine>();
  line->yBaseLine = baseLine;
  line->lineText = "x";
  p->lineArray = {line};
  p->paragraphText() = "x";
  auto text = std::make_shared<vq::VQDocxRunText>();
  text->setRunText("x");
  p->writeRunGroups() = {{text}};
  p->pProperty.spacing.line = 12;
  p->pProperty.spacing.after = after;
  return p;
}

}  // namespace

TEST(VQDocxPageTest, WritesItsBookmarkThenItsSections) {
  auto page = makePage(12, 3);
  EXPECT_EQ(vqtest::writeXML([&](vq::XMLFileWriter& w) { page.writePageWithXMLWriter(w); }),
            R"(<w:bookmarkStart w:id="12" w:name="12"/><w:bookmarkEnd w:id="12"/>)")
      << "named after the output position, not the PDF page";
  page.allPageSectionArray = {std::make_shared<MarkSection>("p"), std::make_shared<MarkSection>("tbl")};
  EXPECT_EQ(vqtest::writeXML([&](vq::XMLFileWriter& w) { page.writePageWithXMLWriter(w); }),
            R"(<w:bookmarkStart w:id="12" w:name="12"/><w:bookmarkEnd w:id="12"/><w:p/><w:tbl/>)");
}

TEST(VQDocxPageTest, TableFinderKnowsThePageOnlyWhileItIsWritten) {
  auto page = makePage(1, 1);
  EXPECT_EQ(page.tableParser().superPage(), nullptr);
  page.writePageBegin();
  EXPECT_EQ(page.tableParser().superPage(), &page);
  page.writePageEnd();
  EXPECT_EQ(page.tableParser().superPage(), nullptr);
}

TEST(VQDocxPageTest, NewPageAndItsCopy) {
  VQDocxPage page(300.5, 7, kTransform, 4, 9, true, false);
  EXPECT_EQ(page.sectProperty.shouldWrite, 1);
  EXPECT_EQ(page.sectProperty.type, 1) << "a continuous section per page";
  EXPECT_FLOAT_EQ(page.pageWidth(), 300.5);
  EXPECT_FLOAT_EQ(page.pageHeight(), 7);
  EXPECT_EQ(page.pgBorders_offsetFrom, 0);
  EXPECT_EQ(page.pgBorders.top.val, 0);
  EXPECT_EQ(page.pg_pageRunCount, 0);
  EXPECT_EQ(page.pg_pictZIndex, vq::VQDocxPictZIndexStart);
  EXPECT_EQ(page.pg_textBoxZIndex, vq::VQDocxTextBoxZIndexStart);
  EXPECT_EQ(page.pg_minFontSize, 12.0);
  EXPECT_EQ(page.localizedLanguage, "en-US");

  page.sectProperty.pgMar.left = 33;
  page.pgBorders.top.val = 2;
  page.pgBorders_offsetFrom = 2;
  page.allRunTextArray.push_back(run<vq::VQDocxRunText>(0));
  page.nextRunScanIndex();
  page.localizedLanguage = "zh-CN";
  const auto copy = page.clone();
  EXPECT_FLOAT_EQ(copy->pageWidth(), 300.5);
  EXPECT_FLOAT_EQ(copy->pageHeight(), 7);
  EXPECT_EQ(copy->sectProperty.pgMar.left, 33);
  EXPECT_EQ(copy->pgBorders.top.val, 2);
  EXPECT_EQ(copy->pdfPageIndex(), 4);
  EXPECT_EQ(copy->wordPageIndex(), 9);
  EXPECT_TRUE(copy->isFirstPage());
  EXPECT_FALSE(copy->isLastPage());
  EXPECT_EQ(copy->currentPageTransform(), kTransform);
  EXPECT_TRUE(copy->allRunTextArray.empty()) << "a copy has no runs";
  EXPECT_EQ(copy->pg_pageRunCount, 0);
  EXPECT_EQ(copy->pgBorders_offsetFrom, 0);
  EXPECT_EQ(copy->localizedLanguage, "en-US");
}

// A page a hair off a paper size is laid out by word processors on the paper
// itself, so it is written as the paper; a page further off, or of no paper's
// shape, keeps its own size.
TEST(VQDocxPageTest, APageAHairOffAPaperSizeIsWrittenAsThePaper) {
  struct Case {
    const char* name;
    double width, height, expectWidth, expectHeight;
  } cases[] = {
      {"A4 as Chromium prints it", 594.96, 841.92, 595.276, 841.89},
      {"the same on its side", 841.92, 594.96, 841.89, 595.276},
      {"Letter as it is", 612, 792, 612, 792},
      {"Letter a hair wide", 612.4, 791.7, 612, 792},
      {"two points narrower than A4", 593, 841.89, 593, 841.89},
      {"A4's height, Letter's width", 612, 841.89, 612, 841.89},
      {"no paper at all", 300.5, 7, 300.5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VQDocxPage page(c.width, c.height, kTransform, 0, 0, true, true);
    EXPECT_NEAR(page.pageWidth(), c.expectWidth, 1e-3);
    EXPECT_NEAR(page.pageHeight(), c.expectHeight, 1e-3);
    EXPECT_NEAR(page.clone()->pageWidth(), c.expectWidth, 1e-3);
  }
}

TEST(VQDocxPageTest, CountersBelongToEachPage) {
  auto first = makePage(1, 1), second = makePage(2, 2);
  EXPECT_EQ(first.nextPictZIndex(), vq::VQDocxPictZIndexStart);
  EXPECT_EQ(first.nextPictZIndex(), vq::VQDocxPictZIndexStart + 1);
  EXPECT_EQ(first.nextTextBoxZIndex(), vq::VQDocxTextBoxZIndexStart);
  EXPECT_EQ(first.nextRunScanIndex(), 0);
  EXPECT_EQ(first.nextRunScanIndex(), 1);
  EXPECT_EQ(second.nextPictZIndex(), vq::VQDocxPictZIndexStart) << "pages share no counter";
  EXPECT_EQ(second.nextTextBoxZIndex(), vq::VQDocxTextBoxZIndexStart);
  EXPECT_EQ(second.nextRunScanIndex(), 0);
}

// Soft-mask content leaves the page, and the runs left are numbered 0, 1, 2,
// ... in the order they were painted, whatever numbers the capture gave them.
TEST(VQDocxPageTest, ProcessingDropsSoftMasksAndNumbersRunsInPaintOrder) {
  auto page = makePage(1, 1);
  auto text9 = run<vq::VQDocxRunText>(9), text2 = run<vq::VQDocxRunText>(2);
  auto image5 = run<vq::VQDocxRunImage>(5), maskImage = run<vq::VQDocxRunImage>(6, true);
  // A drawn box: the graphics clean-up drops paths with nothing to show.
  auto path30 = vqtest::PlacedPathRun(vq::RectMake(300, 400, 100, 50)), maskPath = run<vq::VQDocxRunPath>(1, true);
  path30->setPdfScanIndex(30);
  auto box7 = run<vq::VQDocxRunTextBox>(7);
  // Visible text on lines of their own, so that the text layout keeps both.
  for (const auto& [text, y] : {std::pair{text9, 100.0}, std::pair{text2, 300.0}}) {
    text->setRunText("x");
    text->ctmInfo.yBase = y;
    text->ctmInfo.frame = vq::RectMake(72, y - 8, 6, 10);
  }
  page.allRunTextArray = {text9, text2};
  page.allRunImageArray = {maskImage, image5};
  page.allRunPathArray = {path30, maskPath};
  page.allRunTextBoxArray = {box7};
  page.processPDFPage();
  EXPECT_EQ(page.allRunImageArray, (std::vector<std::shared_ptr<vq::VQDocxRunImage>>{image5}));
  EXPECT_EQ(page.allRunPathArray, (vq::VQDocxRunPath::Array{path30}));
  EXPECT_EQ(text2->pdfScanIndex(), 0u);
  EXPECT_EQ(image5->pdfScanIndex(), 1u);
  EXPECT_EQ(box7->pdfScanIndex(), 2u);
  EXPECT_EQ(text9->pdfScanIndex(), 3u);
  EXPECT_EQ(path30->pdfScanIndex(), 4u);
  EXPECT_EQ(page.allRunTextArray.front(), text2) << "text runs are kept in text order";
  EXPECT_EQ(text2->textScanIndex, 0u);
  EXPECT_EQ(text9->textScanIndex, 1u);
  EXPECT_TRUE(page.isWriteSectionBreakPage) << "the page's one section starts it";
}

// A page that is replaced by another capture of the same PDF page takes back
// what it registered, so the package carries only the kept capture's files.
TEST(VQDocxPageTest, DroppedPageTakesBackItsImages) {
  vqtest::ScratchDir dir;
  auto document = vq::VQDocxDocument::initWithPath((dir / "out.docx").string(), 1);
  document->writeDocumentBegin();
  const auto relationships = document->docxRelationships().size();
  auto kept = makePage(1, 1);
  kept.setDocumentHandle(document);
  const std::string keptID = kept.collectImageWithPath((dir / "kept.png").string());
  EXPECT_FALSE(keptID.empty());

  auto dropped = makePage(1, 1);
  dropped.setDocumentHandle(document);
  dropped.collectImageWithPath((dir / "a.png").string());
  dropped.collectImageWithPath((dir / "a.png").string());
  dropped.collectImageWithPath((dir / "b.png").string());
  EXPECT_EQ(dropped.collectedImagePaths().size(), 2u) << "a file registered again is one registration";
  EXPECT_EQ(document->docxMediaCollection().size(), 3u);
  dropped.removeAllCollectedImages();
  EXPECT_TRUE(dropped.collectedImagePaths().empty());
  EXPECT_EQ(document->docxMediaCollection(), std::vector<std::string>{(dir / "kept.png").string()});
  EXPECT_EQ(document->docxRelationships().size(), relationships + 1);

  auto alone = makePage(1, 1);
  EXPECT_EQ(alone.collectImageWithPath("x.png"), "") << "no document, nothing to register with";
  alone.removeAllCollectedImages();
}

// LibreOffice drops the empty paragraph that carries a section break, with
// its line and spacing: the text of the next section starts where the text
// above the break ends, and its space before reaches its base line from
// there. Counting the break's line left every line below it a point higher
// than the page has it.
TEST(VQDocxPageTest, SectionBreakParagraphTakesNoHeight) {
  auto page = makePage(1, 1);
  page.sectProperty.pgMar.top = 72;
  auto first = textParagraph(100, 3), second = textParagraph(140, 0), third = textParagraph(160, 0);
  vq::VQDocx_PPr breakLine = vq::VQDocxParagraph::ExactLinePProperty(1, 0, 0, 0);
  breakLine.spacing.before = 2;
  vq::VQDocx_SectPr single{};
  single.cols.num = 1;
  auto top = std::make_shared<vq::VQDocxPageSection>(), below = std::make_shared<vq::VQDocxPageSection>();
  top->allWriteXMLObjects = {first, vq::VQDocxProperty::NewWrite1BlankParagraphWithProperty(breakLine, {}, single)};
  below->allWriteXMLObjects = {second, third};
  page.allPageSectionArray = {top, below};
  page.placeBaseLines();

  // Stacked as LibreOffice stacks them: each base line 0.8 of its exact
  // line below the line's top.
  const auto& s1 = first->pProperty.spacing;
  const auto& s2 = second->pProperty.spacing;
  const auto& s3 = third->pProperty.spacing;
  EXPECT_NEAR(72 + s1.before + 9.6, 100, 0.05);
  const double firstBottom = 72 + s1.before + 12 + s1.after;
  EXPECT_NEAR(firstBottom + s2.before + 9.6, 140, 0.05) << "the break adds nothing between them";
  EXPECT_NEAR(140 - 9.6 + 12 + s3.before + 9.6, 160, 0.05);
  EXPECT_EQ(s1.after, 3) << "the space after stays where it was";
}

// A text line whose exact line is lower than its text may be written (lines
// that overlap on the page share their height) is written at least 5 pt high,
// or as high as its small print. The page's stacking counts it so: what it
// gains comes out of the room below it, and the next line's base line still
// lands where the page has it; counted at its own height, every line below it
// stood lower than the page has it.
TEST(VQDocxPageTest, ALineLowerThanItsTextStandsAsWritten) {
  struct Case {
    const char* name;
    float size, line, after;
    double written, afterWritten;
  };
  const Case cases[] = {
      {"10 pt text on a 1 pt line, room below it", 10, 1, 3, 5, 0},
      {"10 pt text on a 1 pt line, more room below", 10, 1, 6, 5, 2},
      {"3 pt small print keeps its pitch", 3, 1, 0, 3, 0},
      {"a line as high as its text", 10, 12, 0, 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = makePage(1, 1);
    page.sectProperty.pgMar.top = 36;
    auto first = textParagraph(150, c.after), second = textParagraph(200, 0);
    first->pProperty.spacing.line = c.line;
    // Its line holds its run, as a line of the page does.
    auto run = std::dynamic_pointer_cast<vq::VQDocxRunText>(first->writeRunGroups().front().front());
    run->mutableRProperty().sz = c.size;
    run->ctmInfo.yBase = 150;
    first->lineArray.front()->setRunTextArray({run});
    auto section = std::make_shared<vq::VQDocxPageSection>();
    section->allWriteXMLObjects = {first, second};
    page.allPageSectionArray = {section};
    page.placeBaseLines();

    const auto& s1 = first->pProperty.spacing;
    const auto& s2 = second->pProperty.spacing;
    EXPECT_FLOAT_EQ(s1.line, c.written);
    EXPECT_NEAR(s1.after, c.afterWritten, 0.01);
    EXPECT_NEAR(36 + s1.before + 0.8 * s1.line, 150, 0.05);
    EXPECT_NEAR(36 + s1.before + s1.line + s1.after + s2.before + 9.6, 200, 0.05);
  }
}

// A one-row line that comes out later than the page has it (the lines above
// it overlap on the page and stand one below another in the flow) is made
// lower, down to three quarters of its height: its base line comes up by
// four fifths of what it gives, and the lines below it start higher. A
// paragraph of several rows keeps its lines.
TEST(VQDocxPageTest, ALateLineCatchesUpWithThePage) {
  struct Case {
    const char* name;
    double secondBase;
    size_t rows;
    double written, landsAt;
  };
  const Case cases[] = {
      {"2 pt late: the line gives 2.5 pt and lands in place", 110, 1, 9.5, 110},
      {"4 pt late: it gives at most a quarter and lands 1.6 pt late", 108, 1, 9, 109.6},
      {"in place: nothing changes", 114, 1, 12, 114},
      {"a paragraph of two rows keeps its lines", 110, 2, 12, 112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = makePage(1, 1);
    page.sectProperty.pgMar.top = 36;
    auto first = textParagraph(100, 0), second = textParagraph(c.secondBase, 0), third = textParagraph(140, 0);
    if (c.rows == 2) second->writeRunGroups().push_back(second->writeRunGroups().front());
    auto section = std::make_shared<vq::VQDocxPageSection>();
    section->allWriteXMLObjects = {first, second, third};
    page.allPageSectionArray = {section};
    page.placeBaseLines();

    const auto& s1 = first->pProperty.spacing;
    const auto& s2 = second->pProperty.spacing;
    const auto& s3 = third->pProperty.spacing;
    EXPECT_NEAR(s2.line, c.written, 0.01);
    const double secondTop = 36 + s1.before + s1.line + s1.after + s2.before;
    EXPECT_NEAR(secondTop + 0.8 * s2.line, c.landsAt, 0.05);
    const double thirdTop = secondTop + static_cast<double>(c.rows) * s2.line + s2.after + s3.before;
    EXPECT_NEAR(thirdTop + 0.8 * s3.line, 140, 0.05) << "the line below lands in place";
  }
}

// An inline table right below a blank line stands where the page has it:
// the blank line grows by what the table would come early and gives back
// what it would come late, from the top of its column where a column break
// opens it. The text below the table is placed again from its foot.
TEST(VQDocxPageTest, AnInlineTableBelowABlankLineStandsWhereThePageHasIt) {
  struct Case {
    const char* name;
    double blank;  // the blank line above the table as the section wrote it
    bool columnBreak;
    double tableTop;
  };
  const Case cases[] = {
      {"the blank line was short", 70, false, 130},
      {"the blank line was tall", 90, false, 130},
      {"at the head of the second column", 3, true, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = makePage(1, 1);
    page.sectProperty.pgMar.top = 36;
    auto text = textParagraph(50, 0), below = textParagraph(c.tableTop + 60, 0);
    auto blank = std::make_shared<vq::VQDocxParagraph>();
    blank->pProperty = vq::VQDocxParagraph::ExactLinePProperty(c.blank, 0, 0, 0);
    blank->breakColumn = c.columnBreak;
    // Inline: it carries no position.
    auto table = vqtest::Table(100, c.tableTop, 200, 40);
    table->tblProperty.tblpPr = vq::VQDocx_TblpPr{};
    auto section = std::make_shared<vq::VQDocxPageSection>();
    section->allWriteXMLObjects = {text, blank, table, below};
    // Two columns: the break starts the second one at the columns' top,
    // below the space before the first column's first paragraph.
    if (c.columnBreak) section->paragraphGroupArray = {{text}, {blank, table, below}};
    page.allPageSectionArray = {section};
    page.placeBaseLines();

    const auto& s1 = text->pProperty.spacing;
    const double columnTop = 36 + s1.before + (c.columnBreak ? 0 : s1.line + s1.after);
    EXPECT_NEAR(columnTop + blank->pProperty.spacing.line, c.tableTop, 0.05);
    const auto& s3 = below->pProperty.spacing;
    EXPECT_NEAR(c.tableTop + 40 + s3.before + 9.6, c.tableTop + 60, 0.05);
  }
}
