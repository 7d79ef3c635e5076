// The paragraph builder of a page section: every text line of the column
// groups becomes a paragraph whose room (space before, line height, space
// after) reproduces the line's place on the PDF page; large gaps become blank
// spacer paragraphs, the room above the text head blank paragraphs and the
// room below it the foot height. Every paragraph gets the alignment its line
// shows in its column.
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "common/VQConverterUtilities.h"
#include "docx/capture/VQDocxMeasures.h"
#include "docx/layout/VQDocxPageSection.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {
namespace {

using docxmeasure::bottomOf;
using docxmeasure::rightOf;

using Line = VQDocxRunTextLine;

// A line whose room exceeds this much more than twice its height below it
// gives the rest to blank paragraphs.
constexpr double kBlankGapSlack = 8;

// Thresholds of the alignment recognition: 3, 8, 13, ..., 1023.
constexpr int kAlignThresholdCount = 205;
constexpr double AlignThreshold(int k) { return 3.0 + 5.0 * k; }

template <class Objects>
void appendAll(Objects& to, const VQDocxParagraph::Array& paragraphs) {
  to.insert(to.end(), paragraphs.begin(), paragraphs.end());
}

}  // namespace

// Builds the section's paragraph layout from column groups. Lines are cleaned, merged and stripped
// of scripts before they are stored. The frame and column properties are derived next, then one
// column of paragraphs per group. Last come the head blanks, the first-page spacing change and the
// foot height. An empty input is stored as is and builds nothing.
void VQDocxPageSection::setColumGroupArray(ColumGroupArray groups) {
  if (groups.empty()) {
    columGroupArray_ = std::move(groups);
    return;
  }
  // Lines are read below without asking: no group keeps a missing line.
  for (auto& group : groups) std::erase(group, nullptr);
  // Merging comes before script removal, so the script check sees the merged lines.
  groups = MergeRunTextLineWithColumGroupArray(groups);
  RemoveScriptIfNeed(groups);
  columGroupArray_ = std::move(groups);
  if (columGroupArray_.empty()) return;

  // Both calls run before sectProperty_ is copied, so S carries the columns that
  // createSectProperty_Cols sets up.
  updateColumGroupFrame();
  createSectProperty_Cols();
  const VQDocx_SectPr S = sectProperty_;
  // Blank paragraphs get this copy with shouldWrite cleared, while text paragraphs get S
  // unchanged.
  VQDocx_SectPr S0 = S;
  S0.shouldWrite = 0;
  const size_t groupCount = columGroupArray_.size();

  // The text area reaches up to the section top, or up to a first line's
  // height above the text, the rest becoming head blank paragraphs.
  double h0 = 0;
  for (const auto& group : columGroupArray_)
    if (!group.empty()) h0 = std::max(h0, group.front()->lineFrame.size.height);
  const double m = std::max(h0, 5.0);
  const double topGap = columGroupFrame.origin.y - sectionFrame.origin.y;
  double headGap = 0;
  if (topGap < m + 8) {
    columGroupFrame.origin.y -= topGap;
    columGroupFrame.size.height += topGap;
  } else {
    columGroupFrame.origin.y -= m;
    columGroupFrame.size.height += m;
    headGap = topGap - m;
  }
  // Both branches move the origin up and grow the height by the same amount, so the frame's bottom
  // is unchanged and footSpace is the room below the text.
  const double footSpace = bottomOf(sectionFrame) - bottomOf(columGroupFrame);
  const double areaBottom = bottomOf(columGroupFrame);
  const double areaTop = columGroupFrame.origin.y;
  const bool columns = S.cols.num >= 2 && S.cols.col != nullptr;

  // x only advances for groups that have a col entry, so without columns every group starts at the
  // left margin with the full text width.
  double x = S.pgMar.left;
  for (size_t k = 0; k < groupCount; ++k) {
    const LineArray& lines = columGroupArray_[k];
    const bool hasCol = columns && k < S.cols.num;
    const double width =
        hasCol ? static_cast<double>(S.cols.col[k].w) : static_cast<double>(S.pgSz.w) - S.pgMar.left - S.pgMar.right;
    const Rect C = RectMake(x, areaTop, width, columGroupFrame.size.height);
    const Rect E = Line::FrameOfLineArray(lines);
    // With two or more groups, alignment is measured against the lines' own extent; a single group
    // is measured against its column.
    const Rect R = groupCount >= 2 ? E : C;
    const int trend = RecognizeTextAlignTrend(lines, E, C);

    ParagraphColum colum;
    // An empty group still gets a 24-high blank paragraph, so its column has an object to hold the
    // column break set further down.
    if (lines.empty()) {
      appendAll(colum, VQDocxParagraph::BlankParagraph(24, 24, 0, 0, trend, VQDocxUtilities::defaultRProperty(), S0,
                                                       sectionFrame.origin.y, C));
    }
    size_t i = 0;
    while (i < lines.size()) {
      const auto& L = lines[i];
      // Only the first line of each step is aligned here; lines inside a chain are aligned against
      // their predecessor in the loop below.
      const int align = RecognizeTextAlign(L, i > 0 ? lines[i - 1] : nullptr, 0, trend, R, C);
      LineArray chain;
      // i advances by one for a single line or by the whole chain length.
      if (lines.size() - i >= 2)
        chain = Line::FindOverlapRunTextLineY(LineArray(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end()));

      if (chain.size() < 2) {
        // One paragraph for the line, and blank paragraphs for a gap much
        // larger than the line below it.
        const Rect& f = L->lineFrame;
        const double h = f.size.height;
        // Only a group's first line carries space before, measured from the area top; the room
        // between later lines is carried as the previous line's space after.
        const double yBefore = i == 0 ? f.origin.y - areaTop : 0;
        const bool last = i + 1 == lines.size();
        const double limit = last ? areaBottom : lines[i + 1]->lineFrame.origin.y;
        const double gap = limit - (f.origin.y + h);
        double yAfter = gap;
        double extra = 0;
        // Example: for h = 10 and gap = 30, 22 exceeds 20, so yAfter is 20 and 10 goes to blank
        // paragraphs. A gap of 27 stays whole as space after.
        if (gap - kBlankGapSlack > 2 * h) {
          yAfter = 2 * h;
          extra = gap - 2 * h;
        }
        auto paragraph = std::make_shared<VQDocxParagraph>(LineArray{L}, yBefore, h, yAfter, C, align, S, true);
        colum.push_back(paragraph);
        // Under the last line of a multi-column section the extra room is dropped. Otherwise the
        // blank starts where the space after ends, indented like the paragraph on the left and by
        // the line's distance from the column's right edge.
        if (extra > 0 && !(last && groupCount >= 2))
          appendAll(colum,
                    VQDocxParagraph::BlankParagraph(extra, h, paragraph->pProperty.ind.left, rightOf(C) - rightOf(f),
                                                    trend, paragraph->rProperty, S0, f.origin.y + h + yAfter, C));
        ++i;
        continue;
      }

      // Lines overlapping each other share the height of their union.
      const size_t count = chain.size();
      const Rect U = Line::GetRunTextLineUnionFrame(chain);
      const bool same = Line::IsRunTextLineSameDistanceY(chain);
      const double top0 = chain.front()->lineFrame.origin.y;
      // Y tracks the bottom of the room handed out so far within the chain.
      double Y = top0;
      for (size_t c = 0; c < count; ++c) {
        const auto& Lk = chain[c];
        const Rect& f = Lk->lineFrame;
        double hk = 0;
        // Evenly spaced lines split the union evenly: a union 30 high over 3 lines gives 10 each.
        if (same) {
          hk = U.size.height / static_cast<double>(count);
        } else {
          // ratio is the share of the line above its baseline. Example: top 100, baseline 108,
          // height 10 and Y = 100 give ratio 0.8 and hk = 1.2 × 8 = 9.6.
          const double above = Lk->yBaseLine - f.origin.y;
          const double ratio = f.size.height > 0 ? above / f.size.height : 1;
          hk = (2 - ratio) * (Lk->yBaseLine - Y);
        }
        if (!std::isfinite(hk)) hk = std::max(f.size.height, 0.0);
        const int alignK = c == 0 ? align : RecognizeTextAlign(Lk, chain[c - 1], 0, trend, R, C);
        const double yBefore = c == 0 && i == 0 ? top0 - areaTop : 0;
        double yAfter = 0;
        // The chain's last line takes the room to the next line or the area bottom, plus whatever
        // the union leaves below. A negative rest shortens hk, so the chain never claims more than
        // its union.
        if (c + 1 == count) {
          const double limit = i + count < lines.size() ? lines[i + count]->lineFrame.origin.y : areaBottom;
          const double gap = limit - (f.origin.y + f.size.height);
          const double rest = U.size.height - (Y + hk - top0);
          if (rest < 0) hk += rest;
          yAfter = gap + std::max(rest, 0.0);
        }
        colum.push_back(std::make_shared<VQDocxParagraph>(LineArray{Lk}, yBefore, hk, yAfter, C, alignK, S, true));
        Y += hk + yAfter;
      }
      i += count;
    }

    // Every group after the first opens with a column break on its first paragraph.
    if (k > 0 && !colum.empty())
      if (auto first = std::dynamic_pointer_cast<VQDocxParagraph>(colum.front())) first->breakColumn = true;
    if (hasCol) x += static_cast<double>(S.cols.col[k].w) + S.cols.col[k].space;
    paragraphGroupArray.push_back(std::move(colum));
  }

  const double indLeft = columGroupFrame.origin.x - sectionFrame.origin.x;
  // Head blanks fill headGap from the section top across the whole section frame, and they take
  // the first paragraph's line spacing.
  if (headGap > 0) {
    const auto first = firstParagraph();
    appendAll(headBlankParagraphArray,
              VQDocxParagraph::BlankParagraph(headGap, first ? first->pProperty.spacing.line : 0, indLeft, 0, 0,
                                              first ? first->rProperty : VQDocx_RPr{}, S0, sectionFrame.origin.y,
                                              sectionFrame));
  }

  // At the head of a page after the document's first, Word drops the space
  // before the first paragraph: it becomes line height or blank paragraphs.
  if (!isDocumentFirstPage && isPageHeadSection) {
    // When head blanks exist, the first of them loses its space before, not the first text
    // paragraph.
    const auto first = headBlankParagraphArray.empty() ? firstParagraph() : headBlankParagraphArray.front();
    if (first && first->pProperty.spacing.before > 0) {
      const double before = first->pProperty.spacing.before;
      // A space before under 5 is added to the line height. A larger one becomes blank paragraphs
      // appended after any existing head blanks.
      if (before < 5) {
        first->setSpaceLine(static_cast<double>(first->pProperty.spacing.line) + before);
      } else {
        appendAll(headBlankParagraphArray,
                  VQDocxParagraph::BlankParagraph(before, first->pProperty.spacing.line, indLeft, 0, 0,
                                                  first->rProperty, S0, sectionFrame.origin.y, sectionFrame));
      }
      first->setSpaceLineBefore(0);
    }
  }

  // A non-positive foot space leaves footBlankHeight as it was.
  if (footSpace > 0) footBlankHeight = footSpace;
}

void VQDocxPageSection::createFootBlankParagraphArray() {
  // The first test also rejects NaN. A height of 1 or less makes no paragraph.
  if (!(footBlankHeight > 1) || !std::isfinite(footBlankHeight)) return;
  VQDocx_SectPr S0 = sectProperty_;
  S0.shouldWrite = 0;
  const auto first = firstParagraph();
  // The blank is placed so that it ends at the section's bottom edge.
  appendAll(footBlankParagraphArray,
            VQDocxParagraph::BlankParagraph(footBlankHeight, first ? first->pProperty.spacing.line : 0,
                                            columGroupFrame.origin.x - sectionFrame.origin.x, 0, 0,
                                            first ? first->rProperty : VQDocx_RPr{}, S0,
                                            bottomOf(sectionFrame) - footBlankHeight, sectionFrame));
}

// Inside each group, null lines are dropped first. The function then repeatedly asks which
// remaining lines form one line. Two or more are removed by identity and replaced with their
// merge; otherwise the front line passes through as is. Each output group is sorted by main
// baseline, and there is one output group per input group.
VQDocxPageSection::ColumGroupArray VQDocxPageSection::MergeRunTextLineWithColumGroupArray(
    const ColumGroupArray& groups) {
  ColumGroupArray merged;
  merged.reserve(groups.size());
  for (const auto& group : groups) {
    LineArray working;
    for (const auto& line : group)
      if (line) working.push_back(line);
    LineArray lines;
    while (!working.empty()) {
      if (working.size() >= 2) {
        const LineArray one = Line::FindRunTextLineArrayAs1Line(working);
        if (one.size() >= 2) {
          std::unordered_set<const Line*> gone;
          for (const auto& line : one) gone.insert(line.get());
          std::erase_if(working, [&](const auto& line) { return gone.count(line.get()) != 0; });
          lines.push_back(Line::MergeRunTextLineArray(one));
          continue;
        }
      }
      lines.push_back(working.front());
      working.erase(working.begin());
    }
    merged.push_back(Line::SortRunTextLineArrayByMainBaseLine(lines));
  }
  return merged;
}

// The groups are const, but the lines are changed in place through their shared pointers.
void VQDocxPageSection::RemoveScriptIfNeed(const ColumGroupArray& groups) {
  for (const auto& group : groups)
    for (const auto& line : group)
      if (line && Line::IsScriptLine(*line)) line->removeScript();
}

// Returns the size of the largest set of lines whose measured edge, or both edges for codes other
// than 0–2, lies within 3 of one line's. Example: lefts 50, 51, 52 and 80 give 3. Each line counts
// itself, so any non-empty input gives at least 1.
size_t VQDocxPageSection::NumberOf(const LineArray& lines, int textAlign) {
  // The edge (or edges) each line is measured by.
  std::vector<std::array<double, 2>> values;
  values.reserve(lines.size());
  for (const auto& line : lines) {
    if (!line) continue;
    const Rect& f = line->lineFrame;
    switch (textAlign) {
      case 0:
        values.push_back({f.origin.x, 0});
        break;
      case 1:
        values.push_back({rightOf(f), 0});
        break;
      case 2:
        values.push_back({f.origin.x + f.size.width / 2, 0});
        break;
      default:
        values.push_back({f.origin.x, rightOf(f)});
        break;
    }
  }
  size_t best = 0;
  for (const auto& v : values) {
    size_t count = 0;
    for (const auto& w : values)
      if (std::fabs(w[0] - v[0]) < 3 && std::fabs(w[1] - v[1]) < 3) ++count;
    best = std::max(best, count);
  }
  return best;
}

// The first line is left out of the count, and the codes returned match NumberOf's. With three or
// more remaining lines, the shares decide. With fewer, only a content box centred within 3 of the
// column counts as centred; with one remaining line l equals c, so it counts as centred.
int VQDocxPageSection::RecognizeTextAlignTrend(const LineArray& lines, const Rect& columnContentFrame,
                                               const Rect& columnFrame) {
  if (lines.size() < 2) return 0;
  const LineArray rest(lines.begin() + 1, lines.end());
  const auto n = static_cast<float>(rest.size());
  const float l = static_cast<float>(NumberOf(rest, 0)) / n;
  const float r = static_cast<float>(NumberOf(rest, 1)) / n;
  const float c = static_cast<float>(NumberOf(rest, 2)) / n;
  const float j = static_cast<float>(NumberOf(rest, 3)) / n;
  if (rest.size() > 2) {
    if (l >= r) {
      if (c > l) return 2;
      return j >= 0.5f ? 3 : 0;
    }
    if (c > r) return 2;
    return l > c ? 3 : 1;
  }
  const double midE = columnContentFrame.origin.x + columnContentFrame.size.width / 2;
  const double midC = columnFrame.origin.x + columnFrame.size.width / 2;
  if (std::fabs(midE - midC) < 3) return l <= c ? 2 : 0;
  return 0;
}

int VQDocxPageSection::RecognizeTextAlign(const std::shared_ptr<VQDocxRunTextLine>& line,
                                          const std::shared_ptr<VQDocxRunTextLine>& runTextLineLast, int textAlignLast,
                                          int textAlignTrend, const Rect& columnContentFrame, const Rect& columnFrame) {
  (void)textAlignLast;  // always 0 from the builder
  const int T = textAlignTrend;
  if (!line) return T;
  const Rect& L = line->lineFrame;
  if (!(L.size.width > 2)) return T;
  // A line starting within 1 of the previous line's left edge counts as left-aligned before any
  // other test.
  if (runTextLineLast && std::fabs(L.origin.x - runTextLineLast->lineFrame.origin.x) < 1) return 0;

  // A line as wide as its column shows no alignment of its own.
  const double uncovered = VQConverterUtilities::WidthOfNoneIntersectRect(columnFrame, L);
  if (std::max(L.size.height, 10.0) > uncovered) return T;

  const Rect& R = columnContentFrame;
  const double mid = columnFrame.origin.x + columnFrame.size.width / 2;
  // A content box lying wholly left of the column's middle is left-aligned, and one wholly right
  // of it is right-aligned.
  if (mid > rightOf(R)) return 0;
  if (R.origin.x > mid) return 1;

  const double dl = std::fabs(L.origin.x - R.origin.x);
  const double dr = std::fabs(rightOf(L) - rightOf(R));
  const double dc = std::fabs((L.origin.x + L.size.width / 2) - (R.origin.x + R.size.width / 2));

  switch (T) {
    case 0:
    case 3:
      // The thresholds widen in steps of 5, and the first edge to come under one wins. Left is
      // tested first, so a tie goes to left or to both edges. Example: dl = 6, dr = 20, dc = 7
      // fails at 3, then at 8 gives 0.
      for (int k = 0; k < kAlignThresholdCount; ++k) {
        const double t = AlignThreshold(k);
        if (dl < t) return dr < t ? 3 : 0;
        if (dr < t) return 1;
        if (dc < 3) return 2;
      }
      return T;
    case 1:
      // This mirrors the case above but tests the right edge first, and falls back to right.
      for (int k = 0; k < kAlignThresholdCount; ++k) {
        const double t = AlignThreshold(k);
        if (dr < t) return dl < t ? 3 : 1;
        if (dl < t) return 0;
        if (dc < 3) return 2;
      }
      return 1;
    case 2: {
      if (dc < 3) return dl < 3 && dr < 3 ? 3 : 2;
      // The first threshold each distance falls under.
      int underLeft = kAlignThresholdCount;
      int underRight = kAlignThresholdCount;
      // Walking the thresholds downward leaves the smallest index each distance is under. Example:
      // dl = 10 (index 2) and dr = 4 (index 1) give 1.
      for (int k = kAlignThresholdCount - 1; k >= 0; --k) {
        if (dl < AlignThreshold(k)) underLeft = k;
        if (dr < AlignThreshold(k)) underRight = k;
      }
      if (underRight < underLeft) return 1;
      // A left edge under any threshold gives both edges when dr is under the largest threshold,
      // and left otherwise.
      if (underLeft < kAlignThresholdCount) return dr < AlignThreshold(kAlignThresholdCount - 1) ? 3 : 0;
      return 2;
    }
    default:
      return T;
  }
}

// Returns the smallest left indent among non-null paragraphs, or 0 when there are none.
double VQDocxPageSection::Ind_MinLeftOfParagraphs(const ParagraphArray& paragraphs) {
  bool found = false;
  double least = 0;
  for (const auto& paragraph : paragraphs) {
    if (!paragraph) continue;
    const double left = paragraph->pProperty.ind.left;
    if (!found || left < least) least = left;
    found = true;
  }
  return least;
}

// Ignores the first paragraph unless it stands alone. It returns 9999.9 when every later entry is
// null.
double VQDocxPageSection::Ind_SubMinLeftOfParagraphs(const ParagraphArray& paragraphs) {
  if (paragraphs.empty()) return 0;
  if (paragraphs.size() == 1) return paragraphs.front() ? paragraphs.front()->pProperty.ind.left : 0;
  double least = 9999.9;
  for (size_t k = 1; k < paragraphs.size(); ++k)
    if (paragraphs[k]) least = std::min(least, static_cast<double>(paragraphs[k]->pProperty.ind.left));
  return least;
}

}  // namespace vq
