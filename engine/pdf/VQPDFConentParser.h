#pragma once
// The content interpreter of one content stream (a page, a form XObject or an
// annotation appearance): builds the stream's resource collections, scans the
// stream through its operator table, keeps the graphics and text state on a
// render-state stack and reports to its delegate. Form XObjects run as child
// parsers on the same stack and delegate.
//
// Use: make the parser over a page's content stream, set the delegate, lend a
// stack or read the parser's own, call startParser() once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/VQPDFCodeReadings.h"
#include "pdf/VQPDFColorSpace.h"
#include "pdf/VQPDFConentParserDelegate.h"
#include "pdf/VQPDFExtGState.h"
#include "pdf/VQPDFFontCache.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/VQPDFShading.h"
#include "pdf/VQPDFXObject.h"
#include "platform/pdf/PdfContentScanner.h"
#include "platform/pdf/PdfObject.h"

namespace vq {

class VQPDFFontCollection;
class VQPDFAnnot;

namespace pdf {
class Page;
}

enum VQPDFContentStreamType {
  VQPDFContentStreamTypePage = 1,        // page or form content
  VQPDFContentStreamTypeAnnotation = 2,  // annotation appearance stream
};

class VQPDFConentParser {
 public:
  // `contentDict` is the page, form or appearance dictionary (its /Annots are
  // walked after the scan); `contentStream` the bytes with their resources.
  VQPDFConentParser(const pdf::Object& contentDict, std::shared_ptr<const pdf::ContentStream> contentStream);
  // A page's dictionary and content stream.
  static std::unique_ptr<VQPDFConentParser> ParserWithPage(const pdf::Page& page);
  ~VQPDFConentParser();
  VQPDFConentParser(const VQPDFConentParser&) = delete;
  VQPDFConentParser& operator=(const VQPDFConentParser&) = delete;

  void setDelegate(VQPDFConentParserDelegate* delegate) { delegate_ = delegate; }
  VQPDFConentParserDelegate* delegate() const { return delegate_; }
  void setRenderingStateStack(std::shared_ptr<VQPDFRenderStateStack> stack);
  const std::shared_ptr<VQPDFRenderStateStack>& renderingStateStack() const { return stack_; }
  void setIsParserAnnots(int64_t value) { isParserAnnots = value; }
  void setPageIndex(int64_t value) { pageIndex = value; }
  void setContentStreamType(int64_t value) { contentStreamType = value; }
  void setContentAnnot(std::shared_ptr<VQPDFAnnot> annot) { contentAnnot = std::move(annot); }
  // Fonts are cached per page (forms reuse the page's fonts); an exporter
  // that parses several pages of one document on one thread may lend one
  // cache to all of them.
  void setFontCache(std::shared_ptr<VQPDFFontCache> cache);
  // Whether images (XObjects, inline images, image appearances) may be
  // decoded into temporary files; on by default. Images are reported
  // undecoded either way, and decoded when the delegate asks for their file
  // (VQPDFImageXObject::decodedImagePath). With it off (text output) they
  // never are: the file is empty and the size is what their dictionary
  // declares. Forms run by this parser inherit the setting.
  void setDecodeImages(bool value);
  bool decodeImages() const;

  // Runs the stream once: collect resources, scan, drop the resources, walk
  // the annotations (when isParserAnnots).
  void startParser();

  // The operator table shared by every parser (69 operators).
  static const pdf::OperatorTable& operatorTable();

  VQPDFRenderState& currentRenderingState() { return ensureStack().topRenderingState(); }
  VQPDFRenderState& pushRenderingState(const VQPDFRenderState* state);
  VQPDFRenderState& pushRenderingState() { return pushRenderingState(nullptr); }
  VQPDFRenderState& popRenderingState();
  // A flag that, once set by any thread, ends the parse of the page and of
  // the forms it runs before their next operator.
  void setCancelFlag(const std::atomic<bool>* flag);
  // The standard sans-serif font that stands in for a font resource that is
  // missing or cannot be read; built once per page.
  std::shared_ptr<VQPDFFont> fallbackFont();
  // The q and Q operators: a push and a pop, but bounded in depth.
  VQPDFRenderState& saveRenderingState();
  VQPDFRenderState& restoreRenderingState();

  // The /ColorSpace resource dictionary in scope (inline images, image
  // appearances), or null.
  pdf::Object currentColorSpaceDict() const;

  // Runs a form XObject on the shared stack: pushes a state, applies the
  // form matrix, runs a child parser over the form, and restores the stack
  // to its depth before the call whatever the form's q/Q balance. Nesting is
  // bounded and a form that (directly or through others) draws itself is not
  // run again inside itself.
  void runFormXObject(VQPDFFormXObject& form, int64_t streamType);

  // Draws an annotation's appearance stream by its /Subtype: an Image is
  // reported (with `annot` set); a Form runs as an appearance stream (content
  // stream type 2) on a pushed state whose CTM is the translation to the
  // origin of `bounds` and whose clip is `bounds`; a PS stream draws nothing.
  void drawAnnotationStream(const std::shared_ptr<VQPDFAnnot>& annot, const pdf::Object& stream,
                            const std::string& streamKey, const Rect& bounds);

  // The annotation walk after a scan is plugged in by the annotation module
  // (VQPDFAnnotCollection::InstallAnnotationWalker, which the page capture
  // calls before it parses): it receives the parser and the /Annots array of
  // contentDict. Without it no annotation is drawn.
  using AnnotationWalker = std::function<void(VQPDFConentParser& parser, const pdf::Object& annots)>;
  static void setAnnotationWalker(AnnotationWalker walker);

  const pdf::Object& contentDict() const { return contentDict_; }
  const std::shared_ptr<const pdf::ContentStream>& contentStream() const { return contentStream_; }

  int64_t isParserAnnots = 1;
  int64_t contentStreamType = VQPDFContentStreamTypePage;
  std::shared_ptr<VQPDFAnnot> contentAnnot;
  uint64_t scanOperatorIndex_BegainText = 0;
  uint64_t scanOperatorIndex_ShowText = 0;
  int64_t pageIndex = 0;

  std::shared_ptr<VQPDFFontCollection> fontCollection;
  std::shared_ptr<VQPDFColorSpaceCollection> colorSpaceCollection;
  std::shared_ptr<VQPDFXObjectCollection> xObjectCollection;
  std::shared_ptr<VQPDFExtGStateCollection> extGStateCollection;
  std::shared_ptr<VQPDFShadingCollection> shadingCollection;
  std::shared_ptr<VQPDFPatternCollection> patternCollection;

  void collectResources();
  void cleanResourcesCollection();

  // Shared by a page's parser and all its child parsers: bounds on nesting
  // and on the total number of form runs, and the forms being run.
  struct RunContext;

  // Operator implementations (public for the operator table).
  struct Ops;

  // Text whose report waits for the glyphs after it, and is made as one
  // glyph's from where its first glyph stands to where its last ends: the
  // glyphs of a marked span that the page gives a replacement text
  // (/ActualText, which a producer writes where a glyph stands for no text
  // of its own or for several), and a letter of a script that sets its marks
  // as glyphs of their own, with the marks that follow it.
  struct HeldText {
    VQPDFRenderState state;  // the top state at its first glyph
    uint64_t beginText = 0, showText = 0;
    std::string text;
    std::string tail;        // read after the text (a vowel sign painted before its letter)
    Size firstOffset;        // the report's offset of its first glyph
    AffineTransform end;     // the text matrix after its glyphs
    bool anyGlyph = false;   // a glyph was shown in it
    bool joinsNext = false;  // the cluster goes on with the next letter (after a virama)
    // Right-to-left marks painted at its end, which may be the next letter's:
    // a page that paints right-to-left text from its left paints a letter's
    // marks just before the letter. Where the next glyph, a letter, starts
    // there they go with it; else with the text.
    std::string nextMarks;
    AffineTransform nextMarksAt;   // the text matrix of the first of them
    AffineTransform nextMarksEnd;  // the text matrix after them
    // Declared here and defined with the parser, so that an optional of it
    // can be emplaced: the member initializers above are not yet read where
    // the parser's members are declared.
    HeldText();
    // The offset of its report: from its first glyph to where its last ends.
    Size reportOffset() const;
    // Its glyphs go on to `textPosition`, where one ends.
    void extendTo(const AffineTransform& textPosition);
    // The next marks are its own after all.
    void takeNextMarks();
    // A glyph of it starts at `now` (drawn with `ctm`): where that stands
    // before its start on its line, the text starts there.
    void startFrom(const AffineTransform& now, const AffineTransform& ctm);
    // Whether a glyph of it that advances the text (a letter, not a mark)
    // set its line.
    bool onItsLine = false;
    // Its first glyphs were marks, set above or below the line; the glyph
    // of `letter`, `offset` wide, advances along the line: the text stands
    // on the letter's line, from the letter, as a word processor sets it.
    void takeLineOf(const VQPDFRenderState& letter, const Size& offset);
    // Exchanges its state (and the show counts) with the parser's top state.
    void swapOnTop(VQPDFConentParser& parser);
  };

 private:
  // The render-state stack, made on first use.
  VQPDFRenderStateStack& ensureStack() {
    if (!stack_) makeStack();
    return *stack_;
  }
  void makeStack();
  void showString(const std::string& bytes);
  // One glyph's text and displacement (the report's offset) at the top
  // state's text position: reported, held, or added to what is held.
  enum class GlyphFate : uint8_t { Reported, Held, PastTheLimit };
  GlyphFate showGlyphText(const std::string& text, const Size& offset);
  // Shows a glyph of the top state that no replacement span takes and moves
  // the text position past it by `advance`; false once the page has shown
  // more glyphs than are kept.
  bool showGlyph(const std::string& text, const Size& offset, const Size& advance);
  // Keeps a glyph of the top state in the open replacement span and moves
  // the text position past it; `alongLine` tells a glyph that advances
  // along the line from a mark set over or under one.
  void keepInSpan(const std::string& text, const Size& offset, const Size& advance, bool alongLine);
  // Whether the glyphs kept in the span stand on one line, few enough for
  // what its replacement text spells.
  bool spanMayStandForGlyphs() const;
  // The span's replacement stands for none of its glyphs: they are shown
  // with their own text, as if no span had held them, and the span is over.
  void declineSpan();
  // Whether a glyph at the top state's text position belongs with the held
  // letter: on its line, starting within its reach.
  bool reachesHeld() const;
  // Whether a right-to-left mark at the top state's text position stands at
  // the end of the held letter, where the next letter painted from the left
  // would start.
  bool atHeldEnd() const;
  // Whether a glyph at the top state's text position, `advance` wide,
  // stands under the held text's next marks.
  bool atNextMarks(double advance) const;
  // Whether a glyph that reads as no text, at the top state's text
  // position, stretches the held right-to-left letter: a kashida drawn from
  // its end.
  bool stretchesHeld() const;
  // The held text goes on to where the glyph just shown ends.
  void extendHeld();
  // Reports the letter held, if any, and lets it go.
  void reportHeld();
  // Ends the replacement span: its text is shown as one glyph's.
  void endSpan();
  // Counts a glyph shown; false once the page has shown more glyphs than
  // are kept.
  bool countGlyph();
  // Reports one glyph of the top state; false once the page has shown more
  // glyphs than are kept.
  bool reportGlyph(const std::string& text, const Size& offset);
  // Paints a glyph that is a piece of a picture (VQPDFFont::pictureGlyph)
  // as the shape of its outline, filled or stroked as the text render mode
  // says; false once the page has shown more glyphs than are kept.
  bool paintPictureGlyph(const Path& outline);
  // Marked content: BMC and BDC (with its properties, inline or named), EMC.
  void beginMarkedContent(const pdf::Object& properties);
  void endMarkedContent();
  void paint(bool stroke, bool fill);
  void endPath();
  void dispatchXObject(const std::shared_ptr<VQPDFXObject>& xobject);
  // Reports an image drawn now, to be decoded on demand (once per page for
  // the streams `page` keeps). A stencil mask takes the fill colour in
  // effect: drawn again in another colour it is reported as an image of its
  // own, so every report keeps the picture of its colour.
  void reportImage(std::shared_ptr<VQPDFImageXObject> image, std::shared_ptr<VQPDFDecodedImages> page);

  pdf::Object contentDict_;
  std::shared_ptr<const pdf::ContentStream> contentStream_;
  VQPDFConentParserDelegate* delegate_ = nullptr;
  std::shared_ptr<VQPDFRenderStateStack> stack_;
  std::shared_ptr<RunContext> context_;
  std::optional<HeldText> held_;  // a letter with the marks after it
  std::optional<HeldText> span_;  // an /ActualText span (its text the replacement)
  // The glyphs of the open replacement span, kept until the span shows
  // whether its text stands for them, and the characters of that text.
  struct SpanGlyph {
    VQPDFRenderState state;  // the top state at the glyph
    uint64_t beginText = 0, showText = 0;
    std::string text;  // its own
    Size offset;       // its report's
    Size advance;      // how far it moves the text position
  };
  std::vector<SpanGlyph> spanGlyphs_;
  size_t spanCharacters_ = 0;
  // The marked-content spans open, each telling whether it holds a
  // replacement text.
  std::vector<bool> markedContent_;
  // The code readings of the one-byte font last shown, and whether a string
  // is being shown.
  std::shared_ptr<VQPDFCodeReadings::Font> readings_;
  bool showing_ = false;
};

}  // namespace vq
