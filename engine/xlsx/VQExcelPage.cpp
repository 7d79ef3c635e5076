#include "xlsx/VQExcelPage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <utility>

#include "common/VQBidi.h"
#include "common/VQPageClock.h"
#include "common/VQPageRules.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "platform/text/Utf8.h"
#include "xlsx/VQExcelManager.h"
#include "xlsx/VQExcelNumber.h"
#include "xlsx/VQExcelSharedStrings.h"
#include "xlsx/VQExcelSortUtilities.h"
#include "xlsx/VQExcelStyle.h"

namespace vq {

using S = VQExcelSortUtilities;

namespace {
// Glyphs of turned text whose left edges are this close stand in one column.
constexpr double kSameColumnEm = 0.3;
// The room a cell's margins take, in characters of the workbook's type.
constexpr double kCellMarginCharacters = 1.5;
// Base lines this close are one line.
constexpr double kSameLine = 1;
// Glyphs joined into one run across a gap wider than this may have a rule
// between them (a table's cells printed with little padding).
constexpr double kSeamGap = 0.25;
// Blanks drawn one after another that may set two columns apart: two are
// a sentence's end in typewriter style, or the stretched blanks of a
// justified line.
constexpr size_t kColumnBlanks = 3;
// Lines a column region of a band holds when the band is columns set side
// by side rather than a row of a table.
constexpr size_t kColumnLines = 2;
// How far apart two lines may start and still stand in one column: a third
// of an em of the smaller type, at least two points.
double SameStartTolerance(const VQExcelRunText& a, const VQExcelRunText& b) {
  return std::max(2.0, std::min(a.rPr.sz, b.rPr.sz) / 3);
}
}  // namespace

VQExcelPage::VQExcelPage(uint64_t pageNumber, const std::string& rootFolder, const VQExcelManager& manager,
                         VQExcelStyle& style, VQExcelSharedStrings& sharedStrings,
                         std::shared_ptr<VQPDFOverprintFilter> overprints)
    : pageNumber_(pageNumber),
      overprints_(std::move(overprints)),
      manager_(manager),
      style_(style),
      sharedStrings_(sharedStrings) {
  if (overprints_) overprints_->clear();
  else overprints_ = std::make_shared<VQPDFOverprintFilter>();
  sheetXMLPath_ = fmt::format("{}/xl/worksheets/sheet{}.xml", rootFolder, pageNumber);
}

void VQExcelPage::addToAllRunTextArray(const VQExcelRunPtr& run, double lineGap) {
  const double em = std::max(run->rPr.sz, 1.0);
  // The same glyph drawn again over itself (type made bold by printing it
  // twice, a little apart; a line drawn once stroked and once filled; a
  // caption drawn twice in two faces a point apart) is text once.
  // (An upright glyph's reach; for turned text, a tenth of an em.)
  const double reach = VQPDFOverprintFilter::ReachForType(run->rPr.sz);
  if (run->ctmInfo.rotation == 0 ? overprints_->repeats(run->text, run->xLeft(), run->yTop(),
                                                        VQPDFOverprintFilter::ReachOfGlyph(run->rPr.sz, run->textWidth))
                                 : overprints_->repeats(run->text, run->xLeft(), run->yTop(), reach))
    return;
  if (!allRunTextArray.empty()) {
    VQExcelRunText& last = *allRunTextArray.back();
    // Joins the run to the last one when `gap`, along their line, leaves
    // them one word (a blank between when it is a word gap). A show that
    // starts well back over the last one is not its continuation.
    auto join = [&](double gap, bool alongLine) {
      VQPDFGapKind kind = VQPDFClassifyGap(gap, S::GapFontBetween(last, *run));
      // A word gap the capture saw (a blank glyph, however narrow) parts
      // the words wherever the glyph after it starts.
      if (run->wordGapBefore && kind == VQPDFGapKind::Glued) kind = VQPDFGapKind::Word;
      if (!((kind == VQPDFGapKind::Glued && gap > -1) || kind == VQPDFGapKind::Word)) return false;
      const bool word = kind == VQPDFGapKind::Word;
      const size_t end = last.text.size();
      const double leftEnd = last.xRight();
      S::AppendPiece(last, *run, word);
      // A gap wide enough for a rule to pass is remembered, so that the
      // pieces can be parted again once the page's rules are known; so is
      // a blank (a producer may pad a table's cells with blanks up to their
      // rules, and show a row as one string).
      if (alongLine && gap > kSeamGap)
        last.seams.push_back({end, last.text.size() - run->text.size(), leftEnd, run->xLeft()});
      else if (alongLine && run->text == " " && run->textWidth > kSeamGap)
        last.seams.push_back({last.text.size() - 1, last.text.size(), run->xLeft(), run->xRight(), true});
      last.textWidth += run->textWidth + (word ? gap : 0);
      return true;
    };
    const float turn = run->ctmInfo.rotation;
    // Text at any other angle (a stamp at 30 degrees) or mirrored: the next
    // glyph goes on from the last one along their common base line, which
    // the capture measured the gap on.
    const bool quarter = turn == 0 || turn == 90 || turn == 270;
    if ((!quarter || run->ctmInfo.flip) && std::isfinite(lineGap) && turn == last.ctmInfo.rotation &&
        run->ctmInfo.flip == last.ctmInfo.flip && run->rPr.isSameToRPr(last.rPr) && join(lineGap, false)) {
      last.ctmInfo.xLeft = std::min(last.ctmInfo.xLeft, run->xLeft());
      last.ctmInfo.xRight = std::max(last.ctmInfo.xRight, run->xRight());
      last.ctmInfo.yTop = std::min(last.ctmInfo.yTop, run->yTop());
      last.ctmInfo.yBottom = std::max(last.ctmInfo.yBottom, run->yBottom());
      return;
    }
    // Text running up (270) or down (90) the page: the next glyph lies above
    // or below the last one. (Punctuation of turned CJK text often comes
    // from another face: only size and colour must agree.)
    if ((turn == 90 || turn == 270) && turn == last.ctmInfo.rotation && run->rPr.isSameToRPr(last.rPr) &&
        std::fabs(run->xLeft() - last.xLeft()) < kSameColumnEm * em &&
        join(turn == 270 ? last.yTop() - run->yBottom() : run->yTop() - last.yBottom(), false)) {
      last.ctmInfo.yTop = std::min(last.ctmInfo.yTop, run->yTop());
      last.ctmInfo.yBottom = std::max(last.ctmInfo.yBottom, run->yBottom());
      last.ctmInfo.yBase = last.ctmInfo.yBottom;
      last.ctmInfo.xRight = std::max(last.ctmInfo.xRight, run->xRight());
      return;
    }
    if (std::fabs(run->yBase() - last.yBase()) < 1 && run->rPr.isEqualToRPr(last.rPr) &&
        join(run->xLeft() - last.xRight(), run->ctmInfo.rotation == 0 && !run->ctmInfo.flip)) {
      last.ctmInfo.xRight = run->xRight();
      return;
    }
  }
  allRunTextArray.push_back(run);
}

namespace {
// Rules this close meet.
constexpr double kRuleReach = 1.5;
}  // namespace

void VQExcelPage::collectRules(const Path& path, bool stroke, bool fill) {
  VQCollectPageRules(path, stroke, fill, rules);
}

namespace {
// The box of rules around `r`: the nearest rule on each side that reaches
// past the run's middle, where the four meet at the corners (each side runs
// the box's whole length). None when a side is open: rules between a page's
// columns and one under its footnotes close no cell.
// The box the four rules close, when each runs its side's whole length.
std::optional<Rect> boxWithin(const VQExcelRule& left, const VQExcelRule& right, const VQExcelRule& top,
                              const VQExcelRule& bottom) {
  auto spans = [](const VQExcelRule& rule, double from, double to) {
    return rule.from <= from + kRuleReach && rule.to >= to - kRuleReach;
  };
  if (!spans(top, left.at, right.at) || !spans(bottom, left.at, right.at) || !spans(left, top.at, bottom.at) ||
      !spans(right, top.at, bottom.at))
    return std::nullopt;
  return Rect{{left.at, top.at}, {right.at - left.at, bottom.at - top.at}};
}

// (Of the rules nearest on a side, the first of the page's.)
class RuledBoxes {
 public:
  explicit RuledBoxes(const std::vector<VQExcelRule>& rules) : rules_(rules) {
    for (size_t i = 0; i < rules.size(); ++i)
      if (!std::isnan(rules[i].at)) (rules[i].across ? across_ : down_).push_back(i);
    // By place, ties in the page's order.
    const auto byPlace = [&](size_t a, size_t b) { return std::pair(rules_[a].at, a) < std::pair(rules_[b].at, b); };
    std::sort(across_.begin(), across_.end(), byPlace);
    std::sort(down_.begin(), down_.end(), byPlace);
  }

  std::optional<Rect> boxOf(const VQExcelRunText& r) const {
    const double midX = (r.xLeft() + r.xRight()) / 2, midY = (r.yTop() + r.yBottom()) / 2;
    if (std::isnan(midY) || std::isnan(r.xLeft()) || std::isnan(r.xRight())) return std::nullopt;
    const VQExcelRule* top = lastUpTo(across_, midY, midX);
    const VQExcelRule* bottom = firstFrom(across_, midY, midX);
    const VQExcelRule* left = lastUpTo(down_, r.xLeft() + kRuleReach, midY);
    const VQExcelRule* right = firstFrom(down_, r.xRight() - kRuleReach, midY);
    if (!left || !right || !top || !bottom) return std::nullopt;
    return boxWithin(*left, *right, *top, *bottom);
  }

 private:
  static bool reaches(const VQExcelRule& rule, double along) {
    return !(along < rule.from - kRuleReach || along > rule.to + kRuleReach);
  }
  // The rule of `sorted` at `at` or before it, nearest it, that reaches
  // `along`: of those at one place, the page's first.
  const VQExcelRule* lastUpTo(const std::vector<size_t>& sorted, double at, double along) const {
    auto end = std::upper_bound(sorted.begin(), sorted.end(), at, [&](double x, size_t i) { return x < rules_[i].at; });
    const VQExcelRule* found = nullptr;
    while (end != sorted.begin()) {
      const VQExcelRule& rule = rules_[*--end];
      if (found && rule.at != found->at) break;
      if (reaches(rule, along)) found = &rule;
    }
    return found;
  }
  // The rule of `sorted` at `at` or after it, nearest it, that reaches
  // `along`: of those at one place, the page's first.
  const VQExcelRule* firstFrom(const std::vector<size_t>& sorted, double at, double along) const {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), at, [&](size_t i, double x) { return rules_[i].at < x; });
    for (; it != sorted.end(); ++it)
      if (reaches(rules_[*it], along)) return &rules_[*it];
    return nullptr;
  }

  const std::vector<VQExcelRule>& rules_;
  std::vector<size_t> across_, down_;
};

bool sameBox(const Rect& a, const Rect& b) {
  return std::fabs(a.origin.x - b.origin.x) <= kRuleReach && std::fabs(a.origin.y - b.origin.y) <= kRuleReach &&
         std::fabs(RectGetMaxX(a) - RectGetMaxX(b)) <= kRuleReach &&
         std::fabs(RectGetMaxY(a) - RectGetMaxY(b)) <= kRuleReach;
}
}  // namespace

namespace {
// The lines of a box's runs, top down, each sorted along its line.
std::vector<VQExcelRuns> linesOf(VQExcelRuns runs) {
  runs = S::SortRunTextsByY(S::SortRunTextsByX(runs));
  std::vector<VQExcelRuns> lines = S::CutRunTextsCrossedInHeight(runs);
  for (auto& line : lines) line = S::SortRunTextsByX(line);
  return lines;
}

// True when a line of the box has a gap wider than a word's that no other
// line of the box runs across: the box frames columns of its own (a table
// boxed whole, a boxed row of headings), not one cell. A wide gap of a
// justified line has the words of the lines around across it, lines that
// start at the paragraph's left edge as every justified line does; a head
// centred over two columns below it, or a title over the whole table,
// starts further in and crosses their gaps without making them word gaps.
bool framesColumns(const std::vector<VQExcelRuns>& lines) {
  const VQExcelRunText* leftmost = nullptr;
  for (const auto& line : lines)
    if (!leftmost || line.front()->xLeft() < leftmost->xLeft()) leftmost = line.front().get();
  const auto startsAtLeft = [&](const VQExcelRuns& line) {
    return line.front()->xLeft() - leftmost->xLeft() <= SameStartTolerance(*line.front(), *leftmost);
  };
  for (size_t k = 0; k < lines.size(); ++k) {
    const VQExcelRuns& line = lines[k];
    double right = line.front()->xRight();
    for (size_t i = 1; i < line.size(); ++i) {
      const VQExcelRunText& a = *line[i - 1];
      const VQExcelRunText& b = *line[i];
      const double left = right;
      right = std::max(right, b.xRight());
      if (VQPDFClassifyGap(b.xLeft() - left, S::GapFontBetween(a, b)) != VQPDFGapKind::Wide) continue;
      const double middle = (left + b.xLeft()) / 2;
      bool crossed = false;
      for (size_t o = 0; o < lines.size() && !crossed; ++o) {
        if (o == k || !startsAtLeft(lines[o])) continue;
        for (const auto& r : lines[o]) crossed = crossed || (r->xLeft() < middle && r->xRight() > middle);
      }
      if (!crossed) return true;
    }
  }
  return false;
}

// A ruled box of cell text, its lines joined along each line.
struct RuledCell {
  Rect box;
  VQExcelRuns lines;
};

// Base lines of `cells`' lines that stand in two or more of them: where
// those boxes (side by side between the same rules across) hold rows the
// page rules no line between. A cell's own wrapped line lines up with no
// other cell's.
std::vector<double> sharedBaseLines(const std::vector<RuledCell*>& cells) {
  std::vector<std::pair<double, size_t>> bases;  // base line, cell
  for (size_t c = 0; c < cells.size(); ++c)
    for (const auto& l : cells[c]->lines) bases.emplace_back(l->yBase(), c);
  std::sort(bases.begin(), bases.end());
  std::vector<double> shared;
  for (size_t i = 0; i < bases.size();) {
    size_t j = i + 1;
    bool two = false;
    for (; j < bases.size() && bases[j].first - bases[i].first <= kSameLine; ++j)
      two = two || bases[j].second != bases[i].second;
    if (two) shared.push_back(bases[i].first);
    i = j;
  }
  return shared;
}

bool onBaseLine(const VQExcelRunText& line, const std::vector<double>& bases) {
  return std::any_of(bases.begin(), bases.end(), [&](double b) { return std::fabs(line.yBase() - b) <= kSameLine; });
}

// Whether `text` is a figure: an amount or a count, one word.
bool isFigure(const std::string& text) {
  return text.find(' ') == std::string::npos &&
         (VQExcelNumber(text, ",", true).isNumber || VQExcelNumber(text, ".", true).isNumber);
}

// True when `line` cannot be the line that `above` wrapped onto in a box
// whose right edge is at `right`: its first word would have fitted after
// `above`, or the two stand flush right from different starts, as values
// of a column set right do (a paragraph's lines start alike).
bool startsAfresh(const VQExcelRunText& above, const VQExcelRunText& line, double right) {
  if (std::fabs(above.xRight() - line.xRight()) <= kSameLine) {
    if (std::fabs(above.xLeft() - line.xLeft()) > kSameLine) return true;
    // Two figures of one width, one under the other: a figure is a word
    // of its own, which a cell's text does not wrap below another.
    if (isFigure(above.text) && isFigure(line.text)) return true;
  }
  const size_t characters = text::utf8CharacterCount(line.text);
  const size_t firstWord = line.text.find(' ');
  if (characters == 0) return false;
  const double wordWidth = line.textWidth *
                           static_cast<double>(text::utf8CharacterCount(line.text.substr(0, firstWord))) /
                           static_cast<double>(characters);
  // A blank of the line's type before the word.
  return above.xRight() + 0.3 * line.rPr.sz + wordWidth < right - kRuleReach;
}

// The base lines on which rows of one band of boxes start: base lines that
// two or more boxes share, where some box has a line that starts afresh
// below its line before (a cell's paragraph wrapped in every box alike
// fills each line before the next). Rows only where at least three base
// lines are shared, or two that every box holding text has (a heading
// wrapped in two of three boxes is one row of headings, not two rows).
std::vector<double> rowStarts(const std::vector<RuledCell*>& cells) {
  const std::vector<double> shared = cells.size() > 1 ? sharedBaseLines(cells) : std::vector<double>{};
  if (shared.size() < 2) return {};
  if (shared.size() == 2) {
    for (const RuledCell* c : cells) {
      size_t on = 0;
      for (const auto& l : c->lines) on += onBaseLine(*l, shared) ? 1 : 0;
      if (on < shared.size()) return {};
    }
  }
  std::vector<double> starts;
  for (double base : shared) {
    bool afresh = false;
    for (const RuledCell* c : cells)
      for (size_t k = 1; k < c->lines.size() && !afresh; ++k)
        afresh = std::fabs(c->lines[k]->yBase() - base) <= kSameLine &&
                 startsAfresh(*c->lines[k - 1], *c->lines[k], RectGetMaxX(c->box));
    if (afresh) starts.push_back(base);
  }
  return starts;
}

std::vector<VQExcelTempGroup> cutBands(VQExcelRuns runs);
VQExcelRunPtr textRangeOf(const VQExcelRunText& whole, size_t from, size_t to, double left, double right);

// Takes off, in place, the blanks a producer leaves at the end of every
// line but the last of `lines` (one cell's, top down), which wrap on below:
// they are no text of the cell, the line break stands for them.
void trimWrappedLineEnds(const VQExcelRuns& lines) {
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    VQExcelRunText& line = *lines[k];
    const size_t end = line.text.find_last_not_of(' ') + 1;
    if (end > 0 && end < line.text.size()) line = *textRangeOf(line, 0, end, line.xLeft(), line.xRight());
  }
}

VQInkBand inkBandOf(const VQExcelRuns& runs) {
  VQInkBand band;
  band.top = band.base = std::numeric_limits<double>::infinity();
  band.left = band.top;
  band.bottom = band.lastBase = band.right = -band.top;
  for (const auto& r : runs) {
    band.top = std::min(band.top, r->yTop()), band.bottom = std::max(band.bottom, r->yBottom());
    band.base = std::min(band.base, r->yBase()), band.lastBase = std::max(band.lastBase, r->yBase());
    band.left = std::min(band.left, r->xLeft()), band.right = std::max(band.right, r->xRight());
    // The run's ink between the gaps it was joined across. A lone blank
    // glyph of a word's width between two words of one string is no gap:
    // the producer showed them together, as one phrase or one figure
    // grouped by a blank ("1 250,75"), never two cells.
    std::vector<VQExcelRunText::Seam> seams = r->seams;
    std::sort(seams.begin(), seams.end(), [](const auto& a, const auto& b) { return a.leftEnd < b.leftEnd; });
    auto loneBlank = [&](const VQExcelRunText::Seam& seam) {
      const std::string& t = r->text;
      return seam.blankGlyph && seam.end > 0 && seam.at < t.size() && t[seam.end - 1] != ' ' && t[seam.at] != ' ' &&
             VQPDFClassifyGap(seam.rightStart - seam.leftEnd, r->gapFont) != VQPDFGapKind::Wide;
    };
    // (A piece of a leader's dots is told apart: its dots stand on a grid
    // down the page, which makes no column.)
    double start = r->xLeft();
    size_t from = 0;
    const auto piece = [&](double right, size_t end) {
      band.ink.emplace_back(start, right);
      const std::string_view text = std::string_view(r->text).substr(from, end > from ? end - from : 0);
      if (text.find('.') != std::string_view::npos && text.find_first_not_of(". ") == std::string_view::npos)
        band.leaders.emplace_back(start, right);
    };
    for (const auto& seam : seams) {
      band.drawsBlanks = band.drawsBlanks || loneBlank(seam);
      if (!(seam.rightStart > seam.leftEnd) || loneBlank(seam)) continue;
      if (seam.leftEnd > start) piece(seam.leftEnd, std::min(seam.end, r->text.size()));
      start = std::max(start, seam.rightStart);
      from = std::min(std::max(from, seam.at), r->text.size());
    }
    if (r->xRight() > start) piece(r->xRight(), r->text.size());
    double blank = VQPDFCredibleBlankWidth(r->gapFont);
    if (blank <= 0) blank = kVQTypicalBlankEm * std::max(r->rPr.sz, 1.0);
    band.blank = std::min(band.blank, blank);
  }
  std::sort(band.ink.begin(), band.ink.end());
  return band;
}

}  // namespace

std::vector<VQInkBand> VQExcelPage::inkLines() const {
  VQExcelRuns upright;
  for (const auto& r : allRunTextArray)
    if (r->ctmInfo.rotation == 0 && !r->ctmInfo.flip) upright.push_back(r);
  std::vector<VQInkBand> bands;
  for (const auto& band : cutBands(S::SortRunTextsByY(S::SortRunTextsByX(upright))))
    bands.push_back(inkBandOf(band.runTexts));
  return bands;
}

void VQExcelPage::ruleColumnsOfRowsRuledAcross(const std::vector<VQInkBand>& lines) {
  if (rules.empty()) return;
  const std::vector<VQPageRule> added = VQGutterRulesOfRowsRuledAcross(rules, lines);
  rules.insert(rules.end(), added.begin(), added.end());
}

void VQExcelPage::joinRuledCells() {
  if (rules.empty()) return;
  // Runs by the ruled box they stand in; runs of no box stay as they are.
  std::vector<std::pair<Rect, VQExcelRuns>> boxes;
  // The boxes by the square of kRuleReach their corner lies in: a box
  // like another has its corner in the same square or one next to it
  // (two squares off, for the rounding of the division).
  std::map<std::pair<double, double>, std::vector<size_t>> boxesNear;
  const auto square = [](const Rect& box) {
    return std::pair(std::floor(box.origin.x / kRuleReach), std::floor(box.origin.y / kRuleReach));
  };
  const RuledBoxes ruled(rules);
  VQExcelRuns kept;
  for (const auto& r : allRunTextArray) {
    const auto box = r->ctmInfo.rotation == 0 ? ruled.boxOf(*r) : std::nullopt;
    if (!box) {
      kept.push_back(r);
      continue;
    }
    // The first box like it, as it came.
    size_t found = boxes.size();
    const auto [x, y] = square(*box);
    if (std::isfinite(x) && std::isfinite(y)) {
      for (const double dx : {-2.0, -1.0, 0.0, 1.0, 2.0})
        for (const double dy : {-2.0, -1.0, 0.0, 1.0, 2.0})
          if (const auto near = boxesNear.find({x + dx, y + dy}); near != boxesNear.end())
            for (const size_t b : near->second)
              if (b < found && sameBox(boxes[b].first, *box)) found = b;
    } else {
      for (size_t b = 0; b < boxes.size() && found == boxes.size(); ++b)
        if (sameBox(boxes[b].first, *box)) found = b;
    }
    if (found == boxes.size()) {
      boxes.emplace_back(*box, VQExcelRuns{});
      if (std::isfinite(x) && std::isfinite(y)) boxesNear[{x, y}].push_back(found);
    }
    boxes[found].second.push_back(r);
  }
  std::vector<RuledCell> cells;
  for (auto& [box, runs] : boxes) {
    std::vector<VQExcelRuns> lines = linesOf(runs);
    if (framesColumns(lines)) {
      kept.insert(kept.end(), runs.begin(), runs.end());
      continue;
    }
    // Each line joined along itself (raised and lowered letters of a line
    // are of that line).
    RuledCell& cell = cells.emplace_back(RuledCell{box, {}});
    for (auto& line : lines) cell.lines.push_back(line.size() > 1 ? S::MergeRunTextsInWidth(line) : line.front());
  }
  // Cells side by side between the same rules across: a band of a table.
  std::vector<bool> banded(cells.size(), false);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (banded[i]) continue;
    std::vector<RuledCell*> band;
    for (size_t k = i; k < cells.size(); ++k) {
      const Rect &a = cells[i].box, &b = cells[k].box;
      if (banded[k] || std::fabs(a.origin.y - b.origin.y) > kRuleReach ||
          std::fabs(RectGetMaxY(a) - RectGetMaxY(b)) > kRuleReach)
        continue;
      banded[k] = true;
      band.push_back(&cells[k]);
    }
    const std::vector<double> starts = rowStarts(band);
    for (RuledCell* cell : band) {
      // The cell's text, or with rows each row's: a line on a row's base
      // line starts it, the lines below it up to the next row are the
      // cell's own wrapped lines.
      std::vector<VQExcelRuns> parts;
      for (const auto& line : cell->lines) {
        if (parts.empty() || onBaseLine(*line, starts)) parts.emplace_back();
        parts.back().push_back(line);
      }
      for (const auto& lines : parts) {
        trimWrappedLineEnds(lines);
        VQExcelRunPtr run = lines.size() > 1 ? S::MergeRunTextsAsLines(lines) : lines.front();
        // Inset from the rules, so that cells on either side of one rule
        // never seem to overlap.
        const double inset = std::min(kRuleReach, cell->box.size.width / 4);
        run->ruledColumn = std::make_pair(RectGetMinX(cell->box) + inset, RectGetMaxX(cell->box) - inset);
        kept.push_back(run);
      }
    }
  }
  allRunTextArray = std::move(kept);
}

namespace {
// The part of `whole` from text offset `from` to `to`, whose box runs from
// x `left` to `right`: its own text, styles, seams and lines.
VQExcelRunPtr textRangeOf(const VQExcelRunText& whole, size_t from, size_t to, double left, double right) {
  auto piece = std::make_shared<VQExcelRunText>(whole);
  piece->text = whole.text.substr(from, to - from);
  piece->tally = {};
  piece->restyles.clear();
  for (const auto& r : whole.restyles) {
    if (r.at <= from) piece->rPr = r.rPr;
    else if (r.at < to) piece->restyles.push_back({r.at - from, r.rPr});
  }
  piece->seams.clear();
  for (const auto& s : whole.seams)
    if (s.end > from && s.at < to)
      piece->seams.push_back({s.end - from, s.at - from, s.leftEnd, s.rightStart, s.blankGlyph});
  piece->lineStarts.clear();
  for (size_t at : whole.lineStarts)
    if (at > from && at < to) piece->lineStarts.push_back(at - from);
  piece->ctmInfo.xLeft = left;
  piece->ctmInfo.xRight = right;
  piece->ctmInfo.frame.origin.x = left;
  piece->ctmInfo.frame.size.width = right - left;
  piece->textWidth = right - left;
  return piece;
}
}  // namespace

namespace {
// Where a run is cut: its text before `end` (its box to `right`), and from
// `at` (its box from `start`); the gap it is cut at starts at `gap` in the
// text, where its blanks start.
struct Cut {
  size_t end = 0, at = 0;
  double right = 0, start = 0;
  size_t gap = 0;
};

// The blank stretches of `run` that set two columns apart: three blanks or
// more between text on either side, wider than words of one phrase stand.
// A producer that sets a table's columns apart by blanks (groff's tbl, a
// typewriter's page) draws them as glyphs, and the capture joins them with
// the text around as a word gap would be.
std::vector<Cut> blankColumnGaps(const VQExcelRunText& run) {
  std::vector<Cut> cuts;
  const std::string& text = run.text;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != ' ') {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && text[j] == ' ') ++j;
    if (i > 0 && j < text.size() && j - i >= kColumnBlanks) {
      // The stretch on the page: from where the text before it ends to
      // where the text after it starts, as far as the seams tell.
      double left = std::numeric_limits<double>::infinity(), right = -left;
      for (const auto& seam : run.seams)
        if (seam.end >= i && seam.at <= j)
          left = std::min(left, seam.leftEnd), right = std::max(right, seam.rightStart);
      if (right > left && VQPDFClassifyGap(right - left, run.gapFont) == VQPDFGapKind::Wide)
        cuts.push_back({i, j, left, right, i});
    }
    i = j;
  }
  return cuts;
}
}  // namespace

void VQExcelPage::splitRunsAtGaps() {
  const VQExcelUprightRules downs = cellEdges();
  VQExcelRuns out;
  out.reserve(allRunTextArray.size());
  for (auto& run : allRunTextArray) {
    if (run->ctmInfo.rotation != 0) {
      out.push_back(std::move(run));
      continue;
    }
    std::vector<Cut> cuts = blankColumnGaps(*run);
    for (const auto& seam : run->seams) {
      if (!downs.between(seam.leftEnd, seam.rightStart, run->yTop(), run->yBottom())) continue;
      // The blanks that padded the cells up to the rule go with it; each
      // piece ends where its own text does, as far as the seams tell.
      Cut cut{seam.end, seam.at, seam.leftEnd, seam.rightStart, seam.end};
      while (cut.end > 0 && run->text[cut.end - 1] == ' ') --cut.end;
      while (cut.at < run->text.size() && run->text[cut.at] == ' ') ++cut.at;
      for (const auto& other : run->seams) {
        if (other.end == cut.end) cut.right = std::min(cut.right, other.leftEnd);
        if (other.at == cut.at) cut.start = std::max(cut.start, other.rightStart);
      }
      cuts.push_back(cut);
    }
    if (cuts.empty()) {
      out.push_back(std::move(run));
      continue;
    }
    std::stable_sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.gap < b.gap; });
    size_t from = 0;
    double left = run->xLeft();
    for (const auto& cut : cuts) {
      if (cut.gap <= from) continue;
      if (cut.end > from) out.push_back(textRangeOf(*run, from, cut.end, left, cut.right));
      from = cut.at;
      left = cut.start;
    }
    if (from < run->text.size()) out.push_back(textRangeOf(*run, from, run->text.size(), left, run->xRight()));
  }
  allRunTextArray = std::move(out);
}

namespace {

std::vector<VQExcelTempGroup> cutBands(VQExcelRuns runs) {
  std::vector<VQExcelTempGroup> out;
  for (auto& g : S::CutRunTextsCrossedInHeight(runs)) out.push_back(VQExcelTempGroup{std::move(g), {}});
  return out;
}

std::vector<VQExcelTempGroup> cutBlocks(VQExcelRuns runs) {
  // By where the runs stand for the grid: a ruled cell's text may start
  // right of text in the next cell's column.
  std::stable_sort(runs.begin(), runs.end(),
                   [](const auto& a, const auto& b) { return a->spanLeft() < b->spanLeft(); });
  std::vector<VQExcelTempGroup> out;
  for (auto& g : S::CutRunTextsCrossedInWidth(runs)) out.push_back(VQExcelTempGroup{std::move(g), {}});
  return out;
}

// Takes the groups that `find` answers from `runs` one after another, each
// from the runs the ones before left, and joins each by `merge`. A group
// that is the runs left up to some run, as nearly every one is, leaves the
// rest where they are: taking each group out of a copy of all the runs left
// cost a line of far-apart glyphs the square of its length.
template <class Find, class Merge>
VQExcelRuns mergeGroups(VQExcelRuns runs, Find find, Merge merge) {
  VQExcelRuns out;
  for (size_t from = 0; from < runs.size();) {
    VQPageClock::Check();
    const VQExcelRunSpan left(runs.data() + from, runs.size() - from);
    VQExcelRuns g = find(left);
    bool prefix = g.size() <= left.size();
    for (size_t k = 0; k < g.size() && prefix; ++k) prefix = g[k] == left[k];
    if (prefix) {
      from += g.size();
    } else {
      VQExcelRuns rest = S::Without(VQExcelRuns(left.begin(), left.end()), g);
      runs = std::move(rest);
      from = 0;
    }
    out.push_back(g.size() >= 2 ? merge(g) : g.front());
  }
  return out;
}

VQExcelRuns mergeRunTextsStringByX(VQExcelRuns runs, int option, const VQExcelNeighbourLines& around,
                                   const VQExcelUprightRules& rules) {
  return mergeGroups(
      std::move(runs), [&](VQExcelRunSpan left) { return S::FindRunTextsMergedInWidth(left, option, around, &rules); },
      S::MergeRunTextsInWidth);
}

VQExcelRuns mergeRunTextsStringByY(VQExcelRuns runs) {
  return mergeGroups(std::move(runs), S::FindRunTextsMergedInHeight, S::MergeRunTextsInHeight);
}

void collectLeaves(const VQExcelTempGroup& g, VQExcelRuns& out) {
  if (g.isLeaf()) {
    out.insert(out.end(), g.runTexts.begin(), g.runTexts.end());
    return;
  }
  for (const auto& s : g.subGroups) collectLeaves(s, out);
}

// Row numbers. A stacking level places its children one below the other; a
// side-by-side level starts all its children on the same row. `m` is the
// next free row.
void rowSide(const VQExcelTempGroup& g, uint64_t& m, uint64_t a);
void rowStack(const VQExcelTempGroup& g, uint64_t& m, uint64_t a) {
  if (g.isLeaf()) {
    // The leaf's lines take consecutive rows from the top down; the runs of
    // one line share its row.
    VQExcelRuns runs = g.runTexts;
    std::stable_sort(runs.begin(), runs.end(), [](const auto& x, const auto& y) { return x->yBase() < y->yBase(); });
    double lineBase = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
      if (k > 0 && runs[k]->yBase() - lineBase > kSameLine) ++a;
      if (k == 0 || runs[k]->yBase() - lineBase > kSameLine) lineBase = runs[k]->yBase();
      runs[k]->rowIndex = a;
      m = std::max(m, a + 1);
    }
    return;
  }
  for (const auto& child : g.subGroups) {
    rowSide(child, m, a);
    a = m;
  }
}
void rowSide(const VQExcelTempGroup& g, uint64_t& m, uint64_t a) {
  if (g.isLeaf()) return rowStack(g, m, a);
  const uint64_t base = m;
  uint64_t most = m;
  for (const auto& child : g.subGroups) {
    uint64_t mc = base;
    rowStack(child, mc, a);
    most = std::max(most, mc);
  }
  m = most;
}

// Column numbers, the same walk across: runs of a leaf take consecutive columns.
void colSide(const VQExcelTempGroup& g, uint64_t& m, uint64_t a);
void colStack(const VQExcelTempGroup& g, uint64_t& m, uint64_t a) {
  if (g.isLeaf()) {
    // Runs of the leaf take consecutive columns, except that lines starting
    // at the same x (a label column, the lines of an address) are one
    // column: each line has a row of its own.
    std::vector<std::pair<const VQExcelRunText*, uint64_t>> starts;
    for (const auto& r : g.runTexts) {
      auto same = std::find_if(starts.begin(), starts.end(), [&](const auto& s) {
        return std::fabs(s.first->yBase() - r->yBase()) > kSameLine &&
               std::fabs(s.first->xLeft() - r->xLeft()) <= SameStartTolerance(*s.first, *r);
      });
      if (same != starts.end()) {
        r->columnIndex = same->second;
        continue;
      }
      r->columnIndex = a;
      starts.emplace_back(r.get(), a);
      ++a;
      m = std::max(m, a);
    }
    return;
  }
  for (const auto& child : g.subGroups) {
    colSide(child, m, a);
    a = m;
  }
}
// How far apart the edges of two cells set flush in one column may stand.
constexpr double kColumnEdgeReach = 2;
// A cell of one of the rows of a side-by-side level: one of its bands,
// whole where it is a leaf, else each of its blocks.
struct RowCell {
  const VQExcelTempGroup* group = nullptr;
  size_t band = 0;
  double left = 0, right = 0;
  uint64_t width = 1;  // the columns it takes
  size_t node = 0;     // where it is placed: a column of the level, or itself
};

// Numbers the bands of `g` (a side-by-side level) so that each row's cells
// take the columns of the cells above and below them: a cell of a column
// that two rows or more share (cells set flush one under another, none of
// them across two cells of another row) starts where that column does,
// whatever cells its row leaves empty before it (a total row's empty
// quantity, a code left out); another cell that starts under a column
// starts there; any other cell follows the one before it in its row.
// Numbering each row's cells one after another put the amount of a row
// without a quantity under the quantity's heading, and nothing moved a
// ruled cell's text back. False, numbering nothing, where `g` has no
// column of two rows.
bool colSideInColumns(const VQExcelTempGroup& g, uint64_t& m, uint64_t a) {
  std::vector<RowCell> cells;
  std::vector<size_t> firstOf;  // each band's first cell
  size_t rowsOfCells = 0;       // rows of two cells or more
  for (size_t b = 0; b < g.subGroups.size(); ++b) {
    const VQExcelTempGroup& band = g.subGroups[b];
    firstOf.push_back(cells.size());
    const auto add = [&](const VQExcelTempGroup& group) {
      RowCell cell{&group, b, HUGE_VAL, -HUGE_VAL};
      for (const auto& r : group.runTexts) {
        cell.left = std::min(cell.left, r->spanLeft());
        cell.right = std::max(cell.right, r->spanRight());
      }
      if (std::isfinite(cell.left) && std::isfinite(cell.right)) cells.push_back(cell);
    };
    if (band.isLeaf()) add(band);
    else
      for (const auto& block : band.subGroups) add(block);
    if (cells.size() - firstOf.back() > 1) ++rowsOfCells;
  }
  firstOf.push_back(cells.size());
  // A column is two such rows' at the least.
  if (rowsOfCells < 2) return false;
  // Each cell numbered alone from column 1, for the columns it takes.
  for (auto& cell : cells) {
    VQPageClock::Check();
    uint64_t end = 0;
    if (cell.group->isLeaf()) colStack(*cell.group, end, 1);
    else colSide(*cell.group, end, 1);
    cell.width = std::max<uint64_t>(end, 2) - 1;
  }
  // Tables: rows of two cells or more one after another (a line of one
  // cell, a title or a paragraph's, parts two tables).
  const auto oneCellRow = [&](const RowCell& cell) { return firstOf[cell.band + 1] - firstOf[cell.band] < 2; };
  const size_t bands = firstOf.size() - 1;
  std::vector<size_t> tableOf(bands, 0);
  size_t tables = 0;
  for (size_t b = 0; b < bands; ++b) {
    const bool row = firstOf[b + 1] - firstOf[b] > 1;
    if (row && (b == 0 || firstOf[b] - firstOf[b - 1] < 2)) ++tables;
    tableOf[b] = row ? tables - 1 : SIZE_MAX;
  }
  // A cell across the gap between two cells of another row of its table
  // spans columns.
  std::vector<std::vector<std::pair<double, double>>> gaps(tables);
  for (size_t b = 0; b < bands; ++b)
    for (size_t k = firstOf[b]; k + 1 < firstOf[b + 1]; ++k)
      gaps[tableOf[b]].emplace_back(cells[k].right, cells[k + 1].left);
  std::vector<std::vector<double>> nearestEnd(tables);  // the least gap end from each gap on
  for (size_t t = 0; t < tables; ++t) {
    std::sort(gaps[t].begin(), gaps[t].end());
    nearestEnd[t].assign(gaps[t].size() + 1, HUGE_VAL);
    for (size_t k = gaps[t].size(); k-- > 0;) nearestEnd[t][k] = std::min(nearestEnd[t][k + 1], gaps[t][k].second);
  }
  // The table a row belongs to: its own, or for a row of one cell the
  // table just above it (the total under a table's rows), else just below.
  const auto tableNear = [&](size_t band) {
    for (size_t b = band + 1; b-- > 0;)
      if (tableOf[b] != SIZE_MAX) return tableOf[b];
    for (size_t b = band + 1; b < bands; ++b)
      if (tableOf[b] != SIZE_MAX) return tableOf[b];
    return SIZE_MAX;
  };
  const auto spans = [&](const RowCell& cell) {
    const size_t t = tableNear(cell.band);
    if (t == SIZE_MAX) return false;
    const auto after = std::upper_bound(gaps[t].begin(), gaps[t].end(), std::pair(cell.left, HUGE_VAL));
    return nearestEnd[t][static_cast<size_t>(after - gaps[t].begin())] < cell.right;
  };
  // The columns: cells of rows of two cells or more that overlap along the
  // line and stand flush, at their left or at their right edges (a column's
  // texts start alike, its figures end alike), not texts that happen to
  // overlap, nor ones whose middles meet by chance.
  std::vector<size_t> joinable;
  for (size_t k = 0; k < cells.size(); ++k)
    if (!oneCellRow(cells[k]) && !spans(cells[k])) joinable.push_back(k);
  // Cells set flush at one edge, a chain of them each within reach of the
  // next: the cells of one column. Of two such sets that share a cell, the
  // larger is the column (a ragged text ends where a shorter one of the
  // next column does now and then).
  std::vector<std::vector<size_t>> flush;
  for (const bool right : {false, true}) {
    const auto edge = [right](const RowCell& c) { return right ? c.right : c.left; };
    std::vector<size_t> order = joinable;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return edge(cells[x]) < edge(cells[y]); });
    for (size_t i = 0; i < order.size(); ++i) {
      const RowCell* before = i > 0 ? &cells[order[i - 1]] : nullptr;
      const RowCell& q = cells[order[i]];
      if (!before || !(edge(q) - edge(*before) <= kColumnEdgeReach && before->left < q.right && q.left < before->right))
        flush.emplace_back();
      flush.back().push_back(order[i]);
    }
  }
  std::stable_sort(flush.begin(), flush.end(), [](const auto& x, const auto& y) { return x.size() > y.size(); });
  struct Column {
    double left = HUGE_VAL, right = -HUGE_VAL;
    std::vector<size_t> members;  // the cell of each row in it
  };
  std::vector<Column> columns;
  std::vector<bool> taken(cells.size(), false);
  for (const auto& set : flush) {
    // Cells flush at both edges make one column, not two; a set that meets
    // a larger one at some cell is that one's rival, not a column.
    if (std::any_of(set.begin(), set.end(), [&](size_t k) { return taken[k]; })) continue;
    // A row with two cells in one column parts it where the others do not:
    // the column is none of that row's.
    std::map<size_t, std::vector<size_t>> rows;
    for (size_t k : set) rows[cells[k].band].push_back(k);
    Column column;
    for (const auto& [band, ks] : rows) {
      if (ks.size() != 1) continue;
      column.members.push_back(ks.front());
      column.left = std::min(column.left, cells[ks.front()].left);
      column.right = std::max(column.right, cells[ks.front()].right);
    }
    if (column.members.size() < 2) continue;
    for (size_t k : column.members) taken[k] = true;
    columns.push_back(std::move(column));
  }
  std::sort(columns.begin(), columns.end(), [](const Column& x, const Column& y) { return x.left < y.left; });
  // A row of one cell (a total row whose amount another block holds) takes
  // the column it stands under alone, flush with its start or its end; a
  // title or a line of a paragraph under several, or across a gap between
  // cells of a row, keeps its place.
  // (Each column's extent in each table it has cells in.)
  std::vector<std::map<size_t, std::pair<double, double>>> extents(columns.size());
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t k : columns[c].members) {
      auto [at, added] = extents[c].try_emplace(tableOf[cells[k].band], cells[k].left, cells[k].right);
      at->second = {std::min(at->second.first, cells[k].left), std::max(at->second.second, cells[k].right)};
    }
  for (size_t k = 0; k < cells.size(); ++k) {
    if (!oneCellRow(cells[k]) || spans(cells[k])) continue;
    const RowCell& cell = cells[k];
    const size_t table = tableNear(cell.band);
    size_t under = 0, count = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
      const auto at = extents[c].find(table);
      if (at != extents[c].end() && at->second.first < cell.right && cell.left < at->second.second) ++count, under = c;
    }
    if (count == 1 && (std::fabs(cell.left - extents[under][table].first) <= kColumnEdgeReach ||
                       std::fabs(cell.right - extents[under][table].second) <= kColumnEdgeReach))
      columns[under].members.push_back(k);
  }
  // Places: the columns, then each cell that is no column's member.
  std::vector<std::vector<std::pair<size_t, uint64_t>>> next(columns.size());  // place after, gap
  for (size_t c = 0; c < columns.size(); ++c)
    for (size_t k : columns[c].members) cells[k].node = c + 1;
  size_t places = columns.size();
  for (auto& cell : cells)
    if (cell.node == 0) cell.node = ++places;
  for (auto& cell : cells) --cell.node;
  next.resize(places);
  std::vector<size_t> before(places, 0);
  const auto link = [&](size_t from, size_t to, uint64_t gap) {
    if (from == to) return;
    next[from].emplace_back(to, gap);
    ++before[to];
  };
  for (size_t b = 0; b + 1 < firstOf.size(); ++b)
    for (size_t k = firstOf[b]; k + 1 < firstOf[b + 1]; ++k) link(cells[k].node, cells[k + 1].node, cells[k].width);
  // Another cell that starts under a column starts where it does (one that
  // starts left of every column, over text of no column, follows the cell
  // before it).
  for (const auto& cell : cells) {
    if (cell.node < columns.size() || oneCellRow(cell)) continue;
    const auto from = std::upper_bound(columns.begin(), columns.end(), cell.left,
                                       [](double x, const Column& c) { return x < c.left; });
    for (auto it = from; it != columns.begin();) {
      if ((--it)->right > cell.left) {
        link(static_cast<size_t>(it - columns.begin()), cell.node, 0);
        break;
      }
    }
  }
  // Each place as far left as the places before it in every row allow.
  std::vector<uint64_t> start(places, a);
  std::vector<size_t> ready;
  for (size_t p = 0; p < places; ++p)
    if (before[p] == 0) ready.push_back(p);
  size_t placed = 0;
  while (!ready.empty()) {
    const size_t p = ready.back();
    ready.pop_back();
    ++placed;
    for (const auto& [to, gap] : next[p]) {
      start[to] = std::max(start[to], start[p] + gap);
      if (--before[to] == 0) ready.push_back(to);
    }
  }
  if (placed != places) return false;  // cells standing crosswise: no column order
  uint64_t most = m;
  for (const auto& cell : cells) {
    VQExcelRuns runs;
    collectLeaves(*cell.group, runs);
    for (const auto& r : runs) r->columnIndex += start[cell.node] - 1;
    most = std::max(most, start[cell.node] + cell.width);
  }
  m = most;
  return true;
}

void colSide(const VQExcelTempGroup& g, uint64_t& m, uint64_t a) {
  if (g.isLeaf()) return colStack(g, m, a);
  if (colSideInColumns(g, m, a)) return;
  const uint64_t base = m;
  uint64_t most = m;
  for (const auto& child : g.subGroups) {
    uint64_t mc = base;
    colStack(child, mc, a);
    most = std::max(most, mc);
  }
  m = most;
}

}  // namespace

namespace {
// True when a line of `left` runs on into `right`: its nearest pieces on
// either side of the gap between the two blocks are a word gap apart or
// closer. Such a gap is a blank between words that no other line of the
// band happens to cross, not the gap between two columns.
bool lineRunsOn(const VQExcelRuns& left, const VQExcelRuns& right, const VQExcelUprightRules& rules) {
  for (const auto& b : right) {
    const VQExcelRunText* a = nullptr;
    for (const auto& r : left)
      if (std::fabs(r->yBase() - b->yBase()) <= kSameLine && (!a || r->xRight() > a->xRight())) a = r.get();
    if (a && VQPDFClassifyGap(b->xLeft() - a->xRight(), S::GapFontBetween(*a, *b)) != VQPDFGapKind::Wide &&
        !rules.between(a->xRight(), b->xLeft(), b->yTop(), b->yBottom()))
      return true;
  }
  return false;
}

// The columns of a band that is columns of text set side by side with their
// base lines offset, so that each line of one overlaps two of the next and
// the band chains down the page: the band's blocks, those that a line runs
// on across joined, when two or more of them hold several lines each; each
// column's runs sorted by y, ties by x, and cut into its bands (its
// `subGroups`). Nothing for a row of a table, whose lines (a cell's two
// lines beside a one-line cell) chain only within the row.
std::optional<std::vector<VQExcelTempGroup>> sideBySideColumns(const VQExcelRuns& band,
                                                               const VQExcelUprightRules& rules) {
  std::vector<VQExcelTempGroup> regions;
  for (auto& block : cutBlocks(S::SortRunTextsByX(band))) {
    if (!regions.empty() && lineRunsOn(regions.back().runTexts, block.runTexts, rules)) {
      auto& last = regions.back().runTexts;
      last.insert(last.end(), block.runTexts.begin(), block.runTexts.end());
    } else {
      regions.push_back(std::move(block));
    }
  }
  // A region of one run is no column of several lines.
  if (std::count_if(regions.begin(), regions.end(), [](const auto& r) { return r.runTexts.size() >= kColumnLines; }) <
      2)
    return std::nullopt;
  size_t tall = 0;
  for (auto& region : regions) {
    region.runTexts = S::SortRunTextsByY(S::SortRunTextsByX(region.runTexts));
    region.subGroups = cutBands(region.runTexts);
    if (region.subGroups.size() >= kColumnLines) ++tall;
  }
  if (tall < 2) return std::nullopt;
  return regions;
}

// How much closer, in points, a cell's lines stand than the rows of its
// table at the least: the room of a row's padding.
constexpr double kRowRoomAtLeast = 1;
// The farthest apart, in type sizes, two lines of one cell stand.
constexpr double kMostCellLinePitchEm = 2;
// Cells of a row set on the middle of its tallest: at least this many
// beside the wrapped one.
constexpr size_t kCentredCells = 2;
// Characters a line of one word holds at the least where it is a cell's
// text wrapped (a word of Chinese).
constexpr size_t kLeastWrappedCharacters = 4;

// Joins into one run the lines of each block of `band` (a band of the row
// pass, cut into its blocks) that are one cell's text wrapped, where the
// band is a row of a table whose other cells a producer centred on it:
// two or more cells of one line each, their base lines between the
// block's first and last, and the block's lines each of one piece,
// starting where its first does, in one type, one after another at a
// line's pitch, each going on from the one before. A row whose cells are
// set at its top has them on the first line; a paragraph's lines beside a
// picture or a formula stand in no such row.
void joinCellsBesideCentredRow(VQExcelTempGroup& band) {
  if (band.subGroups.size() < kCentredCells + 1) return;
  for (auto& block : band.subGroups) {
    if (block.subGroups.size() < 2) continue;
    VQExcelRuns lines;
    for (const auto& inner : block.subGroups)
      if (inner.runTexts.size() == 1 && inner.subGroups.size() <= 1) lines.push_back(inner.runTexts.front());
    if (lines.size() != block.subGroups.size()) continue;
    const double first = lines.front()->yBase(), last = lines.back()->yBase();
    size_t beside = 0;
    bool centred = true;
    for (const auto& other : band.subGroups) {
      if (&other == &block) continue;
      if (!other.isLeaf() || other.runTexts.size() != 1) {
        centred = false;
        break;
      }
      const VQExcelRunText& cell = *other.runTexts.front();
      if (!(cell.lines == 1 && cell.yBase() > first + kSameLine && cell.yBase() < last - kSameLine)) {
        centred = false;
        break;
      }
      ++beside;
    }
    if (!centred || beside < kCentredCells) continue;
    double right = -HUGE_VAL;
    for (const auto& l : lines) right = std::max(right, l->xRight());
    bool flows = true;
    for (size_t k = 1; k < lines.size() && flows; ++k) {
      const VQExcelRunText &above = *lines[k - 1], &line = *lines[k];
      // (A line wraps where a word ends: one of a word or two glyphs, a
      // fraction's numerator over its denominator, is none.)
      flows = (above.text.find(' ') != std::string::npos ||
               text::utf8CharacterCount(above.text) >= kLeastWrappedCharacters) &&
              line.lines == 1 && above.lines == 1 && line.rPr.isSameToRPr(above.rPr) &&
              std::fabs(line.xLeft() - lines.front()->xLeft()) <= SameStartTolerance(line, *lines.front()) &&
              line.yBase() - above.yBase() < kMostCellLinePitchEm * line.rPr.sz &&
              !startsAfresh(above, line, right + kRuleReach - line.rPr.sz);
    }
    if (!flows) continue;
    trimWrappedLineEnds(lines);
    block.runTexts = {S::MergeWrappedLines(lines)};
    block.subGroups.clear();
  }
}

// The row pass over one region of the page (the page itself, or one column
// of side-by-side columns), given as its bands (`cutBands` of its runs
// sorted by y, ties by x): blocks
// in each band (after joining pieces of one line), bands in each block
// (after joining lines of one cell), blocks again. A band of side-by-side
// columns is cut into its columns first, each cut again as a region of its
// own, so that a line is read against the lines of its own column;
// `outside` are the lines next to the region, for its first and last lines.
std::vector<VQExcelTempGroup> rowPassOf(std::vector<VQExcelTempGroup> bands, int option,
                                        const VQExcelUprightRules& rules, const VQExcelNeighbourLines& outside = {}) {
  // The bands' runs as they were cut, for telling a paragraph's gaps from a
  // table's by the lines above and below. They are copies: joining grows a
  // line's first run in place, and a line joined across a column gap would
  // then seem to run across the gap for the next line, and so on down the
  // page.
  std::vector<VQExcelRuns> lines;
  for (const auto& band : bands) {
    VQExcelRuns& line = lines.emplace_back();
    for (const auto& r : band.runTexts) line.push_back(std::make_shared<VQExcelRunText>(*r));
  }
  // The lines from the two above the region to the two below it, top down.
  std::vector<const VQExcelRuns*> down = {outside.above[1], outside.above[0]};
  for (const auto& line : lines) down.push_back(&line);
  down.push_back(outside.below[0]);
  down.push_back(outside.below[1]);
  for (size_t b = 0; b < bands.size(); ++b) {
    VQPageClock::Check();
    auto& band = bands[b];
    VQExcelNeighbourLines around;
    for (size_t k = 0; k < 2; ++k) {
      around.above[k] = down[b + 1 - k];
      around.below[k] = down[b + 3 + k];
    }
    if (auto columns = sideBySideColumns(band.runTexts, rules)) {
      band.subGroups = std::move(*columns);
      for (auto& column : band.subGroups)
        column.subGroups = rowPassOf(std::move(column.subGroups), option, rules, around);
      continue;
    }
    band.runTexts = mergeRunTextsStringByX(S::SortRunTextsByX(band.runTexts), option, around, rules);
    band.subGroups = cutBlocks(band.runTexts);
    for (auto& block : band.subGroups) {
      // A block of one run is a leaf: its bands and blocks would be it alone.
      if (block.runTexts.size() < 2) continue;
      block.runTexts = mergeRunTextsStringByY(S::SortRunTextsByY(std::move(block.runTexts)));
      block.subGroups = cutBands(block.runTexts);
      for (auto& inner : block.subGroups) {
        inner.runTexts = S::SortRunTextsByX(inner.runTexts);
        inner.subGroups = cutBlocks(inner.runTexts);
      }
    }
    joinCellsBesideCentredRow(band);
  }
  return bands;
}

// The pieces of a band of the row pass, left to right, where each is one
// piece alone in its block and all stand on one base line, but for cells of
// several lines that stand across it; none otherwise (columns set side by
// side, lines of several cells).
std::optional<VQExcelRuns> piecesOfOneLine(const VQExcelTempGroup& band) {
  VQExcelRuns pieces;
  const std::function<bool(const VQExcelTempGroup&)> single = [&](const VQExcelTempGroup& g) {
    if (g.isLeaf()) {
      if (g.runTexts.size() != 1) return false;
      pieces.push_back(g.runTexts.front());
      return true;
    }
    return std::all_of(g.subGroups.begin(), g.subGroups.end(), single);
  };
  if (!single(band) || pieces.empty()) return std::nullopt;
  // (A cell of several lines stands across its row's line: the row's other
  // cells set at its top, or centred on it.)
  const auto line = std::find_if(pieces.begin(), pieces.end(), [](const auto& p) { return p->lines == 1; });
  if (line == pieces.end()) return std::nullopt;
  const double base = (*line)->yBase();
  for (const auto& p : pieces)
    if (p->ctmInfo.rotation != 0 || p->ctmInfo.flip ||
        (p->lines == 1 ? std::fabs(p->yBase() - base) > kSameLine : !(p->yTop() < base && p->yBase() > base)))
      return std::nullopt;
  return S::SortRunTextsByX(std::move(pieces));
}

// The base line of a line's pieces (`piecesOfOneLine`): that of its pieces
// of one line.
double baseOfLine(const VQExcelRuns& pieces) {
  for (const auto& p : pieces)
    if (p->lines == 1) return p->yBase();
  return pieces.front()->yBase();
}

// Where the widest text of a column ends, the column told by where its
// texts start.
class ColumnEnds {
 public:
  explicit ColumnEnds(const VQExcelRuns& pieces) {
    for (const auto& p : pieces) starts_.emplace_back(p->xLeft(), p->xRight());
    std::sort(starts_.begin(), starts_.end());
  }
  // The farthest right edge of the texts that start where `piece` does.
  double widestFrom(const VQExcelRunText& piece) const {
    const double tolerance = SameStartTolerance(piece, piece);
    double right = piece.xRight();
    for (auto it = std::lower_bound(starts_.begin(), starts_.end(), std::pair(piece.xLeft() - tolerance, -HUGE_VAL));
         it != starts_.end() && it->first <= piece.xLeft() + tolerance; ++it)
      right = std::max(right, it->second);
    return right;
  }

 private:
  std::vector<std::pair<double, double>> starts_;  // left and right edges, by left edge
};

// Lines of a cell that a row's other cells are centred on stand above them
// this many at the most (a cell of twice as many lines): a walk up through
// lines that run on from one another ends there.
constexpr size_t kMostLinesAboveRow = 8;

// Figures a row of a table has, at the least, where a line below it set
// at the pitch of the rows may still be its cell's wrapped line: the rows
// of an invoice, not a listing's numbered lines beside a paragraph.
constexpr size_t kFiguresOfARow = 2;

// Joins into the cells of a table's row the lines their text wrapped onto,
// and takes those lines out of `bands`. A line goes on a row of the table
// (a line of two cells or more) when it stands closer below it than the
// row stands below the row before (a row's padding sets rows apart, a
// cell's lines follow at their line pitch), or no farther where the row
// has two figures or more in cells the line leaves empty (a table set
// without room between its rows; a listing's numbered lines beside a
// paragraph have one), no rule runs across between, and each of its pieces starts where
// one of the row's cells does, its first word too long to have ended that
// cell's last line (as wide as the column's widest text reaches), while
// some cell of the row has nothing under it. Lines just above a row go on
// its cells likewise, where they stand closer above it than below the line
// before them and the cell's text in the row runs on from them: a producer
// that centres a row's cells on its tallest one sets the other cells' text
// on that one's middle line. A line of a paragraph beside another, set at
// the same pitch as the lines before, and a row whose first cell is left
// empty under the one above, its text fitting where it stands, stay rows
// of their own.
void joinWrappedLinesOfRows(std::vector<VQExcelTempGroup>& bands, const std::vector<VQExcelRule>& rules) {
  std::vector<std::optional<VQExcelRuns>> lines;
  VQExcelRuns all;
  for (const auto& band : bands) {
    lines.push_back(piecesOfOneLine(band));
    if (lines.back()) all.insert(all.end(), lines.back()->begin(), lines.back()->end());
  }
  const ColumnEnds columns(all);
  const auto ruledBetween = [&](double top, double bottom, double left, double right) {
    return std::any_of(rules.begin(), rules.end(), [&](const VQExcelRule& r) {
      return r.across && r.at > top && r.at < bottom && r.from < right && r.to > left;
    });
  };
  // Each band's base line (its line's, or its lowest), its lowest, its top
  // and its bottom.
  std::vector<double> bases, lowBases, tops, bottoms;
  for (size_t i = 0; i < bands.size(); ++i) {
    VQExcelRuns leaves;
    collectLeaves(bands[i], leaves);
    double base = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const auto& r : leaves)
      base = std::max(base, r->yBase()), top = std::min(top, r->yTop()), bottom = std::max(bottom, r->yBottom());
    bases.push_back(lines[i] ? baseOfLine(*lines[i]) : base);
    lowBases.push_back(base);
    tops.push_back(top);
    bottoms.push_back(bottom);
  }
  // A cell that takes lines: the row's run, which keeps the cell's text,
  // and its lines top down.
  struct Cell {
    VQExcelRunPtr kept;
    VQExcelRuns lines;
  };
  std::vector<Cell> cells;
  std::map<const VQExcelRunText*, size_t> cellOf;  // of the row being read, by its run
  // The pieces of `line` (above or below `row`) each with the cell of the
  // row it goes on, when each starts where a cell of its own does and
  // wraps onto the text below it in that cell (its next line, or the
  // row's) or on from the text above it; none otherwise.
  const auto intoCells = [&](const VQExcelRuns& row, const VQExcelRuns& line, bool above) {
    std::vector<std::pair<VQExcelRunPtr, VQExcelRunPtr>> into;  // cell, piece
    for (const VQExcelRunPtr& piece : line) {
      const auto cell = std::find_if(row.begin(), row.end(), [&](const VQExcelRunPtr& r) {
        return std::fabs(r->xLeft() - piece->xLeft()) <= SameStartTolerance(*r, *piece);
      });
      if (cell == row.end() || (!into.empty() && into.back().first == *cell)) return decltype(into){};
      // A line above stands within its cell's column: one across the
      // row's next cells is a line of its own (a head over the row).
      const auto nextCell = std::next(cell);
      if (above && nextCell != row.end() && piece->xRight() > (*nextCell)->xLeft()) return decltype(into){};
      const auto at = cellOf.find(cell->get());
      const VQExcelRunText& next = at == cellOf.end() ? **cell
                                   : above            ? *cells[at->second].lines.front()
                                                      : *cells[at->second].lines.back();
      const VQExcelRunText& upper = above ? *piece : next;
      const VQExcelRunText& lower = above ? next : *piece;
      // (The column's widest text ends short of its cell's edge, and a
      // word's width is told from its line's: a word an em short of that
      // text's end may still not have fitted.)
      if (!lower.rPr.isSameToRPr(upper.rPr) ||
          startsAfresh(upper, lower, columns.widestFrom(**cell) + kRuleReach - lower.rPr.sz))
        return decltype(into){};
      into.emplace_back(*cell, piece);
    }
    return into;
  };
  const auto take = [&](const std::vector<std::pair<VQExcelRunPtr, VQExcelRunPtr>>& into, bool above) {
    for (const auto& [cell, piece] : into) {
      const auto [at, added] = cellOf.try_emplace(cell.get(), cells.size());
      if (added) cells.push_back({cell, {cell}});
      VQExcelRuns& cellLines = cells[at->second].lines;
      cellLines.insert(above ? cellLines.begin() : cellLines.end(), piece);
    }
  };
  // The row being read (its first line's pieces), how far below the band
  // before it its top stands, and where its last line is (its lowest base
  // line and its bottom).
  const VQExcelRuns* row = nullptr;
  double rowGap = NAN, lastBase = NAN, lastBottom = NAN;
  std::vector<bool> joined(bands.size(), false), tookLines(bands.size(), false);
  size_t rowBand = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    VQPageClock::Check();
    if (row && lines[i] && row->size() >= 2 && lines[i]->size() < row->size()) {
      const VQExcelRuns& line = *lines[i];
      const double gap = tops[i] - lastBottom;
      const bool figureAlone =
          std::count_if(row->begin(), row->end(), [&](const VQExcelRunPtr& cell) {
            return isFigure(cell->text) && std::none_of(line.begin(), line.end(), [&](const VQExcelRunPtr& p) {
                     return p->xLeft() < cell->xRight() && p->xRight() > cell->xLeft();
                   });
          }) >= static_cast<std::ptrdiff_t>(kFiguresOfARow);
      // (A line that the band after it stands closer above is the first of
      // that band's cell, the next row's other cells centred on it.)
      const bool nextCloser = i + 1 < bands.size() && lines[i + 1] && lines[i + 1]->size() > line.size() &&
                              tops[i + 1] - bottoms[i] + kRowRoomAtLeast < gap;
      const bool near = bases[i] > lastBase && !nextCloser &&
                        (gap + kRowRoomAtLeast < rowGap || (figureAlone && gap <= rowGap + kRowRoomAtLeast)) &&
                        bases[i] - lastBase < kMostCellLinePitchEm * line.front()->rPr.sz &&
                        !ruledBetween(lastBase, line.front()->yTop(), line.front()->xLeft(), line.back()->xRight());
      if (const auto into = near ? intoCells(*row, line, false) : decltype(intoCells(*row, line, false)){};
          !into.empty()) {
        take(into, false);
        joined[i] = true;
        tookLines[rowBand] = true;
        lastBase = lowBases[i], lastBottom = bottoms[i];
        continue;
      }
    }
    // The band starts a row of its own; the lines just above it that its
    // cells run on from go on those cells, nearest first: closer above it
    // than below the band before them.
    row = lines[i] ? &*lines[i] : nullptr;
    rowBand = i;
    cellOf.clear();
    size_t top = i;
    // (Lines one cell's line pitch apart go on it while the gap above the
    // first of them is wider, a row's padding.)
    std::vector<std::pair<size_t, VQExcelRunPtr>> undecided;  // line, piece taken
    for (size_t j = i; row && row->size() >= 2 && j-- > 1 && i - j <= kMostLinesAboveRow;) {
      if (!lines[j] || joined[j] || tookLines[j] || lines[j]->size() >= row->size()) break;
      const VQExcelRuns& line = *lines[j];
      const double below = tops[top] - bottoms[j], above = tops[j] - bottoms[j - 1];
      if (!(tops[top] > tops[j] && tops[top] - tops[j] < kMostCellLinePitchEm * line.front()->rPr.sz &&
            below <= above + kSameLine) ||
          ruledBetween(line.front()->yBottom(), tops[top], line.front()->xLeft(), line.back()->xRight()))
        break;
      const auto into = intoCells(*row, line, true);
      if (into.empty()) break;
      take(into, true);
      joined[j] = true;
      top = j;
      for (const auto& taken : into) undecided.emplace_back(j, taken.second);
      if (below + kRowRoomAtLeast < above) undecided.clear();
    }
    for (const auto& [j, piece] : undecided) {
      joined[j] = false;
      for (auto& cell : cells) std::erase(cell.lines, piece);
      top = std::max(top, j + 1);
    }
    rowGap = top > 0 ? tops[top] - bottoms[top - 1] : NAN;
    lastBase = lowBases[i], lastBottom = bottoms[i];
  }
  for (const Cell& cell : cells) {
    trimWrappedLineEnds(cell.lines);
    const VQExcelRunPtr merged = S::MergeWrappedLines(cell.lines);
    // The row keeps the cell's run where the lines were read.
    if (merged != cell.kept) *cell.kept = *merged;
  }
  size_t kept = 0;
  for (size_t i = 0; i < bands.size(); ++i) {
    if (joined[i]) continue;
    if (kept != i) bands[kept] = std::move(bands[i]);
    ++kept;
  }
  bands.resize(kept);
}
}  // namespace

void VQExcelPage::typesetRunTexts() {
  const int option = manager_.OverlapTextOption();
  {
    const std::vector<VQInkBand> lines = inkLines();
    ruleColumnsOfRowsRuledAcross(lines);
    unruledGutters = VQGutterRulesOfUnruledColumns(lines);
  }
  splitRunsAtGaps();
  joinRuledCells();
  VQExcelRuns runs = S::SortRunTextsByY(S::SortRunTextsByX(allRunTextArray));
  std::vector<VQExcelTempGroup> rowPass = rowPassOf(cutBands(runs), option, cellEdges());
  joinWrappedLinesOfRows(rowPass, rules);
  allRunTextArray.clear();
  for (const auto& band : rowPass) collectLeaves(band, allRunTextArray);

  // Column pass over the joined runs, starting with blocks; no joining.
  runs = S::SortRunTextsByX(S::SortRunTextsByY(allRunTextArray));
  std::vector<VQExcelTempGroup> colPass = cutBlocks(runs);
  // (A group of one run is a leaf: its groups would be it alone.)
  for (auto& block : colPass) {
    VQPageClock::Check();
    if (block.runTexts.size() < 2) continue;
    block.runTexts = S::SortRunTextsByY(block.runTexts);
    block.subGroups = cutBands(block.runTexts);
    for (auto& band : block.subGroups) {
      if (band.runTexts.size() < 2) continue;
      band.runTexts = S::SortRunTextsByX(band.runTexts);
      band.subGroups = cutBlocks(band.runTexts);
      for (auto& inner : band.subGroups) {
        if (inner.runTexts.size() < 2) continue;
        inner.runTexts = S::SortRunTextsByY(inner.runTexts);
        inner.subGroups = cutBands(inner.runTexts);
      }
    }
  }

  uint64_t m = 0, a = 1;
  for (const auto& band : rowPass) {
    rowSide(band, m, a);
    a = m;
  }
  m = 0, a = 1;
  for (const auto& block : colPass) {
    colSide(block, m, a);
    a = m;
  }
  correctColumnNumber(0);
  readRowsRightToLeft();
  caculateRunTextMergeLength();
}

VQExcelUprightRules VQExcelPage::cellEdges() const {
  VQExcelUprightRules edges(rules);
  for (const auto& gutter : unruledGutters) edges.add(gutter);
  return edges;
}

VQExcelRunPtr VQExcelPage::runTextAtRow(uint64_t row, uint64_t column) const {
  for (const auto& r : allRunTextArray)
    if (r->rowIndex == row && r->columnIndex == column) return r;
  return nullptr;
}

namespace {
// `runs` in groups of one `index` each, the groups in the order of their
// first runs and each in the order of `runs`: one pass, where taking out
// each group from the runs left went through them all once a group.
std::vector<VQExcelRuns> groupedBy(const VQExcelRuns& runs, uint64_t VQExcelRunText::*index) {
  std::vector<VQExcelRuns> out;
  std::unordered_map<uint64_t, size_t> groupOf;
  for (const auto& r : runs) {
    const auto [at, added] = groupOf.try_emplace((*r).*index, out.size());
    if (added) out.emplace_back();
    out[at->second].push_back(r);
  }
  return out;
}
}  // namespace

std::vector<VQExcelRuns> VQExcelPage::creatRowArray() const {
  return groupedBy(S::SortRunTextsByY(S::SortRunTextsByX(allRunTextArray)), &VQExcelRunText::rowIndex);
}

std::vector<VQExcelRuns> VQExcelPage::creatColumnArray() const {
  return groupedBy(S::SortRunTextsByX(S::SortRunTextsByY(allRunTextArray)), &VQExcelRunText::columnIndex);
}

void VQExcelPage::correctColumnNumber(int level) {
  // A run that starts right of everything else in its column and whose
  // centre lies past the next column's start belongs to a later column, but
  // only where that cell is free: two texts never share a cell by moving.
  std::set<std::pair<uint64_t, uint64_t>> occupied;
  for (const auto& r : allRunTextArray) occupied.emplace(r->rowIndex, r->columnIndex);
  for (; level <= 20; ++level) {
    VQPageClock::Check();
    const auto cols = creatColumnArray();
    if (cols.size() < 2) return;
    bool changed = false;
    for (size_t k = 0; k + 1 < cols.size(); ++k) {
      double minRight = std::numeric_limits<double>::max(), maxLeft = std::numeric_limits<double>::lowest();
      double nextLeft = std::numeric_limits<double>::max();
      for (const auto& r : cols[k]) minRight = std::min(minRight, r->xRight()), maxLeft = std::max(maxLeft, r->xLeft());
      for (const auto& r : cols[k + 1]) nextLeft = std::min(nextLeft, r->xLeft());
      for (const auto& r : cols[k]) {
        // Rules put a ruled cell's text in its column.
        if (r->ruledColumn) continue;
        if (r->xLeft() >= maxLeft && r->xLeft() > minRight && r->xLeft() + r->textWidth / 2 > nextLeft &&
            !occupied.count({r->rowIndex, r->columnIndex + 1})) {
          occupied.erase({r->rowIndex, r->columnIndex});
          r->columnIndex += 1;
          occupied.emplace(r->rowIndex, r->columnIndex);
          changed = true;
        }
      }
    }
    if (!changed) return;
  }
}

// A row of cells on one line, that gaps wider than a column's part (an item
// and its amount tabs apart), is read as its line is: where the line reads
// right to left, its right-most cell is read first, and takes the first of
// the row's columns; an amount set left of its item follows the item, as
// it does in a row read left to right. A row whose right-most cell holds no
// right-to-left text (a Hebrew item left of its amount) reads from the left,
// as its table's other rows do. The cells of a ruled table keep
// their order: whether a table reads from the right its row alone does not
// tell (a table read from the left may hold Hebrew items beside their
// amounts). Nor does a row with a cell of several lines, which is no one
// line of the page.
void VQExcelPage::readRowsRightToLeft() {
  // Only a row holding right-to-left text reads so, or has its amounts read so.
  if (std::none_of(allRunTextArray.begin(), allRunTextArray.end(),
                   [](const VQExcelRunPtr& r) { return bidi::HasRightToLeft(r->text); }))
    return;
  const VQExcelUprightRules upright(rules);
  // Reading a row's amounts leaves its runs in their rows.
  const std::vector<VQExcelRuns> rows = creatRowArray();
  for (const VQExcelRuns& row : rows) readAmountsOfRowRightToLeft(row);
  for (const VQExcelRuns& row : rows) {
    std::map<uint64_t, std::vector<VQExcelRunText*>> cells;
    bool single = true;
    for (const auto& r : row) {
      single = single && !r->ruledColumn && r->lineStarts.empty() && r->lines == 1 &&
               std::fabs(r->yBase() - row.front()->yBase()) <= kSameLine;
      cells[r->columnIndex].push_back(r.get());
    }
    if (!single || cells.size() < 2) continue;
    std::vector<std::string_view> pieces;
    double right = 0;
    bool ruledApart = false, first = true;
    for (auto& [column, runs] : cells) {
      std::sort(runs.begin(), runs.end(), [](const auto* a, const auto* b) { return a->xLeft() < b->xLeft(); });
      if (!first && upright.between(right, runs.front()->xLeft(), runs.front()->yTop(), runs.front()->yBottom()))
        ruledApart = true;
      first = false;
      for (const auto* r : runs) {
        pieces.push_back(r->text);
        right = std::max(right, r->xRight());
      }
    }
    if (ruledApart || !bidi::PartsReadRightToLeft(pieces, pieces.size() - cells.rbegin()->second.size())) continue;
    std::vector<uint64_t> columns;
    for (const auto& [column, runs] : cells) columns.push_back(column);
    size_t k = columns.size();
    for (const auto& [column, runs] : cells) {
      --k;
      for (auto* r : runs) r->columnIndex = columns[k];
    }
  }
}

void VQExcelPage::readAmountsOfRowRightToLeft(const VQExcelRuns& row) {
  // The row's cells as they stand from left to right, whether a table keeps
  // them so or not: the row reads right to left where its right-most cell
  // holds right-to-left text and its left-most letter is one.
  VQExcelRuns cells = row;
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a->xLeft() < b->xLeft(); });
  std::vector<std::string_view> pieces;
  size_t rightMost = 0;
  for (size_t k = 0; k < cells.size(); ++k) {
    pieces.push_back(cells[k]->text);
    if (cells[k]->xRight() > cells[rightMost]->xRight()) rightMost = k;
  }
  if (cells.size() < 2 || !bidi::HasRightToLeft(cells[rightMost]->text) ||
      bidi::LineDirection(pieces) != bidi::Direction::RightToLeft)
    return;
  // Its amounts read in its direction, where the page paints them in it:
  // Chromium does ("\u22124.5%" painted "4.5%\u2212"), pango paints a cell
  // of figures alone left to right. The row tells which by the cells that
  // are amounts read one way only.
  const auto amount = [](const std::string& t) {
    return VQExcelNumber(t, ",", true).isNumber || VQExcelNumber(t, ".", true).isNumber;
  };
  std::vector<std::pair<VQExcelRunText*, std::string>> reads;
  int painted = 0;
  for (const auto& r : cells) {
    if (r->lines != 1 || !r->restyles.empty() || bidi::HasRightToLeft(r->text)) continue;
    std::string read = bidi::ReadingOrderInRow(r->text, bidi::Direction::RightToLeft);
    if (read == r->text) continue;
    const bool asRead = amount(read), asPainted = amount(r->text);
    painted += asRead == asPainted ? 0 : asRead ? -1 : 1;
    if (asRead) reads.emplace_back(r.get(), std::move(read));
  }
  if (painted >= 0) return;
  for (auto& [r, read] : reads) {
    r->text = std::move(read);
    r->seams.clear();
  }
}

void VQExcelPage::caculateRunTextMergeLength() {
  std::vector<double> rowTops, colLefts;
  for (const auto& g : creatRowArray()) {
    double t = std::numeric_limits<double>::max();
    for (const auto& r : g) t = std::min(t, r->yTop());
    rowTops.push_back(static_cast<float>(t));
  }
  for (const auto& g : creatColumnArray()) {
    double l = std::numeric_limits<double>::max();
    for (const auto& r : g) l = std::min(l, r->xLeft());
    colLefts.push_back(static_cast<float>(l));
  }
  // Positions do not move while spans grow, so the occupied cells are indexed
  // once. A span grows only over empty cells: a merged range hides every
  // value but its first.
  std::set<std::pair<uint64_t, uint64_t>> occupied;
  for (const auto& r : allRunTextArray) occupied.emplace(r->rowIndex, r->columnIndex);
  auto isFree = [&](uint64_t row, uint64_t rows, uint64_t col, uint64_t cols) {
    for (uint64_t i = row; i <= row + rows; ++i)
      for (uint64_t k = col; k <= col + cols; ++k)
        if (occupied.count({i, k})) return false;
    return true;
  };
  for (const auto& run : allRunTextArray) {
    for (uint64_t j = run->rowIndex; j < rowTops.size(); ++j) {
      if (!(run->yBottom() > rowTops[j])) break;
      if (isFree(run->rowIndex + run->rowLength + 1, 0, run->columnIndex, run->columnLength)) run->rowLength += 1;
    }
    for (uint64_t k = run->columnIndex; k < colLefts.size(); ++k) {
      if (!(run->xRight() > colLefts[k])) break;
      if (isFree(run->rowIndex, run->rowLength, run->columnIndex + run->columnLength + 1, 0)) run->columnLength += 1;
    }
  }
}

std::vector<VQExcelStringItemPtr> VQExcelPage::getStringItemsFromRuns(const VQExcelRuns& runs) const {
  std::vector<VQExcelStringItemPtr> items;
  // The items by their cell.
  std::map<std::pair<uint64_t, uint64_t>, size_t> itemAt;
  for (const auto& r : runs) {
    const auto [at, added] = itemAt.try_emplace({r->rowIndex, r->columnIndex}, items.size());
    if (!added) {
      items[at->second]->runArray.push_back(r);
      continue;
    }
    auto item = std::make_shared<VQExcelStringItem>();
    item->rowIndex = r->rowIndex;
    item->columnIndex = r->columnIndex;
    item->runArray.push_back(r);
    items.push_back(std::move(item));
  }
  std::vector<VQExcelStringItemPtr> out;
  for (auto& i : items) {
    bool text = false;
    for (const auto& r : i->runArray) text = text || !VQExcelManager::isBlankSpace(r->text);
    if (text) out.push_back(std::move(i));
  }
  return out;
}

VQExcelCellPtr VQExcelPage::createCellWithStringItem(const VQExcelStringItemPtr& item,
                                                     const VQExcelNumberReading& reading) {
  if (!item) return nullptr;
  auto cell = std::make_shared<VQExcelCell>();
  cell->stringItem = item;
  // Only what one line of the page sets as one number is a number: digits of
  // lines joined into one cell (page numbers down an index) are not.
  if (manager_.isNeedValidNumbers() && reading.numbers && item->runArray.size() == 1 &&
      item->runArray.front()->lines == 1) {
    VQExcelRunText& run = *item->runArray.front();
    const std::string& convention =
        reading.thousandSepartor.empty() ? manager_.thousandSepartor : reading.thousandSepartor;
    VQExcelNumber number(run.text, convention, reading.amounts);
    if (number.isNumber) {
      const int fill = style_.getFillIdWithCellFrame(item->itemInfo.textBoxRect(), manager_);
      cell->cellValue = number.readNumber;
      cell->dataType.assign(1, 'n');  // assigning the literal trips a false -Wrestrict in GCC 12
      cell->styleIndex = style_.styleIndexFrom(run, number, fill, manager_);
      cell->isCompleted = true;
      return cell;
    }
  }
  VQExcelSharedItem shared;
  const std::vector<std::string> texts = item->runTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    const VQExcelRunText& run = *item->runArray[i];
    auto pieces = run.styledPieces();
    // The blank put between two runs of the cell goes before the first piece.
    pieces.front().first.insert(0, texts[i], 0, texts[i].size() - run.text.size());
    for (auto& [text, property] : pieces) shared.push_back(VQExcelSharedRun{std::move(text), std::move(property)});
  }
  cell->cellValue = fmt::format("{}", sharedStrings_.collectStringItems({shared}));
  cell->isText = true;
  return cell;
}

namespace {
// Whether `text` may read as a number at all: it has a digit and no Latin
// letter (prose, labels and identifiers are never numbers), so that most
// text is never matched against the number patterns.
bool mayBeNumber(std::string_view text) {
  bool digit = false;
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return false;
    digit = digit || (c >= '0' && c <= '9');
  }
  // Full-width digits are three bytes from U+FF10.
  return digit || text.find("\xEF\xBC") != std::string_view::npos;
}

// A cell that only stands for no amount in a column of amounts.
bool isPlaceholder(std::string_view text) {
  return text == "-" || text == "\xE2\x80\x93" || text == "\xE2\x80\x94" || text == "\xE2\x88\x92";
}

// The only text of `item` when it is one line of one run; null otherwise.
const std::string* singleLine(const VQExcelStringItem& item) {
  if (item.runArray.size() != 1 || item.runArray.front()->lines != 1) return nullptr;
  return &item.runArray.front()->text;
}

// Whether `text` shows an amount, in either convention.
bool readsAsAmount(const std::string& text) {
  return VQExcelNumber(text, ",", true).looksLikeAmount() || VQExcelNumber(text, ".", true).looksLikeAmount();
}

// The years a currency sign beside four digits may head ("EUR 2024").
constexpr int kFirstHeadedYear = 1900, kLastHeadedYear = 2100;

// Whether `text` is a currency sign and four digits of a year, and nothing
// else ("EUR 2024", "$ 2025", "2024 \u20AC"): the head of a column of that
// year's amounts, or a line naming it, as often as an amount.
bool signedYear(const std::string& text) {
  size_t first = text.find_first_of("0123456789");
  if (first == std::string::npos || text.size() - first < 4) return false;
  size_t last = first;
  while (last < text.size() && text[last] >= '0' && text[last] <= '9') ++last;
  if (last - first != 4 || text.find_first_of("0123456789", last) != std::string::npos) return false;
  const int year = std::stoi(text.substr(first, 4));
  if (year < kFirstHeadedYear || year > kLastHeadedYear) return false;
  const VQExcelNumber number(text, ",", false);
  return number.isNumber && VQExcelNumber::isCurrency(number.type) && number.decimals == 0 &&
         number.readNumber == text.substr(first, 4);
}

// The items of `items` that are a currency sign and a year (signedYear)
// with no amount beside them in their row, nor in their column besides
// them: a head row or a line of text, whose year stays text. Among
// amounts, or beside them, it is read as one. Another such item is no
// amount beside it: heads of years stand side by side in their row.
std::vector<bool> yearsOfHeads(const std::vector<VQExcelStringItemPtr>& items) {
  std::vector<bool> heads(items.size(), false);
  std::vector<size_t> years;
  for (size_t k = 0; k < items.size(); ++k)
    if (const std::string* text = singleLine(*items[k]); text && signedYear(*text)) years.push_back(k);
  if (years.empty()) return heads;
  std::vector<bool> amount(items.size(), false);
  for (size_t k = 0; k < items.size(); ++k)
    if (const std::string* text = singleLine(*items[k])) amount[k] = readsAsAmount(*text);
  for (const size_t y : years) amount[y] = false;
  for (const size_t y : years) {
    bool beside = false;
    for (size_t k = 0; k < items.size() && !beside; ++k)
      beside = k != y && amount[k] &&
               (items[k]->rowIndex == items[y]->rowIndex || items[k]->columnIndex == items[y]->columnIndex);
    heads[y] = !beside;
  }
  return heads;
}

// How each item's number is read. Per column of the grid: the convention
// (decimal point or comma) that reads every number of the column, where
// only one does ("1.234,50" has a decimal comma); where both do and read
// some number differently ("1.200"), the one that more numbers of the page
// can only be read in, else the user's choice; where none reads them all,
// the column's numbers stay text, as written. And whether the column holds
// amounts: its numbers, parentheses and en dashes included, are at least
// half of its cells from the first to the last, and they show an amount's
// look (grouping, a currency or per cent sign, decimals) or two of them are
// plain numbers. Then every number in parentheses of the column is
// negative, and none is in a column of equation numbers.
std::vector<VQExcelNumberReading> numberReadings(const std::vector<VQExcelStringItemPtr>& items,
                                                 const std::string& choice) {
  static const std::string kConventions[2] = {",", "."};
  std::vector<VQExcelNumberReading> out(items.size());
  struct Candidate {
    size_t item;
    bool fits[2];
    std::string value[2];
  };
  std::map<uint64_t, std::vector<Candidate>> byColumn;
  std::map<uint64_t, std::map<uint64_t, size_t>> rowsOf;  // column, row: item
  const std::vector<bool> headYears = yearsOfHeads(items);
  for (size_t k = 0; k < items.size(); ++k) {
    const auto& item = *items[k];
    rowsOf[item.columnIndex][item.rowIndex] = k;
    if (headYears[k]) {
      out[k].numbers = false;
      continue;
    }
    const std::string* line = singleLine(item);
    if (!line) continue;
    const std::string& text = *line;
    if (!mayBeNumber(text)) continue;
    Candidate c{k, {false, false}, {}};
    for (int v = 0; v < 2; ++v) {
      const VQExcelNumber n(text, kConventions[v], true);
      c.fits[v] = n.isNumber;
      c.value[v] = n.readNumber;
    }
    if (c.fits[0] || c.fits[1]) byColumn[item.columnIndex].push_back(std::move(c));
  }
  // Numbers that only one convention reads, over the page.
  size_t only[2] = {0, 0};
  for (const auto& [column, candidates] : byColumn)
    for (const auto& c : candidates)
      if (c.fits[0] != c.fits[1]) ++only[c.fits[0] ? 0 : 1];
  const std::string& table = only[0] > only[1] ? kConventions[0] : only[1] > only[0] ? kConventions[1] : choice;
  std::map<uint64_t, bool> wholeInParentheses;
  for (const auto& [column, candidates] : byColumn) {
    bool all[2] = {true, true}, differ = false;
    for (const auto& c : candidates) {
      for (int v = 0; v < 2; ++v) all[v] = all[v] && c.fits[v];
      differ = differ || (c.fits[0] && c.fits[1] && c.value[0] != c.value[1]);
    }
    VQExcelNumberReading reading;
    if (!all[0] && !all[1]) reading.numbers = false;
    else reading.thousandSepartor = all[0] && all[1] ? (differ ? table : choice) : kConventions[all[0] ? 0 : 1];
    if (reading.numbers) {
      size_t numbers = 0, plain = 0;
      bool look = false;
      for (const auto& c : candidates) {
        const std::string& text = items[c.item]->runArray.front()->text;
        const VQExcelNumber loose(text, reading.thousandSepartor, true);
        if (!loose.isNumber) continue;
        ++numbers;
        look = look || loose.looksLikeAmount();
        if (VQExcelNumber(text, reading.thousandSepartor, false).isNumber) ++plain;
      }
      // The column's cells from its first number to its last.
      const auto& rows = rowsOf[column];
      uint64_t first = std::numeric_limits<uint64_t>::max(), last = 0;
      for (const auto& c : candidates) {
        first = std::min(first, items[c.item]->rowIndex);
        last = std::max(last, items[c.item]->rowIndex);
      }
      size_t cells = 0, placeholders = 0;
      for (auto it = rows.lower_bound(first); it != rows.end() && it->first <= last; ++it) {
        ++cells;
        if (isPlaceholder(items[it->second]->content())) ++placeholders;
      }
      reading.amounts = (look || plain >= 2) && 2 * (numbers + placeholders) >= cells;
      // Every cell a whole number in parentheses ("(725)", "(79)"), as a
      // column of losses beside counts is written: amounts where the
      // table's other columns hold amounts (below), equation or list
      // numbers beside text.
      wholeInParentheses[column] = !reading.amounts && candidates.size() >= 2 && numbers == cells;
      for (const auto& c : candidates) {
        const std::string& text = items[c.item]->runArray.front()->text;
        const VQExcelNumber n(text, reading.thousandSepartor, true);
        if (!n.isNumber || n.negativeMark != "(" || n.decimals != 0 || n.looksLikeAmount())
          wholeInParentheses[column] = false;
      }
    }
    for (const auto& c : candidates) out[c.item] = reading;
  }
  // A column of whole numbers in parentheses holds negative amounts where
  // a column of amounts of the page shares two of its rows or more.
  for (const auto& [column, whole] : wholeInParentheses) {
    if (!whole) continue;
    const auto& mine = rowsOf[column];
    bool amid = false;
    for (const auto& [other, candidates] : byColumn) {
      if (other == column || candidates.empty() || !out[candidates.front().item].amounts) continue;
      size_t shared = 0;
      for (const auto& c : candidates) shared += mine.count(items[c.item]->rowIndex);
      amid = amid || shared >= 2;
    }
    if (amid)
      for (const auto& c : byColumn[column]) out[c.item].amounts = true;
  }
  return out;
}

// The width (points, as the column frames count them) that the number of a
// single-run item needs in its cell: its characters set in the cell's type
// (its size against the workbook's default, bold wider) and the cell's
// margins. Measured in characters, not in the page's points: the cell's face
// may be replaced by a wider one, which the workbook's character unit
// follows too.
double NumberWidth(const VQExcelStringItem& item, const VQExcelManager& manager) {
  const VQExcelRunText& run = *item.runArray.front();
  const double size = manager.isNeedDefaultFontSize() ? kVQExcelDefaultFontSize : run.rPr.sz;
  const double weight = run.rPr.b && !manager.isSpecialVersion() ? 1.15 : 1;
  const double characters = static_cast<double>(text::utf8CharacterCount(run.text));
  return (characters * size / kVQExcelWorkbookFontSize * weight + kCellMarginCharacters) * kVQExcelPointsPerCharacter;
}

// New numbers of kept rows (or columns): an old number maps to the count of
// kept numbers up to it, so ranges follow the renumbered sheet.
uint64_t renumbered(const std::vector<uint64_t>& kept, uint64_t old) {
  return static_cast<uint64_t>(std::upper_bound(kept.begin(), kept.end(), old) - kept.begin());
}
}  // namespace

void VQExcelPage::creatSheet() {
  typesetRunTexts();
  for (const auto& run : allRunTextArray) run->putInReadingOrder();
  const bool needMerge = manager_.isNeedMergeCells();
  const bool defaultWidth = manager_.isNeedDefaultColumnWidth();
  const auto items = getStringItemsFromRuns(allRunTextArray);
  uint64_t maxRow = 0, maxCol = 0;
  std::vector<VQMergedCell> merges;
  std::vector<VQExcelCellPtr> cells;
  const auto readings = numberReadings(items, manager_.thousandSepartor);
  for (size_t k = 0; k < items.size(); ++k) {
    const auto& item = items[k];
    item->calculatStringItemInfo();
    maxRow = std::max(maxRow, item->rowIndex);
    maxCol = std::max(maxCol, item->columnIndex);
    if (needMerge && (item->rowLength != 0 || item->columnLength != 0))
      merges.push_back(VQMergedCell{{item->rowIndex, item->columnIndex},
                                    {item->rowIndex + item->rowLength, item->columnIndex + item->columnLength}});
    cells.push_back(createCellWithStringItem(item, readings[k]));
  }
  merges = VQExcelFixedCrossMergedCells(merges);
  if (maxRow == 0 && maxCol == 0) return;

  std::map<uint64_t, std::vector<VQExcelCellPtr>> byRow, byCol;
  for (const auto& c : cells) {
    byRow[c->stringItem->rowIndex].push_back(c);
    byCol[c->stringItem->columnIndex].push_back(c);
  }
  std::vector<VQExcelRowPtr> rows;
  for (auto& [r, rowCells] : byRow) {
    auto row = std::make_shared<VQExcelRow>();
    row->numberOfColumns = static_cast<int64_t>(maxCol);
    row->rowIndex = r;
    row->cells = rowCells;
    double top = std::numeric_limits<double>::max(), bottom = 0;
    for (const auto& c : rowCells) {
      const auto& info = c->stringItem->itemInfo;
      top = std::min(top, info.displayY);
      if (c->stringItem->rowLength == 0) bottom = std::max(bottom, info.displayY + info.displayHeight);
    }
    row->frame = Rect{{0, top}, {0, std::max(13.5, bottom - top)}};
    row->sortCellsByColumnIndex();
    rows.push_back(row);
  }
  std::vector<VQExcelColumnPtr> cols;
  for (auto& [c, colCells] : byCol) {
    auto col = std::make_shared<VQExcelColumn>();
    col->columnIndex = c;
    col->cells = colCells;
    double left = std::numeric_limits<double>::max(), right = 0, fitted = 0, values = 0;
    for (const auto& cell : colCells) {
      const auto& item = *cell->stringItem;
      left = std::min(left, item.itemInfo.displayX);
      if (item.columnLength == 0) {
        right = std::max(right, item.itemInfo.displayX + item.itemInfo.displayWidth);
        fitted = std::max(fitted, item.itemInfo.displayWidth / item.maxFontSize() * 10);
        if (!cell->isText) values = std::max(values, NumberWidth(item, manager_));
      }
    }
    // A number does not wrap or run on into the next cell: its column is at
    // least as wide as the number set in the cell's type.
    const double width = std::max(defaultWidth ? fitted : right - left, values);
    col->frame = Rect{{left, 0}, {std::max(20.0, width), 0}};
    cols.push_back(col);
  }
  // The listed columns' left edges by their numbers, in order.
  std::map<uint64_t, double> columnLefts;
  for (const auto& col : cols) columnLefts.emplace(col->columnIndex, RectGetMinX(col->frame));
  for (const auto& c : cells) {
    if (!c->isText) continue;
    // The cell's range runs from its column's left edge to where the column
    // after its last one starts.
    const uint64_t first = c->stringItem->columnIndex, last = first + c->stringItem->columnLength;
    const auto own = columnLefts.find(first), after = columnLefts.upper_bound(last);
    const double cellLeft = own != columnLefts.end() ? own->second : 0;
    const double cellRight = after != columnLefts.end() ? after->second : 0;
    c->styleIndex = style_.getStyleIndex(*c->stringItem, cellLeft, cellRight, manager_);
  }
  if (defaultWidth) {
    std::vector<uint64_t> keptRows, keptCols;
    for (const auto& r : rows) keptRows.push_back(r->rowIndex);
    for (const auto& c : cols) keptCols.push_back(c->columnIndex);
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->setRowIndex(i + 1);
    for (size_t i = 0; i < cols.size(); ++i) cols[i]->setColumnIndex(i + 1);
    std::vector<VQMergedCell> moved;
    for (const auto& mc : merges) {
      VQMergedCell n{{renumbered(keptRows, mc.start.r), renumbered(keptCols, mc.start.c)},
                     {renumbered(keptRows, mc.end.r), renumbered(keptCols, mc.end.c)}};
      if (!(n.start == n.end)) moved.push_back(n);
    }
    merges = std::move(moved);
  }
  sheetRows = std::move(rows);
  columns = std::move(cols);
  mergeCells = std::move(merges);
}

bool VQExcelPage::WriteWorksheet(const std::string& path, const std::vector<VQExcelColumnPtr>& cols,
                                 const std::vector<VQExcelRowPtr>& rows, const std::vector<VQMergedCell>& merges,
                                 const VQExcelManager& manager) {
  auto w = XMLFileWriter::initWithPath(path);
  if (!w) return false;
  try {
    w->setPrefix("r", VQOpenXMLNameSpace::nameSpace_r());
    w->writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
    w->setPrefix("", VQOpenXMLNameSpace::nameSpace_SpreadSheetml2006Main());
    w->writeStartElementWithNamespace(VQOpenXMLNameSpace::nameSpace_SpreadSheetml2006Main(), "worksheet");
    w->writeStartElement("sheetViews");
    w->writeStartElement("sheetView");
    w->writeAttribute("tabSelected", "1");
    w->writeAttribute("workbookViewId", "0");
    w->writeStartElement("selection");
    w->writeAttribute("activeCell", "A1");
    w->writeAttribute("sqref", "A1");
    w->writeEndElement();
    w->writeEndElement();
    w->writeEndElement();
    w->writeStartElement("sheetFormatPr");
    w->writeAttribute("defaultRowHeight", "18.000000");
    w->writeAttribute("defaultColWidth", "15.000000");
    w->writeEndElement();
    if (!cols.empty()) {
      w->writeStartElement("cols");
      for (const auto& c : cols) c->writeXML(*w, manager);
      w->writeEndElement();
    }
    w->writeStartElement("sheetData");
    for (const auto& r : rows) r->writeXML(*w, manager);
    w->writeEndElement();
    if (!merges.empty()) {
      w->writeStartElement("mergeCells");
      for (const auto& m : merges) {
        w->writeStartElement("mergeCell");
        w->writeAttribute("ref", m.mergerCellInfo());
        w->writeEndElement();
      }
      w->writeEndElement();
    }
    w->writeStartElement("pageMargins");
    for (const char* k : {"left", "right", "top", "bottom", "header", "footer"}) w->writeAttribute(k, "0");
    w->writeEndElement();
    w->writeEndDocument();
    w->closeFile();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool VQExcelPage::writeSheetXML() const {
  return WriteWorksheet(sheetXMLPath_, columns, sheetRows, mergeCells, manager_);
}

namespace {
// Fields holding a separator, a line break or a quotation mark are quoted,
// with inner quotation marks doubled, so every field reads back as written.
std::string csvField(const std::string& v) {
  if (v.find_first_of("\n\r\t;,\"") == std::string::npos) return v;
  std::string s = "\"";
  for (char c : v) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}
}  // namespace

std::optional<std::string> VQExcelPage::creatCSV() {
  typesetRunTexts();
  for (const auto& run : allRunTextArray) run->putInReadingOrder();
  const auto items = getStringItemsFromRuns(allRunTextArray);
  uint64_t maxRow = 0;
  for (const auto& i : items) maxRow = std::max(maxRow, i->rowIndex);
  if (maxRow == 0) return std::nullopt;
  std::map<uint64_t, std::vector<VQExcelStringItemPtr>> byRow;
  for (const auto& i : items) byRow[i->rowIndex].push_back(i);
  std::string text;
  for (uint64_t r = 1; r <= maxRow; ++r) {
    auto& row = byRow[r];
    std::stable_sort(row.begin(), row.end(),
                     [](const auto& a, const auto& b) { return a->columnIndex < b->columnIndex; });
    uint64_t prev = 1;
    for (const auto& i : row) {
      if (i->columnIndex > prev) text.append(i->columnIndex - prev, '\t');
      prev = i->columnIndex;
      text += csvField(i->content());
    }
    text += '\n';
  }
  return text;
}

}  // namespace vq
