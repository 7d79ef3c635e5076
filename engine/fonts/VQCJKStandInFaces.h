#pragma once
// The installed faces a Chinese or Korean page's text is shown in where the
// page's own face is missing. A stand-in of the face's kind (Times, Consolas,
// SimSun) often has no Han or Hangul glyphs, or is not installed either: the
// reader then fills them from whatever face it finds, in another style and
// width, and the page's lines no longer fit. Every writer names the same
// faces, chosen by the page's script and the stand-in's kind.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace vq {

enum class VQCJKPageScript { Other, Chinese, Korean };

// The visible text at the start, a third in and the end of a page's runs,
// which tell the page's language: `runText(k)` is run k's text.
struct VQPageTextSamples {
  std::string head, middle, tail;
};
VQPageTextSamples VQSamplePageText(size_t runCount, const std::function<std::string(size_t)>& runText);

// Chinese where a sample reads as Chinese, else Korean where one has Hangul.
VQCJKPageScript VQCJKPageScriptOf(const VQPageTextSamples& samples);

// The installed face a run is shown in on a page of `script`, in place of
// `standIn` (the face that stands in for its own face `ownFace`); nothing
// where the stand-in stays. `serif`: the page's font says it has serifs.
std::optional<std::string> VQCJKStandInFace(VQCJKPageScript script, const std::string& ownFace,
                                            const std::string& standIn, bool serif);

}  // namespace vq
