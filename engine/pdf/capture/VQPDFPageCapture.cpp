#include "pdf/capture/VQPDFPageCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/VQAccents.h"
#include "fonts/VQPDFFont.h"
#include "pdf/VQPDFConentParser.h"
#include "pdf/VQPDFFontCache.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/annots/VQPDFAnnotCollection.h"
#include "pdf/capture/VQPageSetupForPage.h"
#include "pdf/images/VQPDFImageDecoder.h"
#include "pdf/images/VQPDFImageFileTracker.h"
#include "pdf/shading/VQPDFDrawingStop.h"
#include "pdf/shading/VQPDFPatternDrawable.h"

namespace vq {
namespace {

// Glyphs whose base lines lie further apart than half an em stand on lines
// of their own (a raised mark sits about a third of an em up).
constexpr double kMostAcrossLineEm = 0.5;
// A glyph that starts more than an em back from where the text before it
// ended begins another line, or draws over text already there.
constexpr double kMostSetBackEm = 1.0;
// A blank drawn further back than this over the word before it stands
// elsewhere on the line.
constexpr double kBlankSetBackEm = 0.1;
// Lines turned apart by more than a few degrees are not one line.
constexpr double kSameDirectionCosine = 0.995;

bool isBlankText(const std::string& text) { return !text.empty() && text.find_first_not_of(' ') == std::string::npos; }

// The font's glyph orientation, its x axis reversed under a negative
// horizontal scaling. The orientation goes first, in glyph space: a font
// that draws its glyphs upside down under a text matrix that turns them
// back shows them upright, and only the whole chain tells the two apart
// from mirrored text.
AffineTransform GlyphOrientation(const VQPDFRenderState& state) {
  AffineTransform orientation;
  if (state.font) orientation = state.font->glyphOrientation;
  if (state.horizontalScaling < 0) orientation.a = -orientation.a, orientation.b = -orientation.b;
  return orientation;
}

// The translation of AffineTransformConcat(t1, t2) into r, computed as it
// computes it: the glyphs of a run share the linear parts and need no more.
void ConcatTranslation(const AffineTransform& t1, const AffineTransform& t2, AffineTransform& r) {
  r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
  r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
}

}  // namespace

VQPDFPageCapture::VQPDFPageCapture(VQPDFPageCaptureSettings settings) : settings_(std::move(settings)) {
  // Wired explicitly: a static link keeps only the objects something refers
  // to, so neither the annotation module, the image decoder nor the pattern
  // drawing can count on installing itself. The installs happen once per
  // process (the averager's is one store of the same function).
  VQPDFAnnotCollection::InstallAnnotationWalker();
  VQPDFImageDecoder::install();
  VQPDFRenderState::setPatternAverager(VQPDFPatternAverageFillColor);
}

VQPDFPageCapture::~VQPDFPageCapture() = default;

void VQPDFPageCapture::beginPage(const pdf::Page& page, long long extraAngle) {
  beginPage(VQPageSetupForPage(page, extraAngle, settings_.limitPageSize));
  page_ = page;
}

void VQPDFPageCapture::beginPage(const VQPageSetup& setup) {
  page_.reset();
  setup_ = setup;
  stack_ = std::make_shared<VQPDFRenderStateStack>();
  trail_.reset();
  metricsFont_.reset();
  run_.filled = false;
}

void VQPDFPageCapture::run(VQPDFConentParserDelegate& delegate) {
  if (!page_ || !stack_) return;
  VQPDFImageFileScope imageFiles;
  // The rasterisers a report runs look at the conversion's stop flag too.
  VQPDFDrawingStop stop(settings_.cancel);
  auto parser = VQPDFConentParser::ParserWithPage(*page_);
  if (!parser) return;
  parser->setDecodeImages(settings_.decodeImages);
  parser->setCancelFlag(settings_.cancel);
  if (settings_.fontCache) {
    if (!fontCacheThread_) fontCacheThread_ = std::this_thread::get_id();
    if (*fontCacheThread_ == std::this_thread::get_id()) parser->setFontCache(settings_.fontCache);
  }
  parser->setDelegate(&delegate);
  parser->setRenderingStateStack(stack_);
  parser->setIsParserAnnots(settings_.annotations ? 1 : 0);
  parser->startParser();
  parser->setDelegate(nullptr);
}

void VQPDFPageCapture::endPage() {
  page_.reset();
  stack_.reset();
  trail_.reset();
  // The page's fonts go with it.
  metricsFont_.reset();
}

VQPDFPageCapture::Glyph VQPDFPageCapture::glyph(const Size& offset) const {
  const VQPDFRenderState& state = stack_->topRenderingState();
  if (!state.font || state.font != metricsFont_) {
    state.fontMetrics(&metricsAscent_, &metricsDescent_);
    metricsFont_ = state.font;
  }
  const AffineTransform orientation = GlyphOrientation(state);
  const AffineTransform& tm = state.textMatrix;
  const AffineTransform& ctm = state.ctm;
  // Compared in place, a few fixed-size blocks the compiler compares
  // inline: the linear part opens a transform.
  const std::array<double, 3> measures{state.fontSize, metricsAscent_, metricsDescent_};
  const auto sameLinear = [](const AffineTransform& t, const double* kept) {
    return std::memcmp(&t, kept, 4 * sizeof(double)) == 0;
  };
  const double* kept = run_.key.data();
  if (!run_.filled || !sameLinear(tm, kept) || !sameLinear(ctm, kept + 4) || !sameLinear(orientation, kept + 8) ||
      std::memcmp(measures.data(), kept + 12, sizeof measures) != 0) {
    RunGeometry& r = run_;
    r.key = {tm.a,          tm.b,          tm.c,           tm.d,           ctm.a,
             ctm.b,         ctm.c,         ctm.d,          orientation.a,  orientation.b,
             orientation.c, orientation.d, state.fontSize, metricsAscent_, metricsDescent_};
    r.filled = true;
    // The rise (Ts) lifts the glyph off its line in unscaled text space: a
    // logo's raised letter or a superscript stands where the page has it.
    r.textMatrix = AffineTransformTranslate(tm, 0, state.textRise);
    r.chain = VQDisplayTextTransform(r.textMatrix, ctm, setup_.transform);
    r.transform = AffineTransformConcat(orientation, r.chain);
    // Every advance of the glyph moves the text position alone: the linear
    // part of the moved chain is the same for all of them, so it is worked
    // out once here (by the very products the full chain makes, so that
    // signed zeros and roundings come out alike) and each advance then
    // carries only its translation through. Moving by nothing leaves a
    // linear part of finite numbers, none a negative zero, as it is (each
    // entry gains a zero): the chain's then serves, and so does the glyph's
    // transform for the advanced one, whose translation is replaced anyway.
    const auto keeps = [](double v) { return std::isfinite(v) && !(v == 0 && std::signbit(v)); };
    const AffineTransform& t = r.textMatrix;
    r.movesKeepLinear = keeps(t.a) && keeps(t.b) && keeps(t.c) && keeps(t.d);
    if (!r.movesKeepLinear) {
      r.movedLinear = VQDisplayTextTransform(t, ctm, setup_.transform, Size{0, 0});
      r.advancedLinear = AffineTransformConcat(orientation, r.movedLinear);
    }
    r.measures = VQPDFTransformGetFontMeasures(state.fontSize, metricsAscent_, metricsDescent_, r.transform,
                                               VQPageLeastReadTypeSize(setup_));
    r.fontSize = VQPDFTransformGetFontSize(state.fontSize, metricsAscent_, metricsDescent_, r.transform);
    r.directionLength = std::hypot(r.transform.a, r.transform.b);
    r.direction = Point{r.transform.a / r.directionLength, r.transform.b / r.directionLength};
  }
  return Glyph(state, setup_.transform, offset, metricsAscent_, metricsDescent_, orientation, run_);
}

VQPDFPageCapture::Glyph VQPDFPageCapture::textGlyph(const std::string& text, const Size& offset) {
  Glyph g = glyph(offset);
  g.blank_ = isBlankText(text);
  const AffineTransform& m = g.transform();
  const double length = run_.directionLength;
  const AffineTransform& after = g.nextTransform();
  if (!(length > 0) || !std::isfinite(length) || !std::isfinite(m.tx) || !std::isfinite(m.ty) ||
      !std::isfinite(after.tx) || !std::isfinite(after.ty)) {
    trail_.reset();
    return g;
  }
  const Point direction = run_.direction;
  const VQPDFWordGapFont font = g.gapFont();
  // Where this glyph starts against where the last one ended: along the
  // line (the gap, spacing and positioning included) and across it.
  bool sameLine = false;
  double gap = 0;
  VQPDFWordGapFont between = font;
  if (trail_) {
    between = VQPDFWordGapFontBetween(trail_->font, font);
    const double dx = m.tx - trail_->end.x, dy = m.ty - trail_->end.y;
    gap = dx * direction.x + dy * direction.y;
    const double across = dx * direction.y - dy * direction.x;
    const double em = std::max(font.fontSize, trail_->font.fontSize);
    sameLine = direction.x * trail_->direction.x + direction.y * trail_->direction.y > kSameDirectionCosine &&
               std::fabs(across) < kMostAcrossLineEm * em && gap > -kMostSetBackEm * em;
  }
  if (sameLine) g.lineGapBefore_ = gap;
  if (g.blank_) {
    // A blank keeps the end of the word before it: the next glyph is
    // measured from there, and the blank alone already parts them, when it
    // stands after that word (one drawn back before it, as right-to-left
    // text is drawn from its right end, parts other glyphs).
    if (sameLine) {
      if (gap > -kBlankSetBackEm * std::max(font.fontSize, trail_->font.fontSize) &&
          (!trail_->blankSince || gap < trail_->blankAt)) {
        trail_->blankSince = true;
        trail_->blankAt = gap;
      }
    } else {
      trail_.reset();
    }
    return g;
  }
  // A jump wider than the words of a phrase are set apart (to another
  // column, or to the far end of a right-to-left stretch drawn from its
  // right) says nothing of the glyphs that will stand beside this one.
  if (sameLine) {
    // The bounds are the same for the glyphs of a line: the last ones are
    // kept.
    const VQPDFGapBounds& bounds = gapBounds_.get({between.fontSize, between.blankEm, between.averageGlyphWidth},
                                                  [&] { return VQPDFGapBoundsOf(between); });
    const VQPDFGapKind kind = VQPDFClassifyGap(gap, bounds);
    // The blank parts them when it stands before the glyph, or right after
    // the word before when the glyph is set back over it (a blank taken
    // back to nothing).
    const bool blankBefore =
        trail_->blankSince &&
        trail_->blankAt < std::max(gap, 0.0) + kBlankSetBackEm * std::max(font.fontSize, trail_->font.fontSize);
    g.wordGapBefore_ = kind != VQPDFGapKind::Wide && (blankBefore || kind == VQPDFGapKind::Word);
  }
  // An accent drawn after its letter and set back over it (half of it at
  // least) leaves the line where the letter ended, as the letter does when
  // the accent comes first and the letter is set back under it: the gap to
  // the next glyph is the letter's, not the accent's, which stops short of
  // a wide letter's end.
  if (sameLine && gap < 0 && VQIsAccentGlyph(text)) {
    const double advance = (after.tx - m.tx) * direction.x + (after.ty - m.ty) * direction.y;
    if (-gap >= advance / 2) return g;
  }
  trail_ = LineTrail{Point{after.tx, after.ty}, direction, font, false};
  return g;
}

VQPDFPageCapture::Glyph::Glyph(const VQPDFRenderState& state, const AffineTransform& pageTransform, const Size& offset,
                               double ascent, double descent, const AffineTransform& orientation,
                               const RunGeometry& run)
    : state_(state),
      pageTransform_(pageTransform),
      offset_(offset),
      textMatrix_(run.textMatrix),
      ascent_(ascent),
      descent_(descent),
      orientation_(orientation),
      chain_(run.chain),
      transform_(run.transform),
      measures_(run.measures),
      fontSize_(run.fontSize) {
  // The run's linear parts with this glyph's translations, each as the full
  // products (text matrix raised by the rise, x CTM x page transform, then
  // the orientation before them) compute it.
  ConcatTranslation(AffineTransformMakeTranslation(0, state.textRise), state.textMatrix, textMatrix_);
  AffineTransform textInUser;
  ConcatTranslation(textMatrix_, state.ctm, textInUser);
  ConcatTranslation(textInUser, pageTransform, chain_);
  ConcatTranslation(orientation_, chain_, transform_);
  if (!run.movesKeepLinear) {
    movedLinear_ = run.movedLinear;
    advancedLinear_ = run.advancedLinear;
  }
}

Point VQPDFPageCapture::Glyph::advancedOrigin(const Size& advance) const {
  // The text position moves by the advance scaled horizontally, as the
  // interpreter moves it; the orientation stays in glyph space. The steps
  // are those of text matrix x CTM x page transform, then the orientation
  // before them, with the translations alone computed.
  const Point at = PointApplyAffineTransform(
      PointApplyAffineTransform(
          PointApplyAffineTransform(Point{advance.width * state_.horizontalScaling, advance.height}, textMatrix_),
          state_.ctm),
      pageTransform_);
  // The orientation's origin through the moved chain: its linear part, then
  // the moved translation.
  const AffineTransform& m = movedLinear_ ? *movedLinear_ : chain_;
  const Point o{orientation_.tx, orientation_.ty};
  return Point{m.a * o.x + m.c * o.y + at.x, m.b * o.x + m.d * o.y + at.y};
}

AffineTransform VQPDFPageCapture::Glyph::advancedTransform(const Size& advance) const {
  const Point origin = advancedOrigin(advance);
  AffineTransform r = advancedLinear_ ? *advancedLinear_ : transform_;
  r.tx = origin.x, r.ty = origin.y;
  return r;
}

const AffineTransform& VQPDFPageCapture::Glyph::nextTransform() const {
  if (!nextTransform_) nextTransform_ = advancedTransform(offset_);
  return *nextTransform_;
}

const VQPDF_CTMInfo& VQPDFPageCapture::Glyph::placement() const {
  if (!placement_) placement_ = VQPDFTransformGetFontCTMInfo(measures_, transform_);
  return *placement_;
}

VQPDFGlyphCorners VQPDFPageCapture::Glyph::corners() const {
  if (placement_)
    return {placement_->flip,    placement_->rotation,   placement_->yBase,
            placement_->topLeft, placement_->bottomLeft, placement_->fontSize};
  return VQPDFTransformGetFontCorners(measures_, transform_);
}

const VQPDF_CTMInfo& VQPDFPageCapture::Glyph::nextPlacement() const {
  if (!nextPlacement_) nextPlacement_ = VQPDFTransformGetFontCTMInfo(measures_, nextTransform());
  return *nextPlacement_;
}

Point VQPDFPageCapture::Glyph::nextTopLeft() const {
  if (nextPlacement_) return nextPlacement_->topLeft;
  return PointApplyAffineTransform(Point{0, measures_.top}, nextTransform());
}

Size VQPDFPageCapture::Glyph::fontSize() const { return fontSize_; }

Size VQPDFPageCapture::Glyph::displaySize(double width) const {
  const Rect frame =
      VQPDFTransformGetFontFrame(state_.fontSize, ascent_, descent_, transform_, advancedTransform(Size{width, 0}));
  return Size{std::fabs(frame.size.width), std::fabs(frame.size.height)};
}

VQPDFWordGapFont VQPDFPageCapture::Glyph::gapFont() const {
  if (gapFont_) return *gapFont_;
  VQPDFWordGapFont font;
  font.fontSize = displayAdvance(state_.fontSize);
  if (state_.font) font.blankEm = state_.font->bankSpaceCharWidth;
  gapFont_ = font;
  return font;
}

double VQPDFPageCapture::Glyph::displayAdvance(double width) const {
  const Point after = advancedOrigin(Size{width, 0});
  return std::hypot(after.x - transform_.tx, after.y - transform_.ty);
}

bool VQPDFPageCapture::Glyph::isSlanted() const {
  const AffineTransform& t = transform_;
  const double determinant = t.a * t.d - t.b * t.c;
  if (determinant == 0) return false;  // squeezed onto a line: no up direction
  // The up direction's angle from the base line, in whole degrees: 90 for a
  // glyph the reader sees the right way round, 270 for a mirrored one
  // (display space turns y downwards, so that one has a positive determinant).
  // A line's glyphs share the linear part of their transform, which alone
  // gives the answer: the last one asked about on this thread is kept.
  thread_local VQPDFLastAnswer<4, bool> last;
  return last.get({t.a, t.b, t.c, t.d}, [&] {
    const float angle = VQPDFTransformGetShear(VQPDFTransformGetRotation(t), t);
    const float upright = determinant > 0 ? 270.0f : 90.0f;
    return std::fabs(angle - upright) > 2.0f;
  });
}

}  // namespace vq
