// Notes in the margin beside running text (see VQDocxTextAssembly.h).
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "docx/capture/VQDocxMeasures.h"
#include "docx/layout/VQDocxTextAssembly.h"

namespace vq::docxtext {
namespace {

using docxmeasure::bottomOf;
using docxmeasure::rightOf;

using Line = VQDocxRunTextLine;
using RunArray = VQDocxRunText::Array;

// A line's runs parted at its widest gap: the narrow side is the piece that
// may stand apart, the wide side the line's own text.
struct Parting {
  size_t line = 0;
  RunArray own, piece;
  Rect ownFrame, pieceFrame;
  bool pieceRight = true;  // the piece stands right of the line's text
};

Rect frameOf(const RunArray& runs, size_t from, size_t to) {
  double left = runs[from]->displayRect().origin.x, right = rightOf(runs[from]->displayRect());
  double top = runs[from]->displayRect().origin.y, bottom = bottomOf(runs[from]->displayRect());
  for (size_t k = from + 1; k < to; ++k) {
    const Rect r = runs[k]->displayRect();
    left = std::min(left, r.origin.x), right = std::max(right, rightOf(r));
    top = std::min(top, r.origin.y), bottom = std::max(bottom, bottomOf(r));
  }
  return Rect{{left, top}, {right - left, bottom - top}};
}

bool overlapsX(const Rect& a, const Rect& b) { return a.origin.x < rightOf(b) && b.origin.x < rightOf(a); }

// The line parted where a short piece (a third of the text's width at most)
// stands a clear gap (most of an em, 6 points at least) from a text of ten
// ems or more: a line of prose and something beside it.
std::optional<Parting> partingOf(const Line& line, size_t index) {
  const RunArray& runs = line.runTextArray();
  if (runs.size() < 2) return std::nullopt;
  const double em = line.lineFrame.size.height;
  if (!(em > 0)) return std::nullopt;
  size_t split = 0;
  double widest = 0, reach = rightOf(runs[0]->displayRect());
  for (size_t k = 1; k < runs.size(); ++k) {
    const Rect r = runs[k]->displayRect();
    if (r.origin.x - reach > widest) widest = r.origin.x - reach, split = k;
    reach = std::max(reach, rightOf(r));
  }
  if (split == 0 || widest < std::max(6.0, 0.8 * em)) return std::nullopt;
  Parting p;
  p.line = index;
  const Rect left = frameOf(runs, 0, split), right = frameOf(runs, split, runs.size());
  p.pieceRight = right.size.width < left.size.width;
  p.ownFrame = p.pieceRight ? left : right;
  p.pieceFrame = p.pieceRight ? right : left;
  if (p.ownFrame.size.width < 10 * em || p.pieceFrame.size.width > p.ownFrame.size.width / 3) return std::nullopt;
  p.own.assign(runs.begin() + static_cast<std::ptrdiff_t>(p.pieceRight ? 0 : split),
               p.pieceRight ? runs.begin() + static_cast<std::ptrdiff_t>(split) : runs.end());
  p.piece.assign(runs.begin() + static_cast<std::ptrdiff_t>(p.pieceRight ? split : 0),
                 p.pieceRight ? runs.end() : runs.begin() + static_cast<std::ptrdiff_t>(split));
  return p;
}

// Whether the line of `p` goes on a paragraph: the line right above it (at
// its line pitch, no wider gap) reaches the column's far edge, as a line
// that a paragraph goes on from does.
bool continuesFullLine(const Line::Array& lines, const std::vector<std::optional<Parting>>& partings, const Parting& p,
                       const std::vector<Rect>& around) {
  double far = p.pieceRight ? rightOf(p.ownFrame) : -1e300;
  if (!p.pieceRight)
    for (const Rect& other : around) far = std::max(far, rightOf(other));
  const Rect& frame = lines[p.line]->lineFrame;
  for (size_t k = p.line; k-- > 0;) {
    const Rect& other = partings[k] ? partings[k]->ownFrame : lines[k]->lineFrame;
    if (!overlapsX(other, p.ownFrame)) continue;
    if (frame.origin.y - bottomOf(other) > frame.size.height / 2) return false;
    return rightOf(other) >= far - 1.5;
  }
  return false;
}

// Whether the run is a word of two characters or more (no accent or mark
// standing alone, which a letter's frame may hold).
bool isWord(const VQDocxRunText& run) {
  size_t letters = 0;
  for (const char c : run.runText())
    if (c != ' ' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters;
  return letters >= 2;
}

bool sameFace(const VQDocxRunText& a, const VQDocxRunText& b) {
  return a.rProperty().rFonts.ascii == b.rProperty().rFonts.ascii &&
         std::fabs(a.rProperty().sz - b.rProperty().sz) < 0.5f;
}

// Whether two frames share a third of the lower one's height or more: text
// drawn over text, not lines that touch where their leading is tight.
bool sharesHeight(const Rect& a, const Rect& b) {
  const double shared = std::min(bottomOf(a), bottomOf(b)) - std::max(a.origin.y, b.origin.y);
  return shared > 0 && shared >= std::min(a.size.height, b.size.height) / 3;
}

// The lines of a page by their tops, to find those that share a line's
// height without looking at every line of the page for every line: a line
// whose top stands at or below another's bottom, or whose bottom stands at
// or above its top, shares none of its height. Frames that are no numbers,
// or of a negative height, leave every line near every other.
class LinesByTop {
 public:
  explicit LinesByTop(const Line::Array& lines) : count_(lines.size()) {
    tops_.reserve(lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      if (!lines[k]) continue;
      const Rect& r = lines[k]->lineFrame;
      if (!std::isfinite(r.origin.y) || !std::isfinite(r.size.height) || r.size.height < 0) ordered_ = false;
      tallest_ = std::max(tallest_, r.size.height);
      tops_.emplace_back(r.origin.y, k);
    }
    if (ordered_) std::sort(tops_.begin(), tops_.end());
  }

  // The lines that may share the height of `frame`, in their order.
  void near(const Rect& frame, std::vector<size_t>& out) const {
    out.clear();
    if (!ordered_ || !std::isfinite(frame.origin.y) || !std::isfinite(frame.size.height)) {
      for (size_t k = 0; k < count_; ++k) out.push_back(k);
      return;
    }
    // Those whose tops stand above the frame's bottom, as far up as the
    // tallest line's bottom may still reach below the frame's top.
    auto it = std::lower_bound(tops_.begin(), tops_.end(), std::make_pair(bottomOf(frame), size_t{0}));
    while (it != tops_.begin()) {
      --it;
      if (it->first + tallest_ <= frame.origin.y) break;
      out.push_back(it->second);
    }
    std::sort(out.begin(), out.end());
  }

 private:
  size_t count_;
  std::vector<std::pair<double, size_t>> tops_;
  double tallest_ = 0;
  bool ordered_ = true;
};

// A line's runs by their left edges, to find those that a run may be drawn
// over without looking at every run of the line for every run of it: a run
// whose frame ends short of another's, or starts past its end, half a point
// or more, stands neither under it nor with its end under it. Frames that
// are no numbers, or of a negative size, leave every run near every other.
class RunsAcross {
 public:
  explicit RunsAcross(const RunArray& runs) : count_(runs.size()) {
    lefts_.reserve(runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
      const Rect r = runs[k]->displayRect();
      if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
          !std::isfinite(r.size.height) || r.size.width < 0 || r.size.height < 0)
        ordered_ = false;
      widest_ = std::max(widest_, r.size.width);
      lefts_.emplace_back(r.origin.x, k);
    }
    if (ordered_) std::sort(lefts_.begin(), lefts_.end());
  }

  // The runs that may reach into `frame` across, in no particular order.
  void near(const Rect& frame, std::vector<size_t>& out) const {
    out.clear();
    if (!ordered_) {
      for (size_t k = 0; k < count_; ++k) out.push_back(k);
      return;
    }
    // Wider than the half point, against rounding.
    const double margin = kSlack + 1 + 1e-6 * (std::fabs(frame.origin.x) + std::fabs(rightOf(frame)) + widest_);
    const double from = frame.origin.x - widest_ - margin, to = rightOf(frame) + margin;
    auto it = std::lower_bound(lefts_.begin(), lefts_.end(), std::make_pair(from, size_t{0}));
    for (; it != lefts_.end() && it->first <= to; ++it) out.push_back(it->second);
  }

  static constexpr double kSlack = 0.5;

 private:
  size_t count_;
  std::vector<std::pair<double, size_t>> lefts_;
  double widest_ = 0;
  bool ordered_ = true;
};

// A run of another face drawn over two words or more, each of them wholly
// under it, or a run drawn over the end of a word in any face: a note set
// into the margin that reaches over the text beside it.
// The words are its own line's, which took the note among them, or those of
// a line beside it (`beside`, the lines whose frames share its height): a
// note on the base line of the next column's line reaches back over the end
// of this column's line, and joins the two columns' lines into one.
// `near` holds the runs of its line that may stand under it or have it over
// their end (see RunsAcross); the others cannot.
bool drawnOverWords(const RunArray& runs, size_t index, const std::vector<size_t>& near,
                    const std::vector<const Line*>& beside) {
  const VQDocxRunText& over = *runs[index];
  if (!isWord(over)) return false;
  const Rect frame = over.displayRect();
  constexpr double kSlack = RunsAcross::kSlack;
  size_t covered = 0;
  // Whether the run is drawn over the end of a word of its line or of the
  // line beside, an em of it or more, and goes on an em or more past it: no
  // line of a column sets its words over another's, in any face (a
  // listing's line is another's face no more than the note set beside it).
  const double em = frame.size.height;
  bool overEnd = false;
  const auto overEndOf = [&](const Rect& r) {
    return r.origin.x + em <= frame.origin.x && frame.origin.x + em <= rightOf(r) && rightOf(r) + em <= rightOf(frame);
  };
  const auto under = [&](const VQDocxRunText& run) {
    const Rect r = run.displayRect();
    if (r.origin.x < frame.origin.x - kSlack || rightOf(r) > rightOf(frame) + kSlack) return true;
    if (!isWord(run) || sameFace(run, over)) return false;
    ++covered;
    return true;
  };
  const auto overOrUnder = [&](const VQDocxRunText& run) {
    if (!under(run)) return false;
    overEnd = overEnd || (isWord(run) && overEndOf(run.displayRect()));
    return true;
  };
  for (const size_t k : near)
    if (k != index && !overOrUnder(*runs[k])) return false;
  for (const Line* line : beside)
    for (const auto& run : line->runTextArray())
      if (run && sharesHeight(run->displayRect(), frame) && !overOrUnder(*run)) return false;
  return covered >= 2 || overEnd;
}

// The runs of the note whose run drawn over words is `index`: that run and
// the runs of its size that touch it end to end on either side (a sign set
// in another face, as a backslash before a macro's name).
std::vector<size_t> notePieces(const RunArray& runs, size_t index) {
  constexpr double kTouch = 0.5;
  std::vector<size_t> pieces = {index};
  double left = runs[index]->displayRect().origin.x, right = rightOf(runs[index]->displayRect());
  const float size = runs[index]->rProperty().sz;
  for (bool grew = true; grew;) {
    grew = false;
    for (size_t k = 0; k < runs.size(); ++k) {
      if (std::find(pieces.begin(), pieces.end(), k) != pieces.end()) continue;
      if (std::fabs(runs[k]->rProperty().sz - size) >= 0.5f) continue;
      const Rect r = runs[k]->displayRect();
      if (std::fabs(rightOf(r) - left) <= kTouch) left = r.origin.x;
      else if (std::fabs(r.origin.x - right) <= kTouch) right = rightOf(r);
      else continue;
      pieces.push_back(k);
      grew = true;
    }
  }
  std::sort(pieces.begin(), pieces.end());
  return pieces;
}

}  // namespace

std::vector<RunArray> TakeNotesDrawnOverText(const Line::Array& lines) {
  std::vector<RunArray> taken;
  // Made again once a line gives up a note: its frame changes.
  std::optional<LinesByTop> byTop;
  std::vector<size_t> candidates;
  for (const auto& line : lines) {
    RunArray runs = line->runTextArray();
    if (!byTop) byTop.emplace(lines);
    byTop->near(line->lineFrame, candidates);
    std::vector<const Line*> beside;
    for (const size_t k : candidates) {
      const auto& other = lines[k];
      if (other != line && other && overlapsX(other->lineFrame, line->lineFrame) &&
          sharesHeight(other->lineFrame, line->lineFrame))
        beside.push_back(other.get());
    }
    if (runs.size() < (beside.empty() ? 3 : 2)) continue;
    bool changed = false;
    std::optional<RunsAcross> across;
    std::vector<size_t> near;
    for (size_t k = 0; k < runs.size();) {
      if (isWord(*runs[k])) {
        if (!across) across.emplace(runs);
        across->near(runs[k]->displayRect(), near);
      }
      if (!isWord(*runs[k]) || !drawnOverWords(runs, k, near, beside)) {
        ++k;
        continue;
      }
      across.reset();
      const std::vector<size_t> pieces = notePieces(runs, k);
      // A line that would be left without text is the note itself.
      if (pieces.size() >= runs.size()) break;
      RunArray note;
      for (const size_t piece : pieces) note.push_back(runs[piece]);
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(*it));
      taken.push_back(std::move(note));
      changed = true;
      k = 0;
    }
    if (!changed) continue;
    line->setRunTextArray(std::move(runs));
    line->processRunTextArray();
    byTop.reset();
  }
  return taken;
}

std::vector<RunArray> TakeMarginNotes(const Line::Array& lines) {
  std::vector<std::optional<Parting>> partings(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) partings[k] = partingOf(*lines[k], k);

  std::vector<std::pair<const Parting*, bool>> notes;  // and whether beside a paragraph's later line
  for (const auto& candidate : partings) {
    if (!candidate) continue;
    const Parting& p = *candidate;
    const Rect& frame = lines[p.line]->lineFrame;
    const double reach = 2.5 * frame.size.height;
    // The lines of the text around it: their edge on the piece's side is
    // the column's; the piece stands a clear gap beyond it, and no line of
    // the column reaches under or over it.
    const auto sideOf = [&](const Rect& r) { return p.pieceRight ? rightOf(r) : r.origin.x; };
    bool ok = true;
    std::vector<Rect> around;
    std::vector<const Parting*> beside;
    for (size_t k = 0; k < lines.size() && ok; ++k) {
      if (k == p.line) continue;
      const Rect& other = lines[k]->lineFrame;
      if (other.origin.y > bottomOf(frame) + reach || bottomOf(other) < frame.origin.y - reach) continue;
      if (partings[k] && overlapsX(partings[k]->pieceFrame, p.pieceFrame)) {
        // Another piece in the same margin: a note of several lines, or a
        // table's column of values.
        beside.push_back(&*partings[k]);
        continue;
      }
      if (overlapsX(other, p.pieceFrame)) ok = false;
      if (overlapsX(other, p.ownFrame)) around.push_back(other);
    }
    if (!ok || around.empty()) continue;
    double edge = sideOf(around.front());
    for (const Rect& other : around)
      edge = p.pieceRight ? std::max(edge, sideOf(other)) : std::min(edge, sideOf(other));
    // The edge is the column's where two lines of it at least keep it (a
    // justified or a flush side), not where a ragged line happens to end.
    if (std::count_if(around.begin(), around.end(),
                      [&](const Rect& other) { return std::fabs(sideOf(other) - edge) <= 1.5; }) < 2)
      continue;
    const double em = frame.size.height;
    const auto beyond = [&](double a, double b) { return p.pieceRight ? a - b : b - a; };
    if (beyond(sideOf(p.ownFrame), edge) > 2) continue;
    const double pieceStart = p.pieceRight ? p.pieceFrame.origin.x : rightOf(p.pieceFrame);
    if (beyond(pieceStart, edge) < std::max(6.0, 0.8 * em)) continue;
    // Beside a note of several lines the column's lines end at its edge,
    // where the rows of a table end wherever their cells do.
    if (std::any_of(beside.begin(), beside.end(), [&](const Parting* other) {
          return other->pieceRight != p.pieceRight || std::fabs(sideOf(other->ownFrame) - edge) > 2;
        }))
      continue;
    if (!beside.empty() && std::fabs(sideOf(p.ownFrame) - edge) > 2) continue;
    notes.push_back({&p, continuesFullLine(lines, partings, p, around)});
  }

  // The pieces of one note (one under the other, a line apart at most) go
  // together. A note that starts beside a paragraph's first line leaves it
  // as it is: the paragraph hangs its first line by the note and reads whole.
  // One that starts beside a later line would split the paragraph there, and
  // leaves its lines.
  std::vector<RunArray> taken;
  size_t k = 0;
  while (k < notes.size()) {
    size_t end = k + 1;
    while (end < notes.size()) {
      const Parting& above = *notes[end - 1].first;
      const Parting& below = *notes[end].first;
      if (above.pieceRight != below.pieceRight || !overlapsX(above.pieceFrame, below.pieceFrame) ||
          !(below.pieceFrame.origin.y - bottomOf(above.pieceFrame) < below.pieceFrame.size.height))
        break;
      ++end;
    }
    if (notes[k].second) {
      RunArray note;
      for (size_t j = k; j < end; ++j) {
        const Parting& piece = *notes[j].first;
        note.insert(note.end(), piece.piece.begin(), piece.piece.end());
        lines[piece.line]->setRunTextArray(piece.own);
        lines[piece.line]->processRunTextArray();
      }
      taken.push_back(std::move(note));
    }
    k = end;
  }
  return taken;
}

}  // namespace vq::docxtext
