#pragma once
// One page parse, made the same way for every output format: the page's
// set-up, a render-state stack shared with the content interpreter, and the
// interpreter run with the conversion's settings, reporting to the page
// parser of the format. While a text report lasts, the capture also answers
// where the reported glyph lies in display space.
//
//   VQPDFPageCapture capture(settings);
//   capture.beginPage(page);         // set-up and a fresh stack
//   ... the format begins its page (capture.pageSetup())
//   capture.run(delegate);           // reports arrive on the delegate
//   ... the format ends its page
//   capture.endPage();               // the stack goes
//
// Inside didScanTextTextOffset the delegate asks capture.textGlyph(text,
// offset) once and works from that record; it also says whether a word gap
// comes before the glyph, by the one rule every format follows.
#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "pdf/VQPDFLastAnswer.h"
#include "pdf/VQPDFTransform.h"
#include "pdf/VQPDFWordGaps.h"
#include "pdf/capture/VQPageSetup.h"
#include "platform/graphics/VQGeometry.h"
#include "platform/pdf/PdfDocument.h"

namespace vq {

class VQPDFConentParserDelegate;
class VQPDFFont;
class VQPDFFontCache;
class VQPDFRenderState;
class VQPDFRenderStateStack;

// What every page parse of one conversion does alike.
struct VQPDFPageCaptureSettings {
  // Draw the page's annotations after its content.
  bool annotations = true;
  // Decode images into temporary files. Output that takes no pixels turns it
  // off: images are still reported, with the size their dictionary declares.
  bool decodeImages = true;
  // A flag that stops the parse once set (the conversion's cancel flag),
  // or null.
  const std::atomic<bool>* cancel = nullptr;
  // Fonts shared by the pages of one document, or null to build the fonts of
  // every page anew. A cache belongs to one thread: only pages parsed on the
  // thread of the capture's first parse use it.
  std::shared_ptr<VQPDFFontCache> fontCache;
  // Bring the page within the size office applications accept
  // (VQPageDisplaySizeMax, VQPageDisplaySizeMin). Off, the page is captured
  // in its own points: its type keeps the size the layout's tolerances are
  // made for, and the writer scales what it writes where its format needs.
  bool limitPageSize = true;
};

class VQPDFPageCapture {
 public:
  explicit VQPDFPageCapture(VQPDFPageCaptureSettings settings = {});
  ~VQPDFPageCapture();
  VQPDFPageCapture(const VQPDFPageCapture&) = delete;
  VQPDFPageCapture& operator=(const VQPDFPageCapture&) = delete;

  const VQPDFPageCaptureSettings& settings() const { return settings_; }
  void setCancelFlag(const std::atomic<bool>* flag) { settings_.cancel = flag; }
  // The font cache of the pages from now on, used from the calling thread.
  void setFontCache(std::shared_ptr<VQPDFFontCache> cache) {
    settings_.fontCache = std::move(cache);
    fontCacheThread_.reset();
  }

  // Begins a page: its set-up and a fresh render-state stack. `extraAngle`
  // is taken off the page's /Rotate, for a page captured again turned.
  void beginPage(const pdf::Page& page, long long extraAngle = 0);
  // Begins a page of a given set-up that nothing is parsed on: the caller
  // feeds the delegate reports by hand and sets the stack's state itself.
  void beginPage(const VQPageSetup& setup);
  // Runs the interpreter over the page begun, reporting to `delegate`.
  // Decoded images that the delegate does not claim are removed before it
  // returns. Nothing runs on a page begun from a set-up alone.
  void run(VQPDFConentParserDelegate& delegate);
  // Ends the page: the stack and what its states hold go.
  void endPage();

  // Between beginPage and endPage.
  bool hasPage() const { return stack_ != nullptr; }
  const VQPageSetup& pageSetup() const { return setup_; }
  VQPDFRenderStateStack& renderingStateStack() const { return *stack_; }

 private:
  // What a glyph's geometry takes from the linear parts of its transforms
  // and its type's measures alone. The glyphs of a run differ in their text
  // position only, so this is worked out for the first of them and kept
  // while the next ones ask with the very same numbers (matched bit for bit).
  // A glyph copies what it takes of it, so it stays valid whatever is
  // captured next.
  struct RunGeometry {
    // The text matrix, CTM and glyph orientation's linear parts; the font
    // size, ascent and descent.
    std::array<double, 15> key{};
    bool filled = false;
    // Linear parts; the translations are left as the first glyph's.
    AffineTransform textMatrix, chain, transform;
    // Moving the text position leaves the chain's linear part as it is,
    // else these are the moved linear parts (see Glyph).
    bool movesKeepLinear = false;
    AffineTransform movedLinear, advancedLinear;
    VQPDFGlyphMeasures measures;
    Size fontSize;
    // The base line's length and unit direction in display space.
    double directionLength = 0;
    Point direction;
  };

 public:
  // The display geometry of the glyph being reported, read from the top
  // render state when it is made. Each value is worked out at most once, on
  // first use. Valid while the report lasts.
  class Glyph {
   public:
    const VQPDFRenderState& state() const { return state_; }
    // The font's ascent and descent in text space (see fontMetrics).
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    // The glyph's orientation (the font's glyph orientation, its x axis
    // reversed under a negative horizontal scaling) x text matrix (raised by
    // the text rise) x CTM x page transform. Its determinant says whether the reader sees the
    // glyph mirrored, and its y axis points to where the glyph's top is.
    const AffineTransform& transform() const { return transform_; }
    // The same after the glyph's advance (the report's offset, horizontally
    // scaled as the text position moves).
    const AffineTransform& nextTransform() const;
    // Where the glyph and the position after it lie on the display page.
    const VQPDF_CTMInfo& placement() const;
    const VQPDF_CTMInfo& nextPlacement() const;
    // The corners, base line, size and turn of placement() without the rest.
    VQPDFGlyphCorners corners() const;
    // nextPlacement().topLeft without the rest of the placement.
    Point nextTopLeft() const;
    // The font size in display space.
    Size fontSize() const;
    // The display size of a glyph frame `width` text-space units long along
    // the line (widths and heights as magnitudes). Widths here are those of
    // the font, before horizontal scaling, which these measures apply.
    Size displaySize(double width) const;
    double displayWidth(double width) const { return displaySize(width).width; }
    // How long an advance of `width` (text space) is along the glyph's base
    // line on the display page, whichever way the glyph is turned.
    double displayAdvance(double width) const;
    // The glyph leans, as oblique and synthesised italic type does: its up
    // direction stands more than two degrees off the perpendicular to its
    // base line. Measured from the base line, a turned, mirrored or unevenly
    // scaled glyph that does not lean is upright.
    bool isSlanted() const;

    // The glyph is a blank: its code's text is white space, whatever the
    // code and however wide the font or the spacing make it.
    bool isBlank() const { return blank_; }
    // A word gap parts the glyph from the glyph before it on its line: a
    // blank glyph drawn between them (even one narrowed to nothing), or a
    // gap the word-gap rule reads as a word gap (not a wider jump). Known
    // for textGlyph only.
    bool wordGapBefore() const { return wordGapBefore_; }
    // How far the glyph starts past where the glyph before it on its line
    // ended (the last glyph other than a blank), measured along the line's
    // own base line, whichever way the line is turned; not a number when the
    // glyph starts a line. Known for textGlyph only.
    double lineGapBefore() const { return lineGapBefore_; }
    // The glyph's type as the word-gap rule measures it: the size along the
    // line and the font's own blank.
    VQPDFWordGapFont gapFont() const;

   private:
    friend class VQPDFPageCapture;
    // `ascent` and `descent` are the state's font metrics; `run` the
    // geometry its glyphs share, filled for this state.
    Glyph(const VQPDFRenderState& state, const AffineTransform& pageTransform, const Size& offset, double ascent,
          double descent, const AffineTransform& orientation, const RunGeometry& run);
    // transform() with the text position moved by `advance` (text space,
    // before horizontal scaling).
    AffineTransform advancedTransform(const Size& advance) const;
    // Its translation alone.
    Point advancedOrigin(const Size& advance) const;

    // The members are set once each, in place: a glyph is made for every
    // glyph a page shows.
    const VQPDFRenderState& state_;
    const AffineTransform& pageTransform_;  // the capture's
    Size offset_;
    AffineTransform textMatrix_;  // the state's, with its rise
    double ascent_ = 0, descent_ = 0;
    AffineTransform orientation_;
    AffineTransform chain_;  // textMatrix_ x CTM x page transform
    AffineTransform transform_;
    // The linear parts of the chain with the text position moved (without
    // and with the orientation), shared by every advance: chain_'s and
    // transform_'s where moving the text position leaves them as they are,
    // else these.
    std::optional<AffineTransform> movedLinear_, advancedLinear_;
    mutable std::optional<AffineTransform> nextTransform_;
    mutable std::optional<VQPDF_CTMInfo> placement_, nextPlacement_;
    // Asked by the capture's word-gap rule and again by the format.
    mutable std::optional<VQPDFWordGapFont> gapFont_;
    // The run's: what the corners and placements take from the linear part
    // of the transform, and fontSize().
    VQPDFGlyphMeasures measures_;
    Size fontSize_;
    bool blank_ = false;
    bool wordGapBefore_ = false;
    double lineGapBefore_ = std::numeric_limits<double>::quiet_NaN();
  };
  // The glyph of a didScanTextTextOffset report with its `offset`; only
  // while a page is begun.
  Glyph glyph(const Size& offset) const;
  // The glyph of a didScanTextTextOffset report with its `text` and
  // `offset`, with wordGapBefore known. Each report is asked once, in order:
  // the capture follows the glyphs along their lines.
  Glyph textGlyph(const std::string& text, const Size& offset);

 private:
  // Where the last glyph other than a blank left its line, and whether a
  // blank glyph has been drawn on the line since.
  struct LineTrail {
    Point end;        // display position after the glyph's own advance
    Point direction;  // unit vector along the base line
    VQPDFWordGapFont font;
    bool blankSince = false;
    double blankAt = 0;  // where the first such blank starts, past `end` along the line
  };

  VQPDFPageCaptureSettings settings_;
  std::optional<pdf::Page> page_;
  VQPageSetup setup_;
  std::shared_ptr<VQPDFRenderStateStack> stack_;
  std::optional<std::thread::id> fontCacheThread_;
  std::optional<LineTrail> trail_;
  // The metrics of the last glyph's font, for the next glyph, which is
  // nearly always of the same font. The font is held, so that no other font
  // made where it was is taken for it.
  mutable std::shared_ptr<VQPDFFont> metricsFont_;
  mutable double metricsAscent_ = 0, metricsDescent_ = 0;
  // The geometry of the last glyph's run, for the next glyph. Worked out
  // for the page's transform: a new page empties it.
  mutable RunGeometry run_;
  // The word-gap bounds of the last glyph's type, for the next glyph.
  VQPDFLastAnswer<3, VQPDFGapBounds> gapBounds_;
};

}  // namespace vq
