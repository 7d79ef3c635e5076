/*
 * Turns the straight paths found on a page into table rules. Lines that touch are gathered into
 * connected groups, and close parallel fragments are merged into single rules that keep their
 * fragments and run paths. Nearby groups are then joined into tables, while a group lying inside
 * another stays a nested table. Other routines drop a four-sided frame drawn round the page, and
 * work out a border style code for one cell edge from the rules under it.
 */
#include "docx/tables/VQDocxTableLine.h"

#include <algorithm>
#include <cmath>

#include "office/docx/VQDocxEquality.h"

namespace vq {
namespace {

// Rule ends that agree within this many points meet.
constexpr double kMeetSlack = 3.1;
// A fragment shorter than this is too short to be merged into a rule.
constexpr double kMergeMinLength = 8.1;
// Frame edges are found within this many points of the outline.
constexpr double kFrameSlack = 8.1;
// Parallel rules further apart than this are separate rules.
constexpr double kMaxSpread = 15.1;
// Areas closer than this belong to one table.
constexpr double kAreaSlack = 5.1;

// A linear search; the callers use it to keep arrays free of duplicates while preserving their
// order.
template <class T>
bool contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// A missing path or missing picture info gives a weight of 0, not stroked and not filled.
double weightOf(const std::shared_ptr<VQDocxRunPath>& path) {
  return path && path->pictInfo() ? path->pictInfo()->strokeweight : 0;
}
bool strokedPath(const std::shared_ptr<VQDocxRunPath>& path) {
  return path && path->pictInfo() && path->pictInfo()->stroked;
}
bool filledPath(const std::shared_ptr<VQDocxRunPath>& path) {
  return path && path->pictInfo() && path->pictInfo()->filled;
}

// A white stripe between two panels at least this wide shows on the page.
constexpr double kShownWhite = 1;

// Whether two parallel lines are the edges of two filled panels that face
// each other across white: each panel lies on its own side, away from the
// other, and reaches further from its edge than a rule is thick. The white
// between them is a column (or a row) of the table of its own; merged into
// one rule, the two edges would let the panels meet.
bool facingPanelEdges(const VQDocxTableLine& a, const VQDocxTableLine& b) {
  // The same path on both sides, or a panel that is not filled, never counts as facing. As an
  // example, horizontal edges at y 100 and 103 with one panel spanning 80 to 100 and the other 103
  // to 130: each panel reaches more than 8.1 from its edge, and the 3-point gap is wider than 1,
  // so the result is true.
  if (a.initRunPath == b.initRunPath || !filledPath(a.initRunPath) || !filledPath(b.initRunPath)) return false;
  const bool horizontal = a.isHorizontalLine;
  const auto at = [&](const VQDocxTableLine& line) { return horizontal ? line.startPoint.y : line.startPoint.x; };
  const auto low = [&](const Rect& r) { return horizontal ? RectGetMinY(r) : RectGetMinX(r); };
  const auto high = [&](const Rect& r) { return horizontal ? RectGetMaxY(r) : RectGetMaxX(r); };
  const VQDocxTableLine& first = at(a) < at(b) ? a : b;
  const VQDocxTableLine& second = at(a) < at(b) ? b : a;
  const Rect& before = first.initRunPath->boundingBox();
  const Rect& after = second.initRunPath->boundingBox();
  constexpr double kOnEdge = 0.5;
  return high(before) <= at(first) + kOnEdge && at(first) - low(before) > kMergeMinLength &&
         low(after) >= at(second) - kOnEdge && high(after) - at(second) > kMergeMinLength &&
         at(second) - at(first) > kShownWhite;
}

// The lines a line stands for: its fragments when merged, else itself.
VQDocxTableLine::Array partsOf(const VQDocxTableLine::Ptr& line) {
  return line->subLineArray.empty() ? VQDocxTableLine::Array{line} : line->subLineArray;
}

}  // namespace

float VQDocxTableLine::min_x() const { return static_cast<float>(std::min(startPoint.x, endPoint.x)); }
float VQDocxTableLine::max_x() const { return static_cast<float>(std::max(startPoint.x, endPoint.x)); }
float VQDocxTableLine::min_y() const { return static_cast<float>(std::min(startPoint.y, endPoint.y)); }
float VQDocxTableLine::max_y() const { return static_cast<float>(std::max(startPoint.y, endPoint.y)); }

void VQDocxTableLine::updateLineInfo() {
  // A line counts as horizontal once its x ends differ by 2 or more, so a near-point line counts
  // as vertical.
  isHorizontalLine = !(std::fabs(startPoint.x - endPoint.x) < 2);
  lineLength = isHorizontalLine ? std::fabs(startPoint.x - endPoint.x) : std::fabs(startPoint.y - endPoint.y);
  if (initRunPath) {
    const auto& info = initRunPath->pictInfo();
    double w = info ? info->strokeweight : 0.1;
    // A fill-only path gets the same thin 0.1 box as a path without info, since it carries no
    // stroke.
    if (info && !info->stroked && info->filled) w = 0.1;
    boundingBox = isHorizontalLine ? RectMake(min_x(), min_y() - w / 2, lineLength, w)
                                   : RectMake(min_x() - w / 2, min_y(), w, lineLength);
  } else {
    // A merged line takes the union of its fragments' boxes. With no fragments, the box is left as
    // it was.
    bool first = true;
    for (const auto& sub : subLineArray) {
      boundingBox = first ? sub->boundingBox : RectUnion(boundingBox, sub->boundingBox);
      first = false;
    }
  }
}

void VQDocxTableLine::add2SubLineArray(const Array& lines) {
  for (const auto& line : lines)
    if (!contains(subLineArray, line)) subLineArray.push_back(line);
}

void VQDocxTableLine::add2AllRunPathArray(const VQDocxRunPath::Array& paths) {
  for (const auto& path : paths)
    if (!contains(allRunPathArray, path)) allRunPathArray.push_back(path);
}

// A length under 0.1 is taken as not yet computed and is recomputed first. The limit is never
// below 2: with a limit of 1, lines shorter than 2 are short.
bool VQDocxTableLine::isShortLine(double limit) {
  if (lineLength < 0.1) updateLineInfo();
  return lineLength < std::max(limit, 2.0);
}

// Marks the fragments recursively, so a dropped merged rule drops every part of it.
void VQDocxTableLine::setIsInvalid(bool invalid) {
  isInvalid = invalid;
  for (const auto& sub : subLineArray) sub->setIsInvalid(invalid);
}

// Checks the line's own path and its direct fragments only.
bool VQDocxTableLine::isStroked() const {
  if (strokedPath(initRunPath)) return true;
  return std::any_of(subLineArray.begin(), subLineArray.end(),
                     [](const Ptr& sub) { return strokedPath(sub->initRunPath); });
}

bool VQDocxTableLine::isFilled() const {
  if (filledPath(initRunPath)) return true;
  return std::any_of(subLineArray.begin(), subLineArray.end(),
                     [](const Ptr& sub) { return filledPath(sub->initRunPath); });
}

// Returns the stroke colour of the first stroked path in the collected paths; filled-only paths
// are ignored.
std::optional<Color> VQDocxTableLine::tableLineColor() const {
  for (const auto& path : allRunPathArray)
    if (strokedPath(path)) return path->pictInfo()->strokecolor();
  return std::nullopt;
}

VQDocxTableLine::Ptr VQDocxTableLine::isIntersectLines(const Array& lines) const {
  for (const auto& line : lines)
    if (IsIntersect(*this, *line)) return line;
  return nullptr;
}

// The gap value that BorderStyleForRunPaths writes back is discarded.
int32_t VQDocxTableLine::borderStyleForLinePoint1(Point p1, Point p2, VQDocx_Color backgroundColor) const {
  const auto paths = VQDocxRunPath::FindBorderRunPathArray(allRunPathArray, p1, p2, backgroundColor);
  double gap = 0;
  return VQDocxRunPath::BorderStyleForRunPaths(paths, p1, p2, backgroundColor, &gap);
}

// Two lines meet when any pair of their ends lies within 3.1 on both axes, or when their extents
// overlap after each is widened by 3.1. For example, (0,100)-(50,100) and (52,0)-(52,200) meet,
// because 50 is not below 52 - 3.1.
bool VQDocxTableLine::IsIntersect(const VQDocxTableLine& a, const VQDocxTableLine& b) {
  auto near = [](Point p, Point q) { return std::fabs(p.x - q.x) < kMeetSlack && std::fabs(p.y - q.y) < kMeetSlack; };
  if (near(a.startPoint, b.startPoint) || near(a.endPoint, b.endPoint) || near(a.endPoint, b.startPoint) ||
      near(a.startPoint, b.endPoint))
    return true;
  return !(a.max_x() < b.min_x() - kMeetSlack) && !(b.max_x() < a.min_x() - kMeetSlack) &&
         !(a.max_y() < b.min_y() - kMeetSlack) && !(b.max_y() < a.min_y() - kMeetSlack);
}

Rect VQDocxTableLine::BoundsOfTableLines(const Array& lines) {
  if (lines.empty()) return RectZero;
  // A single unmerged line uses its path's box, which includes the stroke thickness. Otherwise
  // only fragment end points count, so a row of collinear fragments gives a height of 0.
  if (lines.size() == 1 && lines[0]->initRunPath) return lines[0]->initRunPath->boundingBox();
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const auto& line : lines)
    for (const auto& part : partsOf(line)) {
      x0 = std::min<double>(x0, part->min_x());
      y0 = std::min<double>(y0, part->min_y());
      x1 = std::max<double>(x1, part->max_x());
      y1 = std::max<double>(y1, part->max_y());
    }
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}

// Takes the first line and removes it from the caller's array along with every line reached from
// it through a chain of meetings. The result is the connected group; what remains is left for the
// next call.
VQDocxTableLine::Array VQDocxTableLine::FindIntersectLines(Array& lines) {
  Array group;
  if (lines.empty()) return group;
  group.push_back(lines.front());
  lines.erase(lines.begin());
  // Each member is matched once against what remains, so a page of many
  // rules is grouped in quadratic time, not cubic.
  for (size_t k = 0; k < group.size() && !lines.empty(); ++k) {
    const Ptr member = group[k];
    for (auto it = lines.begin(); it != lines.end();) {
      if (IsIntersect(*member, **it)) {
        group.push_back(*it);
        it = lines.erase(it);
      } else {
        ++it;
      }
    }
  }
  return group;
}

std::vector<VQDocxTableLine::Array> VQDocxTableLine::FindIntersectLinesGroups(const Array& lines, double minFontSize) {
  Array rest = lines;
  // Sorting by top edge makes the groups start from the topmost remaining rule.
  std::stable_sort(rest.begin(), rest.end(), [](const Ptr& a, const Ptr& b) { return a->min_y() < b->min_y(); });
  // Provisional areas: merged groups of more than two rules.
  struct Provisional {
    Rect bounds;
    Array lines;
  };
  std::vector<Provisional> areas;
  while (!rest.empty()) {
    const Array group = FindIntersectLines(rest);
    Array merged = MergeParallelLinesIfNeed(group, true, minFontSize);
    // Groups that merge into two rules or fewer cannot form a grid; they are marked invalid and
    // left out.
    if (merged.size() > 2) {
      areas.push_back({BoundsOfTableLines(merged), merged});
    } else {
      for (const auto& line : merged) line->setIsInvalid(true);
    }
  }
  // Areas that overlap (grown by a little) are parts of one table; one
  // that lies wholly inside another is a table nested in its cell, and
  // stays a table of its own.
  auto meets = [](const Rect& grown, const Rect& b) {
    // Insetting by the same slack undoes the growth, so a is the area's own bounds.
    const Rect a = RectInset(grown, kAreaSlack, kAreaSlack);
    if (RectContainsRect(RectInset(a, 1, 1), b) || RectContainsRect(RectInset(b, 1, 1), a)) return false;
    const Rect u = RectUnion(grown, b);
    // Overlapping areas join only when their union is smaller than their two areas added together.
    return RectIntersectsRect(grown, b) &&
           u.size.width * u.size.height < grown.size.width * grown.size.height + b.size.width * b.size.height;
  };
  std::vector<Array> result;
  while (!areas.empty()) {
    std::vector<Provisional> group{areas.front()};
    areas.erase(areas.begin());
    // After each join the scan restarts, because the enlarged group can reach areas it missed
    // before.
    bool added = true;
    while (added && !areas.empty()) {
      added = false;
      for (auto it = areas.begin(); it != areas.end() && !added; ++it)
        for (const auto& member : group)
          if (meets(RectInset(member.bounds, -kAreaSlack, -kAreaSlack), it->bounds)) {
            group.push_back(*it);
            areas.erase(it);
            added = true;
            break;
          }
    }
    Array joined;
    for (const auto& area : group) joined.insert(joined.end(), area.lines.begin(), area.lines.end());
    // Rules from joined areas are merged again, since fragments of one rule may have fallen into
    // different areas; a lone area is kept as it was.
    result.push_back(group.size() > 1 ? MergeParallelLinesIfNeed(joined, true, minFontSize) : joined);
  }
  return result;
}

// Merged lines are first broken back into their fragments, without duplicates. Sorting longest
// first makes each group grow from the longest remaining fragment, with ties broken by position.
// Every fragment ends up in exactly one output line, and a group of one is returned as it is.
VQDocxTableLine::Array VQDocxTableLine::MergeParallelLinesIfNeed(const Array& lines, bool isLengthExtend,
                                                                 double minFontSize) {
  Array horizontal, vertical;
  for (const auto& line : lines)
    for (const auto& part : partsOf(line)) {
      Array& list = part->isHorizontalLine ? horizontal : vertical;
      if (!contains(list, part)) list.push_back(part);
    }
  std::stable_sort(horizontal.begin(), horizontal.end(), [](const Ptr& a, const Ptr& b) {
    if (a->lineLength != b->lineLength) return a->lineLength > b->lineLength;
    return a->startPoint.y < b->startPoint.y;
  });
  std::stable_sort(vertical.begin(), vertical.end(), [](const Ptr& a, const Ptr& b) {
    if (a->lineLength != b->lineLength) return a->lineLength > b->lineLength;
    return a->startPoint.x < b->startPoint.x;
  });
  Array result;
  for (Array* list : {&horizontal, &vertical})
    while (!list->empty()) {
      const Array group = FindMergeParallelLines(*list, isLengthExtend, minFontSize);
      result.push_back(group.size() == 1 ? group.front() : MergeParallelLines(group));
      std::erase_if(*list, [&](const Ptr& line) { return contains(group, line); });
    }
  return result;
}

// Always returns at least the first line. A line without a path is already merged and does not
// grow.
VQDocxTableLine::Array VQDocxTableLine::FindMergeParallelLines(Array& lines, bool isLengthExtend, double minFontSize) {
  Array group;
  if (lines.empty()) return group;
  group.push_back(lines.front());
  if (!lines.front()->initRunPath) return group;
  const double f = minFontSize;
  // The allowed spread follows the smallest font size. A size f from 0.01 to 10 allows 1 + f while
  // that is below 15.1, and anything else allows 15.1. The result is never below 3.1: f = 8 gives
  // 9, f = 1 gives 3.1, and f = 0 gives 15.1.
  const double g = (1 + f < kMaxSpread && f >= 0.01 && f <= 10) ? 1 + f : kMaxSpread;
  const double limit = std::max(kMeetSlack, g);
  Array rest(lines.begin() + 1, lines.end());
  while (!rest.empty()) {
    const Ptr candidate = ContinuFindMergeParallelLines(rest, group, isLengthExtend);
    if (!candidate) break;
    group.push_back(candidate);
    // The spread is measured across the rule between fragment end points. The first candidate that
    // widens it past the limit ends the whole group, rather than being skipped.
    const Rect bounds = BoundsOfTableLines(group);
    if ((candidate->isHorizontalLine ? bounds.size.height : bounds.size.width) > limit) {
      group.pop_back();
      break;
    }
    std::erase(rest, candidate);
  }
  return group;
}

// Returns the first line in list order that runs in the group's direction, is at least 8.1 long,
// and faces no member as a panel edge. Its box must also lie less than 8.1 across from some
// member's box. The gap is the distance between centres minus half of both thicknesses, so
// overlapping boxes give a negative gap. Position along the axis is not tested.
VQDocxTableLine::Ptr VQDocxTableLine::ContinuFindMergeParallelLines(const Array& lines, const Array& group,
                                                                    bool isLengthExtend) {
  (void)isLengthExtend;
  if (group.empty()) return nullptr;
  const bool horizontal = group.front()->isHorizontalLine;
  for (const auto& line : lines) {
    if (line->isHorizontalLine != horizontal || line->lineLength < kMergeMinLength) continue;
    if (std::any_of(group.begin(), group.end(), [&](const Ptr& member) { return facingPanelEdges(*line, *member); }))
      continue;
    for (const auto& member : group) {
      const Rect& a = line->boundingBox;
      const Rect& b = member->boundingBox;
      const double across = horizontal
                                ? std::fabs(RectGetMidY(a) - RectGetMidY(b)) - (a.size.height + b.size.height) / 2
                                : std::fabs(RectGetMidX(a) - RectGetMidX(b)) - (a.size.width + b.size.width) / 2;
      if (across < kMergeMinLength) return line;
    }
  }
  return nullptr;
}

VQDocxTableLine::Ptr VQDocxTableLine::MergeParallelLines(const Array& group) {
  auto merged = std::make_shared<VQDocxTableLine>();
  Ptr longest = group.front();
  for (const auto& line : group)
    if (line->lineLength > longest->lineLength) longest = line;
  // The merged rule takes its direction and starting ends from its longest fragment.
  merged->startPoint = longest->startPoint;
  merged->endPoint = longest->endPoint;
  merged->add2SubLineArray(group);
  const bool horizontal = std::fabs(merged->startPoint.y - merged->endPoint.y) <= 0.25;
  for (const auto& line : group) {
    if (horizontal) {
      // The ends are stretched to the outermost fragment ends, and the position across is the
      // smallest coordinate among fragments longer than 8.1. For example, fragments
      // (0,100)-(40,100) and (38,101)-(90,101) give (0,100)-(90,100).
      const double y = line->lineLength > kMergeMinLength ? std::min(merged->min_y(), line->min_y()) : merged->min_y();
      const double x0 = std::min(merged->min_x(), line->min_x());
      const double x1 = std::max(merged->max_x(), line->max_x());
      merged->startPoint = PointMake(x0, y);
      merged->endPoint = PointMake(x1, y);
    } else {
      const double x = line->lineLength > kMergeMinLength ? std::min(merged->min_x(), line->min_x()) : merged->min_x();
      const double y0 = std::min(merged->min_y(), line->min_y());
      const double y1 = std::max(merged->max_y(), line->max_y());
      merged->startPoint = PointMake(x, y0);
      merged->endPoint = PointMake(x, y1);
    }
    merged->add2AllRunPathArray(line->allRunPathArray);
  }
  // With no path of its own, updateLineInfo takes the union of the fragments' boxes.
  merged->updateLineInfo();
  return merged;
}

namespace {

// The edge line of the outline of one side (1 top, 2 left, 3 right, 4
// bottom) among lines cut from paths.
VQDocxTableLine::Ptr findEdge(const VQDocxTableLine::Array& lines, Point a, Point b, int type) {
  // A line matches when its two ends lie within 8.1 of the two outline corners, in either order.
  // Among several matches the outermost wins: the highest for the top, and so on for the other
  // sides.
  VQDocxTableLine::Ptr found;
  auto near = [](Point p, Point q) {
    return std::fabs(p.x - q.x) <= kFrameSlack && std::fabs(p.y - q.y) <= kFrameSlack;
  };
  for (const auto& line : lines) {
    if (!line->initRunPath) continue;
    const bool match = (near(line->startPoint, a) && near(line->endPoint, b)) ||
                       (near(line->startPoint, b) && near(line->endPoint, a));
    if (!match) continue;
    if (!found) {
      found = line;
      continue;
    }
    if ((type == 1 && line->startPoint.y < found->startPoint.y) ||
        (type == 2 && line->startPoint.x < found->startPoint.x) ||
        (type == 3 && line->startPoint.x > found->startPoint.x) ||
        (type == 4 && line->startPoint.y > found->startPoint.y))
      found = line;
  }
  return found;
}

// Whether the stroked lines reaching the edge from inside all end on rules
// of the other direction, and how far the nearest parallel rule lies.
bool closedNearby(const VQDocxTableLine::Array& lines, const VQDocxTableLine& edge, int type, double* distance) {
  // Only stroked lines are considered. A line is nearby when either end lies within 8.1 inside the
  // edge, or beyond it.
  VQDocxTableLine::Array horizontal, vertical;
  for (const auto& line : lines) {
    if (!strokedPath(line->initRunPath)) continue;
    bool nearby = false;
    switch (type) {
      case 1:
        nearby =
            line->startPoint.y < edge.startPoint.y + kFrameSlack || line->endPoint.y < edge.startPoint.y + kFrameSlack;
        break;
      case 2:
        nearby =
            line->startPoint.x < edge.startPoint.x + kFrameSlack || line->endPoint.x < edge.startPoint.x + kFrameSlack;
        break;
      case 3:
        nearby =
            line->startPoint.x > edge.startPoint.x - kFrameSlack || line->endPoint.x > edge.startPoint.x - kFrameSlack;
        break;
      default:
        nearby =
            line->startPoint.y > edge.startPoint.y - kFrameSlack || line->endPoint.y > edge.startPoint.y - kFrameSlack;
    }
    if (nearby) (line->isHorizontalLine ? horizontal : vertical).push_back(line);
  }
  *distance = 99999;
  // For a left or right edge, each nearby horizontal must fall within the vertical extent of some
  // nearby vertical. The distance stays 99999 when there is no other vertical rule. The top and
  // bottom edges use the mirrored test.
  if (type == 2 || type == 3) {
    for (const auto& h : horizontal) {
      const bool met = std::any_of(vertical.begin(), vertical.end(), [&](const auto& v) {
        return v->min_y() - kFrameSlack <= h->min_y() && h->max_y() <= v->max_y() + kFrameSlack;
      });
      if (!met) return false;
    }
    // The nearest parallel rule other than the edge: a second outline
    // close inside makes a double border of a table, not a page frame.
    for (const auto& v : vertical)
      if (v.get() != &edge) *distance = std::min<double>(*distance, std::fabs(v->min_x() - edge.min_x()));
  } else {
    for (const auto& v : vertical) {
      const bool met = std::any_of(horizontal.begin(), horizontal.end(), [&](const auto& h) {
        return h->min_x() - kFrameSlack <= v->min_x() && v->max_x() <= h->max_x() + kFrameSlack;
      });
      if (!met) return false;
    }
    for (const auto& h : horizontal)
      if (h.get() != &edge) *distance = std::min<double>(*distance, std::fabs(h->min_y() - edge.min_y()));
  }
  return true;
}

}  // namespace

// Returns the four outline edges when they form a frame round the other rules, and otherwise
// returns an empty array. All four sides must be found, and top and left, like right and bottom,
// must differ in stroke weight by less than 0.25.
VQDocxTableLine::Array VQDocxTableLine::FindRemoveFrameLinesIfNeed(const Array& lines) {
  const Rect b = BoundsOfTableLines(lines);
  const double x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  const Ptr top = findEdge(lines, PointMake(x, y), PointMake(x + w, y), 1);
  const Ptr left = findEdge(lines, PointMake(x, y), PointMake(x, y + h), 2);
  const Ptr right = findEdge(lines, PointMake(x + w, y), PointMake(x + w, y + h), 3);
  const Ptr bottom = findEdge(lines, PointMake(x, y + h), PointMake(x + w, y + h), 4);
  if (!top || !left || !right || !bottom) return {};
  if (std::fabs(weightOf(top->initRunPath) - weightOf(left->initRunPath)) >= 0.25 ||
      std::fabs(weightOf(right->initRunPath) - weightOf(bottom->initRunPath)) >= 0.25)
    return {};
  const Array edges{top, left, right, bottom};
  double distances[4] = {};
  for (int type = 1; type <= 4; ++type)
    if (!closedNearby(lines, *edges[type - 1], type, &distances[type - 1])) return {};
  // If the other rules are all about 3 points inside the outline, the lines count as a double
  // table border and nothing is removed. If no inner rules are found, every distance is 99999 and
  // the edges are returned.
  const bool allClose =
      std::all_of(std::begin(distances), std::end(distances), [](double d) { return d > 0 && d < kFrameSlack; });
  // A double outline of a table rather than a frame round the page.
  if (allClose && std::fabs(distances[0] - distances[1]) < 2 && std::fabs(distances[2] - distances[3]) < 2) return {};
  return edges;
}

namespace {

// Returns the first line of the same direction whose position across lies within 0.25.
VQDocxTableLine::Ptr findSameParallelStyleLine(const VQDocxTableLine::Ptr& line, const VQDocxTableLine::Array& lines) {
  for (const auto& other : lines) {
    if (other->isHorizontalLine != line->isHorizontalLine) continue;
    const double d =
        line->isHorizontalLine ? line->startPoint.y - other->startPoint.y : line->startPoint.x - other->startPoint.x;
    if (std::fabs(d) <= 0.25) return other;
  }
  return nullptr;
}

}  // namespace

// Keeps the lines whose style for the segment from p1 to p2 is above 1. Among lines at the same
// position, the one with the heavier stroke replaces the kept one in its place, so first-seen
// order is preserved. Replacement happens only when both lines have a path.
VQDocxTableLine::Array VQDocxTableLine::CreateStyleLineArray(const Array& lines, Point p1, Point p2,
                                                             VQDocx_Color backgroundColor) {
  Array visible;
  for (const auto& line : lines) {
    const auto paths = VQDocxRunPath::FindBorderRunPathArray(line->allRunPathArray, p1, p2, backgroundColor);
    double gap = 0;
    if (VQDocxRunPath::BorderStyleForRunPaths(paths, p1, p2, backgroundColor, &gap) > 1) visible.push_back(line);
  }
  Array kept;
  for (const auto& line : visible) {
    const Ptr same = findSameParallelStyleLine(line, kept);
    if (!same) {
      kept.push_back(line);
    } else if (line->initRunPath && same->initRunPath && weightOf(line->initRunPath) > weightOf(same->initRunPath)) {
      *std::find(kept.begin(), kept.end(), same) = line;
    }
  }
  return kept;
}

int32_t VQDocxTableLine::BorderStyleForTableLines(const Array& styleLines, Point p1, Point p2,
                                                  VQDocx_Color backgroundColor, double* grapDistance) {
  auto codeOf = [&](const Ptr& line) { return line->borderStyleForLinePoint1(p1, p2, backgroundColor); };
  auto pairStyle = [&](const Ptr& a, const Ptr& b, int32_t ca, int32_t cb) -> int32_t {
    // Codes below 2 count as no visible line. If either line is not visible, the other line's code
    // is used, or 1 when neither is visible.
    if (ca < 2 || cb < 2) return ca >= 2 ? ca : (cb >= 2 ? cb : 1);
    if (!a->initRunPath || !b->initRunPath) return 15;
    if (a->isHorizontalLine != b->isHorizontalLine) return 2;
    // Two parallel lines are styled together from their distance apart; grapDistance is written
    // only on this path and by the three-path call.
    const double distance = a->isHorizontalLine ? std::fabs(a->startPoint.y - b->startPoint.y)
                                                : std::fabs(a->startPoint.x - b->startPoint.x);
    return VQDocxRunPath::BorderStyleFor2RunPaths({a->initRunPath, b->initRunPath}, p1, p2, backgroundColor,
                                                  grapDistance, distance);
  };
  switch (styleLines.size()) {
    case 0:
      return 1;
    case 1:
      return codeOf(styleLines[0]);
    case 2:
      return pairStyle(styleLines[0], styleLines[1], codeOf(styleLines[0]), codeOf(styleLines[1]));
    case 3: {
      const auto& A = styleLines[0];
      const auto& B = styleLines[1];
      const auto& C = styleLines[2];
      const int32_t r = codeOf(A), e = codeOf(B), g = codeOf(C);
      // With three lines, one invisible line reduces the case to the pair of the other two. With
      // two or more invisible lines, the first visible code in order is returned, or 1 when none
      // is visible.
      const int below = (r < 2) + (e < 2) + (g < 2);
      if (below == 0) {
        if (!A->initRunPath || !B->initRunPath || !C->initRunPath) return 23;
        return VQDocxRunPath::BorderStyleFor3RunPaths({A->initRunPath, B->initRunPath, C->initRunPath}, p1, p2,
                                                      backgroundColor, grapDistance);
      }
      if (below == 1) {
        if (r < 2) return pairStyle(B, C, e, g);
        if (e < 2) return pairStyle(A, C, r, g);
        return pairStyle(A, B, r, e);
      }
      if (r >= 2) return r;
      if (e >= 2) return e;
      if (g >= 2) return g;
      return 1;
    }
    default:
      return 23;
  }
}

// True when every line has an end within 0.25 of value on the x axis, or else when every line has
// one within 0.25 on the y axis. An empty array gives true.
bool VQDocxTableLine::IsHaveSameStartLines(const Array& lines, double value) {
  if (lines.empty()) return true;
  const bool sameX = std::all_of(lines.begin(), lines.end(), [&](const Ptr& l) {
    return std::fabs(l->startPoint.x - value) <= 0.25 || std::fabs(l->endPoint.x - value) <= 0.25;
  });
  if (sameX) return true;
  return std::all_of(lines.begin(), lines.end(), [&](const Ptr& l) {
    return std::fabs(l->startPoint.y - value) <= 0.25 || std::fabs(l->endPoint.y - value) <= 0.25;
  });
}

// Collects the filled fragments and tests whether all the others share one of the first fragment's
// four end coordinates. For example, filled bars all starting at x 72 give true.
bool VQDocxTableLine::IsHaveSameStartLines(const Array& lines) {
  Array filled;
  for (const auto& line : lines)
    for (const auto& part : partsOf(line))
      if (filledPath(part->initRunPath)) filled.push_back(part);
  if (filled.empty()) return true;
  const Ptr reference = filled.front();
  const Array rest(filled.begin() + 1, filled.end());
  for (double value : {reference->startPoint.x, reference->startPoint.y, reference->endPoint.x, reference->endPoint.y})
    if (IsHaveSameStartLines(rest, value)) return true;
  return false;
}

}  // namespace vq
