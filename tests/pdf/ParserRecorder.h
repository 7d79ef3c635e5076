#pragma once
// A delegate that prints one stable line per report, and a runner that parses
// a content stream with a fixed test font already selected.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/VQPDFFont.h"
#include "pdf/VQPDFConentParser.h"
#include "pdf/VQPDFShading.h"

namespace vqtest {

// Byte-per-code font with hand-picked Unicode mappings and widths:
// 'A', 'B' -> themselves (0.5); 0x01 -> U+1F600 as a surrogate pair (1.0);
// 0x02 -> "ffi" (0.75); 0x03 -> U+00A0 (0.25); 0x20 -> nothing (0.25);
// 0x04 -> 2D AD 2010 (0.3); 0x05 -> 09 0D 20 A0 (0.25); 0x06 -> U+FEFB, the
// isolated lam-alef ligature, and 0x07 -> U+FEDF, an initial lam (0.5);
// Thai 0x10 -> ro rua U+0E23 (0.5), 0x11 -> sara uee U+0E37, a mark (0),
// 0x12 -> o ang U+0E2D (0.5); Devanagari 0x13 -> vowel sign i U+093F
// (0.25), 0x14 -> ra U+0930 (0.5), 0x15 -> sa with virama U+0938 U+094D
// (0.4), 0x16 -> tha U+0925 (0.5), 0x17 -> U+FFFD (0.25); radicals 0x18 ->
// Kangxi mouth U+2F1D, 0x19 -> supplementary mother U+2E9F, 0x1A ->
// supplementary walk U+2ECC, which no ideograph stands for (1.0); Hebrew 0x1B
// -> yod U+05D9 (0.25), 0x1C -> dagesh U+05BC (0), 0x1D -> nun U+05E0 (0.5);
// Arabic 0x1E -> meem U+0645 (0.5), 0x1F -> kasra U+0650 (0).
// `oneByte` says so to the interpreter, which then reads each code once.
class FakeFont : public vq::VQPDFFont {
 public:
  explicit FakeFont(bool oneByte = false) : oneByte_(oneByte) {}
  using vq::VQPDFFont::getNextChar;
  std::shared_ptr<vq::VQPDFFont> copy() const override { return std::make_shared<FakeFont>(*this); }
  bool codesAreOneByte() const override { return oneByte_; }
  size_t getNextChar(const uint8_t* bytes, size_t len, uint32_t* code, uint32_t* u, int uSize, int* uLen, float* dx,
                     float* dy, float* ox, float* oy) const override {
    *uLen = 0;
    *dx = *dy = *ox = *oy = 0;
    if (len == 0) return 1;
    *code = bytes[0];
    std::vector<uint32_t> units;
    float width = 0.5f;
    switch (bytes[0]) {
      case 0x01:
        units = {0xD83D, 0xDE00};
        width = 1.0f;
        break;
      case 0x02:
        units = {'f', 'f', 'i'};
        width = 0.75f;
        break;
      case 0x03:
        units = {0x00A0};
        width = 0.25f;
        break;
      case 0x04:
        units = {0x2D, 0xAD, 0x2010};
        width = 0.3f;
        break;
      case 0x05:
        units = {0x09, 0x0D, 0x20, 0xA0};
        width = 0.25f;
        break;
      case 0x06:
        units = {0xFEFB};
        break;
      case 0x07:
        units = {0xFEDF};
        break;
      case 0x10:
        units = {0x0E23};
        break;
      case 0x11:
        units = {0x0E37};
        width = 0;
        break;
      case 0x12:
        units = {0x0E2D};
        break;
      case 0x13:
        units = {0x093F};
        width = 0.25f;
        break;
      case 0x14:
        units = {0x0930};
        break;
      case 0x15:
        units = {0x0938, 0x094D};
        width = 0.4f;
        break;
      case 0x16:
        units = {0x0925};
        break;
      case 0x17:
        units = {0xFFFD};
        width = 0.25f;
        break;
      case 0x18:
        units = {0x2F1D};
        width = 1.0f;
        break;
      case 0x19:
        units = {0x2E9F};
        width = 1.0f;
        break;
      case 0x1A:
        units = {0x2ECC};
        width = 1.0f;
        break;
      case 0x1B:
        units = {0x05D9};
        width = 0.25f;
        break;
      case 0x1C:
        units = {0x05BC};
        width = 0;
        break;
      case 0x1D:
        units = {0x05E0};
        break;
      case 0x1E:
        units = {0x0645};
        break;
      case 0x1F:
        units = {0x0650};
        width = 0;
        break;
      case 0x20:
        width = 0.25f;
        break;
      default:
        units = {bytes[0]};
        break;
    }
    for (size_t i = 0; i < units.size() && static_cast<int>(i) < uSize; ++i) u[i] = units[i];
    *uLen = static_cast<int>(units.size());
    *dx = width;
    return 1;
  }

 private:
  bool oneByte_;
};

inline std::string Num(double v) { return fmt::format("{:g}", std::abs(v) < 1e-9 ? 0.0 : v); }

inline std::string PathText(const vq::Path& path) {
  std::string out;
  static const char* kNames[] = {"M", "L", "Q", "C", "Z"};
  for (const auto& e : path) {
    if (!out.empty()) out += ' ';
    out += kNames[static_cast<int>(e.type)];
    for (int i = 0; i < e.pointCount(); ++i) out += " " + Num(e.points[i].x) + " " + Num(e.points[i].y);
  }
  return out;
}

class Recorder : public vq::VQPDFConentParserDelegate {
 public:
  std::vector<std::string> lines;

  static std::string Where(vq::VQPDFConentParser* p) {
    const auto& st = p->currentRenderingState();
    std::string s;
    if (st.isXObjectFormParsering) s += fmt::format(" form {}/{}", st.pdfXObjectFormIndex, st.pdfAnnotionIndex);
    if (st.isParseringExtGState) s += " mask";
    return s;
  }
  void didScanTextTextOffset(vq::VQPDFConentParser* p, const std::string& text, const vq::Size& offset) override {
    const auto& st = p->currentRenderingState();
    lines.push_back(fmt::format("text '{}' at {} {} +{} {} #{}/{}{}", text, Num(st.textMatrix.tx),
                                Num(st.textMatrix.ty), Num(offset.width), Num(offset.height),
                                p->scanOperatorIndex_BegainText, p->scanOperatorIndex_ShowText, Where(p)));
  }
  void didScanPathStrokeFill(vq::VQPDFConentParser* p, const vq::Path& path, bool stroke, bool fill) override {
    lines.push_back(fmt::format("path s{} f{} eo{} {}{}", stroke, fill, p->currentRenderingState().usesEvenOddFillRule,
                                PathText(path), Where(p)));
  }
  void didScanPatternPathStrokeFill(vq::VQPDFConentParser* p, const vq::Path& path, bool stroke, bool fill) override {
    const auto& st = p->currentRenderingState();
    lines.push_back(fmt::format("pattern s{} f{} {} stroke={} fill={}", stroke, fill, PathText(path),
                                st.strokePattern ? st.strokePattern->objectKey : "-",
                                st.fillPattern ? st.fillPattern->objectKey : "-"));
  }
  void didScanPaintShading(vq::VQPDFConentParser*, const std::shared_ptr<vq::VQPDFShading>& shading) override {
    lines.push_back(fmt::format("shading {}", shading ? shading->objectKey : "null"));
  }
  void didScanXObjectImage(vq::VQPDFConentParser* p, const std::shared_ptr<vq::VQPDFImageXObject>& image) override {
    // Generated identifiers end in a time and random letters.
    std::string key = image->objectKey.rfind("EI-", 0) == 0         ? "EI"
                      : image->objectKey.rfind("Annot-EI-", 0) == 0 ? "Annot-EI"
                                                                    : image->objectKey;
    const auto& ctm = p->currentRenderingState().ctm;
    lines.push_back(
        fmt::format("image {} {}x{} at {} {}{}", key, image->width, image->height, Num(ctm.tx), Num(ctm.ty), Where(p)));
  }
};

// Parses `content` with `resources` (a resource dictionary or null) on a
// stack whose first state has the fake font at size 10 (`oneByteFont` as it
// says). Returns the parser's stack for inspection.
inline std::shared_ptr<vq::VQPDFRenderStateStack> RunContent(const std::string& content,
                                                             const vq::pdf::Object& resources, Recorder* recorder,
                                                             const vq::pdf::Object& contentDict = vq::pdf::Object(),
                                                             bool oneByteFont = false) {
  auto stack = std::make_shared<vq::VQPDFRenderStateStack>();
  stack->topRenderingState().font = std::make_shared<FakeFont>(oneByteFont);
  stack->topRenderingState().fontSize = 10;
  auto stream = std::make_shared<vq::pdf::ContentStream>(std::vector<std::string>{content}, resources);
  vq::VQPDFConentParser parser(contentDict, stream);
  parser.setDelegate(recorder);
  parser.setRenderingStateStack(stack);
  parser.startParser();
  parser.setDelegate(nullptr);
  return stack;
}

}  // namespace vqtest
