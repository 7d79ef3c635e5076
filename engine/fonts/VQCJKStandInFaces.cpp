#include "fonts/VQCJKStandInFaces.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "common/VQRegex.h"
#include "fonts/VQPDFFontUtilities.h"
#include "platform/text/Utf8.h"

namespace vq {
namespace {

// Text of runs from, from + step, ... until it is longer than `length`
// characters or `count` runs were read.
std::string sampleOf(size_t runCount, const std::function<std::string(size_t)>& runText, long from, long step,
                     long count, size_t length) {
  std::string sample;
  size_t characters = 0;
  for (long k = from, taken = 0; k >= 0 && k < static_cast<long>(runCount) && taken < count; k += step, ++taken) {
    const std::string run = runText(static_cast<size_t>(k));
    sample += run;
    characters += text::utf8CharacterCount(run);
    if (characters > length) break;
  }
  return sample;
}

// Whether the text has a Han ideograph: text without one is no Chinese, and
// the language guess (which loads every language's profile) is not needed.
bool hasHan(const std::string& text) {
  for (const char32_t c : text::utf8ToCodePoints(text))
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0x20000 && c <= 0x2EBEF))
      return true;
  return false;
}

bool isChinese(const std::string& sample) { return hasHan(sample) && VQRegex::IsLanguageForString_Chinese(sample); }

bool hasHangul(const std::string& text) {
  for (const char32_t c : text::utf8ToCodePoints(text))
    if ((c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F)) return true;
  return false;
}

// The installed Korean faces a Korean page is shown in where its own face is
// missing.
struct KoreanFaces {
  std::string serif, sans;
};

const KoreanFaces& installedKoreanFaces() {
  static const KoreanFaces faces = [] {
    auto first = [](std::initializer_list<const char*> names) -> std::string {
      for (const char* name : names)
        if (VQPDFFontUtilities::SystemFontNameIsExist(name)) return name;
      return {};
    };
    KoreanFaces f{first({"Noto Serif CJK KR", "Batang", "UnBatang", "NanumMyeongjo"}),
                  first({"Noto Sans CJK KR", "Malgun Gothic", "Dotum", "UnDotum", "NanumGothic"})};
    if (f.serif.empty()) f.serif = f.sans;
    if (f.sans.empty()) f.sans = f.serif;
    return f;
  }();
  return faces;
}

// The universal stand-in, whose kind is sans.
constexpr std::string_view kUniversalStandIn = "Arial Unicode MS";

// The face a Chinese page shows a stand-in's text in: the usual Chinese
// face of the stand-in's kind where it is installed, else a Chinese face of
// that kind that is; none for a stand-in of no kind of its own. A Latin
// stand-in has no Han glyphs and leaves the reader to fill them from any
// face: a serif page came out in a sans face, and its digits and Latin
// letters in another face again. Where no face of its kind is installed, it
// is shown in the universal face. A Chinese stand-in that is not installed
// here (SimSun, SimHei) was shown in whatever face the reader substitutes,
// and measured in another: it is shown in an installed face of its kind too,
// and stays where none is.
std::optional<std::string> chineseFaceFor(const std::string& standIn) {
  // The Latin stand-in of a kind, the Chinese one (if any) and the faces
  // of the kind, the usual first.
  struct Kind {
    std::string latin, chinese;
    std::vector<std::string> faces;
  };
  static const Kind kKinds[] = {
      {"Times", "", {"STSong", "SimSun", "Songti SC", "Noto Serif CJK SC", "AR PL UMing CN"}},
      {"Courier", "SimSun", {"SimSun", "NSimSun", "Noto Serif CJK SC", "AR PL UMing CN"}},
      {"Arial Unicode MS", "", {"Microsoft YaHei", "SimHei", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}},
      {"Consolas", "SimHei", {"SimHei", "Noto Sans CJK SC", "WenQuanYi Zen Hei"}}};
  static const std::map<std::string, std::string> faces = [] {
    std::map<std::string, std::string> found;
    for (const Kind& kind : kKinds) {
      const auto installed = std::find_if(kind.faces.begin(), kind.faces.end(), [](const std::string& name) {
        return VQPDFFontUtilities::SystemFontNameIsExist(name);
      });
      found.emplace(kind.latin, installed == kind.faces.end() ? std::string(kUniversalStandIn) : *installed);
      if (!kind.chinese.empty() && installed != kind.faces.end()) found.emplace(kind.chinese, *installed);
    }
    return found;
  }();
  const auto it = faces.find(standIn);
  if (it == faces.end()) return std::nullopt;
  return it->second;
}

}  // namespace

VQPageTextSamples VQSamplePageText(size_t runCount, const std::function<std::string(size_t)>& runText) {
  const long count = static_cast<long>(runCount);
  return {sampleOf(runCount, runText, 0, 1, count, 20), sampleOf(runCount, runText, count / 3, 1, count / 2, 50),
          sampleOf(runCount, runText, count - 1, -1, count, 20)};
}

VQCJKPageScript VQCJKPageScriptOf(const VQPageTextSamples& s) {
  if (isChinese(s.head) || isChinese(s.middle) || isChinese(s.tail)) return VQCJKPageScript::Chinese;
  if (hasHangul(s.head) || hasHangul(s.middle) || hasHangul(s.tail)) return VQCJKPageScript::Korean;
  return VQCJKPageScript::Other;
}

std::optional<std::string> VQCJKStandInFace(VQCJKPageScript script, const std::string& ownFace,
                                            const std::string& standIn, bool serif) {
  if (script == VQCJKPageScript::Chinese) {
    if (standIn == ownFace) return std::nullopt;
    // A font the PDF leaves unnamed (a Type 3 font of glyph drawings) gets
    // the serif stand-in by default, not for its look: shown in a serif
    // Chinese face, a sans page came out in serif strokes. It is shown in the
    // universal face's kind, sans, as the reader showed it before.
    const bool unnamed = ownFace == kVQUnnamedFontName;
    std::optional<std::string> face = chineseFaceFor(unnamed ? std::string(kUniversalStandIn) : standIn);
    if (!face || *face == standIn) return std::nullopt;
    return face;
  }
  if (script == VQCJKPageScript::Korean) {
    const KoreanFaces& faces = installedKoreanFaces();
    if (faces.serif.empty()) return std::nullopt;
    if (VQPDFFontUtilities::SystemFontNameIsExist(ownFace) || VQPDFFontUtilities::SystemFontNameIsExist(standIn))
      return std::nullopt;
    return serif || standIn == "Times" || standIn == "Batang" ? faces.serif : faces.sans;
  }
  return std::nullopt;
}

}  // namespace vq
