#include "pdf/VQPDFWordGaps.h"

#include <algorithm>
#include <cmath>

namespace vq {
namespace {

using wordgap::known;

// A blank for the widest gap when the font has none to believe.
constexpr double kTypicalBlankEm = 0.3;
// Justified lines stretch their blanks to about three times their width;
// table columns are set at least an em apart.
constexpr double kMostStretch = 3;
constexpr double kMostWordGapEm = 1.0;

}  // namespace

double VQPDFWordGapMost(const VQPDFWordGapFont& font) {
  const double em = known(font.fontSize);
  const double least = VQPDFWordGapLeast(font);
  double blank = VQPDFCredibleBlankWidth(font);
  if (blank == 0) blank = em > 0 ? kTypicalBlankEm * em : least;
  double most = kMostStretch * blank;
  if (em > 0) most = std::min(most, kMostWordGapEm * em);
  return std::max(most, least);
}

VQPDFGapKind VQPDFClassifyGap(double gap, const VQPDFWordGapFont& font) {
  if (!(gap >= VQPDFWordGapLeast(font))) return VQPDFGapKind::Glued;
  return gap <= VQPDFWordGapMost(font) ? VQPDFGapKind::Word : VQPDFGapKind::Wide;
}

}  // namespace vq
