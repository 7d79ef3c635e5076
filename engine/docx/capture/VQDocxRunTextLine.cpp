#include "docx/capture/VQDocxRunTextLine.h"
#include "docx/capture/VQDocxMeasures.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "common/VQBidi.h"
#include "common/VQConverterUtilities.h"
#include "office/docx/VQDocxEquality.h"
#include "platform/text/TextShaping.h"
#include "platform/text/Utf8.h"

namespace vq {

namespace {

// Word's hints are compared in single precision, as Word keeps them; a hint
// that is no number never wins.
double floatMax(double current, double candidate) {
  return static_cast<double>(std::fmax(static_cast<float>(current), static_cast<float>(candidate)));
}

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

// Runs of a line read right to left that touch, overlap, or stand no
// further apart than the sliver touching runs get: the text drawn from its
// right end stands with its glyphs out of the text's order, and touches its
// neighbours on the page (joined letters, the full stop a shaper sets
// against the line's last word, drawn first). No white parts them, as a
// river would need; only text set elsewhere that runs into a line does.
bool touchInRightToLeftText(const VQDocxRunText& left, const VQDocxRunText& right) {
  return !(right.ctmInfo.xLeft - left.ctmInfo.xRight > VQDocxRunTextLineSpace::kTouchingWidth) &&
         (bidi::HasRightToLeft(left.runText()) || bidi::HasRightToLeft(right.runText()));
}

// Whether a run stands twice in the runs.
bool holdsARunTwice(const VQDocxRunTextLine::RunArray& runs) {
  std::vector<const VQDocxRunText*> seen;
  seen.reserve(runs.size());
  for (const auto& run : runs) seen.push_back(run.get());
  std::sort(seen.begin(), seen.end());
  return std::adjacent_find(seen.begin(), seen.end()) != seen.end();
}

// Glyphs whose edges stand closer than this touch.
constexpr double kTouchingGap = 1;

// Whether `right` goes on with the text of `left` where shaping joins them:
// both are right-to-left text that needs shaping, were fitted to one face at
// one size, look alike, touch, and no word gap parts them. Text painted from
// its right end a glyph at a time (as cairo paints Arabic and Hebrew) comes
// in pieces that the joining in paint order misses; text painted from the
// left is joined there already. The capture marks a word gap on the glyph
// painted after it: on the right-hand run of text painted from the left, on
// the left-hand one of text painted from the right.
bool continuesShapedText(const VQDocxRunText& left, const VQDocxRunText& right) {
  // Right-to-left text is rare: it is looked for first.
  if (!bidi::HasRightToLeft(left.runText()) || !bidi::HasRightToLeft(right.runText())) return false;
  if (left.fittedFontName().empty() || left.fittedFontName() != right.fittedFontName() ||
      left.rProperty().sz != right.rProperty().sz || !IsEqualRPr(left.rProperty(), right.rProperty()))
    return false;
  for (const VQDocxRunText* run : {&left, &right})
    if (!text::NeedsShaping(run->runText()) || !bidi::HasRightToLeft(run->runText())) return false;
  const double gap = right.ctmInfo.xLeft - left.ctmInfo.xRight;
  if (!(std::fabs(gap) < kTouchingGap)) return false;
  const bool paintedFromRight = right.pdfScanIndex() < left.pdfScanIndex();
  if (paintedFromRight ? left.wordGapBefore : right.wordGapBefore) return false;
  return VQDocxRunText::GapKindBetween(left, right, gap).value_or(VQPDFGapKind::Glued) == VQPDFGapKind::Glued;
}

using RunSpan = std::span<const std::shared_ptr<VQDocxRunText>>;

// How many runs from the front go into the first run (see
// FindLeft2RightMergeRunTextArray).
size_t left2RightGroupSize(RunSpan runs) {
  if (runs.empty()) return 0;
  const VQDocxRunText& first = *runs.front();
  double lastRight = first.ctmInfo.xRight;
  // Pieces of one operator follow each other in the stream, stand on one base
  // line with the same look, and touch from left to right.
  size_t i = 1;
  for (; i < runs.size(); ++i) {
    const VQDocxRunText& run = *runs[i];
    if (!(std::fabs(run.ctmInfo.yBase - first.ctmInfo.yBase) < 1)) break;
    if (run.pdfScanIndex() != first.pdfScanIndex() + i) break;
    if (!IsEqualRPr(run.rProperty(), first.rProperty())) break;
    if (!(run.ctmInfo.xLeft > first.ctmInfo.xLeft)) break;
    const double gap = run.ctmInfo.xLeft - lastRight;
    if (!(gap < 1)) break;
    // A word gap parts the pieces, however close they stand (a blank of
    // small or condensed type is narrower than a point).
    if (VQDocxRunText::IsWordGapBetween(*runs[i - 1], run, gap)) break;
    lastRight = run.ctmInfo.xRight;
  }
  return i;
}

// The first run with every later run joined into it (see
// MergeLeft2RightRunTextArray).
std::shared_ptr<VQDocxRunText> mergedLeft2Right(RunSpan runs) {
  if (runs.empty()) return nullptr;
  const auto& first = runs.front();
  if (runs.size() == 1) return first;

  std::string text = first->runText();
  double width = first->textWidth;
  Rect frame = first->ctmInfo.frame;
  for (size_t k = 1; k < runs.size(); ++k) {
    const VQDocxRunText& run = *runs[k];
    text += run.runText();
    width += run.textWidth;
    frame = RectUnion(frame, run.ctmInfo.frame);
    first->setPdfScanIndex(std::min(first->pdfScanIndex(), run.pdfScanIndex()));
    first->pdfScanLength += run.pdfScanLength;
    first->textScanIndex = std::min(first->textScanIndex, run.textScanIndex);
    first->textScanLength += run.textScanLength;
  }

  VQPDF_CTMInfo& info = first->ctmInfo;
  const double x = frame.origin.x, y = frame.origin.y;
  const double bottom = y + frame.size.height;
  info.frame = frame;
  info.xLeft = x;
  info.bottomLeft = PointMake(x, bottom);
  info.yTop = y;
  info.topLeft = PointMake(x, y);
  info.xRight = x + frame.size.width;
  info.yBottom = bottom;

  first->setRunText(std::move(text));
  first->textWidth = width;
  // What the PDF spreads beyond the glyphs' own widths becomes character
  // spacing, which fitting the run writes into a record of its own.
  first->insideSpacing = frame.size.width - width;
  first->optimizePropertyAtStart(false);
  return first;
}

}  // namespace

VQDocxRunTextLine::VQDocxRunTextLine(RunArray runs) : runTextArray_(std::move(runs)) { processRunTextArray(); }

void VQDocxRunTextLine::setRunTextArray(RunArray runs) {
  runTextArray_ = std::move(runs);
  updateLineInfo(runTextArray_);
}

void VQDocxRunTextLine::addRunTextArray(const RunArray& runs) {
  runTextArray_.insert(runTextArray_.end(), runs.begin(), runs.end());
  updateLineInfo(runTextArray_);
}

void VQDocxRunTextLine::processRunTextArray() {
  if (runTextArray_.empty()) return;

  // The runs are put back in their final form at the end.
  RunArray rest = docxmeasure::takenBySmallestKey(std::move(runTextArray_),
                                                  [](const VQDocxRunText& run) { return run.pdfScanIndex(); });

  // Each group joins into its first run, which stands for the whole group.
  // A group is a stretch at the start of the runs left; a run that stood
  // twice leaves with its group.
  RunArray merged;
  if (holdsARunTwice(rest)) {
    while (!rest.empty()) {
      const RunArray group = FindLeft2RightMergeRunTextArray(rest);
      merged.push_back(MergeLeft2RightRunTextArray(group));
      std::erase_if(rest, [&](const auto& run) { return std::find(group.begin(), group.end(), run) != group.end(); });
    }
  } else {
    // The runs left are the tail past the groups taken.
    RunSpan left(rest);
    while (!left.empty()) {
      const size_t size = left2RightGroupSize(left);
      merged.push_back(mergedLeft2Right(left.first(size)));
      left = left.subspan(size);
    }
  }

  runTextArray_ = JoinShapedRunTextArray(
      docxmeasure::takenBySmallestKey(std::move(merged), [](const VQDocxRunText& run) { return run.ctmInfo.xLeft; }));
  updateLineInfo(runTextArray_);
  spaceRowArray = _findRowSpace(runTextArray_);
}

void VQDocxRunTextLine::updateLineInfo(const RunArray& runs) {
  if (runs.empty()) return;
  const VQDocxRunText& first = *runs.front();
  lineFrame = first.ctmInfo.frame;
  yBaseLine = first.ctmInfo.yBase;
  minPDFScanIndex = first.pdfScanIndex();
  maxPDFScanIndex = first.pdfScanIndex() + first.pdfScanLength;
  // The hints end up in paragraph spacing: one that is no number counts as none.
  wordSingleLineHeight = finiteOrZero(first.wordSingleLineHeight());
  wordSingleLineBlankTop = finiteOrZero(first.wordSingleLineBlankTop());
  lineHeightMin = first.ctmInfo.frame.size.height;

  bool missingHint = first.wordSingleLineHeight() < 1;
  for (size_t k = 1; k < runs.size(); ++k) {
    const VQDocxRunText& run = *runs[k];
    lineFrame = RectUnion(lineFrame, run.ctmInfo.frame);
    yBaseLine = std::max(yBaseLine, run.ctmInfo.yBase);
    minPDFScanIndex = std::min(minPDFScanIndex, run.pdfScanIndex());
    maxPDFScanIndex = std::max(maxPDFScanIndex, run.pdfScanIndex() + run.pdfScanLength);
    wordSingleLineHeight = floatMax(wordSingleLineHeight, run.wordSingleLineHeight());
    wordSingleLineBlankTop = floatMax(wordSingleLineBlankTop, run.wordSingleLineBlankTop());
    lineHeightMin = floatMax(lineHeightMin, run.ctmInfo.frame.size.height);
    missingHint = missingHint || run.wordSingleLineHeight() < 1;
  }
  // Word's line height is known for the line only when every run knows it.
  if (runs.size() >= 2 && missingHint) wordSingleLineHeight = 0;
}

std::vector<VQDocxRunTextLineSpace> VQDocxRunTextLine::_findRowSpace(const RunArray& runs) {
  std::vector<VQDocxRunTextLineSpace> spaces;
  if (runs.empty()) return spaces;
  auto add = [&](std::shared_ptr<VQDocxRunText> left, std::shared_ptr<VQDocxRunText> right) {
    if (auto space = VQDocxRunTextLineSpace::RunTextLineSpaceWithLeftRunText(std::move(left), std::move(right)))
      spaces.push_back(std::move(*space));
  };

  add(nullptr, runs.front());
  std::string text = runs.front()->runText();
  auto previous = runs.front();
  for (size_t k = 1; k < runs.size(); ++k) {
    const auto& run = runs[k];
    if (previous->textScanIndex + previous->textScanLength == run->textScanIndex) {
      // Neighbours in text order: the distance tells a joined word, a word
      // break, or (within one operator) a jump to a tab stop.
      const double gap = run->ctmInfo.xLeft - previous->ctmInfo.xRight;
      if (gap < 1 && !VQDocxRunText::IsWordGapBetween(*previous, *run, gap)) text += run->runText();
      else if (gap < 5 || previous->pdfScanIndex_ShowText != run->pdfScanIndex_ShowText)
        text.append(" ").append(run->runText());
      else text.append("\t").append(run->runText());
    } else {
      text.append(" | ").append(run->runText());
      if (!touchInRightToLeftText(*previous, *run)) add(previous, run);
    }
    previous = run;
  }
  add(runs.back(), nullptr);
  lineText = std::move(text);
  return spaces;
}

double VQDocxRunTextLine::getTextWidth(const std::string& text) const {
  if (runTextArray_.empty()) return 0;
  const VQDocx_RPr& rPr = runTextArray_.front()->rProperty();
  return VQDocxRunText::MeasureAsPainted(text, std::string(VQDocxText(rPr.rFonts.ascii)), rPr.sz,
                                         runTextArray_.front()->writtenLanguage())
      .width;
}

double VQDocxRunTextLine::allRunTextWidth() const {
  double width = 0;
  for (const auto& run : runTextArray_) width += run->textWidth;
  return width;
}

double VQDocxRunTextLine::mainBaseLine() const {
  std::vector<std::pair<double, size_t>> counts;
  for (const auto& run : runTextArray_) {
    if (!run || !std::isfinite(run->ctmInfo.yBase)) continue;
    const size_t n = text::utf8CharacterCount(run->runText());
    auto it = std::find_if(counts.begin(), counts.end(),
                           [&](const auto& c) { return std::fabs(c.first - run->ctmInfo.yBase) < 0.5; });
    if (it == counts.end()) counts.emplace_back(run->ctmInfo.yBase, n);
    else it->second += n;
  }
  if (counts.empty()) return yBaseLine;
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

double VQDocxRunTextLine::behindTextSpaceWidth() const {
  return runTextArray_.empty() ? 0 : runTextArray_.back()->spaceWidth;
}

void VQDocxRunTextLine::addBlankSpaceTextBehind() {
  if (runTextArray_.empty()) return;
  runTextArray_.back()->addBlankSpaceTextBehind();
  updateLineInfo(runTextArray_);
}

void VQDocxRunTextLine::removeScript() {
  for (const auto& run : runTextArray_) {
    // Word sizes text in half points; the glyph height is the size the text
    // really has once it is no longer raised or lowered. A glyph height under
    // a point (or none at all) says nothing: the run keeps its size then,
    // rather than being written too small to see.
    const float size = std::floor(2.0f * static_cast<float>(run->ctmInfo.fontSize.height)) / 2.0f;
    if (std::isfinite(size) && size >= 1) {
      run->mutableRProperty().sz = size;
      run->mutableRProperty().szCs = size;
    }
    run->mutableRProperty().scrpit = 0;
    run->mutableRProperty().position = 0;
    run->ctmInfo.yBase = run->ctmInfo.yBottom;
  }
}

std::string VQDocxRunTextLine::description() const {
  std::string rects;
  for (const auto& space : spaceRowArray) {
    if (!rects.empty()) rects += ", ";
    rects += fmt::format("({:f}-{:f})", space.spaceRect.origin.x, space.spaceRect.size.width);
  }
  const double firstBase = runTextArray_.empty() ? 0 : runTextArray_.front()->ctmInfo.yBase;
  return fmt::format(
      "<VQDocxRunTextLine: {}:[yBase:{:f}][yBottom:{:f}][lineFrame:{}][wordSingleLineHeight:{:f}]"
      "[runTextArray.count:{}][spaceRowArray.count:{}][lineText:{}][pdfScanIndex:{}~{}][spaceRects:{}]>",
      fmt::ptr(this), firstBase, lineFrame.origin.y + lineFrame.size.height, NSStringFromCGRect_VQLib(lineFrame),
      wordSingleLineHeight, runTextArray_.size(), spaceRowArray.size(), lineText, static_cast<int64_t>(minPDFScanIndex),
      static_cast<int64_t>(maxPDFScanIndex), rects);
}

std::shared_ptr<VQDocxRunText> VQDocxRunTextLine::FindNewScanRunText(const RunArray& runs) {
  std::shared_ptr<VQDocxRunText> found;
  for (const auto& run : runs)
    if (!found || run->pdfScanIndex() < found->pdfScanIndex()) found = run;
  return found;
}

std::shared_ptr<VQDocxRunText> VQDocxRunTextLine::FindXLeftRunText(const RunArray& runs) {
  std::shared_ptr<VQDocxRunText> found;
  for (const auto& run : runs)
    if (!found || run->ctmInfo.xLeft < found->ctmInfo.xLeft) found = run;
  return found;
}

VQDocxRunTextLine::RunArray VQDocxRunTextLine::FindLeft2RightMergeRunTextArray(RunSpan runs) {
  return RunArray(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(left2RightGroupSize(runs)));
}

VQDocxRunTextLine::RunArray VQDocxRunTextLine::JoinShapedRunTextArray(const RunArray& runs) {
  RunArray joined;
  for (size_t i = 0; i < runs.size();) {
    size_t end = i + 1;
    while (end < runs.size() && continuesShapedText(*runs[end - 1], *runs[end])) ++end;
    auto run = mergedLeft2Right(RunSpan(runs).subspan(i, end - i));
    run->fitShapedWidth();
    joined.push_back(std::move(run));
    i = end;
  }
  return joined;
}

std::shared_ptr<VQDocxRunText> VQDocxRunTextLine::MergeLeft2RightRunTextArray(const RunArray& runs) {
  return mergedLeft2Right(runs);
}

}  // namespace vq
