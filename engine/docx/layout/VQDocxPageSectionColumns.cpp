// The blank section, the column list of w:cols worked out from the white
// gaps between the column groups, and the growth of the text area below its
// last line.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "common/VQTextColumns.h"
#include "docx/capture/VQDocxMeasures.h"
#include "docx/layout/VQDocxPageSection.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {
namespace {

using docxmeasure::bottomOf;

// Column spaces Word is given: the largest, the smallest, and the smallest
// that still reads as a gap (single-precision constants).
constexpr float kMaxColumnSpace = 35.45f;
constexpr float kMinColumnSpace = 0.2836f;
constexpr float kNormalColumnSpace = 2.836f;

// Rounds down to two decimals, so 3.456 becomes 3.45 and -0.001 becomes -0.01.
double floorHundredths(double x) { return std::floor(x * 100) / 100; }

// A value written into a record: what is no number becomes 0.
float finiteOrZero(double x) { return static_cast<float>(docxmeasure::finiteOr(x)); }

// Column widths are unsigned in WordprocessingML: a column squeezed out by
// its neighbours' text is written as having no width rather than a negative one.
float widthOrZero(double x) { return std::max(0.0f, finiteOrZero(x)); }

// Whether the column groups, side by side, are read from the right-most
// (a Hebrew or Arabic page's).
bool readFromTheRight(const VQDocxPageSection::ColumGroupArray& groups) {
  // One list of run texts per line, taken group by group in order; null runs are skipped.
  std::vector<std::vector<std::string_view>> lines;
  for (const auto& group : groups)
    for (const auto& line : group) {
      std::vector<std::string_view>& pieces = lines.emplace_back();
      for (const auto& run : line->runTextArray())
        if (run) pieces.push_back(run->runText());
    }
  return ColumnsReadRightToLeft(lines);
}

}  // namespace

std::shared_ptr<VQDocxPageSection> VQDocxPageSection::BankPageSectionWithSectProperty(const VQDocx_SectPr& sectProperty,
                                                                                      int32_t sectionArea) {
  // Built through the record constructor, so the section keeps its own copy of any column list the
  // record points to.
  auto section = std::make_shared<VQDocxPageSection>(sectProperty);
  section->sectionArea = sectionArea;
  const VQDocx_SectPr& s = section->sectProperty();

  auto paragraph = std::make_shared<VQDocxParagraph>();
  paragraph->pProperty = VQDocxUtilities::defaultPProperty();
  paragraph->rProperty = VQDocxUtilities::defaultRProperty();
  // The paragraph carries the section's record without writing it, with type 1 and the default
  // column setting in place of the section's columns.
  paragraph->sectProperty = s;
  paragraph->sectProperty.shouldWrite = 0;
  paragraph->sectProperty.type = 1;
  paragraph->sectProperty.cols = VQDocxUtilities::defaultColsProperty();
  const VQDocx_Spacing& spacing = paragraph->pProperty.spacing;
  // The one paragraph sits at the top-left margin corner, one point wide and as tall as its line
  // spacing.
  paragraph->contentFrame = RectMake(s.pgMar.left, s.pgMar.top, 1, spacing.line);
  paragraph->setYBefore(spacing.before, spacing.line, spacing.after);

  section->paragraphGroupArray.push_back(ParagraphColum{paragraph});
  // The blank section's one column holds its paragraph rather than lines.
  section->columGroupArray_.assign(1, LineArray{});

  const double left = s.pgMar.left;
  const double top = s.pgMar.top;
  section->sectionFrame = RectMake(left, top, static_cast<double>(s.pgSz.w) - left - s.pgMar.right,
                                   static_cast<double>(s.pgSz.h) - top - s.pgMar.bottom);
  section->columGroupFrame = paragraph->contentFrame;
  // The foot height fills what the one line leaves, less one point: a 700-point section with a
  // 12-point line gets 687; a result that is no number becomes 0.
  const double foot = section->sectionFrame.size.height - spacing.line - 1;
  section->footBlankHeight = std::isfinite(foot) ? foot : 0;
  return section;
}

// Compared in single precision; null lines and lines whose x is no number are skipped, and the
// answer is 0 when no line is left.
double VQDocxPageSection::_minLeftXOfLineArrayA(const LineArray& lines) {
  bool found = false;
  float least = 0;
  for (const auto& line : lines) {
    if (!line) continue;
    const auto x = static_cast<float>(line->lineFrame.origin.x);
    if (!std::isfinite(x)) continue;
    if (!found || x < least) least = x;
    found = true;
  }
  return least;
}

// The right edge counts the white space a line keeps behind its text; the same skipping and the
// same 0 apply as for the left edge.
double VQDocxPageSection::_maxRightXOfLineArrayA_SpaceBehind(const LineArray& lines) {
  bool found = false;
  float most = 0;
  for (const auto& line : lines) {
    if (!line) continue;
    const Rect& frame = line->lineFrame;
    const auto x = static_cast<float>(frame.origin.x + frame.size.width + line->behindTextSpaceWidth());
    if (!std::isfinite(x)) continue;
    if (!found || x > most) most = x;
    found = true;
  }
  return most;
}

// Takes the smallest positive gap between neighbouring groups, less the normal space, floored to
// hundredths and kept between the smallest and largest spaces: a 20-point gap gives 17.16. With no
// positive gap the result is the smallest space.
double VQDocxPageSection::minSeparatedColumSpace() const {
  const ColumGroupArray& groups = columGroupArray_;
  double gap = 0;
  bool found = false;
  for (size_t i = 0; i + 1 < groups.size(); ++i) {
    const double g = _minLeftXOfLineArrayA(groups[i + 1]) - _maxRightXOfLineArrayA_SpaceBehind(groups[i]);
    if (!(g > 0)) continue;
    if (!found || g < gap) gap = g;
    found = true;
  }
  const double x = gap - static_cast<double>(kNormalColumnSpace);
  if (x > kMaxColumnSpace) return kMaxColumnSpace;
  return std::max(static_cast<double>(kMinColumnSpace), floorHundredths(x));
}

bool VQDocxPageSection::IsPageSectionEquallySeparatedColums(double* space) const {
  const ColumGroupArray& groups = columGroupArray_;
  const size_t n = groups.size();
  if (n < 2) return true;
  if (space == nullptr || !std::isfinite(*space)) return false;
  const double s = *space;
  const VQDocx_SectPr& sect = sectProperty_;
  // The width of an equal column once the margins and the n-1 spaces are taken out: page 612,
  // margins 72 each, two columns, space 20 give (612-144-20)/2 = 224.
  const double column =
      (static_cast<double>(sect.pgSz.w) - sect.pgMar.left - sect.pgMar.right - static_cast<double>(n - 1) * s) /
      static_cast<double>(n);
  float m = static_cast<float>(s);
  for (size_t i = 0; i + 1 < n; ++i) {
    // The middle of the gap after equal column i.
    const double b = sect.pgMar.left + static_cast<double>(i + 1) * column + (static_cast<double>(i) + 0.5) * s;
    const double r = _maxRightXOfLineArrayA_SpaceBehind(groups[i]);
    const double l = _minLeftXOfLineArrayA(groups[i + 1]);
    if (!(r < b && b < l)) return false;
    // m is the least room on either side of any middle, and never more than the space asked for;
    // below the smallest space the columns do not count as equal.
    m = std::min({m, static_cast<float>(b - r), static_cast<float>(l - b)});
    if (m < kMinColumnSpace) return false;
  }
  // Room of 1 point or less is kept as it is; above that it is floored, set to the normal space,
  // or reduced by 1 or 2 points by band: 10.257 becomes 8.25.
  double result = m;
  if (m > 1) {
    if (m < kNormalColumnSpace) result = floorHundredths(m);
    else if (m < 4) result = kNormalColumnSpace;
    else if (m < 6) result = floorHundredths(static_cast<double>(m) - 1);
    else if (m < kMaxColumnSpace) result = floorHundredths(static_cast<double>(m) - 2);
    else result = kMaxColumnSpace;
  }
  if (!std::isfinite(result)) return false;
  *space = result;
  return true;
}

// Returns without change for fewer than two groups; sep asks Word to draw a line between the
// columns.
void VQDocxPageSection::createSectProperty_Cols() {
  const ColumGroupArray& groups = columGroupArray_;
  const size_t n = groups.size();
  if (n < 2) return;
  const VQDocx_SectPr& sect = sectProperty_;

  VQDocx_Cols cols = VQDocxUtilities::defaultColsProperty();
  cols.space = 0;
  cols.equalWidth = 0;
  cols.sep = 1;
  cols.num = n;
  std::vector<VQDocx_Col> list(n);

  double s = minSeparatedColumSpace();
  if (IsPageSectionEquallySeparatedColums(&s)) {
    const auto c = static_cast<float>(
        (static_cast<double>(sect.pgSz.w) - sect.pgMar.left - sect.pgMar.right - static_cast<double>(n - 1) * s) /
        static_cast<double>(n));
    for (auto& col : list) {
      col.w = widthOrZero(c);
      col.space = finiteOrZero(s);
    }
    cols.space = finiteOrZero(s);
    cols.equalWidth = finiteOrZero(c);
  } else {
    // Walks left to right from the left margin: each gap, kept between the smallest and largest
    // spaces, is the column's space, and the width runs up to where the next group's text starts
    // less that space, rounded up. With x 72, r 290 and l 310: space 20, width 218, next x 310.
    double x = sect.pgMar.left;
    for (size_t i = 0; i + 1 < n; ++i) {
      const double r = _maxRightXOfLineArrayA_SpaceBehind(groups[i]);
      const double l = _minLeftXOfLineArrayA(groups[i + 1]);
      const double gap = l - r;
      double space = kMaxColumnSpace;
      if (gap < kMaxColumnSpace) space = std::max(gap, static_cast<double>(kMinColumnSpace));
      const double width = std::ceil(static_cast<float>(l - space - x));
      list[i].space = finiteOrZero(space);
      list[i].w = widthOrZero(width);
      x += static_cast<double>(list[i].space) + list[i].w;
    }
    list.back().space = 0;
    // The last column has no space after it and takes whatever is left up to the right margin.
    list.back().w = widthOrZero(static_cast<double>(sect.pgSz.w) - sect.pgMar.right - x);
  }
  // setCols keeps the column list being replaced alive for records copied from the section before.
  setCols(cols, std::move(list));
  sectProperty_.bidi = readFromTheRight(groups);
}

void VQDocxPageSection::updateColumGroupFrame() {
  const Rect kept = columGroupFrame;
  // Only a text area that ends above the section's bottom can grow.
  const double room = bottomOf(sectionFrame) - bottomOf(columGroupFrame);
  if (!(room > 0)) return;

  LineArray lines;
  for (const auto& group : columGroupArray_)
    for (const auto& line : group)
      if (line) lines.push_back(line);
  if (lines.empty()) return;

  double d = 0;
  bool grow = false;
  // A single line grows by what Word's single line height adds to it, if the room is larger than
  // that.
  if (lines.size() == 1) {
    const double h = lines.front()->lineFrame.size.height;
    const double single = lines.front()->wordSingleLineHeight;
    if (single > h) {
      d = single - h;
      grow = room > d;
    }
  } else {
    const auto bottom = VQDocxRunTextLine::FindBottomRunTextLine(lines);
    std::shared_ptr<VQDocxRunTextLine> before;
    for (const auto& group : columGroupArray_) {
      const auto at = std::find(group.begin(), group.end(), bottom);
      if (at == group.end()) continue;
      if (at != group.begin()) before = *(at - 1);
      break;
    }
    if (!bottom || !before) return;
    const Rect& b = bottom->lineFrame;
    const Rect& p = before->lineFrame;
    // With two or more lines, the bottom line and the one above it in the same group must be
    // within 2 points in height; the area then grows by the gap between them, as if one more gap
    // followed the last line.
    if (std::fabs(b.size.height - p.size.height) < 2) {
      d = b.origin.y - bottomOf(p);
      grow = d > 0 && room > d - 1;
    }
  }
  if (!grow || !std::isfinite(d)) return;

  double growth = d;
  // When the section's vertical alignment is not 0 the area also moves up by d, so it grows d on
  // each side.
  if (sectProperty_.vAlign != 0) {
    columGroupFrame.origin.y -= d;
    growth = 2 * d;
  }
  columGroupFrame.size.height += growth;

  // A text area that would reach a table of the section stays as it was.
  for (const auto& table : allTableArray)
    if (table && RectIntersectsRect(table->bounds, columGroupFrame)) {
      columGroupFrame = kept;
      break;
    }
}

}  // namespace vq
