// The class operations of the text line that work on arrays of lines and of
// text runs: picks, sorts, bands of lines, text-order chains, scripts and drop
// capitals.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "common/VQPageClock.h"
#include "docx/capture/VQDocxMeasures.h"
#include "docx/capture/VQDocxRunTextLine.h"
#include "platform/text/FaceAdvances.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/Utf8.h"

namespace vq {

namespace {

using Line = VQDocxRunTextLine;
using LinePtr = std::shared_ptr<VQDocxRunTextLine>;

// The first member with the smallest key; nullptr for none.
template <class T, class Key>
std::shared_ptr<T> pickMin(const std::vector<std::shared_ptr<T>>& items, Key key) {
  std::shared_ptr<T> found;
  for (const auto& item : items)
    if (!found || key(*item) < key(*found)) found = item;
  return found;
}

template <class T, class Key>
std::shared_ptr<T> pickMax(const std::vector<std::shared_ptr<T>>& items, Key key) {
  std::shared_ptr<T> found;
  for (const auto& item : items)
    if (!found || key(*item) > key(*found)) found = item;
  return found;
}

template <class T>
bool contains(const std::vector<std::shared_ptr<T>>& items, const std::shared_ptr<T>& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

double top(const Line& line) { return line.lineFrame.origin.y; }
double height(const Line& line) { return line.lineFrame.size.height; }
double bottom(const Line& line) { return line.lineFrame.origin.y + line.lineFrame.size.height; }

Line::RunArray runsOf(const Line::Array& lines) {
  Line::RunArray runs;
  for (const auto& line : lines) runs.insert(runs.end(), line->runTextArray().begin(), line->runTextArray().end());
  return runs;
}

// A frame stretched far to both sides, so that only its vertical extent counts.
Rect verticalExtent(const Rect& frame) {
  return RectMake(frame.origin.x - 1000, frame.origin.y, frame.size.width + 2000, frame.size.height);
}

Rect horizontalExtent(const Rect& frame) {
  return RectMake(frame.origin.x, frame.origin.y - 1000, frame.size.width, frame.size.height + 2000);
}

// Whether text drawn at `scale` of its line's size and raised by `raise` of
// that size is drawn as a reader draws a superscript: at about 58% of the
// size written, about a third of it above the base line. Other raised marks
// come out closer to the page at their own size and height.
bool fitsSuperscript(double scale, double raise) {
  return std::fabs(scale - 0.58) < 0.08 && raise > 0.2 && raise < 0.45;
}

// Whether lowered text is an index that a reader's subscript sets closely
// enough (type of half to four fifths of the line's, less than a third of it
// below the base line): a subscript stays within the line's depth, where
// lowering by the page's amount sets it below the page's in lines that the
// reader already sets lower than the page (a formula's).
bool fitsSubscript(double scale, double lower) { return scale >= 0.5 && scale <= 0.8 && lower > 0.03 && lower < 0.35; }

// Whether the line stands inside a line of the band, across and in height,
// as a letter set a little above or below its line does (the lowered E of
// the TeX logo): it belongs to that line's band even where a taller line of
// another column, beside it, is what later lines are measured against.
bool standsWithin(const Line& line, const Line::Array& band) {
  const double mid = top(line) + height(line) / 2;
  const double left = line.lineFrame.origin.x, right = left + line.lineFrame.size.width;
  return std::any_of(band.begin(), band.end(), [&](const LinePtr& other) {
    const double otherLeft = other->lineFrame.origin.x;
    return height(line) < height(*other) * 1.1 && mid > top(*other) && mid < bottom(*other) && left >= otherLeft &&
           right <= otherLeft + other->lineFrame.size.width;
  });
}

}  // namespace

// How far a reader moves text written raised or lowered by one point: it
// takes w:position as a share of the text's size and moves the text by that
// share of the face's line (ascender to descender, as Word sets the line
// from the face's Windows ascent and descent where it gives them) instead,
// half as far again in a CJK face. 1 where the face shown is unknown.
double VQDocxPositionShiftPerPoint(const VQDocxRunText& run) {
  const std::string name(VQDocxText(run.rProperty().rFonts.ascii));
  if (name.empty()) return 1;
  const auto face = text::InstalledFonts::findShownFace(name);
  const auto metrics = face ? text::InstalledFaceMetrics(*face) : std::nullopt;
  if (!metrics) return 1;
  const double line = metrics->windowsLine > 0 ? metrics->windowsLine : metrics->ascender - metrics->descender;
  return std::isfinite(line) && line >= 1 && line <= 2 ? line : 1;
}

LinePtr Line::FindMinWidthtRunTextLine(const Array& lines) {
  return pickMin(lines, [](const Line& l) { return l.lineFrame.size.width; });
}

LinePtr Line::FindMaxHeightRunTextLine(const Array& lines) { return pickMax(lines, height); }

LinePtr Line::FindBottomRunTextLine(const Array& lines) { return pickMax(lines, bottom); }

LinePtr Line::FindTopYRunTextLine(const Array& lines) { return pickMin(lines, top); }

LinePtr Line::FindBaseYRunTextLine(const Array& lines) {
  return pickMin(lines, [](const Line& l) { return l.yBaseLine; });
}

LinePtr Line::FindMinIndexRunTextLine(const Array& lines) {
  return pickMin(lines, [](const Line& l) { return l.minPDFScanIndex; });
}

std::shared_ptr<VQDocxRunText> Line::FindMinIndexRunText(const RunArray& runs) {
  return pickMin(runs, [](const VQDocxRunText& r) { return r.pdfScanIndex(); });
}

Line::Array Line::SortRunTextLineArrayByBaseY(const Array& lines) {
  return docxmeasure::takenBySmallestKey(lines, [](const Line& l) { return l.yBaseLine; });
}

Line::Array Line::SortRunTextLineArrayByMainBaseLine(const Array& lines) {
  Array sorted = SortRunTextLineArrayByBaseY(lines);
  // A line's main base line counts the characters of its runs: it is
  // worked out once a line, not again at every comparison.
  std::vector<std::pair<double, std::shared_ptr<Line>>> keyed;
  keyed.reserve(sorted.size());
  for (auto& line : sorted) {
    const double base = line->mainBaseLine();
    keyed.emplace_back(base, std::move(line));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t k = 0; k < keyed.size(); ++k) sorted[k] = std::move(keyed[k].second);
  return sorted;
}

Line::Array Line::SortRunTextLineArrayByTopY(const Array& lines) { return docxmeasure::takenBySmallestKey(lines, top); }

Line::Array Line::SortRunTextLineArrayByIndex(const Array& lines) {
  return docxmeasure::takenBySmallestKey(lines, [](const Line& l) { return l.minPDFScanIndex; });
}

Line::RunArray Line::SortRunTextArrayByIndex(const RunArray& runs) {
  return docxmeasure::takenBySmallestKey(runs, [](const VQDocxRunText& r) { return r.pdfScanIndex(); });
}

Rect Line::FrameOfLineArray(const Array& lines) {
  if (lines.empty()) return RectZero;
  Rect frame = lines.front()->lineFrame;
  for (size_t k = 1; k < lines.size(); ++k) frame = RectUnion(frame, lines[k]->lineFrame);
  return frame;
}

Rect Line::GetRunTextLineUnionFrame(const Array& lines) { return FrameOfLineArray(lines); }

Line::RunArray Line::FindBankSpaceRunTextArray(const RunArray& runs) {
  RunArray blanks;
  for (const auto& run : runs)
    if (run->isBankSpaceRunText()) blanks.push_back(run);
  return blanks;
}

bool Line::IsBankSpaceRunTextArray(const RunArray& runs) {
  return std::all_of(runs.begin(), runs.end(), [](const auto& run) { return run->isBankSpaceRunText(); });
}

Line::RunArray Line::FindDuplicateRunTexts(const RunArray& runs) {
  RunArray same;
  if (runs.empty()) return same;
  same.push_back(runs.front());
  for (size_t k = 1; k < runs.size(); ++k)
    if (runs.front()->isDuplicateRunText(*runs[k])) same.push_back(runs[k]);
  return same;
}

LinePtr Line::MergeRunTextLineArray(const Array& lines) {
  if (lines.empty()) return nullptr;
  if (lines.size() == 1) return lines.front();
  return std::make_shared<Line>(runsOf(lines));
}

bool Line::IsAllScriptRunTextArray(const RunArray& runs) {
  if (runs.empty()) return false;
  const VQDocx_RPr& first = runs.front()->rProperty();
  if (first.scrpit == 0 && first.position == 0) return false;
  return std::all_of(runs.begin(), runs.end(), [&](const auto& run) {
    return run->rProperty().scrpit == first.scrpit && run->rProperty().position == first.position;
  });
}

bool Line::IsScriptLine(const VQDocxRunTextLine& line) { return IsAllScriptRunTextArray(line.runTextArray()); }

bool Line::IsRunTextArrayPDFTextIndexContinuous(RunArray& runs) {
  if (runs.empty()) return false;
  runs = docxmeasure::takenBySmallestKey(std::move(runs), [](const VQDocxRunText& r) { return r.pdfScanIndex(); });
  for (size_t k = 1; k < runs.size(); ++k)
    if (runs[k - 1]->textScanIndex + runs[k - 1]->textScanLength != runs[k]->textScanIndex) return false;
  return true;
}

bool Line::IsRunLineArrayPDFTextIndexContinuous(const Array& lines) {
  if (lines.empty()) return false;
  RunArray runs = runsOf(lines);
  return IsRunTextArrayPDFTextIndexContinuous(runs);
}

Line::Array Line::FindIntersectRunTextLineArrayY(const Array& lines) {
  if (lines.size() < 2) return lines;
  const Array sorted = SortRunTextLineArrayByTopY(lines);
  Array band{sorted.front()};
  LinePtr reference = sorted.front();
  for (size_t k = 1; k < sorted.size(); ++k) {
    const LinePtr& next = sorted[k];
    // The smaller line belongs to the band when its middle lies inside the
    // taller one; the tallest line so far is what later lines must meet.
    const bool nextIsTaller = height(*next) >= height(*reference);
    const Line& frame = nextIsTaller ? *next : *reference;
    const Line& middle = nextIsTaller ? *reference : *next;
    if (nextIsTaller) reference = next;
    const double mid = top(middle) + height(middle) / 2;
    if (!(mid > top(frame) && mid < bottom(frame)) && !standsWithin(*next, band)) break;
    band.push_back(next);
  }
  return SortRunTextLineArrayByBaseY(band);
}

Line::Array Line::SplitRunTextLineForContinuous(const VQDocxRunTextLine& line) {
  const RunArray& runs = line.runTextArray();
  if (runs.empty()) return {};
  if (runs.size() == 1) return {std::make_shared<Line>(runs)};

  Array lines;
  RunArray remaining = SortRunTextArrayByIndex(runs);
  // The chain stays in stream order and reads on without a gap, and each run
  // tried comes later in the stream than all of it: the run keeps it so
  // exactly when it follows the chain's last run in the text, which is
  // looked at alone. A line that holds a run twice has the whole chain
  // looked at again for every run.
  const bool holdsARunTwice = [&] {
    std::vector<const VQDocxRunText*> seen;
    seen.reserve(runs.size());
    for (const auto& run : runs) seen.push_back(run.get());
    std::sort(seen.begin(), seen.end(), std::less<const VQDocxRunText*>());
    return std::adjacent_find(seen.begin(), seen.end()) != seen.end();
  }();
  while (!remaining.empty()) {
    // Every run ends in some chain: a chain starts with the first run left.
    RunArray chain{remaining.front()};
    for (size_t k = 1; k < remaining.size(); ++k) {
      if (!holdsARunTwice) {
        const VQDocxRunText& last = *chain.back();
        if (last.textScanIndex + last.textScanLength == remaining[k]->textScanIndex) chain.push_back(remaining[k]);
        continue;
      }
      chain.push_back(remaining[k]);
      if (!IsRunTextArrayPDFTextIndexContinuous(chain))
        chain.erase(std::find(chain.begin(), chain.end(), remaining[k]));
    }
    std::erase_if(remaining, [&](const auto& run) { return contains(chain, run); });
    lines.push_back(std::make_shared<Line>(std::move(chain)));
  }
  return SortRunTextLineArrayByBaseY(lines);
}

Line::Array Line::SplitRunTextLineArrayContinuous(const Array& lines) {
  if (lines.size() < 2) return lines;
  Array split;
  for (const auto& line : lines) {
    Array parts = SplitRunTextLineForContinuous(*line);
    split.insert(split.end(), parts.begin(), parts.end());
  }
  return SortRunTextLineArrayByBaseY(split);
}

Line::Array Line::FindRunTextLineArrayIndexContinuous(const Array& lines) {
  if (lines.size() < 2) return lines;
  const Array sorted = SortRunTextLineArrayByIndex(lines);
  Array chain{sorted.front()};
  for (size_t k = 1; k < sorted.size(); ++k) {
    VQPageClock::Check();
    Array longer = chain;
    longer.push_back(sorted[k]);
    if (IsRunLineArrayPDFTextIndexContinuous(longer)) chain = std::move(longer);
  }
  return chain;
}

Line::Array Line::FindRunTextLineArrayAs1Line(const Array& lines) {
  if (lines.size() < 2) return lines;
  Array sorted = SortRunTextLineArrayByBaseY(lines);
  const LinePtr tallest = FindMaxHeightRunTextLine(sorted);
  sorted.erase(std::find(sorted.begin(), sorted.end(), tallest));
  Array result{tallest};
  Rect united = tallest->lineFrame;
  for (const auto& line : sorted) {
    const Rect grown = RectUnion(united, line->lineFrame);
    const double growth = std::fabs(RectGetHeight(grown) - RectGetHeight(united));
    if (!(growth < std::max(height(*line) * 0.5, 5.0))) continue;
    Array candidate = result;
    candidate.push_back(line);
    if (IsRunLineArrayMergeWidthEnough(candidate) && IsRunLineArrayMergeHeightEnough(candidate)) {
      result = std::move(candidate);
      united = grown;
    }
  }
  return result;
}

bool Line::IsRunLineArrayMergeWidthEnough(const Array& lines) {
  if (lines.empty()) return false;
  Rect span = horizontalExtent(lines.front()->lineFrame);
  double ratio = 1;
  double textWidth = 0;
  for (const auto& line : lines) {
    span = RectUnion(span, horizontalExtent(line->lineFrame));
    const double width = line->allRunTextWidth();
    // A line without measured text (blanks only) says nothing about how
    // tightly its text is set.
    if (width > 0) ratio = std::min(ratio, line->lineFrame.size.width / width);
    textWidth += width;
  }
  return RectGetWidth(span) > (std::max(ratio, 0.5) - static_cast<double>(0.1f)) * textWidth;
}

bool Line::IsRunLineArrayMergeHeightEnough(const Array& lines) {
  if (lines.empty()) return false;
  const LinePtr tallest = FindMaxHeightRunTextLine(lines);
  Rect united = verticalExtent(tallest->lineFrame);
  Rect shared = united;
  double smallest = height(*tallest);
  double total = 0;
  for (const auto& line : lines) {
    const Rect extent = verticalExtent(line->lineFrame);
    united = RectUnion(united, extent);
    shared = RectIntersection(shared, extent);
    smallest = std::min(smallest, height(*line));
    total += height(*line);
  }
  // Disjoint lines share nothing: the null rectangle has no height.
  const double sharedHeight = RectIsNull(shared) ? 0 : RectGetHeight(shared);
  return RectGetHeight(united) < total - 5 || sharedHeight > smallest * 0.5;
}

bool Line::IsScriptRunTextLineArray(const Array& lines) {
  if (lines.size() < 2) return false;
  const LinePtr tallest = FindMaxHeightRunTextLine(lines);
  if (tallest == FindMinWidthtRunTextLine(lines)) return false;
  const double tolerance = std::max(height(*tallest) * 0.1, 1.0);
  bool shifted = false;
  for (const auto& line : lines) {
    if (line == tallest) continue;
    // Only the heights are compared: a mark after the last word, or before
    // the first as a note's own mark, stands beside the line's text and
    // shares none of its width.
    const Rect shared = RectIntersection(verticalExtent(tallest->lineFrame), line->lineFrame);
    const double sharedHeight = RectIsNull(shared) ? 0 : RectGetHeight(shared);
    if (!(sharedHeight > height(*line) * 0.5)) return false;
    if (std::fabs(line->yBaseLine - tallest->yBaseLine) > tolerance) shifted = true;
  }
  // Runs painted over each other are overprinting, not scripts.
  if (HaveXOverlapRunTextArray(runsOf(lines))) return false;
  return shifted;
}

bool Line::HaveXOverlapRunTextArray(const RunArray& runs) {
  if (runs.size() < 2) return false;
  const RunArray ordered =
      docxmeasure::takenBySmallestKey(runs, [](const VQDocxRunText& r) { return r.ctmInfo.xLeft; });
  double smallestGap = 0;
  double fontWidth = ordered.front()->ctmInfo.fontSize.width;
  for (size_t k = 1; k < ordered.size(); ++k) {
    const double gap = ordered[k]->ctmInfo.xLeft - ordered[k - 1]->ctmInfo.xRight;
    if (gap < smallestGap) {
      smallestGap = gap;
      fontWidth = std::min(ordered[k - 1]->ctmInfo.fontSize.width, ordered[k]->ctmInfo.fontSize.width);
    }
  }
  return smallestGap < -fontWidth;
}

void Line::SetupScriptRunTextLineArray(const Array& lines) {
  if (lines.size() < 2) return;
  const LinePtr tallest = FindMaxHeightRunTextLine(lines);
  // The tallest line's first run gives the size; a line without runs has none.
  if (tallest->runTextArray().empty()) return;
  const float fullSize = tallest->runTextArray().front()->rProperty().sz;
  const double tallHeight = height(*tallest);
  for (const auto& line : lines) {
    if (line == tallest || line->runTextArray().empty()) continue;
    const double h = height(*line);
    // Marks of small type (a 6-point mark in 8-point notes) are less than
    // two points shorter than their line, yet plainly smaller.
    const double smaller = std::max(tallHeight - 2, tallHeight * 0.8);
    const double raise = tallest->yBaseLine - line->yBaseLine;
    if (!(h < smaller && std::fabs(raise) > 0.99)) continue;
    // Sizes compare type of different faces better than their frames do.
    const double ownSize = line->runTextArray().front()->rProperty().sz;
    const bool sized = std::isfinite(ownSize) && ownSize > 0 && std::isfinite(fullSize) && fullSize > 0;
    const double scale = sized ? ownSize / fullSize : h / tallHeight;
    const double shift = raise / (sized ? double{fullSize} : tallHeight);
    const int script = raise < 0 ? 2 : 1;
    if (!(script == 1 ? fitsSuperscript(scale, shift) : fitsSubscript(scale, -shift))) {
      // Any other mark (a footnote mark of 7 points over 10-point text, the
      // lowered E of a logo) keeps the size it is drawn at and is raised or
      // lowered by as much as on the page once a reader has laid it out.
      for (const auto& run : line->runTextArray()) {
        run->mutableRProperty().position = static_cast<float>(raise / VQDocxPositionShiftPerPoint(*run));
        run->ctmInfo.yBase = tallest->yBaseLine;
      }
      continue;
    }
    for (const auto& run : line->runTextArray()) {
      // Written at the line's size, the reader draws it smaller. A line
      // whose size is no number leaves the runs theirs.
      if (fullSize >= 1) {
        run->mutableRProperty().sz = fullSize;
        run->mutableRProperty().szCs = fullSize;
      }
      run->mutableRProperty().scrpit = script;
      run->ctmInfo.yBase = tallest->yBaseLine;
    }
  }
}

Line::RunArray Line::FindFirstBigFontRunTextLine(const Array& lines) {
  const RunArray runs = runsOf(lines);
  if (runs.size() < 2) return {};
  auto big = runs.front();
  for (const auto& run : runs)
    if (run->rProperty().sz > big->rProperty().sz + 1) big = run;
  if (text::utf8CharacterCount(big->runText()) != 1) return {};
  for (const auto& run : runs)
    if (run != big && run->rProperty().sz + 5 > big->rProperty().sz) return {};
  return {big};
}

bool Line::IsRunTextLineSameDistanceY(const Array& lines) {
  if (lines.empty()) return false;
  if (lines.size() <= 2) return true;
  const double distance = top(*lines[1]) - top(*lines[0]);
  for (size_t k = 2; k < lines.size(); ++k)
    if (!(std::fabs(top(*lines[k]) - top(*lines[k - 1]) - distance) <= 1.5)) return false;
  return true;
}

Line::Array Line::FindOverlapRunTextLineY(const Array& lines) {
  if (lines.size() < 2) return {};
  Array chain{lines.front()};
  double lastBottom = bottom(*lines.front());
  for (size_t k = 1; k < lines.size(); ++k) {
    if (!(top(*lines[k]) - lastBottom < -1)) break;
    chain.push_back(lines[k]);
    lastBottom = bottom(*lines[k]);
  }
  return chain.size() >= 2 ? chain : Array{};
}

}  // namespace vq
