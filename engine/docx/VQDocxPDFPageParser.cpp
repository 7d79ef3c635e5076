#include "docx/VQDocxPDFPageParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/VQPageClock.h"
#include "docx/capture/VQDocxMeasures.h"
#include "docx/capture/VQDocxRunText.h"
#include "docx/capture/VQDocxRunTextBox.h"
#include "docx/capture/VQDocxRunTextPath.h"
#include "docx/layout/VQDocxPage.h"
#include "docx/tables/VQDocxRuledTableParser.h"
#include "fonts/VQPDFFont.h"
#include "fonts/VQPDFFontDescriptor.h"
#include "fonts/VQPDFFontUtilities.h"
#include "office/docx/VQDocxDocument.h"
#include "office/docx/VQDocxUtilities.h"
#include "pdf/VQPDFConentParser.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/VQPDFWordGaps.h"
#include "pdf/raster/VQPDFExporterRaster.h"
#include "platform/text/Utf8.h"

namespace vq {
namespace {

// Along a turned line, a gap wider than this many ems parts the text into
// boxes of their own.
constexpr double kFarApartEms = 3;

// Glyphs whose base lines are this share of the type apart stand on one
// line.
constexpr double kSameLineShare = 0.25;
// The widest blank margin a page's printable area leaves at its edge.
constexpr double kPrintableMargin = 36;
// How far past a line's end, in ems, a glyph drawn next may stand and go on
// with it: a word drawn from its right end (Hebrew, Arabic) starts a word's
// width and a gap away.
constexpr double kRunOnEms = 40;

bool isLoneControlCharacter(std::string_view text) {
  return text.size() == 1 && static_cast<unsigned char>(text[0]) < 32;
}

// What a first text of a page may not consist of alone: white space, line
// breaks and control characters.
bool hasVisibleCharacter(std::string_view text) {
  for (const char32_t c : text::utf8ToCodePoints(text))
    if (!docxmeasure::isBlankOrControl(c)) return true;
  return false;
}

// A placement made from a degenerate matrix carries no usable position; a
// run built from it would write NaN into the document.
bool isFinite(const VQPDF_CTMInfo& m) {
  // Asked twice for every glyph: a value that is no number or infinite
  // makes its product with zero no number, and the sum of the products
  // stays zero only when every value is finite.
  const auto z = [](double v) { return v * 0.0; };
  const double sum = z(m.rotation) + z(m.yTop) + z(m.yBase) + z(m.yBottom) + z(m.xBase) + z(m.xLeft) + z(m.xRight) +
                     z(m.topLeft.x) + z(m.topLeft.y) + z(m.bottomLeft.x) + z(m.bottomLeft.y) + z(m.fontSize.width) +
                     z(m.fontSize.height) + z(m.frame.origin.x) + z(m.frame.origin.y) + z(m.frame.size.width) +
                     z(m.frame.size.height);
  return sum == 0;
}

}  // namespace

VQDocxPDFPageParser::VQDocxPDFPageParser(std::shared_ptr<VQDocxDocument> document, const VQPDFOptions& moreOptions,
                                         std::shared_ptr<VQPDFFontCache> fontCache)
    : documentHandle_(std::move(document)), moreOptions_(moreOptions), capture_([&] {
        VQPDFPageCaptureSettings settings;
        settings.annotations = moreOptions.isParserAnnots != 0;
        settings.fontCache = std::move(fontCache);
        return settings;
      }()) {}

VQDocxPDFPageParser::~VQDocxPDFPageParser() = default;

std::shared_ptr<VQDocxPage> VQDocxPDFPageParser::newPage(double width, double height,
                                                         const AffineTransform& pageTransform, int64_t pdfPageIndex,
                                                         int64_t toPageIndex, bool isFirstPage, bool isLastPage) {
  auto docxPage =
      std::make_shared<VQDocxPage>(width, height, pageTransform, pdfPageIndex, toPageIndex, isFirstPage, isLastPage);
  docxPage->setTableParser(std::make_unique<VQDocxRuledTableParser>());
  return docxPage;
}

bool VQDocxPDFPageParser::convertPDFPage(const std::optional<pdf::Page>& page, int64_t toPageIndex, bool isFirstPage,
                                         bool isLastPage) {
  if (!page) return false;
  capture_.setCancelFlag(isShouldCancel);
  // A page whose text takes longer to lay out than the page time limit
  // fails alone, and a stop ends the page's work at once.
  const VQPageWorkEnd end = VQPageClock::Run(isShouldCancel, page->number(), [&] {
    setUpCurrentPageInfo(*page, 0);
    isNotScanTextYet_ = true;
    reDoContentPDFParser(*page, toPageIndex, isFirstPage, isLastPage);
    if (const int angle = currentPage_->autoRotationOfPDFPage(); angle > 0) {
      // The first capture is dropped whole: what it registered with the
      // document goes with it, so that the package holds only what the kept
      // capture uses.
      currentPage_->removeAllCollectedImages();
      forgetAllImageFiles();
      setUpCurrentPageInfo(*page, angle);
      reDoContentPDFParser(*page, toPageIndex, isFirstPage, isLastPage);
    }
    capture_.endPage();
    // (The text of a page past its time was left out as it came.)
    VQPageClock::Check();
    currentPage_->processPDFPage();
  });
  if (end == VQPageWorkEnd::Done) return true;
  capture_.endPage();
  // Nothing of the page is written: the pictures it gave the document go.
  if (currentPage_) {
    currentPage_->removeAllCollectedImages();
    forgetAllImageFiles();
    removeForgottenImageFiles();
  }
  return end == VQPageWorkEnd::Stopped;
}

void VQDocxPDFPageParser::setUpCurrentPageInfo(const pdf::Page& page, int angle) { capture_.beginPage(page, angle); }

void VQDocxPDFPageParser::beginPass(int64_t pdfPageIndex, int64_t toPageIndex, bool isFirstPage, bool isLastPage) {
  // A pass may have a page set-up of its own (turned), which moves every
  // clip path's place on the page.
  haveVisibleArea_ = false;
  fillRuleWork_ = VQFillRule::PageWork();
  shownLine_.reset();
  const Rect& crop = currentPageCropBox();
  currentPage_ = newPage(crop.size.width, crop.size.height, currentPageTransform(), pdfPageIndex, toPageIndex,
                         isFirstPage, isLastPage);
  currentPage_->setDocumentHandle(documentHandle_);
  currentPage_->setMoreOptions(moreOptions_);
  currentPage_->pg_minFontSize = VQDocxPageMinFontSizeStart;
  // The placements of the last glyphs are kept: the first glyph of a pass
  // always starts main text or a new box, so they are never compared.
}

void VQDocxPDFPageParser::reDoContentPDFParser(const pdf::Page& page, int64_t toPageIndex, bool isFirstPage,
                                               bool isLastPage) {
  beginPass(page.number(), toPageIndex, isFirstPage, isLastPage);
  beginRasterPictures();
  capture_.run(*this);
  endRasterPictures();
  endTextBoxWritingIfNeed();
  endTextPathWritingIfNeed();
  removeForgottenImageFiles();
}

void VQDocxPDFPageParser::beginPageForTesting(const VQPageSetup& setup, int64_t toPageIndex) {
  capture_.beginPage(setup);
  beginPass(1, toPageIndex, toPageIndex < 2, true);
  beginRasterPictures();
}

void VQDocxPDFPageParser::newDocxTextBox(VQPDFConentParser* parser, const std::string& text, const Glyph& glyph) {
  if (isLoneControlCharacter(text)) return;
  const VQPDF_CTMInfo& cur = glyph.placement();
  const VQPDFRenderState& s = glyph.state();
  auto info = std::make_shared<VQDocxTextBoxInfo>();
  info->displayX = cur.topLeft.x;
  info->displayY = cur.topLeft.y;
  info->displayWidth = std::fabs(currentPage_->pageWidth() - cur.topLeft.x);
  info->displayHeight = std::fabs(currentPage_->pageHeight() - cur.topLeft.y);
  info->stroked = false;
  info->filled = false;
  info->strokeweight = 1.0;
  info->strokeDashPattern = s.lineDashPattern;
  info->strokeDashPhase = s.lineDashPhase;
  info->strokecolor = s.currentStrokeColor();
  info->fillcolor = s.currentFillColor();
  info->rotation = snappedRotation(cur.rotation);
  currentPage_->isUsingTextBox = true;
  currentPage_->cachedTextBoxInfo = std::move(info);
  textBoxOrigin_ = Point{cur.xBase, cur.yBase};
  currentPage_->cachedTextBoxParagraphs.clear();
  startTextBoxParagraph(cur.fontSize.height, 0);
  appendDocxTextBox(parser, text, glyph);
}

void VQDocxPDFPageParser::startTextBoxParagraph(double line, double indentLeft) {
  currentPage_->cachedTextBoxNewParagraph()->pProperty = VQDocxParagraph::ExactLinePProperty(line, indentLeft, 0, 0);
}

void VQDocxPDFPageParser::appendDocxTextBox(VQPDFConentParser* parser, const std::string& text, const Glyph& glyph,
                                            double gap) {
  const VQPDF_CTMInfo& cur = glyph.placement();
  VQDocxTextBoxInfo& info = *currentPage_->cachedTextBoxInfo;
  const auto paragraph = currentPage_->cachedTextBoxLastParagraph();
  auto run = newRunText(parser, text, glyph);
  // The placement is kept so that text painted twice at one place (as for
  // fake bold) can be told apart from text that repeats elsewhere.
  run->ctmInfo = cur;
  run->textWidth = 0;
  run->spaceWidth = 0;
  run->insideSpacing = 0;
  run->outsideSpacing = 0;
  paragraph->addRunTextArray({run});
  paragraph->pProperty.spacing.line =
      std::max(paragraph->pProperty.spacing.line, static_cast<float>(cur.fontSize.height));

  takeNextPlacement(glyph);
  const VQPDF_CTMInfo& next = nextCharCTMInfo_;
  if (!glyph.isBlank()) textBoxInkEnd_ = Point{next.xBase, next.yBase};
  // The box grows with its text on the side the text runs to.
  if (info.rotation == 90) info.displayX = std::max(info.displayX, next.xRight);
  else if (info.rotation == 180) info.displayY = std::min(info.displayY, next.yBottom);
  else if (info.rotation == 270) info.displayX = std::min(info.displayX, next.topLeft.x);
  const bool upright = info.rotation == 90 || info.rotation == 270;
  const double advance =
      upright ? std::fabs(next.topLeft.y - cur.topLeft.y) : std::fabs(next.topLeft.x - cur.topLeft.x);
  if (std::isfinite(advance)) run->textWidth += advance;
  if (gap > 0 && std::isfinite(gap)) run->textWidth += gap;
}

void VQDocxPDFPageParser::usingDocxTextBox(VQPDFConentParser* parser, const std::string& text, const Glyph& glyph) {
  const VQPDF_CTMInfo& cur = glyph.placement();
  const float rotation = snappedRotation(cur.rotation);
  const VQDocxTextBoxInfo& info = *currentPage_->cachedTextBoxInfo;
  auto leaveBox = [&] {
    endTextBoxWritingIfNeed();
    resetNextPlacementToMainText();
    usingDocxMainText(parser, text, glyph);
  };
  if (rotation != static_cast<float>(info.rotation) || cur.flip) {
    endTextBoxWritingIfNeed();
    if (!cur.flip && (rotation == 90 || rotation == 270)) {
      newDocxTextBox(parser, text, glyph);
    } else {
      resetNextPlacementToMainText();
      usingDocxMainText(parser, text, glyph);
    }
    return;
  }
  // Where this glyph stands against where the last one left off, measured
  // along the glyph's base line in its reading direction (A, the gap) and
  // across it towards the following lines (B, the line step).
  const AffineTransform& m = glyph.transform();
  const double along = std::hypot(m.a, m.b), across = std::hypot(m.c, m.d);
  if (!(along > 0) || !(across > 0)) return;
  const double dx = cur.xBase - nextCharCTMInfo_.xBase, dy = cur.yBase - nextCharCTMInfo_.yBase;
  const double gap = (dx * m.a + dy * m.b) / along;
  const double step = -(dx * m.c + dy * m.d) / across;
  if (!std::isfinite(gap) || !std::isfinite(step)) return;

  if (step > 1) {
    // How far the new line starts from where the box's first line started,
    // along the reading direction: a line that starts before it is no
    // paragraph of this box.
    const double ox = cur.xBase - textBoxOrigin_.x, oy = cur.yBase - textBoxOrigin_.y;
    const double indent = (ox * m.a + oy * m.b) / along;
    if (indent >= -0.5 && step < 96) {
      startTextBoxParagraph(step, std::max(0.0, indent));
      appendDocxTextBox(parser, text, glyph);
    } else {
      leaveBox();
    }
    return;
  }
  if (step > -1) {
    const VQPDFRenderState& s = glyph.state();
    const double blank = s.font ? glyph.displayAdvance(s.font->widthOfSpace() * s.fontSize) : 0;
    if (!(gap >= -blank)) {
      leaveBox();
      return;
    }
    // Text set far apart along one turned line (the words of a cut-here
    // line, blanks between them over a page's height) gets a box for each
    // piece at its own place: the blanks, in the face a word processor
    // finds for them, would bring the pieces closer or push them apart.
    const double em = cur.fontSize.height;
    const double sinceInk = ((cur.xBase - textBoxInkEnd_.x) * m.a + (cur.yBase - textBoxInkEnd_.y) * m.b) / along;
    if (!glyph.isBlank() && em > 0 && sinceInk > kFarApartEms * em) {
      dropTrailingTextBoxBlanks();
      endTextBoxWritingIfNeed();
      newDocxTextBox(parser, text, glyph);
      return;
    }
    appendDocxTextBox(parser, blanksForGap(gap, blank) + text, glyph, gap);
    return;
  }
  leaveBox();
}

void VQDocxPDFPageParser::dropTrailingTextBoxBlanks() {
  const auto paragraph = currentPage_->cachedTextBoxLastParagraph();
  const auto line = paragraph ? paragraph->firstRunTextLine() : nullptr;
  if (!line) return;
  VQDocxRunText::Array runs = line->runTextArray();
  const auto blank = [](const std::shared_ptr<VQDocxRunText>& run) {
    return run->runText().find_first_not_of(' ') == std::string::npos;
  };
  const size_t before = runs.size();
  while (runs.size() > 1 && blank(runs.back())) runs.pop_back();
  if (runs.size() != before) line->setRunTextArray(std::move(runs));
}

std::string VQDocxPDFPageParser::blanksForGap(double gap, double blank) {
  // A blank narrower than a hundredth of a point says nothing about the gap;
  // no line of a box needs more blanks than a page is wide.
  constexpr double kMostBlanks = 200;
  if (!(blank > 0.01) || !(gap > 0) || !std::isfinite(gap)) return {};
  const double n = std::floor(gap / blank);
  if (!(n >= 1)) return {};
  return std::string(static_cast<size_t>(std::min(n, kMostBlanks)), ' ');
}

void VQDocxPDFPageParser::endTextBoxWritingIfNeed() {
  if (!currentPage_ || !currentPage_->isUsingTextBox) return;
  std::shared_ptr<VQDocxTextBoxInfo> info = std::move(currentPage_->cachedTextBoxInfo);
  const double widest = currentPage_->cachedTextBoxWidthMax() + 10;
  const double height = currentPage_->cachedTextBoxHeight();
  const bool turned = info->rotation == 90 || info->rotation == 270;
  info->displayWidth = turned ? height : widest;
  info->displayHeight = turned ? widest : height;
  if (const auto last = currentPage_->cachedTextBoxLastParagraph()) last->resolvePProperty();

  const VQPDFRenderState& s = renderingStateStack().topRenderingState();
  auto box = std::make_shared<VQDocxRunTextBox>();
  box->isAnnotion = s.isAnnotionParsering;
  box->pdfAnnotionIndex = s.pdfAnnotionIndex;
  box->setPdfScanIndex(static_cast<uint64_t>(currentPage_->nextRunScanIndex()));
  box->pictZIndex = currentPage_->nextTextBoxZIndex();
  box->paragraphArray = std::move(currentPage_->cachedTextBoxParagraphs);
  box->pictInfo = std::move(info);
  currentPage_->allRunTextBoxArray.push_back(std::move(box));
  currentPage_->isUsingTextBox = false;
  currentPage_->cachedTextBoxInfo.reset();
  currentPage_->cachedTextBoxParagraphs.clear();
}

void VQDocxPDFPageParser::takeNextPlacement(const Glyph& glyph) {
  const VQPDF_CTMInfo& next = glyph.nextPlacement();
  if (!isFinite(next)) return;
  nextCharCTMInfo_ = next;
}

void VQDocxPDFPageParser::resetNextPlacementToMainText() { nextCharCTMInfo_ = mainTextCTMInfo_; }

void VQDocxPDFPageParser::endOpenTextBoxOrPath() {
  if (currentPage_->isUsingTextBox) {
    endTextBoxWritingIfNeed();
    resetNextPlacementToMainText();
  } else if (currentPage_->isUsingTextPath) {
    endTextPathWritingIfNeed();
    resetNextPlacementToMainText();
  }
}

void VQDocxPDFPageParser::newDocxTextPath(VQPDFConentParser* parser, const std::string& text, const Glyph& glyph) {
  const VQPDF_CTMInfo& cur = glyph.placement();
  const VQPDFRenderState& s = glyph.state();
  auto info = std::make_shared<VQDocxTextPathInfo>();
  info->displayX = cur.topLeft.x;
  info->displayY = cur.topLeft.y;
  info->displayWidth = cur.fontSize.width;
  info->displayHeight = cur.fontSize.height;
  info->stroked = false;
  info->filled = true;
  info->strokeweight = 1.0;
  info->strokecolor = s.currentStrokeColor();
  info->fillcolor = s.currentFillColor();
  info->rotation = static_cast<float>(cur.rotation);
  info->flipY = cur.flip != 0;
  info->trim = true;
  info->fitpath = false;
  info->rProperty = currentRProperty(glyph);
  currentPage_->isUsingTextPath = true;
  currentPage_->cachedTextPathInfo = std::move(info);
  currentPage_->cachedTextPathString.clear();
  appendDocxTextPath(parser, text, glyph);
}

void VQDocxPDFPageParser::appendDocxTextPath(VQPDFConentParser*, const std::string& text, const Glyph& glyph) {
  currentPage_->cachedTextPathString += text;
  takeNextPlacement(glyph);
}

void VQDocxPDFPageParser::usingDocxTextPath(VQPDFConentParser* parser, const std::string& text, const Glyph& glyph) {
  const VQPDF_CTMInfo& cur = glyph.placement();
  const VQDocxTextPathInfo& info = *currentPage_->cachedTextPathInfo;
  const auto direction = static_cast<float>(
      std::lround(VQPDFTwoPointDirectionAngle(info.displayX, info.displayY, cur.topLeft.x, cur.topLeft.y)));
  // A glyph continues the path when it keeps the path's turn and mirroring
  // and stands further along the same base line. Angles are compared round
  // the circle, so that 359.9 and 0.1 count as the same direction.
  const auto rotation = static_cast<float>(cur.rotation);
  const bool continues = angleDistance(rotation, static_cast<float>(nextCharCTMInfo_.rotation)) <= 5 &&
                         cur.flip == nextCharCTMInfo_.flip && angleDistance(rotation, direction) <= 5;
  if (continues) {
    // A word gap along the path's base line (the capture's measure, however
    // the path is turned) is a blank, unless a blank glyph stands there.
    const std::string& path = currentPage_->cachedTextPathString;
    if (glyph.wordGapBefore() && !glyph.isBlank() && !path.empty() && path.back() != ' ')
      appendDocxTextPath(parser, " " + text, glyph);
    else appendDocxTextPath(parser, text, glyph);
    return;
  }
  endTextPathWritingIfNeed();
  resetNextPlacementToMainText();
  usingDocxMainText(parser, text, glyph);
}

void VQDocxPDFPageParser::endTextPathWritingIfNeed() {
  if (!currentPage_ || !currentPage_->isUsingTextPath) return;
  std::shared_ptr<VQDocxTextPathInfo> info = std::move(currentPage_->cachedTextPathInfo);
  // The frame is centred on the middle of the path, from its first glyph to
  // the position after its last, and as long as that stretch.
  const double x0 = info->displayX, y0 = info->displayY;
  const double dx = nextCharCTMInfo_.topLeft.x - x0, dy = nextCharCTMInfo_.topLeft.y - y0;
  const double length = std::hypot(dx, dy);
  if (std::isfinite(length)) {
    info->displayWidth = length;
    info->displayX = x0 + dx / 2 - length / 2;
    info->displayY = y0 + dy / 2;
  }
  auto run = std::make_shared<VQDocxRunTextPath>();
  run->setPdfScanIndex(static_cast<uint64_t>(currentPage_->nextRunScanIndex()));
  run->pictZIndex = currentPage_->nextTextBoxZIndex();
  run->runText = std::move(currentPage_->cachedTextPathString);
  run->setRProperty(info->rProperty);
  run->pictInfo = std::move(info);
  currentPage_->allRunTextPathArray.push_back(std::move(run));
  currentPage_->isUsingTextPath = false;
  currentPage_->cachedTextPathInfo.reset();
  currentPage_->cachedTextPathString.clear();
}

float VQDocxPDFPageParser::snappedRotation(float rotation) {
  if (!std::isfinite(rotation)) return 0;
  float r = std::fmod(rotation, 360.0f);
  if (r < 0) r += 360.0f;
  // Only a turn that rounds to a full one is upright from below: text tilted
  // a few degrees clockwise (355 to 359) is drawn as WordArt.
  if (r < 5 || r >= 359.5f) return 0;
  for (const float angle : {90.0f, 180.0f, 270.0f})
    if (angleDistance(r, angle) < 5) return angle;
  return r;
}

float VQDocxPDFPageParser::angleDistance(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

const Rect& VQDocxPDFPageParser::visibleArea(const VQPDFRenderState& state) {
  const auto& clips = state.clipBezierPaths;
  // Every glyph asks: the answer is looked up without building anything.
  const bool same = haveVisibleArea_ && clips == visibleAreaClips_;
  if (same) return visibleArea_;
  const Rect& crop = currentPageCropBox();
  visibleArea_ = clips.empty() ? Rect{{0, 0}, crop.size}
                               : VQPDFExporterRaster::ClipRectInContextSize(crop.size, currentPageTransform(), clips);
  visibleAreaClips_ = clips;
  haveVisibleArea_ = true;
  return visibleArea_;
}

bool VQDocxPDFPageParser::runsOnPastPageEdge(const Glyph& glyph, const Rect& visible) const {
  const VQPDF_CTMInfo& cur = glyph.placement();
  if (!shownLine_ || cur.rotation != 0 || std::fabs(cur.yBase - shownLine_->base) > kSameLineShare * shownLine_->size)
    return false;
  // Reaching past the right edge of the printable area a producer clips
  // its page to, near the page's own edge (a clip well inside the page,
  // round a table's cell, hides what it leaves out), and not far from the
  // line's end.
  const double page = currentPageCropBox().size.width, edge = RectGetMaxX(visible);
  return edge < page && edge >= page - kPrintableMargin && RectGetMaxX(cur.frame) > edge && cur.frame.origin.x >= 0 &&
         cur.frame.origin.x <= shownLine_->right + kRunOnEms * shownLine_->size;
}

void VQDocxPDFPageParser::didScanTextTextOffset(VQPDFConentParser* parser, const std::string& text,
                                                const Size& offset) {
  if (!currentPage_ || text.empty() || VQPageClock::Over()) return;
  const Glyph glyph = capture_.textGlyph(text, offset);
  const VQPDFRenderState& s = glyph.state();
  // Clip paths that leave less than a point either way hide the text.
  const Rect visible = visibleArea(s);
  if (!(visible.size.width >= 1 && visible.size.height >= 1)) return;
  const VQPDF_CTMInfo& cur = glyph.placement();
  if (!isFinite(cur)) return;
  const double size = glyph.fontSize().width;
  if (!(size >= VQPageLeastReadTypeSize(capture_.pageSetup()))) return;
  if (!RectIntersectsRect(cur.frame, visible) && !runsOnPastPageEdge(glyph, visible)) return;
  if (!(static_cast<float>(s.currentFillAlpha()) >= 0.01f)) return;
  if (s.textRenderMode == 3) return;
  if (isShouldCancel && isShouldCancel->load()) return;
  if (isNotScanTextYet_) {
    if (!hasVisibleCharacter(text)) return;
  } else if (isLoneControlCharacter(text)) {
    return;
  }
  if (shownLine_ && std::fabs(cur.yBase - shownLine_->base) <= kSameLineShare * shownLine_->size)
    shownLine_->right = std::max(shownLine_->right, RectGetMaxX(cur.frame));
  else shownLine_ = ShownLine{cur.yBase, size, RectGetMaxX(cur.frame)};
  if (currentPage_->isUsingTextBox) {
    usingDocxTextBox(parser, text, glyph);
    return;
  }
  if (currentPage_->isUsingTextPath) {
    usingDocxTextPath(parser, text, glyph);
    return;
  }
  usingDocxMainText(parser, text, glyph);
}

void VQDocxPDFPageParser::usingDocxMainText(VQPDFConentParser* parser, const std::string& text, const Glyph& glyph) {
  const VQPDF_CTMInfo& cur = glyph.placement();
  if (cur.flip) {
    newDocxTextPath(parser, text, glyph);
    return;
  }
  const float rotation = snappedRotation(cur.rotation);
  if (rotation == 90 || rotation == 180 || rotation == 270) {
    newDocxTextBox(parser, text, glyph);
    return;
  }
  if (rotation != 0) {
    newDocxTextPath(parser, text, glyph);
    return;
  }
  const VQPDF_CTMInfo& next = glyph.nextPlacement();
  if (!isFinite(next)) return;
  // A glyph reaches right as far as its advance takes the pen, and no
  // further than its em: the em of a comma or a point set last on a line is
  // several times its advance and may stand past a page edge cut close to
  // the text while the mark itself is on the page.
  const double reach = std::max(cur.xLeft, std::min(cur.xRight, next.topLeft.x));
  const Rect& crop = currentPageCropBox();
  if (cur.xLeft < 0 || cur.yTop < 0 || cur.yBottom > crop.size.height ||
      (reach > crop.size.width && !runsOnPastPageEdge(glyph, visibleArea(glyph.state()))))
    return;

  const VQPDFRenderState& s = glyph.state();
  // A "blank" wider than a typewriter's (0.6 em) is some other glyph at the
  // blank's code, as symbol fonts have: taking it would glue a bullet to its
  // text. The width is then unknown.
  double blank = 0;
  if (s.font && s.font->bankSpaceCharWidth > 0 && s.font->bankSpaceCharWidth <= kVQPDFMostCredibleBlank)
    blank = glyph.displayWidth(s.fontSize * s.font->bankSpaceCharWidth);
  if (!std::isfinite(blank)) blank = 0;

  isNotScanTextYet_ = false;
  nextCharCTMInfo_ = mainTextCTMInfo_ = next;

  auto run = newRunText(parser, text, glyph);
  run->ctmInfo = cur;
  run->ctmInfo.flip = 0;
  run->ctmInfo.rotation = 0;
  // The run reaches to where the next glyph is expected; a backwards advance
  // gives an empty frame rather than one of negative width.
  const double width = std::max(0.0, next.topLeft.x - cur.xLeft);
  run->ctmInfo.xRight = cur.xLeft + width;
  run->ctmInfo.frame.size.width = width;
  run->textWidth = width;
  run->spaceWidth = blank;
  run->wordGapBefore = glyph.wordGapBefore();
  run->setGapFont(glyph.gapFont());
  currentPage_->allRunTextArray.push_back(std::move(run));
}

std::shared_ptr<VQDocxRunText> VQDocxPDFPageParser::newRunText(VQPDFConentParser* parser, const std::string& text,
                                                               const Glyph& glyph) {
  const VQPDFRenderState& s = glyph.state();
  auto run = std::make_shared<VQDocxRunText>();
  run->isAnnotion = s.isAnnotionParsering;
  run->pdfAnnotionIndex = s.pdfAnnotionIndex;
  const auto index = static_cast<uint64_t>(currentPage_->pg_pageRunCount++);
  run->setPdfScanIndex(index);
  run->textScanIndex = index;
  if (parser) {
    run->pdfScanIndex_BegainText = parser->scanOperatorIndex_BegainText;
    run->pdfScanIndex_ShowText = parser->scanOperatorIndex_ShowText;
  }
  setGlyphRProperty(*run, glyph);
  run->setHorizontalScaling(std::fabs(s.horizontalScaling));
  run->setRunText(text);
  return run;
}

void VQDocxPDFPageParser::setGlyphRProperty(VQDocxRun& run, const Glyph& glyph) {
  const VQPDFRenderState& s = glyph.state();
  if (!s.font) {
    run.setRProperty(currentRProperty(glyph));
    return;
  }
  // What currentRProperty makes the record of, but for the font's own
  // fields, compared by their text.
  const VQPDFFont& font = *s.font;
  const float size = VQPageWrittenTypeSize(capture_.pageSetup(), glyph.fontSize().width);
  const bool boldMode = s.textRenderMode == 2 || s.textRenderMode == 6;
  const bool slanted = glyph.isSlanted();
  const VQPDFRGB rgb = s.currentFillRGBColor();
  GlyphRecord& last = lastGlyphRecord_;
  const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  if (last.record && last.font == s.font && last.descriptor == font.fontDescriptor && sameBits(last.size, size) &&
      last.boldMode == boldMode && last.slanted == slanted && last.rgb == rgb && last.fontName == font.fontName &&
      last.baseFontName == font.baseFontName_New && last.replaceName == font.fontSystemReplaceName) {
    if (currentPage_) currentPage_->pg_minFontSize = std::min(currentPage_->pg_minFontSize, static_cast<double>(size));
    run.setSharedRProperty(last.record);
    return;
  }
  run.setRProperty(currentRProperty(glyph));
  last = GlyphRecord{s.font,
                     font.fontDescriptor,
                     font.fontName,
                     font.baseFontName_New,
                     font.fontSystemReplaceName,
                     size,
                     boldMode,
                     slanted,
                     rgb,
                     nullptr};
  last.record = run.sharedRProperty();
}

VQDocx_RPr VQDocxPDFPageParser::currentRProperty(const Glyph& glyph) {
  VQDocx_RPr r = VQDocxUtilities::defaultRProperty();
  const VQPDFRenderState& s = glyph.state();
  if (!s.font) return r;
  const VQPDFFont& font = *s.font;
  const auto& descriptor = font.fontDescriptor;

  const float size = VQPageWrittenTypeSize(capture_.pageSetup(), glyph.fontSize().width);
  if (currentPage_) currentPage_->pg_minFontSize = std::min(currentPage_->pg_minFontSize, static_cast<double>(size));

  const VQPDFRGB rgb = s.currentFillRGBColor();
  const std::string_view name = font.fontName.empty() ? kVQUnnamedFontName : font.fontName;
  const bool bold = font.looksBold() || s.textRenderMode == 2 || s.textRenderMode == 6;
  const bool italic = VQPDFFontUtilities::isItalicFontName(font.baseFontName_New) ||
                      (descriptor && descriptor->isItalic()) || glyph.isSlanted();

  if (lastFontName_.view() != VQDocxFontName::Kept(name)) lastFontName_.assign(name);
  if (lastReplaceFontName_.view() != VQDocxFontName::Kept(font.fontSystemReplaceName))
    lastReplaceFontName_.assign(font.fontSystemReplaceName);
  r.rFonts.ascii = lastFontName_;
  r.rFonts_backup = lastFontName_;
  r.rFonts_replace.ascii = lastReplaceFontName_;
  r.b = bold ? 1 : 0;
  r.i = italic ? 1 : 0;
  r.serif = descriptor && descriptor->isSerif() ? 1 : 0;
  r.upperCase = descriptor && descriptor->isAllCap() ? 1 : 0;
  r.sz = size;
  // The fill alpha is not carried: Word runs have no text transparency.
  r.color = VQDocx_Color{rgb.r, rgb.g, rgb.b, 255};
  r.spacing = 0;
  r.w = 100;
  r.u = 0;
  r.scrpit = 0;
  r.noProof = 1;
  return r;
}

}  // namespace vq
