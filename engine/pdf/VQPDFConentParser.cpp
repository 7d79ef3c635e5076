#include "pdf/VQPDFConentParser.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "common/VQBidi.h"
#include "common/VQRandomString.h"
#include "fonts/VQPDFFont.h"
#include "fonts/VQPDFFontCollection.h"
#include "pdf/VQPDFExtGState.h"
#include "pdf/VQPDFObjectValues.h"
#include "pdf/VQPDFUnicode.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/text/Utf8.h"

namespace vq {

using pdf::Object;
using pdf::Scanner;

namespace {

VQPDFCodeReading ReadCode(const VQPDFFont& font, const uint8_t* p, size_t remaining) {
  VQPDFFontChar ch = font.getNextChar(p, remaining);
  VQPDFCodeReading r;
  // A font must consume something, and never more than is left.
  r.used = std::clamp<size_t>(ch.bytesUsed, 1, remaining);
  r.uLen = std::clamp(ch.uLen, 0, VQPDFFontChar::kMaxUnits);
  FixUnusualUnicodeMap(ch.units, &r.uLen);
  r.isSpace = ch.isSpace;
  r.dx = ch.dx;
  r.dy = ch.dy;
  r.picture = font.pictureGlyph(ch.code);
  if (r.uLen == 1 && IsWhiteSpace(static_cast<uint16_t>(ch.units[0] & 0xFFFF))) {
    r.text = " ";
  } else if (r.uLen == ch.uLen) {
    // The font's own reading, which the fix above left alone.
    r.text = std::move(ch.text);
  } else {
    // Surrogate pairs are joined here, so a character outside the BMP is
    // reported as one character.
    r.text = VQUnicodeUnitsToUTF8(ch.units, r.uLen);
  }
  PlainLettersOfGlyphForms(r.text);
  // A glyph of several right-to-left characters (a ligature) paints them
  // right to left: its text is given in paint order, as the line's glyphs
  // are, for the line to be put in reading order as a whole.
  bidi::GlyphTextInPaintOrder(r.text);
  return r;
}

}  // namespace

struct VQPDFConentParser::RunContext {
  // Forms nest through Do, soft masks and appearance streams. Real files
  // stay far below these; a file that draws itself or fans out
  // exponentially stops here instead of exhausting the stack or the clock.
  static constexpr int kMaxFormDepth = 28;
  static constexpr int kMaxFormRuns = 50000;
  // Glyphs a page reports at most, for every kGlyphsPageSide-point square of
  // its area. The densest real pages hold tens of thousands; a small file
  // showing a string of millions of characters would otherwise make every
  // exporter hold a record per glyph (a few hundred bytes each). A long
  // page (a web page printed as one, a till receipt) holds as much text as
  // the pages its area makes, up to kMostPageSquares of them.
  static constexpr int64_t kMostGlyphs = 100000;
  static constexpr double kGlyphsPageSide = 1600, kMostPageSquares = 8;
  int64_t mostGlyphs = kMostGlyphs;
  int64_t glyphs = 0;
  // Outline pieces a page paints for glyphs that are pieces of pictures, at
  // most: each such glyph paints its whole outline, so that a short string
  // of one large glyph would otherwise paint more than any page holds. A
  // picture drawn with LaTeX's line and circle fonts takes a few dozen
  // pieces a glyph.
  static constexpr int64_t kMostPictureElements = 2000000;
  int64_t pictureElements = 0;
  // Set by another thread to stop the page (the conversion was stopped).
  const std::atomic<bool>* cancel = nullptr;
  // Shows the text of a font that is missing or cannot be read.
  std::shared_ptr<VQPDFFont> fallbackFont;
  int depth = 0;
  int formRuns = 0;
  std::vector<Object> activeForms;
  std::shared_ptr<VQPDFFontCache> fonts = std::make_shared<VQPDFFontCache>();
  bool decodeImages = true;
  // The page's decoded images, shared by the forms it runs.
  std::shared_ptr<VQPDFDecodedImages> images = std::make_shared<VQPDFDecodedImages>();
};

namespace {

VQPDFConentParser::AnnotationWalker& WalkerSlot() {
  static VQPDFConentParser::AnnotationWalker walker;
  return walker;
}

// The alpha under which a painted part counts as invisible (single-precision 0.01).
constexpr double kInvisibleAlpha = static_cast<double>(0.01f);

double SecondsSince1970() {
  using namespace std::chrono;
  return static_cast<double>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

VQPDFConentParser& P(void* info) { return *static_cast<VQPDFConentParser*>(info); }

// Pops `count` numbers, returned in operand order.
bool PopNumbers(Scanner& s, int count, double* out) {
  for (int i = count - 1; i >= 0; --i) {
    if (!s.popNumber(&out[i])) return false;
  }
  return true;
}

// Every operand on the stack, in operand order.
std::vector<Object> PopAll(Scanner& s) {
  std::vector<Object> items;
  Object o;
  while (s.operandCount() > 0 && s.popObject(&o)) items.push_back(o);
  std::reverse(items.begin(), items.end());
  return items;
}

// The colour components of sc / scn: the last `n` operands in operand order;
// with fewer than two numbers at hand, the one number (or 0) fills them all.
VQPDFColor ColorFromOperands(const std::vector<Object>& operands, int n, bool copyGray) {
  n = std::clamp(n, 0, 32);
  std::vector<double> numbers;
  for (auto it = operands.rbegin(); it != operands.rend() && static_cast<int>(numbers.size()) < n; ++it) {
    auto v = it->number();
    if (!v) break;
    numbers.push_back(*v);
  }
  std::reverse(numbers.begin(), numbers.end());
  VQPDFColor color = VQPDFColorSpace::defaultPDFColor();
  if (numbers.size() < 2) {
    double v = numbers.empty() ? 0 : numbers[0];
    for (int i = 0; i < n; ++i) color.c[i] = vqpdf_detail::ScaleComponent(v);
  } else {
    for (size_t i = 0; i < numbers.size(); ++i) color.c[i] = vqpdf_detail::ScaleComponent(numbers[i]);
  }
  if (copyGray && n == 1) color.c[1] = color.c[2] = color.c[0];
  return color;
}

}  // namespace

void VQPDFConentParser::setAnnotationWalker(AnnotationWalker walker) { WalkerSlot() = std::move(walker); }

VQPDFConentParser::VQPDFConentParser(const Object& contentDict, std::shared_ptr<const pdf::ContentStream> contentStream)
    : contentDict_(contentDict),
      contentStream_(std::move(contentStream)),
      stack_(std::make_shared<VQPDFRenderStateStack>()),
      context_(std::make_shared<RunContext>()) {}

std::unique_ptr<VQPDFConentParser> VQPDFConentParser::ParserWithPage(const pdf::Page& page) {
  auto parser = std::make_unique<VQPDFConentParser>(page.dictionary(), pdf::ContentStream::createWithPage(page));
  parser->setPageIndex(page.number());
  const Rect crop = RectStandardize(page.box(pdf::PageBox::Crop));
  const double squares =
      crop.size.width * crop.size.height / (RunContext::kGlyphsPageSide * RunContext::kGlyphsPageSide);
  if (std::isfinite(squares) && squares > 1)
    parser->context_->mostGlyphs =
        static_cast<int64_t>(RunContext::kMostGlyphs * std::min(squares, RunContext::kMostPageSquares));
  return parser;
}

VQPDFConentParser::~VQPDFConentParser() {
  delegate_ = nullptr;
  cleanResourcesCollection();
}

void VQPDFConentParser::setFontCache(std::shared_ptr<VQPDFFontCache> cache) {
  if (cache) context_->fonts = std::move(cache);
}

void VQPDFConentParser::setDecodeImages(bool value) { context_->decodeImages = value; }
void VQPDFConentParser::setCancelFlag(const std::atomic<bool>* flag) { context_->cancel = flag; }

std::shared_ptr<VQPDFFont> VQPDFConentParser::fallbackFont() {
  if (!context_->fallbackFont)
    context_->fallbackFont = VQPDFFont::NewFontWithDictionary(
        pdf::ParseDirectObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"), "Fallback");
  return context_->fallbackFont;
}
bool VQPDFConentParser::decodeImages() const { return context_->decodeImages; }

void VQPDFConentParser::setRenderingStateStack(std::shared_ptr<VQPDFRenderStateStack> stack) {
  stack_ = std::move(stack);
}

void VQPDFConentParser::makeStack() { stack_ = std::make_shared<VQPDFRenderStateStack>(); }

VQPDFRenderState& VQPDFConentParser::pushRenderingState(const VQPDFRenderState* state) {
  return ensureStack().pushRenderingState(state);
}

VQPDFRenderState& VQPDFConentParser::popRenderingState() { return ensureStack().popRenderingState(); }

VQPDFRenderState& VQPDFConentParser::saveRenderingState() { return ensureStack().saveState(); }

VQPDFRenderState& VQPDFConentParser::restoreRenderingState() { return ensureStack().restoreState(); }

Object VQPDFConentParser::currentColorSpaceDict() const {
  return contentStream_ ? contentStream_->resourceDictionary("ColorSpace") : Object();
}

void VQPDFConentParser::collectResources() {
  auto category = [&](const char* name) {
    return contentStream_ ? contentStream_->resourceDictionary(name) : Object();
  };
  Object colorSpaces = category("ColorSpace");
  fontCollection = context_->fonts->collectionForDictionary(category("Font"));
  colorSpaceCollection = std::make_shared<VQPDFColorSpaceCollection>(colorSpaces);
  xObjectCollection = std::make_shared<VQPDFXObjectCollection>(category("XObject"));
  extGStateCollection = std::make_shared<VQPDFExtGStateCollection>(category("ExtGState"));
  shadingCollection = std::make_shared<VQPDFShadingCollection>(category("Shading"));
  patternCollection = std::make_shared<VQPDFPatternCollection>(category("Pattern"));
}

void VQPDFConentParser::cleanResourcesCollection() {
  fontCollection.reset();
  colorSpaceCollection.reset();
  xObjectCollection.reset();
  extGStateCollection.reset();
  shadingCollection.reset();
  patternCollection.reset();
}

void VQPDFConentParser::startParser() {
  collectResources();
  scanOperatorIndex_BegainText = 0;
  scanOperatorIndex_ShowText = 0;
  if (contentStream_) {
    Scanner scanner(contentStream_, operatorTable(), this);
    scanner.setStopFlag(context_->cancel);
    scanner.scan();
  }
  // A span the stream left open and held text end with it.
  endSpan();
  reportHeld();
  markedContent_.clear();
  cleanResourcesCollection();
  if (isParserAnnots != 0 && WalkerSlot()) {
    Object annots = contentDict_.isDictionary() ? contentDict_.get("Annots") : Object();
    if (annots.isArray()) WalkerSlot()(*this, annots);
  }
  scanOperatorIndex_BegainText = ~uint64_t{0};
  scanOperatorIndex_ShowText = ~uint64_t{0};
}

// ---- text

void VQPDFConentParser::showString(const std::string& bytes) {
  VQPDFRenderState& state = currentRenderingState();
  if (!state.font || bytes.empty()) return;
  std::shared_ptr<VQPDFFont> font = state.font;  // kept alive across the delegate's reports
  // The codes of a one-byte or two-byte font read as they were read before.
  // A string shown while another is (from a report) reads its codes anew,
  // and leaves the readings of the other in place.
  VQPDFCodeReadings::Font* readings = nullptr;
  const bool oneByte = font->codesAreOneByte();
  if (!showing_ && context_ && context_->fonts && (oneByte || font->codesAreTwoBytes())) {
    if (!readings_ || readings_->address != font.get() || readings_->font.expired())
      readings_ = context_->fonts->codeReadings().of(font);
    readings = readings_.get();
  }
  struct Showing {
    bool& flag;
    const bool was;
    ~Showing() { flag = was; }
  } showing{showing_, showing_};
  showing_ = true;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t remaining = bytes.size();
  VQPDFCodeReading read;
  while (remaining > 0) {
    const VQPDFCodeReading* code = &read;
    if (readings && oneByte) {
      std::optional<VQPDFCodeReading>& kept = readings->codes[*p];
      if (!kept) kept = ReadCode(*font, p, remaining);
      code = &*kept;
    } else {
      // A lone last byte is no two-byte code: it reads by itself.
      const VQPDFCodeReading* kept = nullptr;
      if (readings && remaining >= 2)
        kept = readings->twoByteCode(static_cast<uint16_t>((p[0] << 8) | p[1]),
                                     [&] { return ReadCode(*font, p, remaining); });
      if (kept) code = kept;
      else read = ReadCode(*font, p, remaining);
    }
    const size_t used = code->used;
    const int uLen = code->uLen;
    VQPDFRenderState& st = currentRenderingState();
    // Advances are kept in single precision, as the glyph widths are.
    float dx = static_cast<float>(code->dx * st.fontSize);
    float dy = static_cast<float>(code->dy * st.fontSize);
    Size offset{dx, dy};
    // The reading's own text: a report copies what it keeps.
    const std::string& text = code->text;
    // Word spacing widens the one-byte code 32 alone, whatever it reads as:
    // a blank of any other code (a two-byte <0020>, a no-break space) is
    // set as wide as its glyph.
    if (code->isSpace) dx = static_cast<float>(dx + st.wordSpacing);
    if (uLen >= 1 || code->picture) dx = static_cast<float>(dx + st.characterSpacing);
    dx = static_cast<float>(dx * st.horizontalScaling);
    if (code->picture) {
      if (delegate_ && !paintPictureGlyph(*code->picture)) return;
      currentRenderingState().translateTextPosition({dx, dy});
    } else if (span_) {
      // A span with a replacement text takes every glyph, one without text
      // of its own too: the span runs from its first glyph to its last.
      keepInSpan(text, offset, {dx, dy}, code->dx != 0);
    } else if (!showGlyph(text, offset, {dx, dy})) {
      return;
    }
    p += used;
    remaining -= used;
  }
}

namespace {

// Where the text position `to` lies in the text space of the matrix `from`
// (along its line and across it); nothing when `from` is flat.
std::optional<Point> TextSpacePosition(const AffineTransform& from, const AffineTransform& to) {
  const double det = from.a * from.d - from.b * from.c;
  if (!(std::fabs(det) > 0) || !std::isfinite(det)) return std::nullopt;
  const double dx = to.tx - from.tx, dy = to.ty - from.ty;
  return Point{(dx * from.d - dy * from.c) / det, (dy * from.a - dx * from.b) / det};
}

bool SameLinearPart(const AffineTransform& a, const AffineTransform& b) {
  const double scale = std::max({std::fabs(a.a), std::fabs(a.b), std::fabs(a.c), std::fabs(a.d)});
  const double tolerance = 1e-6 * scale;
  return std::fabs(a.a - b.a) <= tolerance && std::fabs(a.b - b.b) <= tolerance && std::fabs(a.c - b.c) <= tolerance &&
         std::fabs(a.d - b.d) <= tolerance;
}

bool SameTransform(const AffineTransform& a, const AffineTransform& b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// Glyphs reported as one stand on one line: this far across it at most, in
// ems.
constexpr double kMostAcrossEm = 0.3;
// How far a mark may stand from the letter it goes with, in ems: before the
// letter's start and past its end (a mark's glyph often starts where its
// letter ends and is drawn back over it). A Hebrew point or an Arabic vowel
// mark is set centred under or over its letter from the letter's left (under
// a narrow letter, a yod or a nun, it starts up to a third of an em before
// it), and an Arabic kasra under a letter that reaches below the line is set
// lower by a third of an em.
constexpr double kMostMarkBeforeEm = 0.2, kMostMarkPastEm = 0.3;
constexpr double kMostRightToLeftMarkBeforeEm = 0.5, kMostRightToLeftMarkAcrossEm = 0.6;
// Where a right-to-left mark painted before its letter stands, in ems: from
// a third of an em before the letter's start (Writer's points under a narrow
// yod or vav) to a tenth past it. The page paints the letters from the
// left, so the letter before ends where this one starts; a page that paints
// from the right sets a letter's marks at its start, its left, far from the
// letter painted next.
constexpr double kMostMarkBeforeLetterEm = 0.35, kMostMarkIntoLetterEm = 0.1;

// What a replacement text stands for: a ligature, a cluster, a word, a few
// words on one line. Its glyphs may outnumber its characters a few times
// over (a letter with marks set as glyphs of their own, a cluster painted in
// pieces), and its characters the glyphs (a ligature of three letters, a
// sign spelled out as a phrase), but a line holds some hundreds of glyphs
// at most. A producer that wraps a whole body in one span, or gives a few
// glyphs a text of a hundred thousand characters, gives them no text of
// theirs: they keep their own.
constexpr size_t kMostSpanGlyphs = 256;
constexpr size_t kMostGlyphsPerCharacter = 4, kMostGlyphsOverCharacters = 4;
constexpr size_t kMostCharactersPerGlyph = 4, kMostCharactersOverGlyphs = 40;
constexpr size_t kMostSpanCharacters = kMostCharactersPerGlyph * kMostSpanGlyphs + kMostCharactersOverGlyphs;
// A glyph this far across the line of the span's first glyphs, in ems,
// stands on another line: lines stand an em or more apart, and a mark or a
// raised letter closer.
constexpr double kOtherLineEm = 0.75;

// Where a glyph drawn with `glyph` stands in the text space of one drawn
// with `line` (along its line and across it), whatever their matrices;
// nothing when that space is flat.
std::optional<Point> GlyphPositionIn(const VQPDFRenderState& line, const VQPDFRenderState& glyph) {
  return TextSpacePosition(AffineTransformConcat(line.textMatrix, line.ctm),
                           AffineTransformConcat(glyph.textMatrix, glyph.ctm));
}

}  // namespace

bool VQPDFConentParser::showGlyph(const std::string& text, const Size& offset, const Size& advance) {
  bool extendsHeld = false;
  if (!text.empty() && delegate_) {
    const GlyphFate fate = showGlyphText(text, offset);
    if (fate == GlyphFate::PastTheLimit) return false;
    extendsHeld = fate == GlyphFate::Held;
  } else if (text.empty() && held_ && stretchesHeld()) {
    // A justified Arabic line is stretched by kashidas between the letters
    // of a word, each a glyph its font may map to no text: the letter before
    // goes on to the kashida's end, so that the white it fills parts no word.
    extendsHeld = true;
  }
  currentRenderingState().translateTextPosition(advance);
  if (extendsHeld) extendHeld();
  return true;
}

bool VQPDFConentParser::countGlyph() {
  if (context_ && ++context_->glyphs > context_->mostGlyphs) {
    if (context_->glyphs == context_->mostGlyphs + 1)
      VQDiagnose(VQDiagnosticCategory::PDF, "The page shows more glyphs than are kept; the rest is skipped.");
    return false;
  }
  return true;
}

bool VQPDFConentParser::reportGlyph(const std::string& text, const Size& offset) {
  if (!countGlyph()) return false;
  if (delegate_) delegate_->didScanTextTextOffset(this, text, offset);
  return true;
}

bool VQPDFConentParser::paintPictureGlyph(const Path& outline) {
  const VQPDFRenderState& st = currentRenderingState();
  const int mode = st.textRenderMode;
  const bool fill = mode == 0 || mode == 2 || mode == 4 || mode == 6;
  const bool stroke = mode == 1 || mode == 2 || mode == 5 || mode == 6;
  if (outline.isEmpty() || !(fill || stroke)) return true;
  if (!countGlyph()) return false;
  if (context_) {
    const int64_t before = context_->pictureElements;
    context_->pictureElements += static_cast<int64_t>(outline.elementCount());
    if (context_->pictureElements > RunContext::kMostPictureElements) {
      if (before <= RunContext::kMostPictureElements)
        VQDiagnose(VQDiagnosticCategory::PDF, "The page draws more with glyphs than is kept; the rest is skipped.");
      return true;
    }
  }
  if ((!stroke || st.strokeAlpha < kInvisibleAlpha) && (!fill || st.fillAlpha < kInvisibleAlpha)) return true;
  // Glyph space at size 1 to page space: the font size, the horizontal
  // scaling and the rise, then the text matrix and the CTM.
  const AffineTransform glyphToText{st.fontSize * st.horizontalScaling, 0, 0, st.fontSize, 0, st.textRise};
  const Path pagePath =
      outline.transformed(AffineTransformConcat(AffineTransformConcat(glyphToText, st.textMatrix), st.ctm));
  const bool strokePattern =
      stroke && st.strokeColorSpace && st.strokeColorSpace->getMode() == VQPDFColorSpaceModePattern;
  const bool fillPattern = fill && st.fillColorSpace && st.fillColorSpace->getMode() == VQPDFColorSpaceModePattern;
  reportHeld();
  // Glyph outlines fill by the non-zero winding rule, whatever rule the
  // last painted path used.
  const bool evenOdd = st.usesEvenOddFillRule;
  currentRenderingState().usesEvenOddFillRule = false;
  if (strokePattern || fillPattern) delegate_->didScanPatternPathStrokeFill(this, pagePath, strokePattern, fillPattern);
  else delegate_->didScanPathStrokeFill(this, pagePath, stroke, fill);
  currentRenderingState().usesEvenOddFillRule = evenOdd;
  return true;
}

VQPDFConentParser::GlyphFate VQPDFConentParser::showGlyphText(const std::string& text, const Size& offset) {
  const ClusterPart part = ClusterPartOf(text);
  std::string marks;  // marks painted before this glyph that go with it
  if (held_ && !held_->nextMarks.empty()) {
    if (part == ClusterPart::Letter && bidi::HasRightToLeft(text) && atNextMarks(std::fabs(offset.width))) {
      marks = std::move(held_->nextMarks);
      held_->nextMarks.clear();
      // Marks painted with no letter before them were held alone.
      if (held_->text.empty() && held_->tail.empty()) held_.reset();
    } else if (part == ClusterPart::Marks && atNextMarks(0)) {
      held_->nextMarks += text;
      return GlyphFate::Held;
    } else {
      held_->takeNextMarks();
    }
  }
  if (held_) {
    // A mark goes with the letter before it wherever the page puts it, and
    // a letter after a virama (or after a vowel sign painted before it) goes
    // on the cluster.
    const bool joins = part == ClusterPart::Marks ||
                       (held_->joinsNext && (part == ClusterPart::Letter || part == ClusterPart::Joining));
    if (joins && reachesHeld()) {
      if (part == ClusterPart::Marks && bidi::HasRightToLeft(text) && bidi::HasRightToLeft(held_->text) &&
          atHeldEnd()) {
        held_->nextMarks = text;
        held_->nextMarksAt = held_->nextMarksEnd = currentRenderingState().textMatrix;
        return GlyphFate::Held;
      }
      held_->text += text;
      held_->joinsNext = ClusterPartOf(held_->text) == ClusterPart::Joining;
      return GlyphFate::Held;
    }
    reportHeld();
  }
  const bool rightToLeftMarks = part == ClusterPart::Marks && bidi::HasRightToLeft(text);
  if (!rightToLeftMarks && (part == ClusterPart::Other || part == ClusterPart::Marks))
    return reportGlyph(text, offset) ? GlyphFate::Reported : GlyphFate::PastTheLimit;
  held_.emplace();
  held_->state = currentRenderingState();
  held_->beginText = scanOperatorIndex_BegainText;
  held_->showText = scanOperatorIndex_ShowText;
  held_->firstOffset = offset;
  held_->end = held_->state.textMatrix;
  held_->anyGlyph = true;
  if (rightToLeftMarks) {
    // Right-to-left marks with no letter before them: the letter painted
    // next, where they stand, may be theirs.
    held_->nextMarks = text;
    held_->nextMarksAt = held_->nextMarksEnd = held_->state.textMatrix;
  } else if (part == ClusterPart::BeforeBase) {
    held_->tail = text;
    held_->joinsNext = true;
  } else {
    held_->text = text + marks;
    held_->joinsNext = part == ClusterPart::Joining;
  }
  return GlyphFate::Held;
}

bool VQPDFConentParser::atHeldEnd() const {
  const VQPDFRenderState& st = stack_->topRenderingState();
  const VQPDFRenderState& first = held_->state;
  const std::optional<Point> at = TextSpacePosition(first.textMatrix, st.textMatrix);
  const std::optional<Point> end = TextSpacePosition(first.textMatrix, held_->end);
  const double em = std::fabs(first.fontSize);
  return at && end && em > 0 && end->x > 0 && at->x >= end->x - kMostMarkBeforeLetterEm * em;
}

bool VQPDFConentParser::stretchesHeld() const {
  return !held_->text.empty() && held_->nextMarks.empty() && bidi::HasRightToLeft(held_->text) && atHeldEnd() &&
         reachesHeld();
}

bool VQPDFConentParser::atNextMarks(double advance) const {
  const VQPDFRenderState& st = stack_->topRenderingState();
  const VQPDFRenderState& first = held_->state;
  if (!SameTransform(st.ctm, first.ctm) || !SameLinearPart(st.textMatrix, first.textMatrix)) return false;
  const double em = std::fabs(first.fontSize);
  // The letter starts where the letter held ends, or past it.
  if (!held_->text.empty()) {
    const std::optional<Point> letter = TextSpacePosition(first.textMatrix, st.textMatrix);
    const std::optional<Point> end = TextSpacePosition(first.textMatrix, held_->end);
    if (!letter || !end || letter->x < end->x - kMostMarkIntoLetterEm * em) return false;
  }
  // The marks stand over it, or just before it.
  const std::optional<Point> at = TextSpacePosition(held_->nextMarksAt, st.textMatrix);
  return at && em > 0 && at->x >= -std::max(advance, kMostMarkIntoLetterEm * em) &&
         at->x <= kMostMarkBeforeLetterEm * em && std::fabs(at->y) <= kMostRightToLeftMarkAcrossEm * em;
}

bool VQPDFConentParser::reachesHeld() const {
  const VQPDFRenderState& st = stack_->topRenderingState();
  const VQPDFRenderState& first = held_->state;
  if (!SameTransform(st.ctm, first.ctm) || !SameLinearPart(st.textMatrix, first.textMatrix)) return false;
  const std::optional<Point> at = TextSpacePosition(first.textMatrix, st.textMatrix);
  const std::optional<Point> end = TextSpacePosition(first.textMatrix, held_->end);
  const double em = std::fabs(first.fontSize);
  if (!at || !end || !(em > 0)) return false;
  const bool rightToLeft = bidi::HasRightToLeft(held_->text);
  const double before = rightToLeft ? kMostRightToLeftMarkBeforeEm : kMostMarkBeforeEm;
  const double across = rightToLeft ? kMostRightToLeftMarkAcrossEm : kMostAcrossEm;
  return std::fabs(at->y) <= across * em && at->x >= -before * em && at->x <= end->x + kMostMarkPastEm * em;
}

VQPDFConentParser::HeldText::HeldText() = default;

void VQPDFConentParser::HeldText::extendTo(const AffineTransform& now) {
  // The text ends where the furthest of its glyphs does: a mark drawn back
  // over its letter leaves the end where the letter put it.
  const std::optional<Point> at = TextSpacePosition(state.textMatrix, now);
  const std::optional<Point> last = TextSpacePosition(state.textMatrix, end);
  if (!at || !last || at->x > last->x) end = now;
}

void VQPDFConentParser::HeldText::startFrom(const AffineTransform& now, const AffineTransform& ctm) {
  // A span's glyphs may be painted in any order: Chromium paints a Hebrew
  // letter's marks and then the letter, to their left. The span runs from the
  // left-most start, or its text would seem to stand apart from the one
  // before it.
  if (!SameTransform(ctm, state.ctm) || !SameLinearPart(now, state.textMatrix)) return;
  const std::optional<Point> at = TextSpacePosition(state.textMatrix, now);
  const double em = std::fabs(state.fontSize);
  if (at && em > 0 && at->x < 0 && std::fabs(at->y) <= kMostAcrossEm * em) state.textMatrix = now;
}

void VQPDFConentParser::HeldText::takeNextMarks() {
  if (nextMarks.empty()) return;
  text += nextMarks;
  nextMarks.clear();
  extendTo(nextMarksEnd);
}

void VQPDFConentParser::HeldText::takeLineOf(const VQPDFRenderState& letter, const Size& offset) {
  onItsLine = true;
  if (!SameTransform(letter.ctm, state.ctm) || !SameLinearPart(letter.textMatrix, state.textMatrix)) return;
  const std::optional<Point> at = TextSpacePosition(state.textMatrix, letter.textMatrix);
  const double em = std::fabs(state.fontSize);
  // Lines are told apart by their base lines to a point: a mark raised or
  // lowered by a fifth of an em would set the letter on a line of its own.
  constexpr double kOnTheLineEm = 0.01;
  if (!at || !(em > 0) || std::fabs(at->y) <= kOnTheLineEm * em) {
    startFrom(letter.textMatrix, letter.ctm);
    return;
  }
  state = letter;
  end = letter.textMatrix;
  firstOffset = offset;
}

void VQPDFConentParser::extendHeld() {
  const AffineTransform& now = stack_->topRenderingState().textMatrix;
  // Marks that may be the next letter's leave the letter's text ending where
  // it did: they may stand past a word gap.
  if (!held_->text.empty() && !held_->nextMarks.empty()) {
    held_->nextMarksEnd = now;
    return;
  }
  // A vowel sign painted before its letter ends where the letter does.
  if (held_->text.empty()) held_->end = now;
  else held_->extendTo(now);
}

Size VQPDFConentParser::HeldText::reportOffset() const {
  // From the first glyph to where the last ended, before horizontal
  // scaling; where they do not stand on one line, the first glyph's own.
  const std::optional<Point> last = TextSpacePosition(state.textMatrix, end);
  const double em = std::fabs(state.fontSize);
  const double scaling = state.horizontalScaling;
  if (last && em > 0 && std::fabs(last->y) <= kMostAcrossEm * em && last->x >= 0 && std::fabs(scaling) > 1e-9)
    return Size{last->x / scaling, last->y};
  return firstOffset;
}

void VQPDFConentParser::HeldText::swapOnTop(VQPDFConentParser& parser) {
  std::swap(parser.currentRenderingState(), state);
  std::swap(parser.scanOperatorIndex_BegainText, beginText);
  std::swap(parser.scanOperatorIndex_ShowText, showText);
}

void VQPDFConentParser::reportHeld() {
  if (!held_) return;
  HeldText held = std::move(*held_);
  held_.reset();
  if (!held.text.empty()) held.takeNextMarks();
  else held.text = std::move(held.nextMarks);
  const std::string text = held.text + held.tail;
  if (text.empty() || !delegate_) return;
  // The report is made with the state of the first glyph on top, as a
  // glyph's report is.
  const Size offset = held.reportOffset();
  held.swapOnTop(*this);
  reportGlyph(text, offset);
  held.swapOnTop(*this);
}

void VQPDFConentParser::keepInSpan(const std::string& text, const Size& offset, const Size& advance, bool alongLine) {
  VQPDFRenderState& st = currentRenderingState();
  if (!span_->anyGlyph) {
    span_->state = st;
    span_->end = st.textMatrix;
    span_->beginText = scanOperatorIndex_BegainText;
    span_->showText = scanOperatorIndex_ShowText;
    span_->firstOffset = offset;
    span_->anyGlyph = true;
    span_->onItsLine = alongLine;
  } else if (!span_->onItsLine && alongLine) {
    span_->takeLineOf(st, offset);
  } else {
    span_->startFrom(st.textMatrix, st.ctm);
  }
  const std::optional<Point> at = GlyphPositionIn(span_->state, st);
  const bool onTheLine = at && std::fabs(at->y) <= kOtherLineEm * std::fabs(span_->state.fontSize);
  spanGlyphs_.push_back({st, scanOperatorIndex_BegainText, scanOperatorIndex_ShowText, text, offset, advance});
  st.translateTextPosition(advance);
  span_->extendTo(st.textMatrix);
  if (!onTheLine || !spanMayStandForGlyphs()) declineSpan();
}

bool VQPDFConentParser::spanMayStandForGlyphs() const {
  const size_t glyphs = spanGlyphs_.size();
  return glyphs <= kMostSpanGlyphs && glyphs <= kMostGlyphsPerCharacter * spanCharacters_ + kMostGlyphsOverCharacters;
}

void VQPDFConentParser::declineSpan() {
  std::vector<SpanGlyph> glyphs = std::move(spanGlyphs_);
  spanGlyphs_.clear();
  span_.reset();
  // Each glyph is shown with the state it was drawn with on top, as it
  // would have been without the span.
  for (SpanGlyph& glyph : glyphs) {
    std::swap(currentRenderingState(), glyph.state);
    std::swap(scanOperatorIndex_BegainText, glyph.beginText);
    std::swap(scanOperatorIndex_ShowText, glyph.showText);
    const bool more = showGlyph(glyph.text, glyph.offset, glyph.advance);
    std::swap(currentRenderingState(), glyph.state);
    std::swap(scanOperatorIndex_BegainText, glyph.beginText);
    std::swap(scanOperatorIndex_ShowText, glyph.showText);
    if (!more) return;
  }
}

void VQPDFConentParser::endSpan() {
  if (!span_) return;
  if (spanCharacters_ > kMostCharactersPerGlyph * spanGlyphs_.size() + kMostCharactersOverGlyphs) {
    declineSpan();
    return;
  }
  spanGlyphs_.clear();
  HeldText span = std::move(*span_);
  span_.reset();
  if (!span.anyGlyph || !delegate_) return;
  if (span.text.empty()) {
    // The span's glyphs read as nothing; a letter held goes on without them.
    return;
  }
  // The span's text is shown as one glyph's, from where its first glyph
  // stands to where its last ends: it may be marks that go with the letter
  // held, or a letter that marks after it go with.
  const Size offset = span.reportOffset();
  span.swapOnTop(*this);
  if (showGlyphText(span.text, offset) == GlyphFate::Held) {
    VQPDFRenderState& top = currentRenderingState();
    const AffineTransform at = top.textMatrix;
    top.textMatrix = span.end;
    extendHeld();
    top.textMatrix = at;
  }
  span.swapOnTop(*this);
}

void VQPDFConentParser::beginMarkedContent(const Object& properties) {
  // Only the outermost replacement counts: it stands for everything inside.
  if (span_) {
    markedContent_.push_back(false);
    return;
  }
  Object dict = properties;
  if (const auto name = properties.name()) {
    const Object named = contentStream_ ? contentStream_->resourceDictionary("Properties") : Object();
    dict = named.isDictionary() ? named.get(*name) : Object();
  }
  std::optional<std::string> replacement;
  if (dict.isDictionary()) {
    // A text longer than any span's glyphs may spell is not read: a
    // character takes four bytes at most, in any encoding of a text string.
    const Object actual = dict.get("ActualText");
    const std::optional<std::string> bytes = actual.bytes();
    if (bytes && bytes->size() <= 4 * kMostSpanCharacters + 3) replacement = actual.text();
  }
  if (replacement) {
    PlainLettersOfGlyphForms(*replacement);
    bidi::GlyphTextInPaintOrder(*replacement);
    spanCharacters_ = text::utf8CharacterCount(*replacement);
    if (spanCharacters_ > kMostSpanCharacters) replacement.reset();
  }
  markedContent_.push_back(replacement.has_value());
  if (!replacement) return;
  span_.emplace();
  span_->text = std::move(*replacement);
}

void VQPDFConentParser::endMarkedContent() {
  if (markedContent_.empty()) return;
  const bool replacement = markedContent_.back();
  markedContent_.pop_back();
  if (replacement) endSpan();
}

// ---- painting

void VQPDFConentParser::endPath() {
  VQPDFRenderState& st = currentRenderingState();
  st.cgPath = Path();
  st.clip = VQPDFClipTypeNone;
}

void VQPDFConentParser::paint(bool stroke, bool fill) {
  VQPDFRenderState& st = currentRenderingState();
  Path pagePath = st.cgPath.transformed(st.ctm);
  bool report = !st.isStateTextClip();
  if (report) {
    if (stroke && fill) report = !(st.strokeAlpha < kInvisibleAlpha && st.fillAlpha < kInvisibleAlpha);
    else if (stroke) report = !(st.strokeAlpha < kInvisibleAlpha);
    else if (fill) report = !(st.fillAlpha < kInvisibleAlpha);
  }
  if (report && !pagePath.isEmpty()) {
    st.cgPath = pagePath;
    bool strokePattern = stroke && st.strokeColorSpace && st.strokeColorSpace->getMode() == VQPDFColorSpaceModePattern;
    bool fillPattern = fill && st.fillColorSpace && st.fillColorSpace->getMode() == VQPDFColorSpaceModePattern;
    if (delegate_) {
      reportHeld();
      if (strokePattern || fillPattern)
        delegate_->didScanPatternPathStrokeFill(this, st.cgPath, strokePattern, fillPattern);
      else delegate_->didScanPathStrokeFill(this, st.cgPath, stroke, fill);
    }
  }
  VQPDFRenderState& after = currentRenderingState();
  if (after.clip != VQPDFClipTypeNone) after.clipState(pagePath, after.clip);
  endPath();
}

// ---- XObjects

void VQPDFConentParser::dispatchXObject(const std::shared_ptr<VQPDFXObject>& xobject) {
  if (!xobject) return;
  if (contentStreamType == VQPDFContentStreamTypeAnnotation) xobject->annot = contentAnnot;
  switch (xobject->getType()) {
    case VQPDFXObjectTypeImage: {
      reportImage(std::static_pointer_cast<VQPDFImageXObject>(xobject), context_->images);
      break;
    }
    case VQPDFXObjectTypeForm: {
      auto& form = static_cast<VQPDFFormXObject&>(*xobject);
      form.ctm = currentRenderingState().ctm;
      runFormXObject(form, contentStreamType);
      break;
    }
    default:
      break;  // PostScript XObjects are never drawn
  }
}

void VQPDFConentParser::reportImage(std::shared_ptr<VQPDFImageXObject> image,
                                    std::shared_ptr<VQPDFDecodedImages> page) {
  // Without decoding no picture is made, and the colour (a pattern's
  // average takes a drawing) is not needed.
  if (decodeImages() && image->isStencilMask()) {
    const VQPDFRenderState& st = currentRenderingState();
    const VQPDFRGB color = st.currentFillPaintRGB(RectApplyAffineTransform(RectMake(0, 0, 1, 1), st.ctm));
    if (image->stencilColor && *image->stencilColor != color) {
      auto again = std::make_shared<VQPDFImageXObject>(image->xObjectStream, image->objectKey);
      again->annot = image->annot;
      image = std::move(again);
    }
    image->stencilColor = color;
  }
  image->prepareDecoding(currentColorSpaceDict(), decodeImages(), std::move(page));
  reportHeld();
  if (delegate_) delegate_->didScanXObjectImage(this, image);
}

void VQPDFConentParser::runFormXObject(VQPDFFormXObject& form, int64_t streamType) {
  RunContext& ctx = *context_;
  if (ctx.depth >= RunContext::kMaxFormDepth || ctx.formRuns >= RunContext::kMaxFormRuns) return;
  for (const auto& active : ctx.activeForms) {
    if (active.sameObject(form.xObjectStream)) return;
  }
  ensureStack();
  // A letter held for its marks is reported before the form draws.
  reportHeld();
  ++ctx.formRuns;
  // Restores the caller's stack and the nesting records however the form's
  // run ends (an exception from a damaged object included).
  struct Restore {
    VQPDFRenderStateStack& stack;
    RunContext& ctx;
    size_t depth;
    size_t floor;
    bool entered = false;
    ~Restore() {
      if (entered) {
        --ctx.depth;
        ctx.activeForms.pop_back();
      }
      stack.setFloor(floor);
      stack.truncate(depth);
    }
  } restore{*stack_, ctx, stack_->depth(), stack_->floor()};
  VQPDFRenderState& st = stack_->pushRenderingState();
  st.ctm = AffineTransformConcat(form.matrixTransform(), st.ctm);
  st.isXObjectFormParsering = true;
  // Forms are counted on their own: inside an appearance form the
  // annotation index must still name the annotation being drawn.
  st.pdfXObjectFormIndex += 1;
  stack_->setFloor(stack_->depth());

  auto stream = pdf::ContentStream::createWithStream(form.xObjectStream, form.xObjectDictionary, contentStream_);
  VQPDFConentParser child(form.xObjectDictionary, stream);
  child.pageIndex = pageIndex;
  child.contentAnnot = form.annot;
  child.contentStreamType = streamType;
  child.delegate_ = delegate_;
  child.stack_ = stack_;
  child.context_ = context_;
  ctx.activeForms.push_back(form.xObjectStream);
  ++ctx.depth;
  restore.entered = true;
  child.startParser();
  child.delegate_ = nullptr;
}

void VQPDFConentParser::drawAnnotationStream(const std::shared_ptr<VQPDFAnnot>& annot, const Object& stream,
                                             const std::string& streamKey, const Rect& bounds) {
  if (!stream.isStream()) return;
  auto subtype = stream.streamDictionary().get("Subtype").name();
  if (!subtype) return;
  if (*subtype == "Image") {
    auto image = std::make_shared<VQPDFImageXObject>(
        stream, fmt::format("Annot-EI-{:.0f}-{}", SecondsSince1970(), VQRandomString::Random4BigLetter()));
    image->annot = annot;
    reportImage(std::move(image), nullptr);
  } else if (*subtype == "Form") {
    const size_t savedDepth = ensureStack().depth();
    VQPDFRenderState& st = stack_->pushRenderingState();
    st.ctm = AffineTransformMakeTranslation(bounds.origin.x, bounds.origin.y);
    VQPDFFormXObject form(stream, fmt::format("Annot-Form-{}-{:.0f}-{}", streamKey, SecondsSince1970(),
                                              VQRandomString::Random4BigLetter()));
    form.ctm = st.ctm;
    Path clip;
    clip.addRect(bounds);
    st.clipState(clip, VQPDFClipTypeWinding);
    form.annot = annot;
    runFormXObject(form, VQPDFContentStreamTypeAnnotation);
    stack_->truncate(savedDepth);
  }
  // PostScript appearance streams are recognised and never drawn.
}

// ---- the operator table

struct VQPDFConentParser::Ops {
  static VQPDFRenderState& S(void* info) { return P(info).currentRenderingState(); }

  // text
  static void BT(Scanner&, void* info) {
    auto& st = S(info);
    st.textMatrix = AffineTransformIdentity;
    st.lineMatrix = AffineTransformIdentity;
    ++P(info).scanOperatorIndex_BegainText;
  }
  static void Tf(Scanner& s, void* info) {
    double size = 0;
    std::string name;
    if (!s.popNumber(&size) || !s.popName(&name)) return;
    auto& parser = P(info);
    std::shared_ptr<VQPDFFont> font = parser.fontCollection ? parser.fontCollection->fontForKey(name) : nullptr;
    // A font that is missing or cannot be read costs its looks, not its
    // text: the text is shown in the standard sans-serif face.
    if (!font) font = parser.fallbackFont();
    if (!font) return;
    auto& st = S(info);
    st.font = std::move(font);
    st.fontSize = size;
  }
  static void Number(Scanner& s, void* info, double VQPDFRenderState::*field, double factor = 1.0) {
    double v = 0;
    if (s.popNumber(&v)) S(info).*field = v * factor;
  }
  static void Tc(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::characterSpacing); }
  static void Tw(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::wordSpacing); }
  static void TL(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::leading); }
  static void Tz(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::horizontalScaling, 0.01); }
  static void Ts(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::textRise); }
  static void Tr(Scanner& s, void* info) {
    int64_t mode = 0;
    if (s.popInteger(&mode)) S(info).textRenderMode = static_cast<int>(std::clamp<int64_t>(mode, INT32_MIN, INT32_MAX));
  }
  static void Tm(Scanner& s, void* info) {
    double m[6];
    if (!PopNumbers(s, 6, m)) return;
    S(info).setTextMatrix(AffineTransformMake(m[0], m[1], m[2], m[3], m[4], m[5]), true);
  }
  static void Td(Scanner& s, void* info) {
    double t[2];
    if (PopNumbers(s, 2, t)) S(info).newLineWithLeading(t[1], t[0], false);
  }
  static void TD(Scanner& s, void* info) {
    double t[2];
    if (PopNumbers(s, 2, t)) S(info).newLineWithLeading(t[1], t[0], true);
  }
  static void TStar(Scanner&, void* info) { S(info).newLine(); }
  static void Tj(Scanner& s, void* info) {
    std::string bytes;
    if (!s.popString(&bytes)) return;
    ++P(info).scanOperatorIndex_ShowText;
    P(info).showString(bytes);
  }
  static void Quote(Scanner& s, void* info) {
    std::string bytes;
    if (!s.popString(&bytes)) return;
    S(info).newLine();
    ++P(info).scanOperatorIndex_ShowText;
    P(info).showString(bytes);
  }
  static void DoubleQuote(Scanner& s, void* info) {
    std::string bytes;
    double ac = 0, aw = 0;
    if (!s.popString(&bytes) || !s.popNumber(&ac) || !s.popNumber(&aw)) return;
    auto& st = S(info);
    st.wordSpacing = aw;
    st.characterSpacing = ac;
    st.newLine();
    ++P(info).scanOperatorIndex_ShowText;
    P(info).showString(bytes);
  }
  static void TJ(Scanner& s, void* info) {
    // The show is counted before its first glyph, as for Tj. The element
    // visitor captures this one reference, which the function wrapper holds
    // in place: a larger capture took an allocation for every TJ.
    struct Show {
      VQPDFConentParser& parser;
      bool counted = false;
      bool fontless = false;
    } show{P(info)};
    auto& parser = show.parser;
    const bool popped = s.popArrayElements([&show](const Scanner::ArrayElement& element) {
      auto& parser = show.parser;
      bool& counted = show.counted;
      bool& fontless = show.fontless;
      if (!counted) ++parser.scanOperatorIndex_ShowText, counted = true;
      if (fontless) return;
      if (element.type == pdf::ObjectType::String) {
        parser.showString(*element.text);
      } else if (element.type == pdf::ObjectType::Integer || element.type == pdf::ObjectType::Real) {
        auto& st = parser.currentRenderingState();
        // Without a font no adjustment applies, nor anything after it.
        if (!st.font) {
          fontless = true;
          return;
        }
        // The thousandths factor is the single-precision 0.001; an integer
        // adjustment is scaled in single precision. The adjustment moves the
        // text position as a glyph advance does, horizontal scaling
        // included: a condensed line keeps its kerning and its word gaps in
        // proportion to its glyphs.
        constexpr float kThousandth = 0.001f;
        double scaled = element.type == pdf::ObjectType::Integer
                            ? static_cast<double>(static_cast<float>(element.integer) * kThousandth)
                            : element.real * static_cast<double>(kThousandth);
        st.translateTextPosition({-scaled * std::fabs(st.fontSize) * st.horizontalScaling, 0});
      }
    });
    if (popped && !show.counted) ++parser.scanOperatorIndex_ShowText;
  }

  // marked content
  static void BMC(Scanner&, void* info) { P(info).beginMarkedContent(Object()); }
  static void BDC(Scanner& s, void* info) {
    Object properties;
    if (!s.popObject(&properties)) properties = Object();
    P(info).beginMarkedContent(properties);
  }
  static void EMC(Scanner&, void* info) { P(info).endMarkedContent(); }

  // graphics state
  static void q(Scanner&, void* info) { P(info).saveRenderingState(); }
  static void Q(Scanner&, void* info) { P(info).restoreRenderingState(); }
  static void cm(Scanner& s, void* info) {
    double m[6];
    if (!PopNumbers(s, 6, m)) return;
    auto& st = S(info);
    st.ctm = AffineTransformConcat(AffineTransformMake(m[0], m[1], m[2], m[3], m[4], m[5]), st.ctm);
  }
  static void w(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::lineWidth); }
  static void M(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::lineMiterLimit); }
  static void i(Scanner& s, void* info) { Number(s, info, &VQPDFRenderState::lineFlatness); }
  static void J(Scanner& s, void* info) {
    int64_t v = 0;
    if (s.popInteger(&v)) S(info).lineCapStyle = static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  static void j(Scanner& s, void* info) {
    int64_t v = 0;
    if (s.popInteger(&v)) S(info).lineJoinStyle = static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  static void d(Scanner& s, void* info) {
    // Lengths and phase are numbers: TeX and most drivers write reals.
    double phase = 0;
    Object array;
    if (!s.popNumber(&phase) || !s.popArray(&array)) return;
    auto& st = S(info);
    st.lineDashPattern = VQPDFDashLengths(array);
    st.lineDashPhase = VQPDFDashPhase(phase);
  }
  static void Nop(Scanner&, void*) {}

  // path construction
  static void m(Scanner& s, void* info) {
    double p[2];
    if (PopNumbers(s, 2, p)) S(info).cgPath.moveTo(p[0], p[1]);
  }
  static void l(Scanner& s, void* info) {
    double p[2];
    if (PopNumbers(s, 2, p)) S(info).cgPath.lineTo(p[0], p[1]);
  }
  static void c(Scanner& s, void* info) {
    double p[6];
    if (PopNumbers(s, 6, p)) S(info).cgPath.curveTo({p[0], p[1]}, {p[2], p[3]}, {p[4], p[5]});
  }
  static void v(Scanner& s, void* info) {
    double p[4];
    if (!PopNumbers(s, 4, p)) return;
    auto& path = S(info).cgPath;
    Point current = path.hasCurrentPoint() ? path.currentPoint() : Point{p[0], p[1]};
    path.curveTo(current, {p[0], p[1]}, {p[2], p[3]});
  }
  static void y(Scanner& s, void* info) {
    double p[4];
    if (PopNumbers(s, 4, p)) S(info).cgPath.curveTo({p[0], p[1]}, {p[2], p[3]}, {p[2], p[3]});
  }
  static void re(Scanner& s, void* info) {
    double r[4];
    if (PopNumbers(s, 4, r)) S(info).cgPath.addRect(RectMake(r[0], r[1], r[2], r[3]));
  }
  static void h(Scanner&, void* info) { S(info).cgPath.closeSubpath(); }

  // painting
  static void Paint(void* info, bool close, bool stroke, bool fill, bool evenOdd) {
    auto& st = S(info);
    if (close) st.cgPath.closeSubpath();
    st.usesEvenOddFillRule = evenOdd;
    P(info).paint(stroke, fill);
  }
  static void S_(Scanner&, void* info) { Paint(info, false, true, false, false); }
  static void s_(Scanner&, void* info) { Paint(info, true, true, false, false); }
  static void f(Scanner&, void* info) { Paint(info, false, false, true, false); }
  static void fStar(Scanner&, void* info) { Paint(info, false, false, true, true); }
  static void B(Scanner&, void* info) { Paint(info, false, true, true, false); }
  static void BStar(Scanner&, void* info) { Paint(info, false, true, true, true); }
  static void b(Scanner&, void* info) { Paint(info, true, true, true, false); }
  static void bStar(Scanner&, void* info) { Paint(info, true, true, true, true); }
  static void n(Scanner&, void* info) {
    auto& st = S(info);
    if (st.clip != VQPDFClipTypeNone) st.clipState(st.cgPath.transformed(st.ctm), st.clip);
    P(info).endPath();
  }
  static void W(Scanner&, void* info) { S(info).clip = VQPDFClipTypeWinding; }
  static void WStar(Scanner&, void* info) { S(info).clip = VQPDFClipTypeEvenOdd; }

  // colour
  static void SetSpace(Scanner& s, void* info, bool stroking) {
    Object operand;
    if (!s.popObject(&operand)) return;
    auto& parser = P(info);
    std::shared_ptr<VQPDFColorSpace> space;
    if (auto name = operand.name(); name && parser.colorSpaceCollection) {
      space = parser.colorSpaceCollection->colorSpaceNamed(*name);
    }
    if (!space) space = VQPDFColorSpace::ColorSpaceWithObject(operand, std::string("opt_CS"));
    if (!space) return;
    auto& st = parser.currentRenderingState();
    VQPDFColor color = space->getDefaultColor();
    if (stroking) {
      st.strokePattern = nullptr;
      st.strokeColorSpace = std::move(space);
      st.strokeColor = color;
    } else {
      st.fillPattern = nullptr;
      st.fillColorSpace = std::move(space);
      st.fillColor = color;
    }
  }
  static void CS(Scanner& s, void* info) { SetSpace(s, info, true); }
  static void cs(Scanner& s, void* info) { SetSpace(s, info, false); }

  template <typename Space>
  static void SetDevice(Scanner& s, void* info, int count, bool stroking, const char* key) {
    double v[4];
    if (!PopNumbers(s, count, v)) return;
    auto space = std::make_shared<Space>();
    space->objectKey = key;
    VQPDFColor color = VQPDFColorSpace::defaultPDFColor();
    for (int k = 0; k < count; ++k) color.c[k] = vqpdf_detail::ScaleComponent(v[k]);
    auto& st = S(info);
    if (stroking) {
      st.strokeColorSpace = std::move(space);
      st.strokeColor = color;
      st.strokePattern = nullptr;
    } else {
      st.fillColorSpace = std::move(space);
      st.fillColor = color;
      st.fillPattern = nullptr;
    }
  }
  static void G(Scanner& s, void* info) { SetDevice<VQPDFDeviceGrayColorSpace>(s, info, 1, true, "opt_G"); }
  static void g(Scanner& s, void* info) { SetDevice<VQPDFDeviceGrayColorSpace>(s, info, 1, false, "opt_g"); }
  static void RG(Scanner& s, void* info) { SetDevice<VQPDFDeviceRGBColorSpace>(s, info, 3, true, "opt_RG"); }
  static void rg(Scanner& s, void* info) { SetDevice<VQPDFDeviceRGBColorSpace>(s, info, 3, false, "opt_rg"); }
  static void K(Scanner& s, void* info) { SetDevice<VQPDFDeviceCMYKColorSpace>(s, info, 4, true, "opt_K"); }
  static void k(Scanner& s, void* info) { SetDevice<VQPDFDeviceCMYKColorSpace>(s, info, 4, false, "opt_k"); }

  static void SetColor(Scanner& s, void* info, bool stroking, bool allowPattern) {
    auto& parser = P(info);
    auto& st = parser.currentRenderingState();
    auto& space = stroking ? st.strokeColorSpace : st.fillColorSpace;
    if (!space) return;
    std::vector<Object> operands = PopAll(s);
    if (allowPattern && space->getMode() == VQPDFColorSpaceModePattern) {
      auto& pattern = stroking ? st.strokePattern : st.fillPattern;
      if (!operands.empty() && operands.back().isName()) {
        pattern = parser.patternCollection ? parser.patternCollection->objectNamed(*operands.back().name()) : nullptr;
        // An uncoloured tiling pattern paints in the colour given before its
        // name, in the pattern space's underlying space.
        auto pat = std::dynamic_pointer_cast<VQPDFPatternColorSpace>(space);
        if (operands.size() > 1 && pat && pat->under) {
          operands.pop_back();
          (stroking ? st.strokeColor : st.fillColor) = ColorFromOperands(operands, pat->under->getNComps(), true);
        }
        return;
      }
      (stroking ? st.strokeColor : st.fillColor) = ColorFromOperands(operands, space->getNComps(), false);
      return;
    }
    (stroking ? st.strokeColor : st.fillColor) = ColorFromOperands(operands, space->getNComps(), true);
    (stroking ? st.strokePattern : st.fillPattern) = nullptr;
  }
  static void SC(Scanner& s, void* info) { SetColor(s, info, true, false); }
  static void sc(Scanner& s, void* info) { SetColor(s, info, false, false); }
  static void SCN(Scanner& s, void* info) { SetColor(s, info, true, true); }
  static void scn(Scanner& s, void* info) { SetColor(s, info, false, true); }

  // shading, XObjects, graphics-state resources
  static void sh(Scanner& s, void* info) {
    std::string name;
    if (!s.popName(&name)) return;
    auto& parser = P(info);
    auto shading = parser.shadingCollection ? parser.shadingCollection->objectNamed(name) : nullptr;
    parser.reportHeld();
    if (parser.delegate_) parser.delegate_->didScanPaintShading(&parser, shading);
  }
  static void Do(Scanner& s, void* info) {
    std::string name;
    if (!s.popName(&name)) return;
    auto& parser = P(info);
    if (parser.currentRenderingState().isStateTextClip()) return;
    if (!parser.xObjectCollection) return;
    parser.dispatchXObject(parser.xObjectCollection->xObjectWithNamed(name));
  }
  static void gs(Scanner& s, void* info) {
    std::string name;
    if (!s.popName(&name)) return;
    auto& parser = P(info);
    auto state = parser.extGStateCollection ? parser.extGStateCollection->objectNamed(name) : nullptr;
    if (!state) return;
    parser.currentRenderingState().setGraphicState(state.get());
    if (!state->smaskXObject) return;
    // The soft mask's group is drawn through the delegate with a flag, so
    // exporters can tell the mask's drawing from the page's.
    // The form run restores the stack to this state, so the flag goes back
    // on the same state it was set on; a gs inside a mask group keeps the
    // group's own drawing flagged.
    VQPDFRenderState& st = parser.currentRenderingState();
    const bool wasMask = st.isParseringExtGState;
    st.isParseringExtGState = true;
    parser.dispatchXObject(state->smaskXObject);
    parser.currentRenderingState().isParseringExtGState = wasMask;
  }
  static void EI(Scanner& s, void* info) {
    Object stream;
    if (!s.popStream(&stream)) {
      VQDiagnose(VQDiagnosticCategory::PDF, "Couldn't create stream from inline image!");
      return;
    }
    if (!stream.streamDictionary().isDictionary()) {
      VQDiagnose(VQDiagnosticCategory::PDF, "Couldn't get dict from inline image stream!");
      return;
    }
    auto& parser = P(info);
    if (parser.currentRenderingState().isStateTextClip()) return;
    auto image = std::make_shared<VQPDFImageXObject>(
        stream, fmt::format("EI-{:.0f}-{}", SecondsSince1970(), VQRandomString::Random4BigLetter()));
    if (parser.contentStreamType == VQPDFContentStreamTypeAnnotation) image->annot = parser.contentAnnot;
    parser.reportImage(std::move(image), parser.context_->images);
  }
};

const pdf::OperatorTable& VQPDFConentParser::operatorTable() {
  static const pdf::OperatorTable table = [] {
    pdf::OperatorTable t;
    using O = Ops;
    const std::pair<const char*, void (*)(Scanner&, void*)> entries[] = {
        {"BT", O::BT},    {"ET", O::Nop},   {"Tj", O::Tj},  {"'", O::Quote},  {"\"", O::DoubleQuote},
        {"TJ", O::TJ},    {"Tm", O::Tm},    {"Td", O::Td},  {"TD", O::TD},    {"T*", O::TStar},
        {"Tw", O::Tw},    {"Tc", O::Tc},    {"TL", O::TL},  {"Tz", O::Tz},    {"Ts", O::Ts},
        {"Tf", O::Tf},    {"Tr", O::Tr},    {"MP", O::Nop}, {"DP", O::Nop},   {"BMC", O::BMC},
        {"BDC", O::BDC},  {"EMC", O::EMC},  {"CS", O::CS},  {"cs", O::cs},    {"G", O::G},
        {"g", O::g},      {"K", O::K},      {"k", O::k},    {"RG", O::RG},    {"rg", O::rg},
        {"ri", O::Nop},   {"SC", O::SC},    {"sc", O::sc},  {"SCN", O::SCN},  {"scn", O::scn},
        {"gs", O::gs},    {"cm", O::cm},    {"q", O::q},    {"Q", O::Q},      {"i", O::i},
        {"d", O::d},      {"w", O::w},      {"j", O::j},    {"J", O::J},      {"M", O::M},
        {"BX", O::Nop},   {"EX", O::Nop},   {"b", O::b},    {"B", O::B},      {"b*", O::bStar},
        {"B*", O::BStar}, {"f", O::f},      {"F", O::f},    {"f*", O::fStar}, {"s", O::s_},
        {"S", O::S_},     {"n", O::n},      {"sh", O::sh},  {"re", O::re},    {"l", O::l},
        {"m", O::m},      {"h", O::h},      {"c", O::c},    {"v", O::v},      {"y", O::y},
        {"W", O::W},      {"W*", O::WStar}, {"Do", O::Do},  {"EI", O::EI},
    };
    for (const auto& [name, fn] : entries) t.setCallback(name, fn);
    return t;
  }();
  return table;
}

}  // namespace vq
