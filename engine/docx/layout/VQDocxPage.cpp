#include "docx/layout/VQDocxPage.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "common/VQAccents.h"
#include "common/VQBidi.h"
#include "common/VQFractions.h"
#include "common/VQPageClock.h"
#include "common/VQRadicals.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxDocument.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {
namespace {

// Paper sizes, in points, upright.
struct Paper {
  double width, height;
};
constexpr std::array<Paper, 5> kPapers{{
    {595.276, 841.89},   // A4
    {841.89, 1190.551},  // A3
    {419.528, 595.276},  // A5
    {612, 792},          // Letter
    {612, 1008},         // Legal
}};
// How near a page must come to a paper size, each way, in points.
constexpr double kPaperSlack = 0.5;
constexpr double kPaperExact = 0.01;

// A page a hair off a paper size (Chromium prints A4 a third of a point
// narrow) is laid out by word processors on that paper itself; written as
// the paper, the columns and right indents measured on it are those the
// reader lays out, where the extra third of a point moved every column
// right of the first off its text.
std::pair<double, double> paperSize(double width, double height) {
  for (const Paper& paper : kPapers)
    for (const auto& [w, h] : {std::pair{paper.width, paper.height}, std::pair{paper.height, paper.width}})
      if (std::fabs(width - w) <= kPaperSlack && std::fabs(height - h) <= kPaperSlack)
        // A page that is the paper, to the hundredth of a point its figures
        // are given in, keeps its own.
        return std::fabs(width - w) < kPaperExact && std::fabs(height - h) < kPaperExact ? std::pair{width, height}
                                                                                         : std::pair{w, h};
  return {width, height};
}

}  // namespace

VQDocxPage::VQDocxPage(double width, double height, const AffineTransform& pageTransform, int64_t pdfPageIndex,
                       int64_t wordPageIndex, bool isFirstPage, bool isLastPage)
    : pgBorders(VQDocxUtilities::defaultPageBordersNone()),
      sectProperty(VQDocxUtilities::defaultSectPropertyHiden()),
      currentPageTransform_(pageTransform),
      pdfPageIndex_(pdfPageIndex),
      wordPageIndex_(wordPageIndex),
      isFirstPage_(isFirstPage),
      isLastPage_(isLastPage),
      tableParser_(std::make_unique<VQDocxTableParser>()) {
  // Every page ends its own continuous section, so each keeps its size.
  sectProperty.shouldWrite = 1;
  sectProperty.type = 1;
  const auto [paperWidth, paperHeight] = paperSize(width, height);
  sectProperty.pgSz.w = static_cast<float>(paperWidth);
  sectProperty.pgSz.h = static_cast<float>(paperHeight);
}

VQDocxPage::~VQDocxPage() = default;

std::shared_ptr<VQDocxPage> VQDocxPage::clone() const {
  auto copy = std::make_shared<VQDocxPage>(sectProperty.pgSz.w, sectProperty.pgSz.h, currentPageTransform_,
                                           pdfPageIndex_, wordPageIndex_, isFirstPage_, isLastPage_);
  copy->pgBorders = pgBorders;
  copy->sectProperty = sectProperty;
  copy->moreOptions_ = moreOptions_;
  return copy;
}

std::string VQDocxPage::collectImageWithPath(const std::string& imagePath) {
  if (!documentHandle_ || imagePath.empty()) return {};
  std::string id = documentHandle_->collectImageWithPath(imagePath);
  if (std::find(collectedImagePaths_.begin(), collectedImagePaths_.end(), imagePath) == collectedImagePaths_.end())
    collectedImagePaths_.push_back(imagePath);
  return id;
}

void VQDocxPage::removeAllCollectedImages() {
  if (documentHandle_ && !collectedImagePaths_.empty())
    documentHandle_->removeCollectedImageWithRunImages(collectedImagePaths_);
  collectedImagePaths_.clear();
}

void VQDocxPage::setTableParser(std::unique_ptr<VQDocxTableParser> parser) {
  tableParser_ = parser ? std::move(parser) : std::make_unique<VQDocxTableParser>();
}

int VQDocxPage::autoRotationOfPDFPage() const {
  // A page whose text stands mostly in turned boxes is a page shown turned:
  // it is captured again turned upright, so that its text flows as text.
  size_t inBoxes = 0;
  for (const auto& box : allRunTextBoxArray) inBoxes += box->allRunTextArray().size();
  if (inBoxes <= 2 || inBoxes <= allRunTextArray.size()) return 0;
  return VQDocxRunTextBox::RotationOfRunTextBoxArray(allRunTextBoxArray);
}

std::shared_ptr<VQDocxParagraph> VQDocxPage::cachedTextBoxNewParagraph() {
  auto paragraph = std::make_shared<VQDocxParagraph>();
  if (const auto last = cachedTextBoxLastParagraph()) {
    last->resolvePProperty();
    paragraph->pProperty = last->pProperty;
    paragraph->rProperty = last->rProperty;
  }
  cachedTextBoxParagraphs.push_back(paragraph);
  return paragraph;
}

std::shared_ptr<VQDocxParagraph> VQDocxPage::cachedTextBoxLastParagraph() const {
  return cachedTextBoxParagraphs.empty() ? nullptr : cachedTextBoxParagraphs.back();
}

double VQDocxPage::cachedTextBoxHeight() const {
  double height = 0;
  for (const auto& paragraph : cachedTextBoxParagraphs) height += paragraph->pProperty.spacing.line;
  return height;
}

double VQDocxPage::cachedTextBoxWidthMax() const {
  float widest = 0;
  for (const auto& paragraph : cachedTextBoxParagraphs)
    widest = std::max(widest, static_cast<float>(paragraph->allTextWidth_FirstLine()));
  return widest;
}

void VQDocxPage::joinAccentsToLetters() {
  // An accent drawn as a glyph of its own over a letter (TeX's, the stroke
  // of its ł) joins that letter, a glyph of the page's runs each: the letter
  // takes the accented text, and a word gap seen before either.
  VQJoinAccentRuns(
      allRunTextArray, [](const auto& r) -> std::string_view { return r->runText(); },
      [](const auto& r) {
        return VQGlyphSpan{r->ctmInfo.xLeft, r->ctmInfo.xRight, r->ctmInfo.yTop, r->ctmInfo.yBottom};
      },
      [](auto& letter, const auto& accent, std::string text) {
        letter->setRunText(std::move(text));
        letter->wordGapBefore = letter->wordGapBefore || accent->wordGapBefore;
      });
}

void VQDocxPage::readAmountsWithTheirRows() {
  if (std::none_of(allRunTextArray.begin(), allRunTextArray.end(),
                   [](const auto& r) { return bidi::HasRightToLeft(r->runText()); }))
    return;
  // The page's upright runs by row (base line in whole points), left to
  // right: the runs of one row that stand less than an em apart are one part
  // of it (a cell's text, a phrase), read as a line of its own. Tables and
  // blocks take the runs apart later, so the rows are read here, while the
  // page's runs are all together.
  std::vector<VQDocxRunText*> runs;
  for (const auto& r : allRunTextArray)
    if (r->ctmInfo.rotation == 0 && !r->ctmInfo.flip && std::isfinite(r->ctmInfo.yBase) &&
        std::isfinite(r->ctmInfo.xLeft))
      runs.push_back(r.get());
  const auto row = [](const VQDocxRunText* r) { return std::floor(r->ctmInfo.yBase); };
  std::stable_sort(runs.begin(), runs.end(), [&](const VQDocxRunText* a, const VQDocxRunText* b) {
    return row(a) != row(b) ? row(a) < row(b) : a->ctmInfo.xLeft < b->ctmInfo.xLeft;
  });
  bidi::RowDirections rows;
  std::vector<std::pair<size_t, size_t>> letterless;  // parts of figures and signs alone
  std::vector<std::string_view> pieces;
  for (size_t from = 0; from < runs.size();) {
    size_t to = from + 1;
    double right = runs[from]->ctmInfo.xRight;
    while (to < runs.size() && row(runs[to]) == row(runs[from]) &&
           runs[to]->ctmInfo.xLeft - right < std::fabs(runs[to]->ctmInfo.fontSize.width)) {
      right = std::max(right, runs[to]->ctmInfo.xRight);
      ++to;
    }
    pieces.clear();
    for (size_t k = from; k < to; ++k) pieces.push_back(runs[k]->runText());
    if (rows.note(runs[from]->ctmInfo.yBase, pieces, bidi::LineDirection(pieces))) letterless.emplace_back(from, to);
    from = to;
  }
  for (const auto& [from, to] : letterless)
    if (rows.readsRightToLeft(runs[from]->ctmInfo.yBase))
      for (size_t k = from; k < to; ++k) runs[k]->readsWithRightToLeftRow = true;
}

void VQDocxPage::settleHangingRadicals() {
  // A radical sign that hangs from the rule over its radicand (TeX's) goes
  // on the radicand's base line, where a text face draws it beside the
  // radicand, instead of a line above it.
  const auto drops = VQFindHangingRadicals(
      allRunTextArray.size(), [&](size_t i) -> std::string_view { return allRunTextArray[i]->runText(); },
      [&](size_t i) {
        const VQPDF_CTMInfo& c = allRunTextArray[i]->ctmInfo;
        return c.rotation == 0 ? VQRadicalSpan{c.xLeft, c.xRight, c.yTop, c.yBottom, c.yBase} : VQRadicalSpan{};
      });
  for (const VQRadicalDrop& d : drops) VQPDFMovePlacement(allRunTextArray[d.radical]->ctmInfo, 0, d.drop);
}

void VQDocxPage::settleStackedFractions() {
  // A fraction stacked over its bar (TeX's displayed one) is read in its
  // equation's line, numerator then denominator where the bar stands,
  // instead of a paragraph above the equation and one below it. The bar
  // would strike through the fraction's text there: it goes. A fraction
  // that would have to be pressed to clear the text after it (one inside
  // brackets in a line of text) stays stacked, as the page shows it: its
  // line's text would stand pressed together.
  std::vector<VQFractionBar> bars;
  std::vector<size_t> barPaths;
  std::vector<VQFractionPost> posts;  // the thin rules down, a table's among them
  constexpr double kThickestBar = 2;
  for (size_t k = 0; k < allRunPathArray.size(); ++k) {
    const Rect r = allRunPathArray[k]->displayRect();
    if (r.size.width <= kThickestBar && r.size.height > 2 * r.size.width)
      posts.push_back({r.origin.x + r.size.width / 2, r.origin.y, r.origin.y + r.size.height});
    if (!(r.size.height <= kThickestBar) || !(r.size.width > 2 * r.size.height)) continue;
    bars.push_back({r.origin.x, r.origin.x + r.size.width, r.origin.y + r.size.height / 2});
    barPaths.push_back(k);
  }
  if (bars.empty()) return;
  const auto fractions = VQFindStackedFractions(
      allRunTextArray.size(), [&](size_t i) -> std::string_view { return allRunTextArray[i]->runText(); },
      [&](size_t i) {
        const VQPDF_CTMInfo& c = allRunTextArray[i]->ctmInfo;
        constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
        return c.rotation == 0 && c.flip == 0 ? VQFractionSpan{c.xLeft, c.xRight, c.yTop, c.yBottom, c.yBase}
                                              : VQFractionSpan{kNowhere, kNowhere, 0, 0, kNowhere};
      },
      bars, std::move(posts));
  if (fractions.empty()) return;
  // The bars taken off, by their place among the page's paths.
  std::vector<char> gone(allRunPathArray.size(), false);
  for (const VQStackedFraction& fraction : fractions) {
    if (std::any_of(fraction.glyphs.begin(), fraction.glyphs.end(),
                    [](const VQFractionGlyph& g) { return g.scale < 1; }))
      continue;
    gone[barPaths[fraction.bar]] = true;
    for (const VQFractionGlyph& g : fraction.glyphs) {
      VQDocxRunText& run = *allRunTextArray[g.glyph];
      VQPDF_CTMInfo& c = run.ctmInfo;
      const double width = c.xRight - c.xLeft;
      VQPDFMovePlacement(c, g.left - c.xLeft, g.base - c.yBase);
      // Its left edge stands exactly where the fraction puts it, pressed
      // to its scale from there.
      c.xLeft = c.frame.origin.x = g.left;
      c.xRight = g.left + width * g.scale;
      c.frame.size.width *= g.scale;
      run.textWidth *= g.scale;
    }
  }
  size_t kept = 0;
  for (size_t k = 0; k < allRunPathArray.size(); ++k)
    if (!gone[k]) allRunPathArray[kept++] = std::move(allRunPathArray[k]);
  allRunPathArray.resize(kept);
}

void VQDocxPage::removeSoftMaskRuns() {
  // A soft mask's content only shapes another picture's transparency; it is
  // never page content of its own.
  auto isMask = [](const auto& run) { return run->isExtGStateSMask; };
  std::erase_if(allRunImageArray, isMask);
  std::erase_if(allRunPathArray, isMask);
}

void VQDocxPage::updateAllPDFScanIndex(bool keepLengths) {
  // The page holds its runs throughout: plain pointers number them without
  // taking and giving back a share of each, several times a page. Each kind
  // comes mostly in scan order already and is put in order on its own (only
  // where it is not); the kinds are then numbered together by taking, again
  // and again, the next run of the smallest index, the earlier kind's of
  // equals. That is all of them sorted at once, equal indexes keeping the
  // kinds' order, without sorting what is in order or gathering them first.
  using Keyed = std::pair<uint64_t, VQDocxRun*>;
  std::array<std::vector<Keyed>, 5> kinds;
  size_t kind = 0;
  const auto list = [&](const auto& runs) {
    std::vector<Keyed>& keyed = kinds[kind++];
    keyed.reserve(runs.size());
    for (const auto& run : runs) keyed.emplace_back(run->pdfScanIndex(), run.get());
    const auto before = [](const Keyed& a, const Keyed& b) { return a.first < b.first; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), before)) std::stable_sort(keyed.begin(), keyed.end(), before);
  };
  list(allRunTextBoxArray);
  list(allRunTextArray);
  list(allRunImageArray);
  list(allRunPathArray);
  list(allTableArray);
  struct Cursor {
    const Keyed* at;
    const Keyed* end;
  };
  std::vector<Cursor> cursors;
  for (const auto& keyed : kinds)
    if (!keyed.empty()) cursors.push_back({keyed.data(), keyed.data() + keyed.size()});
  uint64_t counter = 0;
  while (!cursors.empty()) {
    size_t next = 0;
    for (size_t k = 1; k < cursors.size(); ++k)
      if (cursors[k].at->first < cursors[next].at->first) next = k;
    // The kind taken from goes on while its runs come before the other
    // kinds' next ones: before an earlier kind's, and no later than a later
    // kind's. The text of a page is most of its runs, a stretch at a time.
    bool earlier = false, later = false;
    uint64_t earlierFirst = 0, laterFirst = 0;
    for (size_t k = 0; k < cursors.size(); ++k) {
      if (k == next) continue;
      const uint64_t first = cursors[k].at->first;
      bool& have = k < next ? earlier : later;
      uint64_t& least = k < next ? earlierFirst : laterFirst;
      if (!have || first < least) least = first;
      have = true;
    }
    Cursor& cursor = cursors[next];
    do {
      VQDocxRun* run = cursor.at->second;
      run->setPdfScanIndex(counter);
      if (!keepLengths) run->pdfScanLength = 1;
      counter += run->pdfScanLength;
      ++cursor.at;
    } while (cursor.at != cursor.end && (!earlier || cursor.at->first < earlierFirst) &&
             (!later || cursor.at->first <= laterFirst));
    if (cursor.at == cursor.end) cursors.erase(cursors.begin() + static_cast<std::ptrdiff_t>(next));
  }
  VQDocxRunText::UpdateRunTextArrayPDFScanIndex(allRunTextArray, keepLengths);
}

void VQDocxPage::processPDFPage() {
  const bool replaceFonts = moreOptions_.wordOptions.isNeedReplaceFont;
  const std::function<void()> steps[] = {
      [&] { joinAccentsToLetters(); },
      [&] { settleHangingRadicals(); },
      [&] { settleStackedFractions(); },
      [&] { removeSoftMaskRuns(); },
      [&] { readAmountsWithTheirRows(); },
      [&] { updateAllPDFScanIndex(); },
      [&] { optimizeAllRunTextPropertyIfNeed(replaceFonts); },
      [&] { convertImages2ImageIfNeed(); },
      [&] { filterAllRunPathArray(); },
      [&] { convertPathsForUnderLineIfNeed(); },
      [&] { convertPathsForHighLightIfNeed(); },
      [&] { convertPath2TableIfNeed(); },
      [&] { convertAnnotion2TextBox(); },
      [&] { removeRepeatedTextBoxText(); },
      [&] { filterAllRunTextArray(); },
      [&] { createPageWithColumn(); },
      [&] { addBlankSectionIfNeed(); },
      [&] { convertShapes2ImageIfNeed(); },
      [&] { _insertFloatRunPicts(); },
      [&] { creatOutlineIfNeed(); },
      [&] { createXMLObjects(); },
  };
  // Each step asks the page's clock first: a page past its time, or a
  // stopped conversion, is laid out no further.
  for (const auto& step : steps) {
    VQPageClock::Check();
    step();
  }
}

void VQDocxPage::convertPath2TableIfNeed() {
  // Ruled tables found among the paths: their rules and their text leave the
  // page, which writes them as tables instead.
  if (allRunPathArray.empty()) {
    allTableArray.clear();
    return;
  }
  // Crowded drawings (maps, charts of many points) hold no ruled table
  // worth the quadratic search.
  if (allRunPathArray.size() > 3000) return;
  VQDocxTableParser& parser = *tableParser_;
  parser.setSuperPage(this);
  parser.setPageSize(sectProperty.pgSz.w, sectProperty.pgSz.h);
  VQDocxRunPath::Array candidates = allRunPathArray;
  for (auto find :
       {&VQDocxRunPath::FindAloneRects, &VQDocxRunPath::FindSmallRects, &VQDocxRunPath::FindAnnotionlPaths}) {
    const VQDocxRunPath::Array found = find(candidates);
    std::erase_if(candidates,
                  [&](const auto& path) { return std::find(found.begin(), found.end(), path) != found.end(); });
  }
  parser.begainPage();
  for (const auto& path : candidates) parser.addRunPathIfNeed(path);
  VQDocxTable::Array tables = parser.createTablesWithPage(*this);
  // The border found is read before endPage forgets it.
  if (parser.pgBorders_offsetFrom() != 0) {
    pgBorders_offsetFrom = parser.pgBorders_offsetFrom();
    pgBorders = parser.pgBorders();
  }
  parser.clearTableLineInvalidRunPaths();
  parser.endPage();
  allTableArray = std::move(tables);

  std::erase_if(allRunPathArray, [](const auto& path) { return path->isTableLine; });
  VQDocxRun::SortByScanIndex(allRunPathArray);
  std::vector<const VQDocxRunText*> owned;
  for (const auto& table : allTableArray) {
    for (const auto& text : table->allRunTextArray()) owned.push_back(text.get());
    for (const auto& sub : table->allSubTableArray())
      for (const auto& text : sub->allRunTextArray()) owned.push_back(text.get());
  }
  std::sort(owned.begin(), owned.end());
  std::erase_if(allRunTextArray,
                [&](const auto& text) { return std::binary_search(owned.begin(), owned.end(), text.get()); });
  updateAllPDFScanIndex();
}

void VQDocxPage::createPageWithColumn() {
  createTextColumSets();
  convertDropCapitals2TextBox();
  createPageSections();
}

void VQDocxPage::removeRepeatedTextBoxText() {
  VQDocxRunText::Array kept;
  for (const auto& box : allRunTextBoxArray) {
    for (const auto& paragraph : box->paragraphArray) {
      for (const auto& line : paragraph->lineArray) {
        VQDocxRunText::Array runs;
        for (const auto& run : line->runTextArray()) {
          const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const auto& earlier) {
            // Runs without a placement (font size 0) are never compared.
            return earlier->ctmInfo.fontSize.height > 0 && earlier->isDuplicateRunText(*run);
          });
          if (repeated) continue;
          runs.push_back(run);
          kept.push_back(run);
        }
        if (runs.size() != line->runTextArray().size()) line->setRunTextArray(std::move(runs));
      }
      std::erase_if(paragraph->lineArray, [](const auto& line) { return line->runTextArray().empty(); });
    }
    std::erase_if(box->paragraphArray, [](const auto& paragraph) { return paragraph->lineArray.empty(); });
  }
  std::erase_if(allRunTextBoxArray,
                [](const auto& box) { return box->paragraphArray.empty() && box->allPageSectionArray.empty(); });
}

void VQDocxPage::insertRunPictArray(const std::vector<std::shared_ptr<VQDocxRunPict>>& picts) {
  if (picts.empty()) return;
  for (const auto& section : allPageSectionArray)
    if (const auto paragraph = section->firstTextParagraph()) {
      paragraph->insertRunPictArray(picts);
      return;
    }
  for (const auto& section : allPageSectionArray)
    if (const auto paragraph = section->firstParagraph()) {
      paragraph->insertRunPictArray(picts);
      return;
    }
  // Floating objects need a paragraph to ride in: a page whose sections have
  // none gets a small blank one at the top of its first section, rather than
  // losing them.
  if (allPageSectionArray.empty()) return;
  VQDocxPageSection& section = *allPageSectionArray.front();
  const auto anchor = section.newAnchorParagraph();
  if (!anchor) return;
  if (section.paragraphGroupArray.empty()) section.paragraphGroupArray.emplace_back();
  auto& colum = section.paragraphGroupArray.front();
  colum.insert(colum.begin(), anchor);
  anchor->insertRunPictArray(picts);
}

void VQDocxPage::writePageBegin() { tableParser_->setSuperPage(this); }

void VQDocxPage::writePageWithXMLWriter(XMLFileWriter& writer) {
  writePDFPageBookmark(writer);
  for (const auto& section : allPageSectionArray)
    if (section) section->writeWithXMLWriter(writer);
}

void VQDocxPage::writePDFPageBookmark(XMLFileWriter& writer) const {
  // The bookmark marks where the page starts in the flowing document, so a
  // reader can jump to "page N" of the output.
  const std::string id = fmt::format("{}", wordPageIndex_);
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "bookmarkStart");
  writer.writeAttributeWithNamespace(gl_namespace_xmlns_w, "id", id);
  writer.writeAttributeWithNamespace(gl_namespace_xmlns_w, "name", id);
  writer.writeEndElement();
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "bookmarkEnd");
  writer.writeAttributeWithNamespace(gl_namespace_xmlns_w, "id", id);
  writer.writeEndElement();
}

void VQDocxPage::writePageEnd() { tableParser_->setSuperPage(nullptr); }

}  // namespace vq
