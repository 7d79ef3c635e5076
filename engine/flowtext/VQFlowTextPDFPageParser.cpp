#include "flowtext/VQFlowTextPDFPageParser.h"

#include <cmath>
#include <utility>

#include "common/VQLineUtilites.h"
#include "common/VQPageClock.h"
#include "fonts/VQPDFFont.h"
#include "fonts/VQPDFFontDescriptor.h"
#include "fonts/VQPDFFontUtilities.h"
#include "pdf/VQPDFRenderState.h"

namespace vq {

using flowtext::VQFlowTextGlyph;
using flowtext::VQFlowTextRPr;

namespace {
// The text is laid out in the page's own points, however long the page:
// the layout's tolerances are made for type as the page sets it, and a
// 10-point line on a page scaled down to the office limit would stand two
// points from the next. A writer with a page of its own (RTF) scales what
// it writes.
VQPDFPageCaptureSettings InPagePoints(VQPDFPageCaptureSettings settings) {
  settings.limitPageSize = false;
  return settings;
}
}  // namespace

VQFlowTextPDFPageParser::VQFlowTextPDFPageParser(flowtext::VQFlowTextDocument& document,
                                                 VQPDFPageCaptureSettings settings, bool stylesFromRendering,
                                                 const std::atomic<bool>& isShouldCancel)
    : document_(document),
      text_(document),
      capture_(InPagePoints(std::move(settings))),
      stylesFromRendering_(stylesFromRendering),
      writesRunStyles_(document.writesRunStyles()),
      measuresBlankWidths_(document.measuresBlankWidths()),
      isShouldCancel_(isShouldCancel) {}

bool VQFlowTextPDFPageParser::convertPDFPage(const pdf::Page& page, std::shared_ptr<VQPDFFontCache> fontCache) {
  if (fontCache) capture_.setFontCache(std::move(fontCache));
  // A page whose text takes longer to lay out than the page time limit
  // fails alone, and a stop ends the page's work at once: the layout asks
  // the clock, and nothing of the page is written before it is laid out.
  const VQPageWorkEnd end = VQPageClock::Run(&isShouldCancel_, page.number(), [&] {
    capture_.beginPage(page);
    const Size size = capture_.pageSetup().cropBox.size;
    document_.writeDocumentBegin(size.width, size.height);
    text_.beginPage();
    capture_.run(*this);
    text_.endPage();
    // (The text of a page past its time was left out as it came.)
    VQPageClock::Check();
    document_.writePageEnd();
  });
  capture_.endPage();
  return end != VQPageWorkEnd::TimedOut;
}

void VQFlowTextPDFPageParser::setCurrentRProperty(const VQPDFPageCapture::Glyph& glyph, const VQPDFGlyphCorners& info,
                                                  VQFlowTextRPr& r) {
  const auto& s = glyph.state();
  if (!s.font) return;
  if (!writesRunStyles_) {
    r.sz = static_cast<float>(info.fontSize.width);
    return;
  }
  const auto& font = *s.font;
  const StyleFont* style = nullptr;
  for (const StyleFont& known : styleFonts_)
    if (known.font == s.font) style = &known;
  if (!style) {
    const std::string& styleName = font.fontName.empty() ? std::string(flowtext::kFallbackFontName) : font.fontName;
    StyleFont& slot = styleFonts_[nextStyleFont_];
    nextStyleFont_ = (nextStyleFont_ + 1) % kStyleFonts;
    slot = {s.font, VQPDFFontUtilities::isBoldFontName(styleName), VQPDFFontUtilities::isItalicFontName(styleName),
            font.fontFamilyName.empty() ? flowtext::VQFlowTextFontName(flowtext::kFallbackFontName)
                                        : flowtext::VQFlowTextFontName(font.fontFamilyName)};
    style = &slot;
  }
  r.fontName = style->family;

  r.b = style->bold || font.drawnBold || (font.fontDescriptor && font.fontDescriptor->isBold()) ||
        (stylesFromRendering_ && (s.textRenderMode == 2 || s.textRenderMode == 6));
  r.i = style->italic || (font.fontDescriptor && font.fontDescriptor->isItalic()) ||
        (stylesFromRendering_ && glyph.isSlanted());
  r.sz = static_cast<float>(info.fontSize.width);
  const VQPDFRGB rgb = s.currentFillRGBColor();
  r.color = {rgb.r, rgb.g, rgb.b, 255};
}

void VQFlowTextPDFPageParser::didScanTextTextOffset(VQPDFConentParser*, const std::string& text, const Size& offset) {
  if (isShouldCancel_ || !capture_.hasPage() || text.empty() || VQPageClock::Over()) return;
  const VQPDFPageCapture::Glyph glyph = capture_.textGlyph(text, offset);
  const auto& s = glyph.state();
  const VQPDFGlyphCorners info = glyph.corners();

  VQFlowTextGlyph g;
  g.text = text;
  g.placement.topLeft = info.topLeft;
  g.placement.bottomLeft = info.bottomLeft;
  g.placement.base = info.yBase;
  g.placement.fontSize = info.fontSize;
  g.rotation = info.rotation;
  g.flip = info.flip != 0;
  g.wordGapBefore = glyph.wordGapBefore();
  g.gapFont = glyph.gapFont();
  const Point next = glyph.nextTopLeft();
  g.nextTopLeftX = next.x;
  g.nextTopLeftY = next.y;
  if (flowtext::VQFlowTextRouteFor(g.rotation, g.flip) == flowtext::VQFlowTextRoute::MainText) {
    if (measuresBlankWidths_) {
      const double space = s.font ? s.font->widthOfSpace() : 0.25;
      g.spaceWidth = glyph.displayWidth(space * s.fontSize);
    }
    setCurrentRProperty(glyph, info, g.rProperty);
  }
  text_.addText(std::move(g));
}

namespace {
// A rule is at most this thick and at least this long, in points; a page
// keeps at most this many of them.
constexpr double kThickestRule = 4, kShortestRule = 6;
constexpr size_t kMostRules = 20000;
// A picture smaller than this either way (a bullet, a mark in a line) stands
// in no column; a page keeps at most this many pictures (a page of tiles
// keeps none: the layout has no use for them).
constexpr double kLeastPicture = 12;
constexpr size_t kMostPictures = 64;
}  // namespace

void VQFlowTextPDFPageParser::didScanXObjectImage(VQPDFConentParser*, const std::shared_ptr<VQPDFImageXObject>&) {
  if (isShouldCancel_ || !capture_.hasPage()) return;
  auto& pictures = document_.currentPage().pictures;
  if (pictures.size() > kMostPictures) return;
  const VQPDFRenderState& s = capture_.renderingStateStack().topRenderingState();
  const Rect box = RectStandardize(
      RectApplyAffineTransform(RectApplyAffineTransform(RectMake(0, 0, 1, 1), s.ctm), capture_.pageSetup().transform));
  if (!(box.size.width >= kLeastPicture && box.size.height >= kLeastPicture) || !std::isfinite(box.size.width) ||
      !std::isfinite(box.size.height))
    return;
  pictures.push_back(box);
}

void VQFlowTextPDFPageParser::didScanPathStrokeFill(VQPDFConentParser*, const Path& path, bool stroke, bool fill) {
  if (isShouldCancel_ || !capture_.hasPage() || path.isEmpty() || path.containsCurves()) return;
  auto& rules = document_.currentPage().rules;
  const auto add = [&](Rect r) {
    r = RectStandardize(r);
    const double thin = std::min(r.size.width, r.size.height), length = std::max(r.size.width, r.size.height);
    if (rules.size() < kMostRules && std::isfinite(thin) && std::isfinite(length) && thin <= kThickestRule &&
        length >= kShortestRule && length >= 2 * thin)
      rules.push_back(r);
  };
  const VQPDFRenderState& s = capture_.renderingStateStack().topRenderingState();
  const AffineTransform& toDisplay = capture_.pageSetup().transform;
  const Path display = path.transformed(toDisplay);
  Rect box;
  if (fill && display.isRect(&box)) {
    if (!(s.currentFillAlpha() < 0.01)) add(box);
    return;
  }
  // A filled shape of straight edges that stays within a thin strip is a
  // rule too, whatever its outline: some producers fill each cell's border
  // as a polygon, with empty rectangles beside it.
  if (fill && !stroke) {
    if (!(s.currentFillAlpha() < 0.01)) add(display.boundingBox());
    return;
  }
  if (!stroke || s.currentStrokeAlpha() < 0.01) return;
  // Each straight stroke along x or y, as thick as the pen.
  const double weight =
      VQLineUtilites::LineWidthApplyTransform(VQLineUtilites::LineWidthApplyTransform(s.lineWidth, s.ctm), toDisplay);
  Point from{}, start{};
  for (const PathElement& e : display) {
    if (e.type == PathElementType::MoveToPoint) {
      from = start = e.endPoint();
      continue;
    }
    const Point to = e.type == PathElementType::CloseSubpath ? start : e.endPoint();
    if (std::fabs(to.x - from.x) < 0.5)
      add(Rect{{from.x - weight / 2, std::min(from.y, to.y)}, {weight, std::fabs(to.y - from.y)}});
    else if (std::fabs(to.y - from.y) < 0.5)
      add(Rect{{std::min(from.x, to.x), from.y - weight / 2}, {std::fabs(to.x - from.x), weight}});
    from = to;
  }
}

}  // namespace vq
