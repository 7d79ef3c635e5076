#include "pptx/VQPPTXPDFPageParser.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string_view>

#include "common/VQAccents.h"
#include "common/VQBidi.h"
#include "common/VQFillRule.h"
#include "common/VQHexColor.h"
#include "common/VQLineUtilites.h"
#include "common/VQPageClock.h"
#include "exporter/VQPDFExporter.h"
#include "fonts/VQCJKStandInFaces.h"
#include "fonts/VQPDFFont.h"
#include "fonts/VQPDFFontDescriptor.h"
#include "fonts/VQPDFFontUtilities.h"
#include "pdf/VQPDFConentParser.h"
#include "pdf/VQPDFOverprint.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/VQPDFWordGaps.h"
#include "pdf/VQPDFXObject.h"
#include "pdf/images/VQPDFImageFile.h"
#include "pdf/images/VQPDFImageFileTracker.h"
#include "pdf/raster/VQPDFExporterRaster.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/Utf8.h"
#include "pptx/VQPPTXDocument.h"
#include "pptx/VQPPTXPage.h"

namespace vq {
namespace {

// Whether a face's name is that of a heavy weight of its family, a face of
// its own ("Arial Black", "Helvetica Heavy").
bool namesItsWeight(std::string_view face) {
  for (const std::string_view weight : {" Black", " Heavy"})
    if (face.size() > weight.size() && face.ends_with(weight)) return true;
  return false;
}

// Text runs are numbered across every page of every conversion.
std::atomic<int64_t> gPPTXRunIndex{0};

bool isRightAngle(double r) { return r == 90 || r == 270; }

// The squares, in points, that placed boxes are filed by: wider than the
// reach of ordinary type.
constexpr double kPlacedSquare = 8;
// The farthest a repeat is looked for, whatever the type's size.
constexpr double kMostPlacedReach = 32;
// Squares beyond this are no place on any page.
constexpr double kMostPlacedSquare = 1e15;

// How far off its line's base line, in line heights, a glyph stands in a
// box of its own: a fraction's parts do, superscripts and the letters of a
// logo keep to their line.
constexpr double kOwnBoxLineShare = 0.5;
// Where a slide sets the base line of a line of exact height, in line
// heights below the line's top: a fifth of the type's size above the line's
// foot, whatever the face, and the first line's height is its largest type.
constexpr double kSlideBaseShare = 0.8;
// How far, in type sizes, the capitals of the face a line is shown in may
// stand taller or shorter than the page's before the line is moved to set
// its type's middle where the page's stands: faces made to stand in for
// one another differ by less.
constexpr double kSameCapHeightShare = 0.03;
// How far, in line heights, a box opened at its first glyph's top may stand
// off the place the slide's base line asks for and still keep it.
constexpr double kNearReachShare = 0.025;
// The farthest left of a line's text a stretch drawn in front of it may
// start (a word or a name of a right-to-left line drawn a stretch at a time).
constexpr double kMostStretchInFrontEm = 40;

bool isSingleBlankOrControl(const std::string& s) { return s.size() == 1 && static_cast<unsigned char>(s[0]) < 33; }

// Modes 3 and 7 paint nothing: OCR layers over scans use them.
bool isInvisibleText(const VQPDFRenderState& s) { return s.textRenderMode == 3 || s.textRenderMode == 7; }

const AffineTransform kBitmapScale = AffineTransformMakeScale(2, 2);

}  // namespace

double VQPPTXSnapRotation(double r) {
  if (r < 5) return 0;
  if (r > 85 && r < 95) return 90;
  if (r > 265 && r < 275) return 270;
  return r;
}

VQPPTXPDFPageParser::VQPPTXPDFPageParser(VQPPTXDocument& document, VQPDFPageCaptureSettings settings)
    : document_(document), capture_(std::move(settings)) {}
VQPPTXPDFPageParser::~VQPPTXPDFPageParser() = default;

void VQPPTXPDFPageParser::beginPage(int64_t pageIndex) {
  resetNextChar();
  placedTexts_.clear();
  mostPlacedSize_ = 0;
  insertion_.reset();
  rightToLeftSeen_ = false;
  overprints_.clear();
  rowDirections_.clear();
  letterlessLines_.clear();
  fillRuleWork_ = VQFillRule::PageWork();
  stretchesApart_.clear();
  uprightRules_ = {};
  page_ = std::make_unique<VQPPTXPage>(static_cast<uint64_t>(pageIndex), document_.savedWorkFolder());
  rasterPictures_.beginPage(
      capture_.pageSetup().cropBox.size, kBitmapScale,
      [](const Bitmap& bitmap, const std::string&) { return VQPDFExporter::SaveTempCGImage(bitmap); });
  page_->writeDocumentBegin();
}

void VQPPTXPDFPageParser::beginPageForTesting(const VQPageSetup& setup, int64_t pageIndex) {
  capture_.beginPage(setup);
  beginPage(pageIndex);
}

void VQPPTXPDFPageParser::finishPage() {
  endTextBoxWritingIfNeed();
  readLetterlessLinesWithTheirRows();
  showInScriptFaces();
  // What the slide drew past its bound of pictures, as one on top.
  if (const auto rest = rasterPictures_.endPage()) addRasterPicture(&*rest);
  page_->writePageAll();
}

bool VQPPTXPDFPageParser::convertPDFPage(const std::optional<pdf::Page>& page, int64_t pageIndex) {
  if (!page) return false;
  // A page whose text takes longer to set than the page time limit fails
  // alone, and a stop ends the page's work at once.
  const VQPageWorkEnd end = VQPageClock::Run(isShouldCancel, page->number(), [&] {
    capture_.beginPage(*page);
    beginPage(pageIndex);
    // Decoded images that no picture takes are removed when the run ends.
    capture_.run(*this);
    // (The text of a page past its time was left out as it came.)
    VQPageClock::Check();
    finishPage();
  });
  capture_.endPage();
  return end != VQPageWorkEnd::TimedOut;
}

void VQPPTXPDFPageParser::resetNextChar() {
  nextCharFontSize_ = 1;
  nextCharTransform_ = AffineTransformIdentity;
  nextCharCTMInfo_ = VQPDF_CTMInfo{};
}

VQPPTX_RunPr VQPPTXPDFPageParser::currentRProperty(const Glyph& glyph) {
  const auto& s = glyph.state();
  if (!s.font) {
    VQPPTX_RunPr r = VQPPTXUtilities::defaultRunProperty();
    r.invisible = isInvisibleText(s) ? 1 : 0;
    return r;
  }
  const auto& font = *s.font;
  const float size = VQPageWrittenTypeSize(capture_.pageSetup(), glyph.fontSize().width);

  const std::string ownFace = !font.fontName.empty()         ? font.fontName
                              : !font.fontFamilyName.empty() ? font.fontFamilyName
                                                             : std::string(kVQUnnamedFontName);
  std::string typeface = ownFace;
  const bool bold = font.looksBold() || s.textRenderMode == 2 || s.textRenderMode == 6;
  const bool italic = VQPDFFontUtilities::isItalicFontName(font.baseFontName_New) ||
                      (font.fontDescriptor && font.fontDescriptor->isItalic()) || glyph.isSlanted();
  const std::string replacement = font.fontSystemReplaceName;
  auto installed = [&](const std::string& name) {
    if (name.empty()) return false;
    auto it = installedFonts_.find(name);
    if (it == installedFonts_.end())
      it = installedFonts_.emplace(name, VQPDFFontUtilities::SystemFontNameIsExist(name)).first;
    return it->second;
  };
  // A face nobody has (most often a subset embedded in the page) would be
  // drawn in the reader's default face: the replacement names a face of the
  // same kind (serif, sans, fixed) that presentation programs resolve. For
  // sans text that is Arial: current office suites no longer ship Arial
  // Unicode MS, and readers put a much wider face in its place.
  if (!installed(typeface) && !replacement.empty())
    typeface = replacement == "Arial Unicode MS" ? std::string("Arial") : replacement;
  // A face named for its weight (Arial Black) is that weight already: set
  // bold as well, a presentation program thickens it further.
  const bool heavyFace = typeface != ownFace && namesItsWeight(typeface);

  VQPPTX_RunPr r = VQPPTXUtilities::defaultRunProperty();
  r.latin.typeface = r.cs.typeface = typeface;
  r.latin.typeface_replace = r.cs.typeface_replace = replacement;
  r.pdfFontName = ownFace;
  r.serif = font.fontDescriptor && font.fontDescriptor->isSerif() ? 1 : 0;
  r.rgbColor = VQHexColor::getHexColorFromCGColor(s.currentFillColor());
  r.sz = size;
  r.b = bold && !heavyFace ? 1 : 0;
  r.i = italic ? 1 : 0;
  r.invisible = isInvisibleText(s) ? 1 : 0;
  return r;
}

void VQPPTXPDFPageParser::didScanTextTextOffset(VQPDFConentParser*, const std::string& text, const Size& offset) {
  if ((isShouldCancel && *isShouldCancel) || !page_ || !capture_.hasPage() || text.empty() || VQPageClock::Over())
    return;
  const Glyph glyph = capture_.textGlyph(text, offset);
  // A glyph drawn again a little apart from its first drawing (a caption
  // drawn twice a point apart, bold faked by printing twice) is on the slide
  // once; a word drawn so shows bold, as the page shows it. Text drawn
  // unseen (an OCR layer over the page's own text) keeps runs of its own,
  // whatever it repeats.
  const int64_t mode = glyph.state().textRenderMode;
  if (const VQPDF_CTMInfo& at = glyph.placement();
      mode != 3 && mode != 7 && VQPPTXSnapRotation(at.rotation) == 0 && !at.flip) {
    const VQPDFOverprintReach reach =
        VQPDFOverprintFilter::ReachOfGlyph(at.fontSize.height, glyph.nextTopLeft().x - at.topLeft.x);
    if (overprints_.repeats(text, at.topLeft.x, at.topLeft.y, reach)) {
      if (page_->isUsingTextBox)
        if (VQPPTXRun* run = page_->cachedTextBoxLastParagraph().lastRunText();
            run && !run->text.empty() && run->text.find(' ') == std::string::npos)
          run->rProperty.b = 1;
      return;
    }
  }
  rightToLeftSeen_ = rightToLeftSeen_ || bidi::HasRightToLeft(text);
  if (page_->isUsingTextBox) usingPPTXTextBox(glyph, text);
  else newPPTXTextBox(glyph, text);
}

void VQPPTXPDFPageParser::newPPTXTextBox(const Glyph& glyph, const std::string& text) {
  if (isSingleBlankOrControl(text)) return;
  const auto& s = glyph.state();
  const VQPDF_CTMInfo& C = glyph.placement();
  const Size slide = document_.slideSize();

  VQPPTXTextBoxInfo info;
  info.displayX = C.topLeft.x;
  info.displayY = C.topLeft.y;
  // Provisional: replaced by the text's own extent when the box closes.
  info.displayWidth = std::fabs(slide.width - info.displayX - 10);
  info.displayHeight = std::fabs(slide.height - info.displayY - 10);
  info.strokeweight = 1;
  info.strokeDashPattern = s.lineDashPattern;
  info.strokeDashPhase = s.lineDashPhase;
  info.strokecolor = s.currentStrokeColor();
  info.fillcolor = s.currentFillColor();
  info.rotation = VQPPTXSnapRotation(C.rotation);
  lineBase_ = C.yBase;

  page_->isUsingTextBox = true;
  page_->cachedTextBoxInfo = info;
  page_->cachedTextBoxParagraphs.clear();
  VQPPTXParagraph& p = page_->cachedTextBoxNewParagraph();
  p.pProperty.marL = 0;
  p.pProperty.lnSpc = C.fontSize.height;
  p.pProperty.tabList = {0, "l"};
  p.pProperty.algn.clear();
  p.pProperty.endParaRPr = {};
  insertion_.reset();
  resetFront(C.topLeft.x);
  firstLineGlyphs_ = 0;
  firstLineBase_ = C.yBase;
  firstLineCapHeight_ = 0;
  if (const auto* font = s.font.get(); font && font->fontDescriptor && font->fontDescriptor->embFont)
    firstLineCapHeight_ = font->fontDescriptor->embFont->metrics().capHeight;
  appendPPTXTextBox(glyph, text, 0);
}

void VQPPTXPDFPageParser::usingPPTXTextBox(const Glyph& glyph, const std::string& text) {
  const VQPDF_CTMInfo& C = glyph.placement();
  const double r = VQPPTXSnapRotation(C.rotation);
  const VQPDF_CTMInfo& P = nextCharCTMInfo_;
  auto restart = [&] {
    endTextBoxWritingIfNeed();
    resetNextChar();
    newPPTXTextBox(glyph, text);
  };
  if (r != page_->cachedTextBoxInfo.rotation) {
    endTextBoxWritingIfNeed();
    newPPTXTextBox(glyph, text);
    return;
  }
  // A glyph printed again at once a hair beside itself (bold faked glyph by
  // glyph) is on the slide once.
  const double reach = VQPDFOverprintFilter::ReachForType(C.fontSize.height);
  if (text == lastGlyph_.text && std::fabs(C.topLeft.x - lastGlyph_.at.x) <= reach &&
      std::fabs(C.topLeft.y - lastGlyph_.at.y) <= reach)
    return;
  // Gaps are measured along the base line, which runs down or up the slide
  // for turned text.
  const VQPDFWordGapFont gapFont = wordGapFont(glyph);
  // The width one blank stands for: the font's when it can be believed, else
  // a quarter em, near a typical blank.
  double v = VQPDFCredibleBlankWidth(gapFont);
  if (v <= 0) v = 0.25 * gapFont.fontSize;

  double along, across;
  if (r == 90) {
    along = C.bottomLeft.y - P.bottomLeft.y, across = C.bottomLeft.x - P.bottomLeft.x;
  } else if (r == 270) {
    along = P.bottomLeft.y - C.bottomLeft.y, across = C.bottomLeft.x - P.bottomLeft.x;
  } else {
    // Upright lines are told apart from the paragraph's base line: a
    // fraction's lowered denominator after its raised numerator is still
    // on the line, and so is type of another face that reaches lower.
    along = C.bottomLeft.x - P.bottomLeft.x;
    across = r == 0 ? C.yBase - lineBase_ : C.bottomLeft.y - P.bottomLeft.y;
  }
  const double lineHeight = C.fontSize.height;

  if (across >= lineHeight) {
    // As a blank opens no box, it opens no line of a page read from the
    // right, whose writers may draw a line's blanks ahead of its words: the
    // line opens at its first word.
    if (glyph.isBlank() && rightToLeftSeen_) return;
    const double boxX = page_->cachedTextBoxInfo.displayX;
    if (C.topLeft.x >= boxX && across < 96) {
      if (r == 0) lineBase_ = C.yBase;
      startLine(C.topLeft.x);
      VQPPTXParagraph& p = page_->cachedTextBoxNewParagraph();
      p.pProperty.marL = C.topLeft.x - boxX;
      p.pProperty.lnSpc = across;
      p.pProperty.tabList = {0, "l"};
      appendPPTXTextBox(glyph, text, 0);
    } else {
      restart();
    }
    return;
  }
  // A glyph half a line or more off the line (a fraction's numerator or
  // denominator) stands in a box of its own where the page has it, and so
  // does the text after it.
  if (r == 0 && std::fabs(across) >= kOwnBoxLineShare * std::max(lineHeight, P.fontSize.height)) {
    restart();
    return;
  }
  // A rule running down between the last glyph and this one is a cell's
  // edge: the text after it is another cell's, in a box of its own (and a
  // right-to-left cell is read apart from the amount beside it).
  if (r == 0 && uprightRules_.between(std::min(P.topLeft.x, C.topLeft.x), std::max(P.topLeft.x, C.topLeft.x),
                                      C.topLeft.y, C.bottomLeft.y)) {
    restart();
    return;
  }
  if (r == 0 && insertLeftOfLine(glyph, text)) return;
  if (r == 0 && startStretchFromItsRight(glyph, text, along, across, gapFont)) return;
  const float L = std::round(static_cast<float>(std::fabs(P.topLeft.y - C.bottomLeft.y)));
  const VQPDFGapKind gap = VQPDFClassifyGap(along, gapFont);
  // A gap wider than the words of one phrase (a tab, a column) starts a box
  // of its own.
  // A glyph set back over the one before (a logo's letters are kerned into
  // each other) goes on with the line as long as it starts past the start
  // of that glyph by more than an overprint's reach: one set back further
  // is a new line or a second printing.
  const bool setBackOverLast =
      along < 0 && along > -lastGlyph_.advance + VQPDFOverprintFilter::ReachForType(gapFont.fontSize);
  // An accent and its letter, set over each other, are one letter however
  // far back the second is set (a wide ring over a narrow u).
  if (across > -lineHeight && along < 0 && joinAccent(glyph, text)) return;
  if (across > -lineHeight && (along >= -0.6 * L || setBackOverLast) && v > 0 && gap != VQPDFGapKind::Wide) {
    // A word gap (the capture's, or one of the text's own scale) is at
    // least one blank, and as many as fill it; a blank glyph before the
    // glyph is one already.
    const VQPPTXRun* last = page_->cachedTextBoxLastParagraph().lastRunText();
    const bool blankBefore = last && !last->text.empty() && last->text.back() == ' ';
    const bool word = (gap == VQPDFGapKind::Word || glyph.wordGapBefore()) && !blankBefore && !glyph.isBlank();
    const double n = word ? std::max(1.0, std::round(along / v)) : 0;
    if (n >= 1) {
      std::string spaced(static_cast<size_t>(n), ' ');
      spaced += text;
      // The run is as wide as the page has it: the blanks stand for the gap
      // the page leaves, whatever their count makes of it.
      appendPPTXTextBox(glyph, spaced, along > 0 ? along : n * v);
    } else {
      // Kerned or set tighter than its advances (each glyph placed on its
      // own): the run is as wide as the page sets it.
      appendPPTXTextBox(glyph, text, std::isfinite(along) ? along : 0);
    }
    return;
  }
  restart();
}

bool VQPPTXPDFPageParser::startStretchFromItsRight(const Glyph& glyph, const std::string& text, double along,
                                                   double across, const VQPDFWordGapFont& font) {
  // A right-to-left stretch drawn from its right end, a gap on along its
  // line: its glyphs to come fill the gap leftwards, each in front of the
  // one drawn before it (a blank glyph may come first).
  const double reach = VQPDFOverprintFilter::ReachForType(font.fontSize);
  if (page_->cachedTextBoxInfo.rotation != 0 || !(along > reach) || !(std::fabs(across) < font.fontSize / 2) ||
      along > kMostStretchInFrontEm * font.fontSize || VQPDFClassifyGap(along, font) == VQPDFGapKind::Glued)
    return false;
  if (!(bidi::HasRightToLeft(text) || (glyph.isBlank() && rightToLeftSeen_))) return false;
  closeInsertion();
  closeFront();
  const double floor = nextCharCTMInfo_.topLeft.x;
  const size_t at = page_->cachedTextBoxLastParagraph().runArray.size();
  appendPPTXTextBox(glyph, text, 0, true);
  front_ = Front{at,   glyph.placement().topLeft.x, floor,
                 font, glyph.placement().topLeft.y, glyph.placement().fontSize.height};
  return true;
}

namespace {
// Where a glyph stands on the slide, whichever way it is turned: the box of
// its corners and of those after its advance.
VQGlyphSpan slideSpan(const VQPDFPageCapture::Glyph& glyph) {
  const VQPDF_CTMInfo& c = glyph.placement();
  const Point next = glyph.nextTopLeft();
  const Point nextBottom{next.x + c.bottomLeft.x - c.topLeft.x, next.y + c.bottomLeft.y - c.topLeft.y};
  const std::initializer_list<double> xs = {c.topLeft.x, c.bottomLeft.x, next.x, nextBottom.x};
  const std::initializer_list<double> ys = {c.topLeft.y, c.bottomLeft.y, next.y, nextBottom.y};
  return {std::min(xs), std::max(xs), std::min(ys), std::max(ys)};
}
}  // namespace

bool VQPPTXPDFPageParser::joinAccent(const Glyph& glyph, const std::string& text) {
  VQPPTXRun* run = page_->cachedTextBoxLastParagraph().lastRunText();
  AccentTrail& trail = accentTrail_;
  if (!run || static_cast<uint64_t>(run->pdfScanIndex) != trail.run) return false;
  const auto endsRun = [&](const TrailGlyph& g) {
    return g.at + g.text.size() == run->text.size() && run->text.compare(g.at, g.text.size(), g.text) == 0;
  };
  const VQGlyphSpan span = slideSpan(glyph);
  if (VQIsAccentGlyph(text)) {
    // Drawn after the letter it sits on (the letter's end stays where the
    // next glyph is measured from).
    if (!trail.letter || !trail.accents.empty() || !endsRun(*trail.letter) ||
        !(VQAccentOverlap(span, trail.letter->span) > 0))
      return false;
    std::string joined = VQAccentedLetterAt(trail.letter->text, text, span.top, trail.letterAccentTop);
    if (joined.empty()) return false;
    run->text.replace(trail.letter->at, std::string::npos, joined);
    trail.letter->text = std::move(joined);
    trail.letterAccentTop = span.top;
    return true;
  }
  // A letter set back under the accents drawn last, those of them that sit
  // on it, in the order drawn.
  std::vector<TrailGlyph>& accents = trail.accents;
  if (accents.empty() || !endsRun(accents.back())) return false;
  size_t first = accents.size();
  while (first > 0 && VQAccentOverlap(accents[first - 1].span, span) > 0) --first;
  if (first == accents.size()) return false;
  std::string joined = text;
  double top = std::numeric_limits<double>::quiet_NaN(), width = 0;
  for (size_t k = first; k < accents.size(); ++k) {
    joined = VQAccentedLetterAt(joined, accents[k].text, accents[k].span.top, top);
    if (joined.empty()) return false;
    top = accents[k].span.top;
    width += accents[k].advance;
  }
  run->text.resize(accents[first].at);
  run->textWidth -= width;
  accents.resize(first);
  appendPPTXTextBox(glyph, joined, 0);
  trail.letterAccentTop = top;
  return true;
}

void VQPPTXPDFPageParser::noteAccentTrail(const VQPPTXRun& run, const Glyph& glyph, const std::string& text,
                                          double advance) {
  AccentTrail& trail = accentTrail_;
  if (static_cast<uint64_t>(run.pdfScanIndex) != trail.run || text.empty()) trail = AccentTrail{};
  trail.run = static_cast<uint64_t>(run.pdfScanIndex);
  if (text.empty()) return;
  TrailGlyph g{text, run.text.size() - text.size(), slideSpan(glyph), advance};
  if (VQIsAccentGlyph(text)) {
    trail.accents.push_back(std::move(g));
  } else {
    trail.letter = std::move(g);
    trail.letterAccentTop = std::numeric_limits<double>::quiet_NaN();
    trail.accents.clear();
  }
}

VQPDFWordGapFont VQPPTXPDFPageParser::wordGapFont(const Glyph& glyph) {
  // The capture's measure: the displayed type along the line and the font's
  // own blank (a made-up one says nothing of the text).
  VQPDFWordGapFont font = glyph.gapFont();
  // The text before the gap tells its scale when the font's blank cannot.
  if (const VQPPTXRun* run = page_->cachedTextBoxLastParagraph().lastRunText()) {
    const size_t chars = run->tally.characters(run->text) - run->tally.blanks(run->text);
    if (chars > 0) font.averageGlyphWidth = run->textWidth / static_cast<double>(chars);
  }
  return font;
}

bool VQPPTXPDFPageParser::insertLeftOfLine(const Glyph& glyph, const std::string& text) {
  if (page_->cachedTextBoxInfo.rotation != 0) return false;
  VQPPTXParagraph& para = page_->cachedTextBoxLastParagraph();
  if (para.runArray.empty()) return false;
  const VQPDF_CTMInfo& C = glyph.placement();
  const double start = C.topLeft.x, end = glyph.nextTopLeft().x;
  if (!std::isfinite(start) || !std::isfinite(end) || end < start) return false;
  const VQPDFWordGapFont font = wordGapFont(glyph);
  const double reach = VQPDFOverprintFilter::ReachForType(font.fontSize);
  // A stretch being drawn in front of the text goes on from its last glyph;
  // a glyph wholly left of the text, on a line that reads right to left,
  // starts a stretch in front of it.
  const bool rightToLeft = rightToLeftSeen_ || bidi::HasRightToLeft(text);
  // A stretch of another direction (a number in an Arabic line) may be drawn
  // after the line's stretch drawn from its right end, wholly left of the
  // whole line: it goes in front of the line, not of that stretch.
  if (rightToLeft && std::isfinite(front_.floor) && start < lineLeft_ - reach && end <= lineLeft_ + reach &&
      lineLeft_ - end <= kMostStretchInFrontEm * font.fontSize) {
    closeInsertion();
    closeFront();
    front_ = Front{0, lineLeft_, -std::numeric_limits<double>::infinity(), {}};
  }
  bool fresh = false;
  if (insertion_ && start >= insertion_->end - reach && end <= insertion_->limit + reach &&
      VQPDFClassifyGap(start - insertion_->end, font) != VQPDFGapKind::Wide) {
  } else if (start < front_.x - reach && end <= front_.x + reach && start >= front_.floor - reach &&
             (closeInsertion(), true) && front_.x - end <= kMostStretchInFrontEm * font.fontSize && rightToLeft) {
    // Writers that draw a line's blanks ahead of its words put them where
    // the words will leave gaps: the gap in front is told by where the
    // words stand, and such a blank is dropped.
    if (glyph.isBlank()) return true;
    fresh = true;
  } else {
    return false;
  }
  const VQPPTX_RunPr R = currentRProperty(glyph);
  size_t at = fresh ? front_.run : insertion_->run;
  std::string shown = text;
  double width = end - start;
  if (!fresh && !glyph.isBlank() && VQPDFIsWordGap(start - insertion_->end, font)) {
    const VQPPTXRun& into = para.runArray[at];
    if (into.text.empty() || into.text.back() != ' ')
      shown.insert(shown.begin(), ' '), width += start - insertion_->end;
  }
  const double limit = fresh ? front_.x : insertion_->limit;
  if (fresh) front_.x = start;
  if (fresh || !VQPPTX_IsEqualRPr(R, para.runArray[at].rProperty)) {
    if (!fresh) ++at;
    VQPPTXRun run;
    run.pdfScanIndex = gPPTXRunIndex.fetch_add(1);
    run.rProperty = R;
    para.runArray.insert(para.runArray.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
    para.pProperty.lnSpc = std::max(para.pProperty.lnSpc, C.fontSize.height);
  }
  VQPPTXRun& run = para.runArray[at];
  run.text += shown;
  if (std::isfinite(width)) run.textWidth += width;
  insertion_ = Insertion{at, end, limit, font};
  if (start < lineLeft_) {
    lineLeft_ = start;
    // The box starts where its left-most text does.
    VQPPTXTextBoxInfo& box = page_->cachedTextBoxInfo;
    if (start < box.displayX) {
      const double shift = box.displayX - start;
      box.displayX = start;
      for (auto& p : page_->cachedTextBoxParagraphs) p.pProperty.marL += shift;
    }
    para.pProperty.marL = std::max(0.0, lineLeft_ - box.displayX);
  }
  return true;
}

void VQPPTXPDFPageParser::closeInsertion() {
  if (!insertion_ || !page_) return;
  const Insertion done = *insertion_;
  insertion_.reset();
  VQPPTXParagraph& para = page_->cachedTextBoxLastParagraph();
  if (done.run + 1 >= para.runArray.size()) return;
  VQPPTXRun& run = para.runArray[done.run];
  const std::string& next = para.runArray[done.run + 1].text;
  const double gap = done.limit - done.end;
  // A justified line's gap may be wider than a word gap: still a blank.
  if (VQPDFClassifyGap(gap, done.font) != VQPDFGapKind::Glued && !run.text.empty() && run.text.back() != ' ' &&
      !next.empty() && next.front() != ' ') {
    run.text += ' ';
    run.textWidth += gap;
  }
}

void VQPPTXPDFPageParser::closeFront() {
  const Front done = front_;
  front_.floor = -std::numeric_limits<double>::infinity();
  if (!page_ || !std::isfinite(done.floor)) return;
  VQPPTXParagraph& para = page_->cachedTextBoxLastParagraph();
  if (done.run == 0 || done.run >= para.runArray.size()) return;
  VQPPTXRun& run = para.runArray[done.run];
  const std::string& before = para.runArray[done.run - 1].text;
  const double gap = done.x - done.floor;
  const VQPDFGapKind kind = VQPDFClassifyGap(gap, done.font);
  // A gap wider than the words of one phrase parts two boxes, as it does
  // where text is drawn left to right.
  if (kind == VQPDFGapKind::Wide && page_->cachedTextBoxInfo.rotation == 0) {
    StretchApart apart{VQPPTXParagraph{}, done.x, done.top};
    apart.paragraph.pProperty = para.pProperty;
    apart.paragraph.pProperty.marL = 0;
    apart.paragraph.pProperty.lnSpc = done.height;
    const auto from = para.runArray.begin() + static_cast<std::ptrdiff_t>(done.run);
    apart.paragraph.runArray.assign(std::make_move_iterator(from), std::make_move_iterator(para.runArray.end()));
    para.runArray.erase(from, para.runArray.end());
    stretchesApart_.push_back(std::move(apart));
    return;
  }
  if (kind == VQPDFGapKind::Word && !run.text.empty() && run.text.front() != ' ' && !before.empty() &&
      before.back() != ' ') {
    run.text.insert(run.text.begin(), ' ');
    run.textWidth += gap;
  }
}

void VQPPTXPDFPageParser::appendPPTXTextBox(const Glyph& glyph, const std::string& text, double blankWidth,
                                            bool ownRun) {
  closeInsertion();
  const auto& s = glyph.state();
  const VQPDF_CTMInfo& C = glyph.placement();
  const VQPPTX_RunPr R = currentRProperty(glyph);
  VQPPTXParagraph& para = page_->cachedTextBoxLastParagraph();
  if (page_->cachedTextBoxInfo.rotation == 0 && page_->cachedTextBoxParagraphs.size() == 1 &&
      std::fabs(C.yBase - lineBase_) < 0.1 * C.fontSize.height && C.fontSize.height > 0)
    ++firstLineGlyphs_;
  VQPPTXRun* run = para.lastRunText();
  if (run && !ownRun && VQPPTX_IsEqualRPr(R, run->rProperty)) {
    run->text += text;
  } else {
    VQPPTXRun fresh;
    fresh.pdfScanIndex = gPPTXRunIndex.fetch_add(1);
    fresh.rProperty = R;
    fresh.text = text;
    para.runArray.push_back(std::move(fresh));
    run = &para.runArray.back();
  }
  // As high as its highest type.
  para.pProperty.lnSpc = std::max(para.pProperty.lnSpc, C.fontSize.height);
  nextCharTransform_ = glyph.nextTransform();
  nextCharFontSize_ = s.fontSize;
  nextCharCTMInfo_ = glyph.nextPlacement();
  const double advance = isRightAngle(page_->cachedTextBoxInfo.rotation)
                             ? std::fabs(nextCharCTMInfo_.topLeft.y - C.topLeft.y)
                             : std::fabs(nextCharCTMInfo_.topLeft.x - C.topLeft.x);
  if (std::isfinite(advance)) run->textWidth += advance;
  if (std::isfinite(blankWidth)) run->textWidth += blankWidth;
  // Without the blanks that stand for the gap before it.
  const size_t glyphStart = std::min(text.find_first_not_of(' '), text.size());
  lastGlyph_ = {text.substr(glyphStart), C.topLeft, std::isfinite(advance) ? advance : 0};
  if (run->text.ends_with(lastGlyph_.text)) noteAccentTrail(*run, glyph, lastGlyph_.text, lastGlyph_.advance);
  else accentTrail_ = AccentTrail{};
}

bool VQPPTXPDFPageParser::isOverprint(VQPPTXTextbox& box) {
  // Only the same text in the same colours and visibility: an invisible OCR
  // layer over the text it recognised is no overprint.
  std::string text;
  for (const auto& p : box.paragraphs) {
    for (const auto& r : p.runArray) text += r.text + '\0' + r.rProperty.rgbColor + (r.rProperty.invisible ? "i" : "v");
    text += '\n';
  }
  const double size = box.paragraphs.empty() ? 0 : box.paragraphs.front().pProperty.lnSpc;
  const auto& info = box.spInfo;
  const double fx = info.displayX / kPlacedSquare, fy = info.displayY / kPlacedSquare;
  // A box beyond any page is no repeat, and is not filed.
  if (!(std::fabs(fx) < kMostPlacedSquare && std::fabs(fy) < kMostPlacedSquare)) return false;
  const auto squareKey = [&](int64_t x, int64_t y) {
    std::string key = text;
    key.append(reinterpret_cast<const char*>(&x), sizeof x).append(reinterpret_cast<const char*>(&y), sizeof y);
    return key;
  };
  // Pages fake bold type by painting the same text again a hair to the side;
  // the slide shows it once, in bold. (Type over some 160 points reaches no
  // further than that of 160.)
  const double reach = std::min(0.2 * std::max(size, mostPlacedSize_), kMostPlacedReach);
  const auto x0 = static_cast<int64_t>(std::floor((info.displayX - reach) / kPlacedSquare));
  const auto x1 = static_cast<int64_t>(std::floor((info.displayX + reach) / kPlacedSquare));
  const auto y0 = static_cast<int64_t>(std::floor((info.displayY - reach) / kPlacedSquare));
  const auto y1 = static_cast<int64_t>(std::floor((info.displayY + reach) / kPlacedSquare));
  for (int64_t x = x0; x <= x1; ++x) {
    for (int64_t y = y0; y <= y1; ++y) {
      const auto [first, last] = placedTexts_.equal_range(squareKey(x, y));
      for (auto it = first; it != last; ++it) {
        const PlacedText& seen = it->second;
        const double near = std::min(0.2 * std::max(size, seen.size), kMostPlacedReach);
        if (seen.rotation == info.rotation && std::fabs(seen.x - info.displayX) <= near &&
            std::fabs(seen.y - info.displayY) <= near) {
          for (auto& p : seen.box->paragraphs)
            for (auto& r : p.runArray) r.rProperty.b = 1;
          return true;
        }
      }
    }
  }
  mostPlacedSize_ = std::max(mostPlacedSize_, size);
  placedTexts_.emplace(squareKey(static_cast<int64_t>(std::floor(fx)), static_cast<int64_t>(std::floor(fy))),
                       PlacedText{info.displayX, info.displayY, info.rotation, size, &box});
  return false;
}

void VQPPTXPDFPageParser::endTextBoxWritingIfNeed() {
  if (!page_ || !page_->isUsingTextBox) return;
  closeInsertion();
  closeFront();
  placeFirstLine();
  const VQPPTXTextBoxInfo info = page_->cachedTextBoxInfo;
  writeCachedTextBox();
  std::vector<StretchApart> apart = std::move(stretchesApart_);
  stretchesApart_.clear();
  for (auto& stretch : apart) {
    page_->cachedTextBoxInfo = info;
    page_->cachedTextBoxInfo.displayX = stretch.x;
    page_->cachedTextBoxInfo.displayY = stretch.top;
    page_->cachedTextBoxParagraphs.push_back(std::move(stretch.paragraph));
    writeCachedTextBox();
  }
  page_->isUsingTextBox = false;
  page_->cachedTextBoxInfo = {};
}

void VQPPTXPDFPageParser::placeFirstLine() {
  // The box was opened at its first glyph's top, as far above the base line
  // as the page's font reaches. The slide sets the base line by the line's
  // height alone, whatever face shows it (a Chinese face that reaches
  // higher than the page's, a small line number before a line of code, a
  // bullet of a symbol font that claims little height): the box is placed
  // so that the line stands on the page's base line. A glyph alone on its
  // base line (a raised footnote mark before its note) keeps its place.
  const bool placed =
      firstLineGlyphs_ >= 2 && page_->cachedTextBoxInfo.rotation == 0 && !page_->cachedTextBoxParagraphs.empty();
  firstLineGlyphs_ = 0;
  if (!placed) return;
  const VQPPTXParagraph& first = page_->cachedTextBoxParagraphs.front();
  double reach = kSlideBaseShare * first.pProperty.lnSpc;
  // This machine shows the line in a face whose capitals may stand taller
  // or shorter than the page's (one put in place of a face it lacks): as
  // the runs' spacing is fitted to that face's widths, its type's middle is
  // set where the page's stands.
  if (const VQPPTXRun* run = first.runArray.empty() ? nullptr : &first.runArray.front();
      run && firstLineCapHeight_ > 0) {
    const double shown = shownCapHeight(run->rProperty.latin.typeface);
    if (shown > 0 && std::fabs(shown - firstLineCapHeight_) > kSameCapHeightShare)
      reach -= (shown - firstLineCapHeight_) / 2 * run->rProperty.sz;
  }
  // A box opened within a few hundredths of its type's height of that place
  // stays where its first glyph put it.
  const double opened = firstLineBase_ - page_->cachedTextBoxInfo.displayY;
  if (std::isfinite(reach) && reach > 0 && !(std::fabs(reach - opened) <= kNearReachShare * first.pProperty.lnSpc))
    page_->cachedTextBoxInfo.displayY = firstLineBase_ - reach;
}

double VQPPTXPDFPageParser::shownCapHeight(const std::string& name) {
  if (name.empty()) return 0;
  auto it = shownCapHeights_.find(name);
  if (it == shownCapHeights_.end()) {
    double cap = 0;
    if (const auto shown = text::InstalledFonts::findShownFace(name))
      if (const auto face = text::InstalledFonts::load(*shown)) cap = face->metrics().capHeight;
    it = shownCapHeights_.emplace(name, cap).first;
  }
  return it->second;
}

void VQPPTXPDFPageParser::writeCachedTextBox() {
  // As wide as its widest line: the text starts at the box's left edge
  // (no insets), and a wider box would let a program that centres a line in
  // its box move it off the page's place.
  const double width = static_cast<double>(page_->cachedTextBoxWidthMax());
  const double height = page_->cachedTextBoxHeight();
  auto box = std::make_unique<VQPPTXTextbox>();
  box->spInfo = page_->cachedTextBoxInfo;
  if (isRightAngle(box->spInfo.rotation)) {
    box->spInfo.displayWidth = height, box->spInfo.displayHeight = width;
  } else {
    box->spInfo.displayWidth = width, box->spInfo.displayHeight = height;
  }
  if (const double r = box->spInfo.rotation; r != 0) {
    // The box was opened at its first glyph's top left, where the turned text
    // starts; a slide turns a box about its centre, so the unturned box is
    // put around the centre of the turned one.
    const double a = r * std::numbers::pi / 180, ux = std::cos(a), uy = std::sin(a);
    auto& s = box->spInfo;
    const double cx = s.displayX + width / 2 * ux - height / 2 * uy;
    const double cy = s.displayY + width / 2 * uy + height / 2 * ux;
    s.displayX = cx - width / 2, s.displayY = cy - height / 2;
  }
  box->paragraphs = std::move(page_->cachedTextBoxParagraphs);
  // Glyphs put in front of one another are runs of their own.
  for (auto& p : box->paragraphs) p.joinRunsOfOneLook();
  // The box's lines read as a paragraph does.
  std::vector<std::vector<std::string_view>> lines;
  lines.reserve(box->paragraphs.size());
  for (const auto& p : box->paragraphs) lines.push_back(p.runTexts());
  const std::vector<bidi::Direction> directions = bidi::BlockDirections(lines);
  for (size_t k = 0; k < box->paragraphs.size(); ++k) box->paragraphs[k].putInReadingOrder(directions[k]);
  if (box->spInfo.rotation == 0 && !box->paragraphs.empty()) noteRowText(*box, lines, directions);
  if (!isOverprint(*box)) page_->addShape(std::move(box));
  page_->cachedTextBoxParagraphs.clear();
}

void VQPPTXPDFPageParser::noteRowText(VQPPTXTextbox& box, const std::vector<std::vector<std::string_view>>& lines,
                                      const std::vector<bidi::Direction>& directions) {
  // Each line of the box stands a line step (its paragraph's) below the one
  // before it.
  double base = firstLineBase_;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) base += box.paragraphs[k].pProperty.lnSpc;
    if (rowDirections_.note(base, lines[k], directions[k])) letterlessLines_.push_back({&box.paragraphs[k], base});
  }
}

void VQPPTXPDFPageParser::readLetterlessLinesWithTheirRows() {
  // A line of figures and signs alone (an amount in a cell of a
  // right-to-left table's row) reads in the direction of the lines of
  // letters beside it: its minus sign goes first.
  for (const auto& [paragraph, base] : letterlessLines_)
    if (rowDirections_.readsRightToLeft(base)) paragraph->putInReadingOrder(bidi::Direction::RightToLeft);
  rowDirections_.clear();
  letterlessLines_.clear();
}

void VQPPTXPDFPageParser::showInScriptFaces() {
  std::vector<VQPPTXRun*> runs;
  for (const auto& shape : page_->sharepsArr)
    if (shape->spType == VQPPTXShapeType::TextBox)
      for (auto& p : shape->paragraphs)
        for (auto& r : p.runArray) runs.push_back(&r);
  const VQCJKPageScript script =
      VQCJKPageScriptOf(VQSamplePageText(runs.size(), [&](size_t k) { return runs[k]->text; }));
  for (VQPPTXRun* run : runs) {
    VQPPTX_RunPr& r = run->rProperty;
    if (script != VQCJKPageScript::Other) {
      if (const auto face = VQCJKStandInFace(script, r.pdfFontName, r.latin.typeface_replace, r.serif != 0)) {
        // The script's face shows the run's Latin letters and digits too,
        // as the page's own face did, not the stand-in the reader finds.
        r.ea = r.latin;
        r.latin.typeface = r.cs.typeface = r.ea.typeface = *face;
      }
    }
    // Fitted to the face the run is shown in.
    run->fitCharacterSpacing();
  }
}

void VQPPTXPDFPageParser::didScanPathStrokeFill(VQPDFConentParser*, const Path& path, bool stroke, bool fill) {
  if (!page_ || path.isEmpty()) return;
  const auto& s = capture_.renderingStateStack().topRenderingState();
  const VQPageSetup& setup = capture_.pageSetup();
  const AffineTransform T = AffineTransformConcat(s.ctm, setup.transform);
  const double weight = std::max(VQLineUtilites::LineWidthApplyTransform(s.lineWidth, T), static_cast<double>(0.1f));
  const Size crop = setup.cropBox.size;
  if (!s.clipBezierPaths.empty()) {
    Rect bound;
    const auto visible =
        VQPDFExporterRaster::ClipPathInContextSize(crop, path, s.lineWidth, setup.transform, s.clipBezierPaths, &bound);
    if (!visible || visible->isEmpty()) return;
  }
  Path shape = path.transformed(setup.transform);
  Rect box = shape.boundingBox();
  if (RectIsNull(box) || RectIsInfinite(box) || !std::isfinite(box.size.width) || !std::isfinite(box.size.height))
    return;
  if (box.size.width < 0.0001) {
    box.origin.x -= weight / 2, box.size.width = weight;
  } else if (box.size.height < 0.0001) {
    box.origin.y -= weight / 2, box.size.height = weight;
  }
  // Shapes are filled by the even-odd rule: a nonzero fill that differs so
  // is drawn without the sub-paths that make the difference, or else as a
  // picture.
  if (fill && !s.usesEvenOddFillRule) {
    VQFillRule::EvenOdd asEvenOdd = VQFillRule::NonzeroAsEvenOdd(shape, fillRuleWork_);
    if (asEvenOdd.rewritesShape(stroke)) {
      shape = std::move(asEvenOdd.path);
    } else if (asEvenOdd.showsOnlyAsPicture(stroke)) {
      endTextBoxWritingIfNeed();
      resetNextChar();
      VQPDFExporterRaster::PathPaint paint;
      paint.fill = fill, paint.stroke = stroke;
      paint.fillColor = s.currentFillColor(), paint.strokeColor = s.currentStrokeColor();
      paint.fillAlpha = s.currentFillAlpha(), paint.strokeAlpha = s.currentStrokeAlpha();
      paint.lineWidth = weight;
      paint.lineCap = s.lineCapStyle, paint.lineJoin = s.lineJoinStyle;
      const double scale = std::sqrt(std::fabs(T.a * T.d - T.b * T.c));
      for (double d : s.lineDashPattern) paint.dashes.push_back(d * scale);
      paint.dashPhase = static_cast<double>(s.lineDashPhase) * scale;
      const auto draw = [&](Rect* clipRect) {
        return VQPDFExporterRaster::DrawPathInContextSize(crop, kBitmapScale, setup.transform, s.clipBezierPaths,
                                                          clipRect, path, paint);
      };
      addRasterPicture(rasterPictures_.drawing(draw, "Drawing", static_cast<long long>(page_->sharepsArr.size())));
      return;
    }
  }
  // A full-page fill is kept like any other: it is the page's background,
  // and light text painted on it would vanish on the slide's white.
  VQPPTXFreeformInfo info;
  info.setDisplayRect(box);
  info.fillAlpha_ = static_cast<float>(s.currentFillAlpha());
  info.strokeAlpha_ = static_cast<float>(s.currentStrokeAlpha());
  info.stroked = stroke;
  info.filled = fill;
  info.strokeweight = weight;
  // Dash lengths are in user space; the slide measures them against the
  // weight, which is in slide points.
  const double dashScale = std::sqrt(std::fabs(T.a * T.d - T.b * T.c));
  info.strokeDashPattern.clear();
  for (double d : s.lineDashPattern) info.strokeDashPattern.push_back(d * dashScale);
  info.strokeDashPhase = s.lineDashPhase;
  info.lineCap = s.lineCapStyle;
  info.strokecolor = stroke ? s.currentStrokeColor() : VQHexColor::whiteCGColor();
  info.fillcolor = fill ? s.currentFillColor() : VQHexColor::whiteCGColor();

  std::vector<VQPageRule> rules;
  VQCollectPageRules(shape, stroke, fill, rules);
  for (const auto& rule : rules) uprightRules_.add(rule);

  endTextBoxWritingIfNeed();
  resetNextChar();
  auto freeform = std::make_unique<VQPPTXFreeform>();
  freeform->runCGPath = std::move(shape);
  freeform->spInfo = info;
  freeform->paragraphs.emplace_back();
  page_->addShape(std::move(freeform));
}

void VQPPTXPDFPageParser::addPicture(const std::string& imagePath, VQPPTXImageInfo info) {
  const std::string id = document_.collectImageWithPath(imagePath, *page_);
  info.imageID = id;
  auto picture = std::make_unique<VQPPTXPicture>();
  picture->runImageID = id;
  picture->pictInfo = std::move(info);
  page_->addShape(std::move(picture));
}

namespace {

// Pictures from this many pixels up (a page scanned at 300 dpi has eight
// million) take tens of megabytes each while they are decoded and cut to
// their clip, and their page keeps them to its end. Such pages are drawn
// one at a time across the page threads: two at once held twice that, and
// decided the peak of a long document with scans whenever they met.
constexpr double kLargePicturePixels = 4'000'000;

std::mutex& LargePicturesMutex() {
  static std::mutex mutex;
  return mutex;
}

bool IsLargePicture(const VQPDFImageXObject& image) {
  const std::optional<double> width = image.xObjectDictionary.get("Width").number();
  const std::optional<double> height = image.xObjectDictionary.get("Height").number();
  return width && height && *width * *height >= kLargePicturePixels;
}

}  // namespace

void VQPPTXPDFPageParser::didScanXObjectImage(VQPDFConentParser*, const std::shared_ptr<VQPDFImageXObject>& image) {
  if (!page_ || !image) return;
  if (!largePictures_.owns_lock() && IsLargePicture(*image)) largePictures_ = std::unique_lock(LargePicturesMutex());
  if (image->decodedImagePath().empty()) return;
  const auto& s = capture_.renderingStateStack().topRenderingState();
  const VQPageSetup& setup = capture_.pageSetup();
  const AffineTransform T = AffineTransformConcat(s.ctm, setup.transform);
  endTextBoxWritingIfNeed();
  resetNextChar();
  VQPPTXImageInfo info = VQPPTXImageInfo::initWithTransform(T, s.currentFillAlpha());
  std::string path = image->decodedImagePath();

  if (!s.clipBezierPaths.empty()) {
    const auto bitmap = rasterPictures_.image(path);
    if (!bitmap) {
      VQDiagnose(VQDiagnosticCategory::Image, "didScanXObjectImage: image with path is null:" + path + "!");
    } else {
      const double scale = VQPDFExporterRaster::ClippedPictureScale(bitmap->width, bitmap->height, info.displayWidth,
                                                                    info.displayHeight, setup.cropBox.size);
      const auto clipped = rasterPictures_.clippedImage(
          path, image->objectKey, AffineTransformMakeScale(scale, scale), setup.transform, T, info.displayRect(),
          s.clipBezierPaths, [](const Bitmap& cut, const Rect&) { return VQPDFExporter::SaveTempCGImage(cut); });
      if (clipped.show == VQPDFRasterPictures::ClippedImage::Show::Hidden) return;  // nothing of the image shows
      if (clipped.show == VQPDFRasterPictures::ClippedImage::Show::Cut) {
        const Rect& clipRect = clipped.picture.clipRect;
        info.setDisplayRect(clipRect);
        info.pixelWidth = clipped.picture.pixelWidth;
        info.pixelHeight = clipped.picture.pixelHeight;
        if (clipRect.size.width > 0)
          info.horizontalResolution = std::round(info.pixelWidth * 72.0 / clipRect.size.width);
        if (clipRect.size.height > 0)
          info.verticalResolution = std::round(info.pixelHeight * 72.0 / clipRect.size.height);
        info.flipX = info.flipY = false;
        info.rotation = 0;
        path = clipped.picture.path;
      }
    }
  }
  // The picture keeps the decoded file: the package takes it at the end.
  if (path == image->cachedImagePath) VQPDFImageFileTracker::claim(path);
  addPicture(path, std::move(info));
}

void VQPPTXPDFPageParser::didScanPaintShading(VQPDFConentParser*, const std::shared_ptr<VQPDFShading>& shading) {
  if (!page_ || !shading) return;
  const auto& s = capture_.renderingStateStack().topRenderingState();
  const VQPageSetup& setup = capture_.pageSetup();
  const AffineTransform T = AffineTransformConcat(s.ctm, setup.transform);
  addRasterPicture(rasterPictures_.shading(T, setup.transform, s.clipBezierPaths, shading,
                                           static_cast<long long>(page_->sharepsArr.size())));
}

void VQPPTXPDFPageParser::addRasterPicture(const VQPDFRasterPictures::Picture* picture) {
  if (!picture) return;
  VQPPTXImageInfo info = VQPPTXImageInfo::initWithTransform(AffineTransformIdentity, 1);
  const Rect& clipRect = picture->clipRect;
  info.setDisplayRect(clipRect);
  info.pixelWidth = picture->pixelWidth, info.pixelHeight = picture->pixelHeight;
  if (clipRect.size.width > 0) info.horizontalResolution = std::round(picture->pixelWidth * 72.0 / clipRect.size.width);
  if (clipRect.size.height > 0)
    info.verticalResolution = std::round(picture->pixelHeight * 72.0 / clipRect.size.height);
  info.flipX = info.flipY = false;
  info.rotation = 0;
  addPicture(picture->path, std::move(info));
}

void VQPPTXPDFPageParser::didScanPatternPathStrokeFill(VQPDFConentParser*, const Path& path, bool stroke, bool fill) {
  if (!page_ || path.isEmpty()) return;
  const auto& s = capture_.renderingStateStack().topRenderingState();
  const VQPageSetup& setup = capture_.pageSetup();
  const AffineTransform T = AffineTransformConcat(s.ctm, setup.transform);
  const VQPDFExporterRaster::PatternPaint paint = VQPDFExporterRaster::PatternPaintForState(
      s, stroke, fill, VQLineUtilites::LineWidthApplyTransform(s.lineWidth, T));
  if (!paint.fill && !paint.stroke) return;
  // A pattern's matrix leads from the page's default space.
  const auto draw = [&](Rect* clipRect) {
    return VQPDFExporterRaster::DrawPatternInContextSize(setup.cropBox.size, setup.transform, kBitmapScale,
                                                         setup.transform, s.clipBezierPaths, clipRect, path, paint);
  };
  addRasterPicture(rasterPictures_.drawing(draw, "Pattern", static_cast<long long>(page_->sharepsArr.size())));
}

}  // namespace vq
