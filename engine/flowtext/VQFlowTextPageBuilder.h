#pragma once
// Rebuilds the reading order of one page from its run texts: lines of one
// baseline, line parts without gaps, blocks of vertically touching lines,
// side-by-side columns inside a block (a band of blocks cut into the same
// columns is read column by column), and paragraphs with blank paragraphs
// standing for vertical gaps.
#include <cstddef>
#include <vector>

#include "common/VQTextColumns.h"
#include "flowtext/VQFlowTextTypes.h"
#include "platform/graphics/VQGeometry.h"

namespace vq::flowtext {

struct VQFlowTextPageLayout {
  // The page's runs, which the paragraphs point at: the layout moves none
  // of them, and the paragraphs are valid as long as this vector is neither
  // changed nor destroyed (moving the layout keeps them valid).
  std::vector<VQFlowTextRunText> runs;
  std::vector<VQFlowTextParagraph> paragraphs;
  VQFlowTextMargin textMargin;  // top of the top-most run, least left edge of the lines
  // False only where no run holds right-to-left text, which then need not
  // be looked for run by run again.
  bool mayHoldRightToLeft = true;
};

// Tolerances, in points.
inline constexpr double kSameBaseline = 1.0;      // bottoms closer than this form one line
inline constexpr double kPartJoin = 1.0;          // a run this close to the previous run's end continues it
inline constexpr double kMostOverlapEm = 0.5;     // ... or set back over it by up to this many of its font sizes
inline constexpr double kColumnGap = 8.0;         // parts further apart than this start a new column
inline constexpr double kColumnLineBottom = 1.0;  // parts of one column line have bottoms closer than this
inline constexpr double kFirstBlockTop = 72.0;    // the page's own top margin
inline constexpr double kTextColumnWidth =
    kLeastColumnWidthEm;  // a column of running text is this many font sizes wide or more
inline constexpr double kColumnSeparation = kLeastColumnGapEm;   // text columns lie this many font sizes apart or more
inline constexpr size_t kMinColumnBand = kLeastColumnBandLines;  // lines a band of text columns spans at least

// `rules` are the page's thin horizontal and vertical rules (display
// space), which part table rows and cells; `pictures` where the page's
// pictures stand, which stand in columns as text does.
VQFlowTextPageLayout VQFlowTextCreatParagraphs(const std::vector<VQFlowTextRunText>& runs,
                                               const std::vector<Rect>& rules = {},
                                               const std::vector<Rect>& pictures = {});
// The same, taking `runs` as they are (the layout's own, which the caller
// can take back once done with the paragraphs, to fill again).
VQFlowTextPageLayout VQFlowTextCreatParagraphs(std::vector<VQFlowTextRunText>&& runs,
                                               const std::vector<Rect>& rules = {},
                                               const std::vector<Rect>& pictures = {});

}  // namespace vq::flowtext
