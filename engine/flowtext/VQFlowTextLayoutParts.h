#pragma once
// The pieces a page's text is laid out in, shared by the steps of the page
// builder: parts (runs that follow one another without a gap), lines of
// parts, and columns of parts, with the extents the steps measure them by.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "flowtext/VQFlowTextPageBuilder.h"
#include "flowtext/VQFlowTextTypes.h"

namespace vq::flowtext::layout {

using Run = VQFlowTextRunText;
// Runs that follow one another without a gap, with the extents the later
// steps measure parts by, worked out once when the part is made: its runs
// do not change while it is a part, and the steps measure each part many
// times over. The runs stay where the page holds them until they go into
// their paragraph: cutting, sorting and regrouping parts moves no run. A
// part's runs are a stretch of one array the page's lines are laid out in,
// in x order, so that a part is a small value of its own, made without an
// allocation and moved as one (a page has a part for about every word).
struct Part {
  std::span<Run* const> runs;
  float top = 0, bottom = 0;   // least top and greatest bottom, in single precision
  double left = 0, right = 0;  // the first run's left edge, the last run's right
  double fontSize = 0;         // the largest type size
  double leastFontSize = 0;    // the smallest type size
  bool figures = false;        // whether its text is figures alone (HoldsFiguresAlone)
  // A column's edge parts it from the part before it on its line, closer
  // though the two stand than words do (the cells of a table set without
  // padding): the two are words apart at least.
  bool apartFromBefore = false;
  void measure() {
    left = front().ctmInfo.topLeft.x;
    right = back().right();
    top = static_cast<float>(front().top());
    bottom = static_cast<float>(front().bottom());
    fontSize = 0;
    leastFontSize = std::numeric_limits<double>::infinity();
    bool letters = false;
    for (const Run* r : runs) {
      letters = letters || HoldsLetter(r->runText);
      top = std::min(top, static_cast<float>(r->top()));
      bottom = std::max(bottom, static_cast<float>(r->bottom()));
      const double size = std::fabs(r->ctmInfo.fontSize.width);
      fontSize = std::max(fontSize, size);
      leastFontSize = std::min(leastFontSize, size);
    }
    // Most parts hold a letter: only the others' text is gathered.
    figures = false;
    if (!letters) {
      std::string text;
      for (const Run* r : runs) text += r->runText;
      figures = HoldsFiguresAlone(text);
    }
  }
  const Run& front() const { return *runs.front(); }
  const Run& back() const { return *runs.back(); }
  // Adds the runs to the end of `to`.
  void appendRunsTo(std::vector<Run*>& to) const { to.insert(to.end(), runs.begin(), runs.end()); }
};
// A line's runs, held where the page holds them until the line is cut into
// parts: gathering, joining and regrouping lines moves no run.
class Line {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Run;
    using difference_type = std::ptrdiff_t;
    using pointer = Run*;
    using reference = Run&;
    Iterator() = default;
    explicit Iterator(std::vector<Run*>::const_iterator at) : at_(at) {}
    Run& operator*() const { return **at_; }
    Run* operator->() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    std::vector<Run*>::const_iterator at_;
  };
  std::vector<Run*> runs;
  Run& operator[](size_t i) const { return *runs[i]; }
  Run& front() const { return *runs.front(); }
  size_t size() const { return runs.size(); }
  bool empty() const { return runs.empty(); }
  Iterator begin() const { return Iterator(runs.begin()); }
  Iterator end() const { return Iterator(runs.end()); }
};
using SectLine = std::vector<Part>;  // the parts of one line, in x order
using Column = std::vector<Part>;    // parts of a block that overlap horizontally, top-down

// Column geometry is measured on columns of parts and on columns that only
// point at parts held elsewhere (a trial cut, a band being joined), so that
// neither has to copy the runs.
inline const Part& asPart(const Part& p) { return p; }
inline const Part& asPart(const Part* p) { return *p; }

// Parts of type sizes `a` and `b` closer than this are one stretch of text:
// their gap is a word gap, wider in large type (a heading beside a column
// of smaller text is set apart by the smaller text's gutter).
inline double gutterFloor(double a, double b) { return std::max(kColumnGap, kColumnSeparation * std::min(a, b)); }

inline float minTop(const Part& p) { return p.top; }
inline float maxBottom(const Part& p) { return p.bottom; }
inline double leftX(const Part& p) { return p.left; }
inline double rightX(const Part& p) { return p.right; }

inline float lineTop(const SectLine& l) {
  float t = 90000;
  for (const auto& p : l) t = std::min(t, minTop(p));
  return t;
}
inline float lineBottom(const SectLine& l) {
  float b = 0;
  for (const auto& p : l) b = std::max(b, maxBottom(p));
  return b;
}

template <class C>
double columnLeft(const C& c) {
  double l = leftX(asPart(c.front()));
  for (const auto& p : c) l = std::min(l, leftX(asPart(p)));
  return l;
}
template <class C>
double columnRight(const C& c) {
  double r = rightX(asPart(c.front()));
  for (const auto& p : c) r = std::max(r, rightX(asPart(p)));
  return r;
}
inline double partFontSize(const Part& p) { return p.fontSize; }
template <class C>
double columnFontSize(const C& c) {
  double size = 0;
  for (const auto& p : c) size = std::max(size, partFontSize(asPart(p)));
  return size;
}
// Running text is the smallest text of a column (headings are larger).
template <class C>
double columnTextSize(const C& c) {
  double size = columnFontSize(c);
  for (const auto& p : c) size = std::min(size, asPart(p).leastFontSize);
  return size;
}
// Every column of more than one part is wide enough to hold running text:
// table cells stay narrower, so a table keeps its row order.
template <class C>
bool holdsRunningText(const std::vector<C>& band) {
  for (const auto& c : band)
    if (c.size() > 1 && columnRight(c) - columnLeft(c) < kTextColumnWidth * columnTextSize(c)) return false;
  return true;
}

}  // namespace vq::flowtext::layout
