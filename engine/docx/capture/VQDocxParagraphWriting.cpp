// The paragraph's write groups and its w:p output.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/VQConverterUtilities.h"
#include "docx/capture/VQDocxParagraph.h"
#include "docx/capture/VQDocxReadingOrder.h"
#include "docx/capture/VQDocxRunTab.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/docx/VQDocxEquality.h"
#include "office/docx/VQDocxUtilities.h"
#include "platform/text/FaceAdvances.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/TextShaping.h"
#include "platform/text/Utf8.h"

namespace vq {

namespace {

using RunGroup = VQDocxParagraph::RunGroup;

std::shared_ptr<VQDocxRunText> asText(const std::shared_ptr<VQDocxRun>& run) { return RunOfClass<VQDocxRunText>(run); }

bool isTab(const std::shared_ptr<VQDocxRun>& run) { return RunOfClass<VQDocxRunTab>(run.get()) != nullptr; }

// A lone letter a little apart from the next run is letter-spaced text when
// the gap is under half a blank. Where the blank comes out wider than this
// (a face whose own blank is not known, measured in a stand-in with a wide
// one), the width of a usual blank is taken instead: a one-syllable Hangul
// word would otherwise lose the blank after it.
constexpr double kMostLetterSpacingBlankEm = 0.35;

// After the punctuation that ends a sentence or a clause, typesetters
// widen the blank; up to this many blanks it is still one blank, not a tab.
constexpr double kMostPunctuationGapBlanks = 2.5;

bool endsWithPunctuation(const std::string& text) {
  return !text.empty() && std::string_view(".,;:!?").find(text.back()) != std::string_view::npos;
}

// True when the group's last run comes after text of its line: a run that
// starts the line or follows a tab ("1.", "A.") is a label, whose gap is
// kept as a tab.
bool followsText(const RunGroup& group) { return group.size() >= 2 && !isTab(group[group.size() - 2]); }

// A label ("1.", "A.", a bullet) starting the line keeps its gap as a tab
// even where the gap is no wider than words of a phrase are set apart.
bool isLineLabel(const RunGroup& group, const std::string& text) {
  return !followsText(group) && (endsWithPunctuation(text) || text::utf8CharacterCount(text) == 1);
}

bool endsWithBlank(const std::string& text) {
  return !text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r');
}

// The groups with every text run copied: leader repair and slack change the
// text runs, and those changes belong to one write, not to the paragraph.
std::vector<RunGroup> copiedGroups(const std::vector<RunGroup>& groups) {
  std::vector<RunGroup> out;
  out.reserve(groups.size());
  for (const auto& group : groups) {
    RunGroup copy;
    copy.reserve(group.size());
    for (const auto& run : group) {
      if (auto text = asText(run)) copy.push_back(text->clone());
      else copy.push_back(run);
    }
    out.push_back(std::move(copy));
  }
  return out;
}

// The leader kind a run's text draws, as an underline code; 0 for none.
int leaderKind(const std::string& text) {
  if (text.find("__") != std::string::npos) return 1;
  if (text.find("==") != std::string::npos) return 2;
  if (text.find("..") != std::string::npos) return 4;
  if (text.find("._") != std::string::npos) return 6;
  return 0;
}

// The spacing of the text runs of groups that a write changes in nothing
// else, given back when it goes: none is kept (and the groups are to be
// copied) where a run draws a leader or stands in the groups twice.
class SpacingKept {
 public:
  explicit SpacingKept(const std::vector<RunGroup>& groups) {
    for (const auto& group : groups)
      for (const auto& run : group)
        if (auto* text = RunOfClass<VQDocxRunText>(run.get())) {
          if (leaderKind(text->runText()) != 0) return;
          kept_.emplace_back(text, text->outsideSpacing);
        }
    std::vector<VQDocxRunText*> runs;
    runs.reserve(kept_.size());
    for (const auto& [text, spacing] : kept_) runs.push_back(text);
    std::sort(runs.begin(), runs.end());
    if (std::adjacent_find(runs.begin(), runs.end()) != runs.end()) return;
    holds_ = true;
  }
  ~SpacingKept() {
    if (holds_)
      for (const auto& [text, spacing] : kept_) text->outsideSpacing = spacing;
  }
  SpacingKept(const SpacingKept&) = delete;
  SpacingKept& operator=(const SpacingKept&) = delete;
  bool holds() const { return holds_; }

 private:
  std::vector<std::pair<VQDocxRunText*, double>> kept_;
  bool holds_ = false;
};

// Dots, rules and underscores that the PDF draws over (or through) other
// text make a leader: the drawn leader text goes and the text it covers is
// underlined in the leader's kind instead.
void fixLeaders(std::vector<RunGroup>& groups) {
  std::vector<std::shared_ptr<VQDocxRunText>> leaders, tight;
  int kind = 0;
  for (const auto& group : groups) {
    for (const auto& run : group) {
      auto text = asText(run);
      if (!text) continue;
      if (const int k = leaderKind(text->runText())) {
        leaders.push_back(text);
        kind = k;
      } else if (text->outsideSpacing < 0.6f * text->textWidth) {
        tight.push_back(text);
      }
    }
  }
  if (leaders.empty()) return;
  for (const auto& run : tight) {
    const double limit = std::min(run->textWidth - 0.1, 5.0);
    double total = 0;
    bool hit = false;
    for (const auto& leader : leaders) {
      if (!RectIntersectsRect(leader->ctmInfo.frame, run->ctmInfo.frame)) continue;
      if (!(RectIntersection(leader->ctmInfo.frame, run->ctmInfo.frame).size.width > limit)) continue;
      leader->setRunText(" ");
      total += leader->textWidth;
      hit = true;
    }
    if (!hit) continue;
    run->mutableRProperty().u = kind;
    run->outsideSpacing += total;
    if (run->outsideSpacing > 0) run->outsideSpacing = 0;
  }
}

// The most a reader condenses a character by, in ems of its type size.
constexpr double kMostCondensedEm = 0.16;

// The condensing a reader drops in the group, moved (when `apply`) onto the
// runs that can take more, in proportion to the room each has left; answers
// what finds no room. The group is taken a stretch between tabs at a time:
// a tab stop sets the text after it wherever the text before it ends.
double shareOutCondensing(const RunGroup& group, bool apply) {
  double left = 0;
  auto from = group.begin();
  while (from != group.end()) {
    const auto to = std::find_if(from, group.end(), isTab);
    double dropped = 0, rooms = 0;
    std::vector<std::pair<VQDocxRunText*, double>> takers;
    for (auto it = from; it != to; ++it) {
      auto* text = RunOfClass<VQDocxRunText>(it->get());
      if (!text) continue;
      const size_t count = text::utf8CharacterCount(text->runText());
      const double size = std::isfinite(text->rProperty().sz) ? std::max(0.0, double{text->rProperty().sz}) : 0.0;
      const double most = count >= 2 ? kMostCondensedEm * size * static_cast<double>(count - 1) : 0.0;
      double spacing = std::isfinite(text->outsideSpacing) ? text->outsideSpacing : 0.0;
      if (spacing < -most) {
        dropped += -most - spacing;
        spacing = -most;
        if (apply) text->outsideSpacing = spacing;
      }
      const double room = most + spacing;
      if (room > 0 && count >= 2) {
        // Only a change needs to know who takes it.
        if (apply) takers.emplace_back(text, room);
        rooms += room;
      }
    }
    if (dropped > 0) {
      const double taken = std::min(dropped, rooms);
      left += dropped - taken;
      if (apply && taken > 0)
        for (const auto& [text, room] : takers) text->outsideSpacing -= taken * room / rooms;
    }
    from = to == group.end() ? to : std::next(to);
  }
  return left;
}

// A line of text is at least this high, or as high as its largest type
// where that is smaller.
constexpr double kLeastTextLine = 5;

// The largest type of the groups' text, or 5 pt where they hold none that
// gives a size.
double largestTypeSize(const std::vector<VQDocxParagraph::RunGroup>& groups) {
  double largest = 0;
  for (const auto& group : groups)
    for (const auto& run : group)
      if (const auto* text = RunOfClass<VQDocxRunText>(run.get()))
        if (std::isfinite(text->rProperty().sz)) largest = std::max(largest, double{text->rProperty().sz});
  return largest > 0 ? largest : 5.0;
}

// The line's left edge against the content's for right-aligned text (its
// slack lies on the left), the lines' widths for centred text, and the right
// edges for everything else.
double lineSlack(int jc, const Rect& line, const Rect& content) {
  if (jc == 2) return line.size.width - content.size.width;
  if (jc == 1) return RectGetMinX(content) - RectGetMinX(line);
  return RectGetMaxX(line) - RectGetMaxX(content);
}

bool isBlankText(const std::string& text) { return !text.empty() && text.find_first_not_of(' ') == std::string::npos; }

// A justified line's blanks carry the page's stretch as spacing, which sets
// the line as wide as the measure: a reader that sets it a hair wider (its
// own rounding and kerning, a column that starts a fraction of a point to
// the right) breaks it a word early, and the paragraph takes a line more.
// Up to this much of the stretch is left to the reader's justification,
// which gives it back to the blanks, over the point the measure already
// holds beyond the lines. More would move every justified word off the
// page's place (the reader gives each blank the same back); it is far less
// than a blank and a letter, so the next line's first word never comes up.
constexpr double kJustifiedLineRoom = 0.5;

// True when a line holds writing that breaks between any two characters
// (Chinese, Japanese, Korean) or letters that join (Arabic): a reader sets
// such text by rules of its own, not only by the spacing written.
bool setBeyondSpacing(const RunGroup& group) {
  for (const auto& run : group) {
    const auto* text = RunOfClass<VQDocxRunText>(run.get());
    if (!text) continue;
    const std::u32string characters = text::utf8ToCodePoints(text->runText());
    if (std::any_of(characters.begin(), characters.end(), VQConverterUtilities::BreaksWithoutBlank) ||
        text::HasJoiningLetters(text->runText()))
      return true;
  }
  return false;
}

// Takes up to kJustifiedLineRoom of the spacing that widens the line's
// blanks off them, in proportion to each one's. A line of writing that
// breaks between any two characters (Chinese, Japanese, Korean) keeps it:
// the reader spreads its room between the characters too, off the page's
// places; so does one of letters that join (Arabic), whose joins it may
// stretch.
void leaveRoomInJustifiedLine(RunGroup& group) {
  if (setBeyondSpacing(group)) return;
  double widened = 0;
  std::vector<VQDocxRunText*> blanks;
  for (const auto& run : group) {
    auto* text = RunOfClass<VQDocxRunText>(run.get());
    if (!text) continue;
    if (!isBlankText(text->runText()) || !(text->outsideSpacing > 0)) continue;
    blanks.push_back(text);
    widened += text->outsideSpacing;
  }
  if (!(widened > 0) || !std::isfinite(widened)) return;
  const double share = std::min(kJustifiedLineRoom, widened) / widened;
  for (auto* blank : blanks) blank->outsideSpacing -= blank->outsideSpacing * share;
}

// One left stop per tab run, measured from the column's left edge. In a
// paragraph that reads right to left the stops are measured from the
// column's right edge, and a "left" stop is where the text after the tab
// starts on its right: that text, read from the right, is the text that
// stood left of the tab's gap as painted, and its right end is where the
// gap starts.
std::vector<VQDocx_Tab> tabStops(const std::vector<RunGroup>& groups, const Rect& column, bool rightToLeft) {
  std::vector<VQDocx_Tab> stops;
  for (const auto& group : groups) {
    for (const auto& run : group) {
      auto tab = RunOfClass<VQDocxRunTab>(run);
      if (!tab) continue;
      VQDocx_Tab stop{};
      VQDocxSetText(stop.leader, "none");
      VQDocxSetText(stop.val, "left");
      const double pos =
          rightToLeft ? RectGetMaxX(column) - (tab->tabPostion - tab->tabWidth) : tab->tabPostion - column.origin.x;
      stop.pos = static_cast<float>(std::isfinite(pos) ? pos : 0);
      stops.push_back(stop);
    }
  }
  return stops;
}

// The size of the largest text that stands on the base line; 0 when none does.
double sizeOnBaseLine(const VQDocxRunText::Array& runs, double baseLine) {
  double size = 0;
  for (const auto& run : runs)
    if (std::fabs(run->ctmInfo.yBase - baseLine) < 0.5) size = std::max<double>(size, run->rProperty().sz);
  return size;
}

// A drop capital merged into the first line of its paragraph stands on a
// base line lines below the line's own: it is written lowered by as much,
// where it would otherwise rise above the line, its foot on the line's
// base line. Only a letter far larger than the line's text (`textSize`,
// that on the base line) is one; raised and lowered small print keeps its
// own marks.
//
// Text that stands on a base line of its own beside a line's words (a
// heading level with the last line of the column before it, a label beside
// a line of another block) is written raised or lowered to it: a reader sets
// every run of a line on the line's base line. Small print off the base line
// is a mark, and raised and lowered marks and drop capitals are moved
// already; less than a point is the page's jitter.
//
// The position a run of the line is written at for either reason; none
// where it keeps its own. A run's answer depends on that run alone.
std::optional<float> positionOnLine(const VQDocxRunText& run, double baseLine, double textSize) {
  const VQDocx_RPr& r = run.rProperty();
  const double below = run.ctmInfo.yBase - baseLine;
  if (r.scrpit == 0 && r.sz >= 2 * textSize && below > 0.5 * textSize) return static_cast<float>(-below);
  if (r.scrpit != 0 || r.position != 0 || r.sz < 0.8 * textSize) return std::nullopt;
  const double raise = baseLine - run.ctmInfo.yBase;
  if (!std::isfinite(raise) || std::fabs(raise) < 1) return std::nullopt;
  return static_cast<float>(raise / VQDocxPositionShiftPerPoint(run));
}

// The blank between a word of a typewriter face and one of another (a
// command named within a sentence): the page's gap is a blank of the
// sentence's face, narrower than the typewriter's. Appended to the word
// before it, the wide blank would be squeezed into the gap by condensing
// that word's letters; a blank of its own in the face of the word after it
// fits the gap as it is. None where the word before sets a blank that fits,
// or the word after none narrow enough.
std::shared_ptr<VQDocxRunText> blankInFaceAfter(const VQDocxRunText& before, const VQDocxRunText& after, double gap) {
  // The blank as the reader will show it in that face.
  double width = after.spaceWidth;
  if (!after.fittedFontName().empty()) {
    const VQConverterUtilities::MeasuredText m =
        VQDocxRunText::MeasureAsPainted(" ", after.fittedFontName(), after.rProperty().sz);
    if (m.exact && m.width > 0) width = m.width;
  }
  if (!(before.spaceWidth > gap) || !(width > 0) || !(width <= gap + 0.5) || !std::isfinite(gap)) return nullptr;
  const std::string face(VQDocxText(before.rProperty().rFonts.ascii));
  if (face == VQDocxText(after.rProperty().rFonts.ascii) || !VQDocxIsMonospacedFace(face)) return nullptr;
  auto blank = std::make_shared<VQDocxRunText>();
  blank->setRunText(" ");
  blank->spaceWidth = width;
  blank->textWidth = width;
  blank->isAnnotion = after.isAnnotion;
  blank->pdfScanIndex_BegainText = before.pdfScanIndex_BegainText;
  blank->pdfScanIndex_ShowText = before.pdfScanIndex_ShowText;
  blank->setPdfScanIndex(before.pdfScanIndex() + before.pdfScanLength);
  blank->pdfScanLength = 1;
  VQDocx_RPr blankProperty = after.rProperty();
  blankProperty.spacing = 0;
  blank->setRProperty(blankProperty);
  // It fills the gap, over the height of the text after it.
  VQPDF_CTMInfo placed = after.ctmInfo;
  const Rect f = after.ctmInfo.frame;
  const double x = before.ctmInfo.xRight;
  placed.frame = RectMake(x, f.origin.y, gap, f.size.height);
  placed.xLeft = x;
  placed.xRight = x + gap;
  placed.topLeft = PointMake(x, f.origin.y);
  placed.bottomLeft = PointMake(x, f.origin.y + f.size.height);
  blank->ctmInfo = placed;
  return blank;
}

// How far, in twentieths of a point, a character may stand from where the
// page has it once runs are written as one: about what rounding a run's
// spacing to whole twentieths already moves a ten-letter word's end by, and
// no more than a fortieth of the type's size.
constexpr double kMostFoldShiftTwentieths = 5;
constexpr double kMostFoldShiftEm = 0.025;

// What folding asks of a text run, read once for the group: its characters,
// the spacing it is written with (a character's, in points and in the
// twentieths written), and whether it may be written in one run with its
// neighbours: text in a script that is neither shaped nor set right to left,
// spaced out or condensed by less than a twentieth of a point a character
// (which the written twentieths round down to one, where a face fitted to
// the page's width measures a hair wider). Text condensed more keeps its
// runs: where they end decides which character a reader leaves uncondensed.
struct FoldRun {
  std::shared_ptr<VQDocxRunText> text;  // none for runs of other kinds
  double count = 0;
  double spacing = 0;
  double written = 0;
  bool foldable = false;
  VQDocx_RPr rPr;  // as written, for foldable runs

  explicit FoldRun(const std::shared_ptr<VQDocxRun>& run) : text(asText(run)) {
    if (!text) return;
    count = static_cast<double>(text::utf8CharacterCount(text->runText()));
    spacing = text->writtenCharacterSpacing();
    written = VQDocxUtilities::SpacingTwentieths(static_cast<float>(spacing));
    foldable = !text->runText().empty() && !text->rProperty().rtl && !text::NeedsShaping(text->runText()) &&
               std::isfinite(written) && spacing * 20 > -1;
    if (foldable) rPr = text->writtenRProperty();
  }
};

// How far a run's characters are moved, in twentieths, by `spacing` a
// character over `count` of them, up to its `upTo`th: condensing leaves a
// run's last character alone in one reader (`lastAlone`), and applies to
// every character in another.
double spacingUpTo(double spacing, double upTo, double count, bool lastAlone) {
  return lastAlone && spacing < 0 && upTo >= count && count >= 2 ? spacing * (count - 1) : spacing * upTo;
}

// A stretch of runs being joined: at each run's end, the characters so far
// and where the page has that end against the glyphs' own advances (in
// twentieths, as each run's own spacing sets it, unrounded).
struct FoldSpan {
  std::vector<std::pair<double, double>> ends;
  // The spacing the runs are written with, in all, in either reader.
  double writtenLastAlone = 0, writtenEvery = 0;

  void add(const FoldRun& run) {
    const double n = run.count;
    const double count = ends.empty() ? 0 : ends.back().first;
    const double at = ends.empty() ? 0 : ends.back().second;
    ends.emplace_back(count + n, at + spacingUpTo(run.spacing * 20, n, n, true));
    writtenLastAlone += spacingUpTo(run.written, n, n, true);
    writtenEvery += spacingUpTo(run.written, n, n, false);
  }
  // True when `spacing` sets the span exactly as wide as the runs' own
  // spacings do.
  bool keepsWidth(double spacing) const {
    const double count = ends.back().first;
    return spacingUpTo(spacing, count, count, true) == writtenLastAlone &&
           spacingUpTo(spacing, count, count, false) == writtenEvery;
  }

  // The farthest any run's end then stands from the page's, `drift` being
  // how far the span's start already does, in either reader.
  double farthestShift(double spacing, double drift) const {
    const double count = ends.back().first;
    double shift = std::fabs(drift);
    for (const bool lastAlone : {true, false})
      for (const auto& [n, at] : ends)
        shift = std::max(shift, std::fabs(drift + spacingUpTo(spacing, n, count, lastAlone) - at));
    return shift;
  }
};

// The runs of one line (or a stretch of it between tabs) written as few runs
// as their look allows: neighbours written alike but for their character
// spacing (a word and the blank after it, each fitted to the page's width)
// become one run whose one spacing sets every character within a fraction
// of a point of where the page has it, whether a reader condenses a run's
// last character or not. `drift` carries, in twentieths, how far the
// written text already stands off the page: the spacing of a joined run
// takes it back. A line set from its right edge or its middle (`keepWidth`)
// would move as a whole with its width: its runs are joined only where they
// keep it. In a left-aligned line of text set by its blanks alone
// (`blanksTakeBack`) a blank written on its own takes the drift back too.
RunGroup foldAlikeRuns(const RunGroup& group, bool keepWidth, bool blanksTakeBack) {
  std::vector<FoldRun> runs;
  runs.reserve(group.size());
  for (const auto& run : group) runs.emplace_back(run);
  RunGroup out;
  out.reserve(group.size());
  double drift = 0;
  size_t i = 0;
  while (i < group.size()) {
    const auto& first = runs[i].text;
    if (!runs[i].foldable) {
      // A tab sets the text after it at its stop, wherever the text before
      // it ends.
      if (isTab(group[i])) drift = 0;
      out.push_back(group[i++]);
      continue;
    }
    const VQDocx_RPr& written = runs[i].rPr;
    const double size = std::isfinite(written.sz) && written.sz > 0 ? double{written.sz} : 0.0;
    const double most = std::min(kMostFoldShiftTwentieths, kMostFoldShiftEm * size * 20);
    FoldSpan span;
    span.add(runs[i]);
    size_t last = i;
    double spacing = 0, endDrift = 0;
    for (size_t j = i + 1; j < group.size(); ++j) {
      const FoldRun& next = runs[j];
      if (!next.foldable || !VQDocxUtilities::IsWrittenAlikeButSpacing(written, next.rPr)) break;
      // Only a blank gives up its own spacing: the letters of two pieces of
      // text keep theirs (glyphs placed one by one, a formula's symbols).
      const FoldRun& before = runs[j - 1];
      if (!isBlankText(before.text->runText()) && !isBlankText(next.text->runText()) && before.written != next.written)
        break;
      span.add(next);
      const auto [count, at] = span.ends.back();
      // The whole twentieths either side of the spacings that end the span
      // where the page has it (condensing over one character fewer, or
      // not); the one that keeps every run's end nearer.
      double best = 0, bestShift = -1;
      for (const double exact : {(at - drift) / count, (at - drift) / (count - 1)})
        for (const double candidate : {std::floor(exact), std::ceil(exact)}) {
          if (!std::isfinite(candidate) || (keepWidth && !span.keepsWidth(candidate))) continue;
          const double shift = span.farthestShift(candidate, drift);
          if (bestShift < 0 || shift < bestShift) best = candidate, bestShift = shift;
        }
      if (bestShift < 0 || !(bestShift <= most)) break;
      last = j;
      spacing = best;
      endDrift = drift + spacingUpTo(best, count, count, true) - at;
    }
    if (last == i) {
      const auto [n, at] = span.ends.front();
      // A blank written alone takes back what the runs before it stand
      // short of (or past) the page, in whole twentieths that never set
      // the text past the page's place: the words after it stand where
      // the page has them, within a twentieth, and the line is no wider
      // than the page's. A blank is never condensed for it: one reader
      // leaves a run's last character uncondensed.
      if (blanksTakeBack && n == 1 && isBlankText(first->runText())) {
        const double taking = std::floor(at - drift);
        if (std::isfinite(taking) && taking >= 0 && taking != runs[i].written) {
          auto blank = first->clone();
          blank->outsideSpacing = taking / 20;
          drift += taking - at;
          out.push_back(std::move(blank));
          ++i;
          continue;
        }
      }
      // Written as it is, its own rounding adds to the drift.
      drift += spacingUpTo(runs[i].written, n, n, true) - at;
      out.push_back(group[i++]);
      continue;
    }
    auto joined = first->clone();
    std::string text = first->runText();
    for (size_t k = i + 1; k <= last; ++k) text += runs[k].text->runText();
    joined->setRunText(std::move(text));
    // The run's spacing is its outside spacing shared over its characters,
    // condensing over one fewer; a quarter twentieth keeps the rounding of
    // condensed text, which goes down, off the next twentieth.
    const double count = span.ends[last - i].first;
    joined->outsideSpacing = spacing < 0 ? (spacing + 0.25) / 20 * (count - 1) : spacing / 20 * count;
    out.push_back(std::move(joined));
    drift = endDrift;
    i = last + 1;
  }
  return out;
}

}  // namespace

// ---- write groups ----

const VQDocxRunText* VQDocxParagraph::MarkRunOfLine(const VQDocxRunTextLine& line) {
  const auto& runs = line.runTextArray();
  if (runs.empty()) return nullptr;
  // Runs painted over one another are joined into the first one's look.
  for (size_t j = 1; j < runs.size(); ++j) {
    double gap = runs[j]->ctmInfo.xLeft - runs[j - 1]->ctmInfo.xRight;
    if (!std::isfinite(gap)) gap = 0;
    if (gap < -0.75 * runs[j - 1]->textWidth) return nullptr;
  }
  const VQDocxRunText& last = *runs.back();
  if (last.rProperty().scrpit != 0 || last.rProperty().position != 0) return nullptr;
  const double baseLine = line.mainBaseLine();
  const double textSize = std::isfinite(baseLine) ? sizeOnBaseLine(runs, baseLine) : 0;
  if (textSize > 0 && positionOnLine(last, baseLine, textSize)) return nullptr;
  return &last;
}

void VQDocxParagraph::convertToWriteRunArray(const LineArray& lines) { buildWriteRuns(lines); }

void VQDocxParagraph::buildPendingWriteRuns() const {
  if (!writeRunsPending_) return;
  writeRunsPending_ = false;
  buildWriteRuns(lineArray);
}

void VQDocxParagraph::buildWriteRuns(const LineArray& lines) const {
  writeRunsPending_ = false;
  writeRunGroupArray_.clear();
  std::string text;
  const bool multiLine = lines.size() >= 2;

  for (const auto& source : lines) {
    if (!source || source->runTextArray().empty()) continue;
    // Copies: joining, splitting off blanks and spacing change the runs,
    // and the line's own runs stay as the page captured them.
    VQDocxRunText::Array work;
    for (const auto& run : source->runTextArray()) {
      work.push_back(run->clone());
      work.back()->outsideSpacing = 0;
    }
    // Lowering drop capitals leaves the sizes on the base line as they are.
    const double baseLine = source->mainBaseLine();
    const double textSize = std::isfinite(baseLine) ? sizeOnBaseLine(work, baseLine) : 0;
    if (textSize > 0)
      for (const auto& run : work)
        if (const auto position = positionOnLine(*run, baseLine, textSize))
          run->mutableRProperty().position = *position;

    RunGroup group;
    std::shared_ptr<VQDocxRunText> prev = work.front();
    std::string lineText = prev->runText();
    group.push_back(prev);
    prev->outsideSpacing += prev->insideSpacing;

    for (size_t j = 1; j < work.size(); ++j) {
      const std::shared_ptr<VQDocxRunText> cur = work[j];
      double gap = cur->ctmInfo.xLeft - prev->ctmInfo.xRight;
      if (!std::isfinite(gap)) gap = 0;
      const double sw = prev->spaceWidth_orignal;
      cur->outsideSpacing += cur->insideSpacing;
      const bool tabAllowed =
          !(prev->insideSpacing > gap && prev->spaceWidth_orignal > gap + 0.1 && cur->spaceWidth_orignal > gap + 0.1);

      enum class Step { Join, Space, Tab } step = Step::Join;
      if (gap < -0.75 * prev->textWidth) {
        // The runs overlap: one painted over the other.
        lineText += cur->runText();
        if (IsEqualRPr(prev->rProperty(), cur->rProperty())) {
          auto merged = VQDocxRunTextLine::MergeLeft2RightRunTextArray({prev, cur});
          group.back() = merged;
          merged->outsideSpacing += gap;
          prev = merged;
        } else {
          cur->outsideSpacing += gap;
          group.push_back(cur);
          prev = cur;
        }
        continue;
      }
      // A word gap (one the capture saw: a blank glyph, however narrow; or
      // a gap wide enough for the displayed type beside it, small or
      // condensed type's under a point) is never joined away.
      const bool parted = VQDocxRunText::IsWordGapBetween(*prev, *cur, gap) && !endsWithBlank(prev->runText()) &&
                          !(!cur->runText().empty() && cur->runText().front() == ' ');
      if (gap < std::max(static_cast<float>(sw) / 3.0f, 1.0f) && !parted) {
        lineText += cur->runText();
        prev->outsideSpacing += gap / 2;
        cur->outsideSpacing += gap / 2;
        group.push_back(cur);
        prev = cur;
        continue;
      }
      const double size = std::isfinite(prev->rProperty().sz) && prev->rProperty().sz > 0 ? prev->rProperty().sz : sw;
      if (text::utf8CharacterCount(prev->runText()) == 1 &&
          gap < std::min(sw, kMostLetterSpacingBlankEm * size) * 0.5) {
        step = Step::Join;
      } else if (gap < 3.1f || gap < 1.5 * sw || multiLine ||
                 // Words of one phrase stay a blank apart however far a
                 // justified line stretches them.
                 (VQDocxRunText::GapKindBetween(*prev, *cur, gap) == VQPDFGapKind::Word &&
                  !isLineLabel(group, prev->runText())) ||
                 (endsWithPunctuation(prev->runText()) && gap < kMostPunctuationGapBlanks * sw && followsText(group))) {
        if (!tabAllowed) step = Step::Join;
        else if (gap < 1.5 * sw && (prev->isSpaceLast || cur->isSpaceFirst)) step = Step::Join;
        else step = Step::Space;
      } else {
        step = tabAllowed ? Step::Tab : Step::Join;
      }

      if (step == Step::Join && parted) step = Step::Space;
      switch (step) {
        case Step::Join:
          lineText += cur->runText();
          prev->outsideSpacing += gap;
          group.push_back(cur);
          break;
        case Step::Space: {
          // A run that already ends in a blank has it in the text; cutting
          // it off into a run of its own adds none.
          if (!endsWithBlank(prev->runText())) lineText += " ";
          lineText += cur->runText();
          if (auto blank = prev->splitBlackSpaceRunTextBehind()) {
            if (auto own = multiLine ? nullptr : blankInFaceAfter(*prev, *cur, gap)) blank = own;
            gap -= blank->textWidth;
            // A gap narrower than the blank is taken up by the word before
            // it, whose characters share it out: one reader condenses a
            // single character by only so much, and a blank squeezed alone
            // would come out wider than the gap.
            if (gap < 0 && text::utf8CharacterCount(prev->runText()) >= 2) prev->outsideSpacing += gap;
            else blank->outsideSpacing += gap;
            work.insert(work.begin() + static_cast<std::ptrdiff_t>(j), blank);
            group.push_back(blank);
            group.push_back(cur);
            ++j;
          } else if (auto own = multiLine ? nullptr : blankInFaceAfter(*prev, *cur, gap)) {
            own->outsideSpacing += gap - own->textWidth;
            work.insert(work.begin() + static_cast<std::ptrdiff_t>(j), own);
            group.push_back(own);
            group.push_back(cur);
            ++j;
          } else {
            gap -= prev->addBlankSpaceTextBehind();
            prev->outsideSpacing += gap;
            group.push_back(cur);
          }
          break;
        }
        case Step::Tab: {
          lineText += "\t";
          lineText += cur->runText();
          auto tab = VQDocxRunTab::RunTapWithTabPostion(cur->ctmInfo.xLeft, gap);
          tab->setRProperty(prev->rProperty());
          group.push_back(tab);
          group.push_back(cur);
          break;
        }
      }
      prev = cur;
    }
    text += lineText;
    writeRunGroupArray_.push_back(std::move(group));
  }
  paragraphText_ = std::move(text);
}

void VQDocxParagraph::convertToWriteRunArrayFloatRunPict() {
  RunGroup group;
  for (const auto& run : allRunTextArray()) group.push_back(run);
  writeRunGroups() = {std::move(group)};
}

void VQDocxParagraph::insertRunPictArray(const std::vector<std::shared_ptr<VQDocxRunPict>>& picts) {
  if (writeRunGroups().empty()) writeRunGroups().emplace_back();
  RunGroup& first = writeRunGroups().front();
  first.insert(first.begin(), picts.begin(), picts.end());
}

void VQDocxParagraph::appendRunPictArray(const std::vector<std::shared_ptr<VQDocxRunPict>>& picts) {
  if (writeRunGroups().empty()) writeRunGroups().emplace_back();
  RunGroup& last = writeRunGroups().back();
  last.insert(last.end(), picts.begin(), picts.end());
}

bool VQDocxParagraph::placeRunPictBesideLine(const std::shared_ptr<VQDocxRunPict>& pict, const Rect& at, bool inFront) {
  const double top = at.origin.y, left = at.origin.x, middleX = at.origin.x + at.size.width / 2;
  // The runs are written line after line; a line's runs stand within half
  // their height of the first one's middle.
  const auto middleOf = [](const Rect& r) { return r.origin.y + r.size.height / 2; };
  for (auto& group : writeRunGroups())
    for (size_t k = 0; k < group.size(); ++k) {
      const auto text = RunOfClass<VQDocxRunText>(group[k]);
      if (!text) continue;
      const Rect frame = text->displayRect();
      const double middle = middleOf(frame);
      if (!(middle >= top)) continue;
      // The line's runs: from k up to the first text run of the next line,
      // or the group's end.
      size_t end = k + 1;
      for (; end < group.size(); ++end) {
        const auto next = RunOfClass<VQDocxRunText>(group[end]);
        if (next && middleOf(next->displayRect()) - middle > frame.size.height / 2) break;
      }
      size_t place = inFront || middleX < frame.origin.x ? k : end;
      if (left > frame.origin.x) {
        // It goes in front of the first word right of it, after the blank
        // before that word: a reader of the text meets it as a word of its own.
        for (size_t j = k + 1; j < end; ++j) {
          const auto word = RunOfClass<VQDocxRunText>(group[j]);
          if (!word || !(word->displayRect().origin.x > left) || VQConverterUtilities::isBlankString(word->runText()))
            continue;
          place = j;
          break;
        }
      }
      group.insert(group.begin() + static_cast<std::ptrdiff_t>(place), pict);
      return true;
    }
  return false;
}

std::shared_ptr<VQDocxRunText> VQDocxParagraph::lastRunText() const {
  if (writeRunGroups().empty()) return nullptr;
  const RunGroup& group = writeRunGroups().front();
  for (auto it = group.rbegin(); it != group.rend(); ++it)
    if (auto text = asText(*it)) return text;
  return nullptr;
}

bool VQDocxParagraph::haveRunTab() const {
  return std::any_of(writeRunGroups().begin(), writeRunGroups().end(),
                     [](const RunGroup& group) { return std::any_of(group.begin(), group.end(), isTab); });
}

std::vector<VQDocx_Tab> VQDocxParagraph::createTabsPropertyInParagraph() const {
  return tabStops(writeRunGroups(), columnFrame, pProperty.bidi != 0);
}

double VQDocxParagraph::ShareOutDroppedCondensing(RunGroup& group) { return shareOutCondensing(group, true); }

double VQDocxParagraph::DroppedCondensingWidth(const RunGroup& group) { return shareOutCondensing(group, false); }

void VQDocxParagraph::fixOutsideSpacingError() {
  writeRunGroups() = copiedGroups(writeRunGroups());
  fixLeaders(writeRunGroups());
}

// ---- writing ----

void VQDocxParagraph::writeWithXMLWriter(XMLFileWriter& writer) {
  // Writing changes the text runs it writes, and the changes belong to this
  // write only. Most change just their spacing (slack, room left in a
  // justified line, condensing moved), which is given back once written;
  // leaders change their text and look, and a run written twice would take
  // a change twice: such groups are written from copies.
  const SpacingKept kept(writeRunGroups());
  std::vector<RunGroup> groups = kept.holds() ? writeRunGroups() : copiedGroups(writeRunGroups());
  fixLeaders(groups);
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "p");

  VQDocx_PPr pPr = pProperty;
  VQDocx_RPr rPr = rProperty;
  const VQDocx_SectPr sectPr = sectProperty;

  // A mark taller than the exact line would make Word grow the line.
  if (groups.empty() && rPr.sz > pPr.spacing.line) {
    rPr.sz = std::floor(pPr.spacing.line);
    rPr.szCs = rPr.sz;
  }
  // A tab stop is measured from the left: a line with a tab is left-aligned.
  if (groups.size() == 1 && std::any_of(groups.front().begin(), groups.front().end(), isTab)) {
    pPr.jc = 0;
    pProperty.jc = 0;
  }
  if (groups.size() >= 2) {
    // Wrapped lines keep no tabs. A line that reaches past the content
    // width gives back half of what it has too much (a reader would break
    // it a word early), spread as spacing over its first runs; a line far
    // short of it (a line height or more) is widened a little, so that the
    // reader does not pull the next line's first word up into it. A line
    // that ends a little short keeps the page's widths: its words are
    // already fitted to where the page has them, and narrowing it by its
    // shortfall drew every word after the first off its place, by up to a
    // line height at the line's end.
    for (auto& group : groups) std::erase_if(group, isTab);
    size_t l = 0;
    for (const auto& line : lineArray) {
      if (line->runTextArray().empty()) continue;
      if (l >= groups.size()) break;
      RunGroup& group = groups[l++];
      const double d = lineSlack(pPr.jc, line->lineFrame, contentFrame);
      const double h = line->lineHeightMin;
      double a = 0;
      if (d < -h) a = std::min(0.25f * static_cast<float>(h), 4.0f);
      else if (d > 0) a = -std::min(0.5f * static_cast<float>(d), 4.0f);
      const size_t n = std::max<size_t>(group.size(), 5);
      const double per = a / static_cast<double>(n);
      if (per == 0 || !std::isfinite(per)) continue;
      size_t given = 0;
      for (const auto& run : group) {
        if (given == n) break;
        if (auto text = asText(run)) {
          text->outsideSpacing += per;
          ++given;
        }
      }
    }
  }

  // A justified paragraph stretches every line but its last (or every one,
  // distributed).
  if ((pPr.jc == 3 || pPr.jc == 4) && groups.size() >= 2)
    for (size_t l = 0; l < groups.size(); ++l)
      if (pPr.jc == 4 || l + 1 < groups.size()) leaveRoomInJustifiedLine(groups[l]);

  for (auto& group : groups) ShareOutDroppedCondensing(group);

  // Lines that hold Hebrew or Arabic are written in reading order.
  if (VQDocxPutGroupsInReadingOrder(groups)) pPr.bidi = 1;

  const double columnMaxX = RectGetMaxX(columnFrame);
  if ((pPr.jc == 3 || pPr.jc == 4) && groups.size() <= 1) pPr.jc = 0;
  if (pPr.jc == 1 && groups.size() <= 1) {
    pPr.ind.left = 0;
    if (groups.size() == 1) pPr.ind.right = static_cast<float>(std::floor(columnMaxX - RectGetMaxX(contentFrame)) - 1);
  } else if (pPr.jc == 2 && groups.size() <= 1) {
    pPr.ind.left = 0;
    pPr.ind.right = 0;
    if (groups.size() == 1) {
      // Centred on the content's middle: the indent moves the column's
      // middle there.
      const double c = contentFrame.origin.x + contentFrame.size.width / 2;
      pPr.ind.left = static_cast<float>(std::floor((c - (columnMaxX - c)) - columnFrame.origin.x));
    }
  }

  // A left-aligned paragraph of one line stands for one line of the PDF.
  // The word processor's face may set it a little wider than the PDF's
  // font, and a line that then wraps pushes everything below it down, often
  // past the page's end. A tenth of its width (at most half an inch) past
  // the column's right edge lets it stay one line.
  // A line read right to left ends on its left: the room is left of it.
  if (pPr.jc == 0 && groups.size() == 1 && !paragraphText().empty() && pPr.ind.right <= 0) {
    const double room = std::min(36.0, 0.1 * contentFrame.size.width);
    if (room >= 1 && std::isfinite(room)) {
      if (!pPr.bidi) pPr.ind.right = -static_cast<float>(std::floor(room));
      else pPr.ind.left -= static_cast<float>(std::floor(room));
    }
  }

  if (!paragraphText().empty()) {
    // A line of text is at least leastTextLine high. What the lines gain is
    // taken from the room above the paragraph, then from the room below it,
    // so that the text after it stays where the page has it and the page's
    // text stays on the page.
    const double least = std::min(kLeastTextLine, largestTypeSize(groups));
    if (pPr.spacing.line < least) {
      double gained = (least - pPr.spacing.line) * static_cast<double>(std::max<size_t>(groups.size(), 1));
      pPr.spacing.line = static_cast<float>(least);
      for (float* room : {&pPr.spacing.before, &pPr.spacing.after}) {
        const double taken = std::clamp(gained, 0.0, std::isfinite(*room) ? std::max(0.0, double{*room}) : 0.0);
        *room -= static_cast<float>(taken);
        gained -= taken;
      }
    }
  } else if (pPr.spacing.line < 5 && rPr.sz > pPr.spacing.line) {
    rPr.sz = 5;
    rPr.szCs = 5;
  }

  // Nothing that is no number reaches the document.
  for (float* v : {&pPr.spacing.before, &pPr.spacing.after, &pPr.ind.left, &pPr.ind.right, &pPr.ind.firstLine})
    if (!std::isfinite(*v)) *v = 0;
  if (!std::isfinite(pPr.spacing.line)) pPr.spacing.line = 12;

  // Word sets a paragraph that reads right to left from its right edge: its
  // "left" alignment and indent are those of its right side. The sides are
  // given as the page has them.
  if (pPr.bidi) {
    // Its lines start at the right: those of a paragraph of several lines
    // are measured from the column's right edge, the first line's indent
    // too, and their ragged ends left free.
    if (groups.size() >= 2 && !lineArray.empty() && lineArray.front()) {
      const double start = RectGetMaxX(columnFrame) - RectGetMaxX(contentFrame);
      const double end = contentFrame.origin.x - columnFrame.origin.x;
      const double first = RectGetMaxX(contentFrame) - RectGetMaxX(lineArray.front()->lineFrame);
      pPr.ind.right = static_cast<float>(std::floor(std::max(0.0, start)));
      pPr.ind.left = static_cast<float>(std::floor(std::max(0.0, end)));
      pPr.ind.firstLine = static_cast<float>(std::floor(std::max(0.0, first)));
    }
    std::swap(pPr.ind.left, pPr.ind.right);
    if (pPr.jc == 0 || pPr.jc == 1) pPr.jc = 1 - pPr.jc;
  }

  if (!pPr.bidi)
    for (auto& group : groups)
      group = foldAlikeRuns(group, pPr.jc == 1 || pPr.jc == 2, pPr.jc == 0 && !setBeyondSpacing(group));

  // The stops are those of the groups as written: wrapped lines have none.
  const std::vector<VQDocx_Tab> stops = tabStops(groups, columnFrame, pPr.bidi != 0);
  VQDocxUtilities::WritePProperty(pPr, rPr, sectPr, VQDocx_Tabs{static_cast<int64_t>(stops.size()), stops.data()},
                                  writer);

  if (breakColumn) {
    writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "r");
    writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "rPr");
    writer.writeEndElement();
    writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "br");
    writer.writeAttributeWithNamespace(gl_namespace_xmlns_w, "type", "column");
    writer.writeEndElement();
    writer.writeEndElement();
  }
  for (const auto& group : groups)
    for (const auto& run : group) {
      if (auto pict = std::dynamic_pointer_cast<VQDocxRunPict>(run))
        pict->rightToLeftPageWidth = pPr.bidi ? sectPr.pgSz.w : 0;
      run->writeWithXMLWriter(writer);
    }
  writer.writeEndElement();
}

bool VQDocxIsMonospacedFace(const std::string& name) {
  thread_local text::PerThreadFontAnswers<bool> monospaced;
  return monospaced.get(name, [&] {
    const auto face = name.empty() ? std::nullopt : text::InstalledFonts::findShownFace(name);
    const auto traits = face ? text::InstalledFaceTraits(*face) : std::nullopt;
    return traits && traits->monospace;
  });
}

double VQDocxParagraph::leastTextLine() const { return std::min(kLeastTextLine, largestTypeSize(writeRunGroups())); }

bool VQDocxParagraph::isCanIgnore() const {
  if (pProperty.spacing.line > 1 || sectProperty.shouldWrite || breakColumn) return false;
  for (const auto& line : lineArray)
    if (!line->runTextArray().empty()) return false;
  for (const auto& group : writeRunGroups())
    for (const auto& run : group)
      if (std::dynamic_pointer_cast<VQDocxRunPict>(run)) return false;
  return true;
}

}  // namespace vq
