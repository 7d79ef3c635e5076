#include "docx/capture/VQDocxRunText.h"
#include "docx/capture/VQDocxMeasures.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "common/VQBidi.h"
#include "common/VQConverterUtilities.h"
#include "fonts/VQPDFFontUtilities.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/docx/VQDocxEquality.h"
#include "office/docx/VQDocxManager.h"
#include "office/docx/VQDocxUtilities.h"
#include "pdf/VQPDFOverprint.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/TextShaping.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {

namespace {

using docxmeasure::finiteOr;

// How far a second printing of a run may stand from the first: a share of
// the type size, and less than half the glyphs' advance.
constexpr double kDuplicateReachEm = 0.15;
constexpr double kDuplicateReachOfAdvance = 0.5;
// A size or advance the run tells: a positive number, or 0.
double knownSize(double v) { return std::isfinite(v) && v > 0 ? v : 0.0; }
// Sizes this close are one size drawn through two faces or matrices.
constexpr double kSameSizeShare = 0.05;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// White space and line ends: the Unicode White_Space characters.
bool isWhiteSpaceOrNewline(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Where the last character starts; a byte that starts no character is one.
size_t lastCharacterStart(std::string_view text) {
  size_t last = 0;
  for (size_t i = 0; i < text.size();) {
    last = i;
    const size_t n = text::decodeUTF8At(text, i);
    i += n == 0 ? 1 : n;
  }
  return last;
}

bool endsWithWhiteSpace(std::string_view text) {
  if (text.empty()) return false;
  char32_t c = 0;
  const size_t at = lastCharacterStart(text);
  return text::decodeUTF8At(text, at, &c) != 0 && isWhiteSpaceOrNewline(c);
}

double characterCount(std::string_view text) { return static_cast<double>(text::utf8CharacterCount(text)); }

std::string upperCased(const std::string& text) {
  const std::u16string u = text::utf16FromUTF8(text);
  if (u.empty()) return std::string();
  // Upper case may lengthen a text (ß becomes SS): measured first, then made.
  std::u16string upper(u.size(), u'\0');
  for (int pass = 0; pass < 2; ++pass) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        text::icu().u_strToUpper(reinterpret_cast<UChar*>(upper.data()), static_cast<int32_t>(upper.size()),
                                 reinterpret_cast<const UChar*>(u.data()), static_cast<int32_t>(u.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && pass == 0) {
      upper.assign(static_cast<size_t>(length), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return text;
    upper.resize(static_cast<size_t>(length));
    break;
  }
  return text::utf8FromUTF16(upper);
}

// What fitting one text to the installed fonts finds: the same for every
// run of that text in one face, weight, size and language.
struct FontFit {
  enum class Kind : uint8_t { Installed, Shown, None };
  Kind kind = Kind::None;
  double width = 0;            // the text measured; 0 for no measurement
  bool widthAccepted = false;  // Shown: the width is one the text can have
  double blank = 0;            // one blank measured; 0 for no measurement
  bool unshaped = false;       // some text measured needs shaping its face cannot give
  std::string widthFont;       // Shown: the face the width was measured in
  std::string measuring;       // Shown: the face the stand-in is shown in
  // Shown: the text in capitals, for a caps font.
  std::optional<std::string> upperText;
  // The face whose line height the run takes is installed.
  bool lineFontInstalled = false;
};

FontFit computeFontFit(const std::string& fontName, const VQDocx_RPr& rProperty, float n, std::string_view language,
                       const std::string& runText) {
  FontFit fit;
  // Measured in the installed font of exactly that name (never a
  // substitute); the characters it lacks count in a face that has them, and
  // no font of the name measures 0. A width that shaping would change, where
  // the font has no shaping, counts as no measurement.
  const auto measured = [&](const std::string& text, const std::string& face) {
    const VQConverterUtilities::MeasuredText m = VQDocxRunText::MeasureAsPainted(text, face, n, language);
    if (!m.exact) fit.unshaped = true;
    return m.exact ? m.width : 0.0;
  };
  if (VQPDFFontUtilities::SystemFontNameIsExist(fontName)) {
    fit.kind = FontFit::Kind::Installed;
    fit.width = measured(runText, fontName);
    fit.blank = measured(" ", fontName);
    fit.lineFontInstalled = true;
  } else if (const auto shown =
                 VQPDFFontUtilities::ShownFontNameForName(std::string(VQDocxText(rProperty.rFonts_replace.ascii)))) {
    // The stand-in is written under its own name; it is measured in the font
    // this machine shows that name in (its configured alias when the name
    // itself is not installed), so that the text keeps its width when shown.
    fit.kind = FontFit::Kind::Shown;
    const std::string& measuring = *shown;
    // A caps font draws capitals whatever the text says; the font that
    // stands in for it needs the capitals in the text.
    if (rProperty.upperCase) fit.upperText = upperCased(runText);
    const std::string& text = fit.upperText ? *fit.upperText : runText;
    const double limit = 2.0 * n * characterCount(text);
    double width = 0;
    std::string widthFont = measuring;
    if (rProperty.b) {
      static const char* const weights[] = {"Bold", "Medium", "Black", "Heavy", "Semibold", "Demibold", "Extrabold"};
      for (const char* weight : weights) {
        const double w = measured(text, measuring + " " + weight);
        if (w > 0 && w < limit) {
          width = w;
          widthFont = measuring + " " + weight;
          break;
        }
      }
      if (width < 0.1) {
        width = measured(text, measuring);
        widthFont = measuring;
      }
    } else {
      width = measured(text, measuring);
    }
    fit.width = width;
    fit.widthAccepted = width >= 0.1 && width <= limit;
    fit.widthFont = std::move(widthFont);
    fit.blank = measured(" ", measuring);
    fit.measuring = measuring;
    fit.lineFontInstalled = VQPDFFontUtilities::SystemFontNameIsExist(measuring);
  }
  return fit;
}

// What fitting finds alike for every text of one face, weight, size and
// language, with the texts fitted in it: a page fits its glyphs one at a
// time, and most of them are letters it has fitted before in the same face.
struct FaceFits {
  std::unordered_map<std::string, FontFit> texts;
  // The unfitted run's face is installed; known once asked.
  std::optional<bool> nameInstalled;
  // The single line and the blank band above it of the face whose line
  // height the runs take, none when that face is not installed; known
  // once the first text is fitted.
  std::optional<std::optional<std::pair<double, double>>> wordLine;
};

// The faces fitted on this thread. A page's glyphs come one face after
// another: the face of the record asked last is found without building its
// key, and a face asked lately without looking it up. The answers go with
// the installed fonts they were found in and with Word's line table.
class FaceFitCache {
 public:
  FaceFits& face(const std::shared_ptr<VQDocx_RPr>& record, std::string_view language, bool fit) {
    const unsigned now = text::InstalledFonts::generation(), table = VQDocxManager::TableVersion();
    // Faces count as well as texts: runs measured without fitting keep a
    // face and no text, and a page may set its glyphs at ever new sizes.
    if (now != generation_ || table != tableVersion_ || texts_ + faces_.size() >= kMaxKept) {
      faces_.clear();
      recent_ = {};
      lastRecord_.reset();
      texts_ = 0;
      generation_ = now;
      tableVersion_ = table;
    }
    // A record is never changed once shared (a run changes a copy of its
    // own), and the one held here is shared: the same record is the same face.
    FaceFits* const last = recent_[0].face;
    if (last && record == lastRecord_ && fit == lastFit_ && language == lastLanguage_) return *last;
    const VQDocx_RPr& r = *record;
    key_.clear();
    const auto add = [&](std::string_view part) {
      const auto size = static_cast<uint32_t>(part.size());
      key_.append(reinterpret_cast<const char*>(&size), sizeof size);
      key_.append(part);
    };
    add(VQDocxText(r.rFonts.ascii));
    add(VQDocxText(r.rFonts_replace.ascii));
    add(language);
    key_.push_back(r.b ? '\1' : '\0');
    key_.push_back(r.upperCase ? '\1' : '\0');
    key_.push_back(fit ? '\1' : '\0');
    const float sz = std::isfinite(r.sz) ? r.sz : 0.0f;
    const float n = std::round(2.0f * sz) / 2.0f;
    key_.append(reinterpret_cast<const char*>(&n), sizeof n);
    lastRecord_ = record;
    lastFit_ = fit;
    lastLanguage_.assign(language);
    // The face found goes to the front of the recent ones.
    size_t at = 0;
    while (at < recent_.size() && recent_[at].face && recent_[at].key != key_) ++at;
    Recent found;
    if (at < recent_.size() && recent_[at].face) {
      found = std::move(recent_[at]);
    } else {
      at = recent_.size() - 1;
      found.key = key_;
      found.face = &faces_[key_];
    }
    std::move_backward(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(at),
                       recent_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    recent_[0] = std::move(found);
    return *recent_[0].face;
  }

  // computeFontFit of a text in the face, kept.
  const FontFit& text(FaceFits& face, std::string_view fontName, const VQDocx_RPr& rProperty, float n,
                      std::string_view language, const std::string& runText) {
    if (auto it = face.texts.find(runText); it != face.texts.end()) return it->second;
    ++texts_;
    return face.texts.emplace(runText, computeFontFit(std::string(fontName), rProperty, n, language, runText))
        .first->second;
  }

 private:
  // Enough for the letters of a long document's few faces and sizes.
  static constexpr size_t kMaxKept = 1 << 16;
  struct Recent {
    std::string key;
    FaceFits* face = nullptr;
  };
  std::unordered_map<std::string, FaceFits> faces_;
  size_t texts_ = 0;
  unsigned generation_ = 0, tableVersion_ = 0;
  std::string key_;
  // The faces asked last, the last first.
  std::array<Recent, 4> recent_;
  std::shared_ptr<VQDocx_RPr> lastRecord_;
  bool lastFit_ = false;
  std::string lastLanguage_;
};

FaceFitCache& faceFits() {
  thread_local FaceFitCache cache;
  return cache;
}

}  // namespace

void VQDocxRunText::setRunText(std::string text) {
  runText_ = std::move(text);
  if (runText_.empty()) {
    isSpaceFirst = false;
    isSpaceLast = false;
    return;
  }
  if (runText_.front() == ' ') isSpaceFirst = true;
  if (runText_.back() == ' ') isSpaceLast = true;
}

double VQDocxRunText::duplicateReach() const {
  // isDuplicateRunText reaches a share of the smaller known size, of the
  // one known size, or 1.5 points, and off the base line a glyph's reach of
  // the smaller size: never further than this for either run.
  const double size = knownSize(ctmInfo.fontSize.height);
  const double offLine = size > 0 ? VQPDFOverprintFilter::ReachOfGlyph(size, knownSize(textWidth)).farthestAlong() : 0;
  return std::max({1.5, kDuplicateReachEm * size, offLine});
}

bool VQDocxRunText::isDuplicateRunText(const VQDocxRunText& other) const {
  if (runText_ != other.runText_ || !isPrintedLike(other)) return false;
  // A second printing stands a fraction of its glyphs' advance off the first
  // (fake bold sets it a few hundredths of an em apart). The next letter of
  // a word stands a whole advance on, which in small print is less than the
  // point and a half that suits 10-point type: the reach shrinks with the
  // type and with the advance, so that the two l's of "all" at 6 points stay
  // two letters. Runs that say neither keep the point and a half.
  const double sizeA = knownSize(ctmInfo.fontSize.height), sizeB = knownSize(other.ctmInfo.fontSize.height);
  const double size = sizeA > 0 && sizeB > 0 ? std::min(sizeA, sizeB) : std::max(sizeA, sizeB);
  double across = size > 0 ? kDuplicateReachEm * size : 1.5;
  const double down = size > 0 ? std::min(1.0, kDuplicateReachEm * size) : 1.0;
  const double advanceA = knownSize(textWidth), advanceB = knownSize(other.textWidth);
  const double advance = std::max(advanceA, advanceB);
  if (advance > 0) across = std::min(across, kDuplicateReachOfAdvance * advance);
  const double dx = ctmInfo.xLeft - other.ctmInfo.xLeft, dy = ctmInfo.yBase - other.ctmInfo.yBase;
  if (std::fabs(dx) <= across && std::fabs(dy) <= down) return true;
  // A second printing off the first's base line as well (a caption drawn
  // twice, a point right and a point up) reaches as it does in every format.
  if (size <= 0) return false;
  const VQPDFOverprintReach reach = VQPDFOverprintFilter::ReachOfGlyph(size, advance);
  return std::fabs(dy) >= reach.offLine && reach.reaches(dx, dy);
}

bool VQDocxRunText::isPrintedLike(const VQDocxRunText& other) const {
  if (IsEqualRPr(rProperty(), other.rProperty())) return true;
  // The same text in another face or colour at about the same size (a
  // caption drawn twice, in faces of 9.96 and 10.1 points; a shadow under
  // its text) is the one text too; weight, slant and lines drawn with the
  // text tell two texts apart.
  const VQDocx_RPr &a = rProperty(), &b = other.rProperty();
  const double larger = std::max(a.sz, b.sz);
  return a.b == b.b && a.i == b.i && a.u == b.u && a.strikethrough == b.strikethrough && larger > 0 &&
         std::fabs(a.sz - b.sz) <= kSameSizeShare * larger;
}

bool VQDocxRunText::isBankSpaceRunText() const {
  if (rProperty().u != 0 || rProperty().strikethrough != 0) return false;
  return VQConverterUtilities::isBlankString(runText_);
}

Rect VQDocxRunText::trimBehindTextRect() const {
  Rect rect = ctmInfo.frame;
  const std::u32string chars = text::utf8ToCodePoints(runText_);
  for (auto it = chars.rbegin(); it != chars.rend() && isWhiteSpaceOrNewline(*it); ++it) rect.size.width -= spaceWidth;
  return rect;
}

double VQDocxRunText::updateToNewFontWidth(double width) {
  const double old = textWidth;
  textWidth = width;
  ctmInfo.frame.size.width = width;
  ctmInfo.xRight = ctmInfo.xLeft + width;
  return old - width;
}

std::shared_ptr<VQDocxRunText> VQDocxRunText::splitBlackSpaceRunTextBehind() {
  if (pdfScanLength < 2) return nullptr;
  if (endsWithWhiteSpace(runText_)) {
    insideSpacing -= insideSpacing / characterCount(runText_);
    std::string cut = runText_.substr(0, lastCharacterStart(runText_));
    setRunText(std::move(cut));
    updateToNewFontWidth(textWidth - spaceWidth);
    pdfScanLength -= 1;
  }

  // The blank is written in the default language, whose blank a face may
  // set narrower than the text's own (a CJK face's Korean blank is wider):
  // it is measured as it will be shown.
  double blankWidth = spaceWidth;
  if (!writtenLanguage().empty() && !fittedFontName().empty()) {
    const VQConverterUtilities::MeasuredText m = MeasureAsPainted(" ", fittedFontName(), rProperty().sz);
    if (m.exact && m.width > 0) blankWidth = m.width;
  }
  auto blank = std::make_shared<VQDocxRunText>();
  blank->setRunText(" ");
  blank->spaceWidth = blankWidth;
  blank->textWidth = blankWidth;
  blank->isAnnotion = isAnnotion;
  blank->pdfScanIndex_BegainText = pdfScanIndex_BegainText;
  blank->pdfScanIndex_ShowText = pdfScanIndex_ShowText;
  blank->setPdfScanIndex(pdfScanIndex() + pdfScanLength);
  blank->pdfScanLength = 1;
  VQDocx_RPr blankProperty = rProperty();
  blankProperty.spacing = 0;
  blank->setRProperty(blankProperty);

  // The blank stands right of the text, over the text's full height.
  const Rect f = ctmInfo.frame;
  const double x = f.origin.x + f.size.width;
  VQPDF_CTMInfo placed = ctmInfo;
  placed.frame = RectMake(x, f.origin.y, blankWidth, f.size.height);
  placed.xLeft = x;
  placed.xRight = x + blankWidth;
  placed.yTop = f.origin.y;
  placed.yBottom = f.origin.y + f.size.height;
  placed.topLeft = PointMake(x, f.origin.y);
  placed.bottomLeft = PointMake(x, f.origin.y + f.size.height);
  blank->ctmInfo = placed;
  return blank;
}

double VQDocxRunText::addBlankSpaceTextBehind() {
  // The run's own spacing is spread over one more character; an empty text
  // has none to spread.
  const double count = characterCount(runText_);
  const double d = count > 0 ? insideSpacing / count : 0;
  insideSpacing += d;
  setRunText(runText_ + " ");
  textWidth += spaceWidth;
  ctmInfo = VQPDFCTMInfo_AddSpaceBehind(d + spaceWidth, ctmInfo);
  return spaceWidth;
}

double VQDocxRunText::doubleBottomLine() const {
  const double h = wordSingleLineHeight() > 0 ? wordSingleLineHeight() : ctmInfo.frame.size.height;
  return ctmInfo.frame.origin.y + 1.5 * h + 1;
}

// A run fitted by optimizePropertyAtStart: what the fitting reads of it,
// and what it left. A page's glyphs repeat their letters in a few faces
// and sizes, with the same widths, and three of four are fitted alike
// before. The record and the style are held, so that their addresses stand
// for them: a shared record or style is never changed (a run changes a copy
// of its own).
struct VQDocxRunText::Fitting {
  struct Key {
    const VQDocx_RPr* record = nullptr;
    const Style* style = nullptr;
    // Compared by their bits.
    uint64_t textWidth = 0, spaceWidth = 0, insideSpacing = 0, spaceWidthOriginal = 0;
    std::string text;
    // The installed fonts and Word's line table the answers came from.
    unsigned fonts = 0, table = 0;
    bool fit = false;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.text.size();
      const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x9E3779B97F4A7C15ull; };
      // A run's text is mostly a letter or a word: eight bytes at a time.
      for (size_t at = 0; at < k.text.size(); at += 8) {
        uint64_t piece = 0;
        std::memcpy(&piece, k.text.data() + at, std::min<size_t>(8, k.text.size() - at));
        mix(piece);
      }
      mix(reinterpret_cast<uintptr_t>(k.record));
      mix(reinterpret_cast<uintptr_t>(k.style));
      mix(k.textWidth);
      mix(k.spaceWidth);
      mix(k.insideSpacing);
      mix(k.spaceWidthOriginal);
      mix((uint64_t{k.fonts} << 33) ^ (uint64_t{k.table} << 1) ^ (k.fit ? 1u : 0u));
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  std::shared_ptr<VQDocx_RPr> heldRecord;
  std::shared_ptr<const Style> heldStyle;
  double textWidth = 0, spaceWidth = 0, insideSpacing = 0, spaceWidthOriginal = 0;
  std::optional<std::string> text;  // where the fitting changed it
  std::shared_ptr<VQDocx_RPr> record;
  std::shared_ptr<const Style> style;
};

void VQDocxRunText::optimizePropertyAtStart(bool fit) {
  // Forgotten all at once past this many, with the records and styles they
  // hold: more kept a text document's runs hardly more often, for a
  // megabyte or two more memory.
  constexpr size_t kMostFittings = size_t{1} << 11;
  // A run of a whole line (a line's runs joined) is rarely met again, and
  // kept it would hold its text with the thread past the document: a page
  // of long lines kept thousands of them. A letter or a word is cached.
  constexpr size_t kLongestFittedText = 256;
  if (runText_.size() > kLongestFittedText) {
    fitPropertyAtStart(fit);
    return;
  }
  thread_local std::unordered_map<Fitting::Key, Fitting, Fitting::KeyHash> fittings(kMostFittings);
  Fitting::Key key{sharedRProperty().get(),
                   style_.get(),
                   std::bit_cast<uint64_t>(textWidth),
                   std::bit_cast<uint64_t>(spaceWidth),
                   std::bit_cast<uint64_t>(insideSpacing),
                   std::bit_cast<uint64_t>(spaceWidth_orignal),
                   runText_,
                   text::InstalledFonts::generation(),
                   VQDocxManager::TableVersion(),
                   fit};
  if (const auto it = fittings.find(key); it != fittings.end()) {
    const Fitting& f = it->second;
    textWidth = f.textWidth;
    spaceWidth = f.spaceWidth;
    insideSpacing = f.insideSpacing;
    spaceWidth_orignal = f.spaceWidthOriginal;
    if (f.text) setRunText(*f.text);
    setSharedRProperty(f.record);
    style_ = f.style;
    return;
  }
  Fitting made;
  made.heldRecord = sharedRProperty();
  made.heldStyle = style_;
  fitPropertyAtStart(fit);
  made.textWidth = textWidth;
  made.spaceWidth = spaceWidth;
  made.insideSpacing = insideSpacing;
  made.spaceWidthOriginal = spaceWidth_orignal;
  if (runText_ != key.text) made.text = runText_;
  made.record = sharedRProperty();
  made.style = style_;
  if (fittings.size() >= kMostFittings) fittings.clear();
  fittings.emplace(std::move(key), std::move(made));
}

void VQDocxRunText::fitPropertyAtStart(bool fit) {
  // The page's own blank is kept from the first fitting: a run fitted again
  // (pieces merged after the fonts were fitted) would otherwise take the
  // installed font's blank for it, which knows nothing of the horizontal
  // scaling the page condenses its text by.
  if (!(spaceWidth_orignal > 0)) spaceWidth_orignal = spaceWidth;
  // Held while the run takes a record of its own below: the face is found
  // by it.
  const std::shared_ptr<VQDocx_RPr> record = sharedRProperty();
  // Changed here and given back whole at the end, where it is shared with
  // the glyphs that came out alike.
  VQDocx_RPr rProperty = *record;

  // Word sizes text in half points. A size of 0 (or one that is no number)
  // has nothing to scale by: the widths keep their values.
  const float sz = std::isfinite(rProperty.sz) ? rProperty.sz : 0.0f;
  const float n = std::round(2.0f * sz) / 2.0f;
  const float r = sz != 0 ? n / sz : 1.0f;
  const float scaledWidth = static_cast<float>(textWidth * r);
  const float scaledBlank = static_cast<float>(spaceWidth * r);
  double newInside = (textWidth - scaledWidth) + insideSpacing;

  const std::string_view language = writtenLanguage();
  FaceFitCache& cache = faceFits();
  FaceFits& face = cache.face(record, language, fit);
  // The face whose line height the run takes.
  std::string_view lineFont = VQDocxText(rProperty.rFonts.ascii);
  // A width that shaping would change, where the font has no shaping, says
  // nothing of the width a word processor sets the text at: it counts as no
  // measurement (see computeFontFit).
  bool unshaped = false;
  bool fontNameInstalled = false;
  // The installed face the text was measured in, where it changes: empty
  // for the page's width.
  std::optional<std::string_view> fitted;

  if (!fit) {
    textWidth = scaledWidth;
    spaceWidth = scaledBlank;
    if (!face.nameInstalled) face.nameInstalled = VQPDFFontUtilities::SystemFontNameIsExist(std::string(lineFont));
    fontNameInstalled = *face.nameInstalled;
  } else {
    const FontFit& found = cache.text(face, lineFont, rProperty, n, language, runText_);
    unshaped = found.unshaped;
    fontNameInstalled = found.lineFontInstalled;
    switch (found.kind) {
      case FontFit::Kind::Installed:
        if (found.width > 0) {
          newInside = textWidth - found.width + insideSpacing;
          textWidth = found.width;
          fitted = lineFont;
        }
        spaceWidth = found.blank > 0 ? found.blank : scaledBlank;
        break;
      case FontFit::Kind::Shown:
        if (found.upperText) setRunText(*found.upperText);
        if (found.widthAccepted) {
          newInside = textWidth - found.width + insideSpacing;
          textWidth = found.width;
          fitted = found.widthFont;
        }
        rProperty.rFonts = rProperty.rFonts_replace;
        spaceWidth = found.blank > 0 ? found.blank : scaledBlank;
        lineFont = found.measuring;
        break;
      case FontFit::Kind::None:
        spaceWidth = scaledBlank;
        break;
    }
  }

  // Text the fonts cannot shape keeps the page's width at the new size and
  // no spacing of its own: a word processor shapes it, and spacing made up
  // from unshaped widths would squeeze or stretch every word.
  if (unshaped) {
    textWidth = scaledWidth;
    newInside = insideSpacing;
    fitted = std::string_view();
  }

  // A width that is no number must not reach the written spacing.
  const float inside = static_cast<float>(finiteOr(newInside, 0));
  insideSpacing = inside;
  rProperty.sz = n;
  rProperty.szCs = n;
  rProperty.spacing = inside;
  setRProperty(rProperty);

  if (spaceWidth_orignal < 0.1) spaceWidth_orignal = spaceWidth;

  // Whether the line face is installed, and which face it is, is the same
  // for every text of the face.
  if (!face.wordLine) {
    std::optional<std::pair<double, double>> line;
    if (fontNameInstalled) {
      const std::string name(lineFont);
      const double f = VQDocxManager::WordLineHeight(name);
      if (f > 0) line.emplace(f * n, std::max(0.0, f * n * VQDocxManager::WordLineAscentFactor(name) - n));
      else line.emplace(0, 0);
    }
    face.wordLine = line;
  }
  const std::optional<std::pair<double, double>>& wordLine = *face.wordLine;
  // The style changed once for both. The glyphs of a face change their
  // styles alike one after another: the change made last is taken again.
  if (fitted || wordLine) {
    thread_local std::shared_ptr<const Style> lastFrom, lastTo;
    thread_local std::optional<std::string> lastFitted;
    thread_local std::optional<std::pair<double, double>> lastLine;
    const auto sameLine = [&] {
      if (lastLine.has_value() != wordLine.has_value()) return false;
      return !wordLine || (sameBits(lastLine->first, wordLine->first) && sameBits(lastLine->second, wordLine->second));
    };
    const bool sameFitted = lastFitted.has_value() == fitted.has_value() && (!fitted || *lastFitted == *fitted);
    if (lastTo && style_ == lastFrom && sameFitted && sameLine()) {
      style_ = lastTo;
      return;
    }
    lastFrom = style_;
    Style style = *style_;
    if (fitted) style.fittedFontName = sharedFittedFontName(*fitted);
    if (wordLine) {
      style.wordSingleLineHeight = wordLine->first;
      style.wordSingleLineBlankTop = wordLine->second;
    }
    style_ = SharedStyle(style);
    lastTo = style_;
    lastFitted = fitted ? std::optional<std::string>(*fitted) : std::nullopt;
    lastLine = wordLine;
  }
}

VQConverterUtilities::MeasuredText VQDocxRunText::MeasureAsPainted(const std::string& text, const std::string& fontName,
                                                                   double fontSize, std::string_view language) {
  // Joining and ligatures follow the order the text is read in.
  return VQConverterUtilities::MeasureText(bidi::ReadingOrderText(text), fontName, fontSize, language);
}

void VQDocxRunText::fitShapedWidth() {
  if (fittedFontName().empty() || !text::NeedsShaping(runText_)) return;
  const VQConverterUtilities::MeasuredText m =
      MeasureAsPainted(runText_, fittedFontName(), rProperty().sz, writtenLanguage());
  if (!m.exact || !(m.width > 0)) return;
  // The width the page gives the run stays: the fitted width and the
  // spacing that makes it up.
  const double page = textWidth + insideSpacing;
  textWidth = m.width;
  insideSpacing = static_cast<float>(finiteOr(page - m.width, 0));
  VQDocx_RPr rProperty = this->rProperty();
  rProperty.spacing = static_cast<float>(insideSpacing);
  setRProperty(rProperty);
}

std::string_view VQDocxRunText::writtenLanguage() const {
  if (!markLanguage()) return {};
  // A page's runs share one tag: the answer for the tag asked last is kept.
  thread_local std::shared_ptr<const std::string> lastTag;
  thread_local bool lastIsDefault = false;
  if (markLanguage() == lastTag) return lastIsDefault ? std::string_view() : std::string_view(*lastTag);
  const std::string_view tag = *markLanguage();
  constexpr std::string_view kDefault = "en-us";
  const bool isDefault = tag.size() == kDefault.size() &&
                         std::equal(tag.begin(), tag.end(), kDefault.begin(),
                                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  lastTag = markLanguage();
  lastIsDefault = isDefault;
  return isDefault ? std::string_view() : tag;
}

double VQDocxRunText::writtenCharacterSpacing() const {
  return VQConverterUtilities::SpreadCharacterSpacing(runText_, outsideSpacing);
}

double VQDocxRunText::widthOverPage(bool lastLeftAlone) const {
  const double written = VQDocxUtilities::SpacingTwentieths(static_cast<float>(writtenCharacterSpacing())) / 20.0;
  const double count = characterCount(runText_);
  const double spaced = lastLeftAlone && written < 0 && count >= 2 ? count - 1 : count;
  return finiteOr(spaced * written - outsideSpacing, 0);
}

VQDocx_RPr VQDocxRunText::writtenRProperty() const {
  VQDocx_RPr rPr = rProperty();
  rPr.spacing = static_cast<float>(writtenCharacterSpacing());
  if (const std::string_view language = writtenLanguage(); !language.empty())
    VQDocxSetText(rPr.lang, text::utf8PrefixWithinBytes(language, sizeof rPr.lang - 1));
  return rPr;
}

void VQDocxRunText::writeWithXMLWriter(XMLFileWriter& writer) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "r");
  VQDocxUtilities::WriteRProperty(writtenRProperty(), writer);

  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "t");
  // Word trims the blanks at the ends of a text and folds repeated ones
  // unless told to keep them; the blanks between the runs of a line are
  // often a run's first or last character, or a run of their own.
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  if (!runText_.empty() &&
      (isBlank(runText_.front()) || isBlank(runText_.back()) || runText_.find("  ") != std::string::npos))
    writer.writeAttribute("xml:space", "preserve");
  writer.writeCharacters(runText_);
  writer.writeEndElement();
  writer.writeEndElement();
}

std::string VQDocxRunText::description() const {
  const auto i = [](uint64_t v) { return static_cast<int64_t>(v); };
  return fmt::format(
      "<{}: {}:[pdfScanIndex:{}~{}][textScanIndex:{}~{}][pdfAnnotionIndex:{}][ShowTextIndex:{}][yBase:{:.2f}]"
      "[bottomLeft:{}][xRight:{:f}][frame:{}][fontSize:{}][textWidth={:f}][spaceWidth={:f}][insideSpacing={:f}]"
      "[Text={}][rProperty.sz={:f}][rProperty.scrpit={}][rProperty.strikethrough={}][rProperty.spacing:{:f}]>",
      className(), fmt::ptr(this), i(pdfScanIndex()), i(pdfScanIndex() + pdfScanLength - 1), i(textScanIndex),
      i(textScanIndex + textScanLength - 1), pdfAnnotionIndex, i(pdfScanIndex_ShowText), ctmInfo.yBase,
      NSStringFromCGPoint_VQLib(ctmInfo.bottomLeft), ctmInfo.xRight, NSStringFromCGRect_VQLib(ctmInfo.frame),
      NSStringFromCGSize_VQLib(ctmInfo.fontSize), textWidth, spaceWidth, insideSpacing, runText_, rProperty().sz,
      rProperty().scrpit, rProperty().strikethrough, rProperty().spacing);
}

std::optional<VQPDFGapKind> VQDocxRunText::GapKindBetween(const VQDocxRunText& left, const VQDocxRunText& right,
                                                          double gap) {
  const VQPDFWordGapFont font = VQPDFWordGapFontBetween(left.gapFont(), right.gapFont());
  if (!(font.fontSize > 0)) return std::nullopt;
  return VQPDFClassifyGap(gap, font);
}

bool VQDocxRunText::IsWordGapBetween(const VQDocxRunText& left, const VQDocxRunText& right, double gap) {
  return right.wordGapBefore || GapKindBetween(left, right, gap).value_or(VQPDFGapKind::Glued) != VQPDFGapKind::Glued;
}

std::shared_ptr<const std::string> VQDocxRunText::DefaultMarkLanguage() {
  static const auto tag = std::make_shared<const std::string>("en-US");
  return tag;
}

const std::string& VQDocxRunText::fittedFontName() const {
  static const std::string none;
  return style_->fittedFontName ? *style_->fittedFontName : none;
}

std::shared_ptr<const std::string> VQDocxRunText::sharedFittedFontName(std::string_view name) {
  if (name.empty()) return nullptr;
  // A page's runs are fitted a glyph at a time, to a face or two: the name
  // fitted last on this thread is most often the one given again.
  thread_local std::shared_ptr<const std::string> last;
  if (!last || *last != name) last = std::make_shared<const std::string>(name);
  return last;
}

void VQDocxRunText::setFittedFontName(std::string_view name) {
  if (name.empty()) {
    if (style_->fittedFontName) changeStyle([](Style& style) { style.fittedFontName.reset(); });
    return;
  }
  auto shared = sharedFittedFontName(name);
  if (style_->fittedFontName != shared) changeStyle([&](Style& style) { style.fittedFontName = std::move(shared); });
}

void VQDocxRunText::setMarkLanguage(std::shared_ptr<const std::string> language) {
  if (style_->markLanguage == language) return;
  // A page gives its tag to each of its runs, whose styles are a few taken
  // one after another: the change made last is taken again.
  thread_local std::shared_ptr<const Style> lastFrom, lastTo;
  thread_local std::shared_ptr<const std::string> lastLanguage;
  if (lastTo && style_ == lastFrom && language == lastLanguage) {
    style_ = lastTo;
    return;
  }
  lastFrom = style_;
  lastLanguage = language;
  changeStyle([&](Style& style) { style.markLanguage = std::move(language); });
  lastTo = style_;
}

void VQDocxRunText::setHorizontalScaling(double scaling) {
  // Most glyphs are drawn at the scaling the style has already.
  if (std::memcmp(&style_->horizontalScaling, &scaling, sizeof scaling) == 0) return;
  changeStyle([&](Style& style) { style.horizontalScaling = scaling; });
}

void VQDocxRunText::setWordSingleLine(double height, double blankTop) {
  changeStyle([&](Style& style) {
    style.wordSingleLineHeight = height;
    style.wordSingleLineBlankTop = blankTop;
  });
}

namespace {

// The same text, or none for both.
bool sameText(const std::shared_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b) {
  return a == b || (a && b && *a == *b);
}

}  // namespace

const std::shared_ptr<const VQDocxRunText::Style>& VQDocxRunText::DefaultStyle() {
  static const auto style = std::make_shared<const Style>();
  return style;
}

std::shared_ptr<const VQDocxRunText::Style> VQDocxRunText::SharedStyle(const Style& style) {
  static_assert(sizeof(Style) == 56, "compare every field of Style");
  const auto same = [](const Style& a, const Style& b) {
    return sameBits(a.horizontalScaling, b.horizontalScaling) &&
           sameBits(a.wordSingleLineHeight, b.wordSingleLineHeight) &&
           sameBits(a.wordSingleLineBlankTop, b.wordSingleLineBlankTop) && sameText(a.markLanguage, b.markLanguage) &&
           sameText(a.fittedFontName, b.fittedFontName);
  };
  // A page's glyphs take a few styles, one after another.
  return ShareRecent<const Style>(style, same);
}

std::shared_ptr<VQDocxObject> VQDocxRunText::cloneObject() const {
  // Lines and columns clone runs by the thousand: every field is copied
  // whole, in one allocation, and the second index then follows the first
  // as copyRunFieldsTo sets it.
  auto copy = std::make_shared<VQDocxRunText>(CopyTag{}, *this);
  copy->setPdfScanIndex(pdfScanIndex());
  return copy;
}

void VQDocxRunText::UpdateRunTextArrayPDFScanIndex(Array& runs, bool keepLengths) {
  SortByScanIndex(runs);
  uint64_t index = 0;
  for (auto& run : runs) {
    run->textScanIndex = index;
    if (!keepLengths) run->textScanLength = 1;
    index += run->textScanLength;
  }
}

Rect VQDocxRunText::FrameOfRunTextArray(const Array& runs) {
  if (runs.empty()) return RectZero;
  Rect frame = runs.front()->ctmInfo.frame;
  for (size_t k = 1; k < runs.size(); ++k) frame = RectUnion(frame, runs[k]->ctmInfo.frame);
  return frame;
}

std::shared_ptr<VQDocxRunText> VQDocxRunText::FindBottomAfterRunText(const Array& runs) {
  std::shared_ptr<VQDocxRunText> found;
  for (const auto& run : runs)
    if (!found || run->doubleBottomLine() > found->doubleBottomLine()) found = run;
  return found;
}

std::shared_ptr<VQDocxRunText> VQDocxRunText::FindMinBaseLineRunText(const Array& runs) {
  std::shared_ptr<VQDocxRunText> found;
  for (const auto& run : runs)
    if (!found || run->ctmInfo.yBase < found->ctmInfo.yBase) found = run;
  return found;
}

VQDocxRunText::Array VQDocxRunText::CollectSameBaseLineRunTexts(const Array& runs) {
  Array same;
  if (runs.empty()) return same;
  const double base = runs.front()->ctmInfo.yBase;
  same.push_back(runs.front());
  for (size_t k = 1; k < runs.size(); ++k)
    if (std::fabs(runs[k]->ctmInfo.yBase - base) < 1) same.push_back(runs[k]);
  return same;
}

VQDocxRunText::Array VQDocxRunText::FindSameAnnotionRunText(const Array& runs) {
  Array same;
  if (runs.empty()) return same;
  const int64_t annotation = runs.front()->pdfAnnotionIndex;
  same.push_back(runs.front());
  for (size_t k = 1; k < runs.size(); ++k)
    if (runs[k]->isAnnotion && runs[k]->pdfAnnotionIndex == annotation) same.push_back(runs[k]);
  return same;
}

std::vector<VQDocxRunText::Array> VQDocxRunText::FindGroupSameAnnotionRunText(Array& runs) {
  std::vector<Array> groups;
  while (!runs.empty()) {
    Array group = FindSameAnnotionRunText(runs);
    std::erase_if(runs, [&](const auto& run) { return std::find(group.begin(), group.end(), run) != group.end(); });
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace vq
