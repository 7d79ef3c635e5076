// Class operations over a page's path runs that its graphics clean-up and
// table hand-off use: the page background, invisible background-coloured
// paths, small and isolated rectangles, thin rectangles made lines, and
// overlapping collinear lines or same-coloured rectangles merged into one.
#include <algorithm>
#include <cmath>

#include "docx/capture/VQDocxRunPath.h"
#include "office/docx/VQDocxEquality.h"

namespace vq {

namespace {

using Array = VQDocxRunPath::Array;

// The page colour assumed by FindDuplicateRunPath when no coloured, filled background is given.
constexpr VQDocx_Color kWhite{255, 255, 255, 255};

// The single-precision values the thresholds are compared as.
constexpr double F(float v) { return static_cast<double>(v); }

// A null rectangle, such as the intersection of disjoint boxes, has area 0, so it adds nothing to
// sums.
double Area(const Rect& r) {
  if (RectIsNull(r)) return 0;
  return RectGetWidth(r) * RectGetHeight(r);
}

// Rejects null, zero-size and non-finite boxes before the line and rectangle tests compare their
// sides.
bool IsUsableBox(const Rect& r) {
  return !RectIsNull(r) && !RectIsEmpty(r) && std::isfinite(r.origin.x) && std::isfinite(r.origin.y) &&
         std::isfinite(r.size.width) && std::isfinite(r.size.height);
}

// Membership is by identity of the run object, not by equal geometry.
bool Contains(const Array& paths, const VQDocxRunPath* path) {
  return std::any_of(paths.begin(), paths.end(), [&](const auto& p) { return p.get() == path; });
}

void SortByScan(Array& paths) { VQDocxRun::SortByScanIndex(paths); }

// Takes groups out of `pool` until it is empty: a path without partners
// goes to `result` as it is; a group is merged into one path, which stays in
// the pool (it may meet more) while the group's other paths leave it.
template <class Find, class Merge>
void MergeGroups(Array& pool, Array& result, Find find, Merge merge) {
  // Each round shrinks the pool: a lone path leaves it, and a group of n loses n - 1 members,
  // since merge answers one of the group. The removed members reach neither the pool nor result,
  // so they drop out of the output.
  while (!pool.empty()) {
    const Array group = find(pool);
    if (group.size() <= 1) {
      result.push_back(pool.front());
      pool.erase(pool.begin());
      continue;
    }
    const auto merged = merge(group);
    std::erase_if(pool, [&](const auto& p) { return p != merged && Contains(group, p.get()); });
  }
}

// The colour a line shows: its stroke, else its fill.
VQDocx_Color LineColor(const VQDocxPathInfo& info) {
  if (info.stroked) return info.strokeColorVQ();
  return info.fillColorVQ();
}

// The colour a rectangle shows: its fill, else its stroke.
VQDocx_Color AreaColor(const VQDocxPathInfo& info) {
  if (info.filled) return info.fillColorVQ();
  return info.strokeColorVQ();
}

// A box grown by `d` on both ends along x (horizontal) or y.
Rect GrowAlong(const Rect& r, double d, bool horizontal) {
  // Negative insets grow the box: a box 10 wide grown by 3.1 spans 16.2.
  return horizontal ? RectInset(r, -d, 0) : RectInset(r, 0, -d);
}

}  // namespace

// Fewer than two paths give none, so a page's lone path is never taken as its background. Only
// Rect-type runs (not SmallRect) compete, and each must be filled and either unstroked or stroked
// in the fill colour; the largest box area wins, and the first wins ties.
std::shared_ptr<VQDocxRunPath> VQDocxRunPath::FindBigRectangeRunPath(const Array& paths) {
  if (paths.size() <= 1) return nullptr;
  std::shared_ptr<VQDocxRunPath> found;
  double foundArea = 0;
  for (const auto& path : paths) {
    if (!path || !path->pictInfo_ || path->runLineType_ != VQDocxRunLineTypeRect) continue;
    const VQDocxPathInfo& info = *path->pictInfo_;
    if (!info.filled) continue;
    if (info.stroked && !vq::IsEqualColor(info.strokeColorVQ(), info.fillColorVQ())) continue;
    const double area = Area(path->boundingBox_);
    // The !found test lets a zero-area first candidate be answered when nothing larger follows.
    if (!found || area > foundArea) {
      found = path;
      foundArea = area;
    }
  }
  return found;
}

Array VQDocxRunPath::FindDuplicateRunPath(const std::shared_ptr<VQDocxRunPath>& background, const Array& paths) {
  if (paths.empty()) return {};
  // A background that is given but is not a rectangle type ends the search with nothing.
  if (background && background->runLineType_ != VQDocxRunLineTypeSmallRect &&
      background->runLineType_ != VQDocxRunLineTypeRect)
    return {};
  VQDocx_Color color = kWhite;
  const VQDocxRunPath* container = nullptr;
  // Only a filled, non-white background changes the colour and limits the search to its box; a
  // white, unfilled or absent one leaves the whole page searched against white.
  if (background && background->pictInfo_ && background->pictInfo_->filled &&
      !vq::IsEqualColor(background->pictInfo_->fillColorVQ(), kWhite)) {
    color = background->pictInfo_->fillColorVQ();
    container = background.get();
  }
  Array candidates;
  for (const auto& path : paths) {
    if (!path) continue;
    // Inside a coloured background, a candidate must be painted no earlier than the background and
    // lie wholly within its box.
    if (container && (path->pdfScanIndex() < container->pdfScanIndex() ||
                      !RectContainsRect(container->boundingBox_, path->boundingBox_)))
      continue;
    // Runs without a record, or neither filled nor stroked, match any colour and so are always
    // candidates.
    if (path->IsEqualColor(color)) candidates.push_back(path);
  }
  Array invisible;
  // A candidate is invisible when no earlier non-candidate box overlaps it by more than 1 x 1
  // point. Candidates are left out of earlier, so same-coloured runs stacked on each other do not
  // make one another visible.
  for (const auto& candidate : candidates) {
    Array earlier;
    for (const auto& path : paths)
      if (path && !Contains(candidates, path.get()) && path->pdfScanIndex() < candidate->pdfScanIndex())
        earlier.push_back(path);
    if (!candidate->findHideRunPaths(earlier)) invisible.push_back(candidate);
  }
  return invisible;
}

Array VQDocxRunPath::FindAnnotionlPaths(const Array& paths) {
  Array found;
  for (const auto& path : paths)
    if (path && path->isAnnotion) found.push_back(path);
  return found;
}

// Measures displayRect, the style record's frame, not the path box; a run without a record has a
// zero frame and is never found. Example: 7 x 5 passes the first band (longer under 8.1, shorter
// over 4.05), 12 x 10 passes the second, and 7 x 3 passes neither.
Array VQDocxRunPath::FindSmallRects(const Array& paths) {
  Array found;
  for (const auto& path : paths) {
    if (!path) continue;
    const Rect r = path->displayRect();
    const double longer = std::max(RectGetWidth(r), RectGetHeight(r));
    const double shorter = std::min(RectGetWidth(r), RectGetHeight(r));
    if ((longer < F(8.1f) && shorter > F(4.05f)) || (longer < F(15.1f) && shorter > F(8.1f))) found.push_back(path);
  }
  return found;
}

Array VQDocxRunPath::FindSmallShapes(const Array& paths, Size maxSize) {
  // Limits are kept at 0.01 or more. Any side under 0.0001 counts as small whatever the limits, so
  // runs without a record (a zero frame) are always found.
  const double w = std::max(maxSize.width, 0.01), h = std::max(maxSize.height, 0.01);
  Array found;
  for (const auto& path : paths) {
    if (!path) continue;
    const Rect r = path->displayRect();
    const double rw = RectGetWidth(r), rh = RectGetHeight(r);
    if ((rw < w && rh < h) || rw < 0.0001 || rh < 0.0001) found.push_back(path);
  }
  return found;
}

bool VQDocxRunPath::isAloneRectWithRunPaths(const Array& paths) const {
  // Only stroked Rect-type runs can be alone.
  if (runLineType_ != VQDocxRunLineTypeRect || !pictInfo_ || !pictInfo_->stroked) return false;
  // The box is grown by 1.1 on each side, so a neighbour within 1.1 point counts as touching.
  const Rect e = RectInset(boundingBox_, -1.1, -1.1);
  for (const auto& other : paths) {
    if (!other || other.get() == this) continue;
    // A box that wholly holds the grown box, such as a background, does not break isolation.
    if (RectContainsRect(other->boundingBox_, e)) continue;
    if (RectIntersectsRect(other->boundingBox_, e)) return false;
  }
  return true;
}

// Rectangles already accepted are left out of later tests, so the answer can depend on array
// order.
Array VQDocxRunPath::FindAloneRects(const Array& paths) {
  Array alone;
  for (const auto& path : paths) {
    if (!path) continue;
    Array others;
    for (const auto& other : paths)
      if (other && other != path && !Contains(alone, other.get())) others.push_back(other);
    if (path->isAloneRectWithRunPaths(others)) alone.push_back(path);
  }
  return alone;
}

// Every non-null path is returned in its order, and thin ones are turned into lines in place. Rect
// types need a short side under 5.01 and a long side over 10.02; other types need under 1.01 and
// over 2.02.
Array VQDocxRunPath::ConvertRect2LineIfNeed(const Array& paths) {
  Array result;
  for (const auto& path : paths) {
    if (!path) continue;
    result.push_back(path);
    const int32_t type = path->runLineType_;
    if (type == VQDocxRunLineTypeHorizontal || type == VQDocxRunLineTypeVertical) continue;
    const bool rect = type == VQDocxRunLineTypeSmallRect || type == VQDocxRunLineTypeRect;
    const double thin = rect ? F(5.01f) : F(1.01f);
    const double longSide = rect ? F(10.02f) : F(2.02f);
    const Rect& box = path->boundingBox_;
    // Null, empty or non-finite boxes keep their type.
    if (!IsUsableBox(box)) continue;
    if (box.size.width < thin && box.size.height > longSide) path->runLineType_ = VQDocxRunLineTypeVertical;
    else if (box.size.height < thin && box.size.width > longSide) path->runLineType_ = VQDocxRunLineTypeHorizontal;
    else continue;
    // Example: a Rect box (20, 30, 3 x 40) becomes Vertical and is rewritten as a stroked centre
    // line from (21.5, 30) to (21.5, 70) of weight 3; the answer is the same run already in
    // result.
    CreateWithOverlapLines({path});
  }
  return result;
}

bool VQDocxRunPath::isLineExtentsRunPath(const VQDocxRunPath& other) {
  // Refreshes this run's own box first, so calling this changes this run; the other's box is used
  // as stored.
  updateBoundingBox();
  if (runCGPath_.isEmpty() || other.runCGPath_.isEmpty()) return false;
  const Rect& a = boundingBox_;
  const Rect& b = other.boundingBox_;
  if (!IsUsableBox(a) || !IsUsableBox(b) || !pictInfo_ || !other.pictInfo_) return false;
  // Lines must show the same colour (stroke, else fill).
  if (!vq::IsEqualColor(LineColor(*pictInfo_), LineColor(*other.pictInfo_))) return false;
  const Rect u = RectUnion(a, b);
  // One box holding the other within 0.1 counts as an extension whatever the types.
  if (IsAlmostEqualRect(F(0.1f), u, b) || IsAlmostEqualRect(F(0.1f), u, a)) return true;
  bool horizontal;
  // The direction comes from whichever run is a line; two runs of other types never join here.
  if (runLineType_ == VQDocxRunLineTypeHorizontal || other.runLineType_ == VQDocxRunLineTypeHorizontal)
    horizontal = true;
  else if (runLineType_ == VQDocxRunLineTypeVertical || other.runLineType_ == VQDocxRunLineTypeVertical)
    horizontal = false;
  else return false;
  const double thickA = horizontal ? a.size.height : a.size.width;
  const double thickB = horizontal ? b.size.height : b.size.width;
  // Thicknesses across the direction may differ by at most 0.25.
  if (std::fabs(thickA - thickB) > 0.25) return false;
  // The boxes must meet after one is lengthened by 3.1 along the direction, so gaps of up to 3.1
  // are bridged.
  if (!RectIntersectsRect(GrowAlong(b, F(3.1f), horizontal), a) &&
      !RectIntersectsRect(GrowAlong(a, F(3.1f), horizontal), b))
    return false;
  if (u.size.width <= std::max(a.size.width, b.size.width) + F(0.2f)) return true;
  if (u.size.height > std::max(a.size.height, b.size.height) + F(0.2f)) return false;
  return true;
}

// Makes one pass from the first path: a later path joins when its type fits and it extends any
// member already in the group, so a path that only meets a member added after it is missed. A
// SmallRect seed takes the type of the first line that joins; small rects join line groups but
// never join another small rect.
Array VQDocxRunPath::FindOverlapLineRunPaths(const Array& paths) {
  if (paths.empty()) return {};
  Array group{paths.front()};
  int32_t groupType = paths.front()->runLineType_;
  for (size_t i = 1; i < paths.size(); ++i) {
    const auto& path = paths[i];
    if (!path) continue;
    const int32_t type = path->runLineType_;
    const bool isLine = type == VQDocxRunLineTypeHorizontal || type == VQDocxRunLineTypeVertical;
    const bool fits = (groupType == VQDocxRunLineTypeSmallRect && isLine) ||
                      ((groupType == VQDocxRunLineTypeHorizontal || groupType == VQDocxRunLineTypeVertical) &&
                       (type == groupType || type == VQDocxRunLineTypeSmallRect));
    if (!fits) continue;
    bool extends = false;
    for (const auto& member : group)
      if (member->isLineExtentsRunPath(*path)) {
        extends = true;
        break;
      }
    if (!extends) continue;
    group.push_back(path);
    if (groupType == VQDocxRunLineTypeSmallRect) groupType = type;
  }
  return group;
}

// The kept run is the group's first line, else its first member; it takes the union box and frame,
// and the other members are left unchanged for the caller to drop.
std::shared_ptr<VQDocxRunPath> VQDocxRunPath::CreateWithOverlapLines(const Array& group) {
  if (group.empty()) return nullptr;
  std::shared_ptr<VQDocxRunPath> kept;
  for (const auto& path : group)
    if (path && path->runLineType_ != VQDocxRunLineTypeSmallRect) {
      kept = path;
      break;
    }
  if (!kept) kept = group.front();
  if (!kept) return nullptr;
  VQDocxPathInfo& info = kept->spreadOver(group);
  const Rect u = kept->boundingBox_;
  // An unstroked run becomes stroked; a filled one also hands its colour and opacity to the
  // stroke.
  if (!info.stroked) {
    info.stroked = true;
    if (info.filled) {
      // The line shows what the fill showed: its colour and its opacity,
      // and it ends square where the rectangle did, whatever line cap the
      // page had set for its strokes.
      info.setStrokeAlpha(info.fillAlpha());
      info.setStrokecolor(info.fillcolor());
      info.strokeLineCap = 0;
    }
  }
  info.filled = false;
  Path line;
  // Example: a union of (10, 100, 80 x 2) gives a line from (10, 101) to (90, 101) of weight 2; a
  // square union gives a vertical line.
  if (u.size.width > u.size.height) {
    const double y = u.origin.y + u.size.height / 2;
    line.moveTo(u.origin.x, y);
    line.lineTo(u.origin.x + u.size.width, y);
    kept->runLineType_ = VQDocxRunLineTypeHorizontal;
    info.strokeweight = u.size.height;
  } else {
    const double x = u.origin.x + u.size.width / 2;
    line.moveTo(x, u.origin.y);
    line.lineTo(x, u.origin.y + u.size.height);
    kept->runLineType_ = VQDocxRunLineTypeVertical;
    info.strokeweight = u.size.width;
  }
  // setRunCGPath recomputes the box from the zero-thickness line, and the stroke widening brings
  // it back to (10, 100, 80 x 2), the union; this is why the record must already be stroked here.
  kept->setRunCGPath(line);
  return kept;
}

Array VQDocxRunPath::MergeOverlapLinesIfNeed(Array& paths) {
  // Sorting first makes the pool's front the earliest painted run, so it seeds each group; the
  // caller's array is reordered too.
  SortByScan(paths);
  Array result, pool;
  for (const auto& path : paths) {
    if (!path) continue;
    const int32_t type = path->runLineType_;
    if (type == VQDocxRunLineTypeHorizontal || type == VQDocxRunLineTypeVertical || type == VQDocxRunLineTypeSmallRect)
      pool.push_back(path);
    else result.push_back(path);
  }
  MergeGroups(pool, result, FindOverlapLineRunPaths, CreateWithOverlapLines);
  // Merged runs keep their own scan index, so sorting again restores paint order.
  SortByScan(result);
  return result;
}

bool VQDocxRunPath::isRectOverlapRunPath(const VQDocxRunPath& other, bool* isExtend) {
  updateBoundingBox();
  if (runCGPath_.isEmpty() || other.runCGPath_.isEmpty()) return false;
  const Rect& a = boundingBox_;
  const Rect& b = other.boundingBox_;
  if (!IsUsableBox(a) || !IsUsableBox(b) || !pictInfo_ || !other.pictInfo_) return false;
  const VQDocxPathInfo& ia = *pictInfo_;
  const VQDocxPathInfo& ib = *other.pictInfo_;
  // Rectangles must show the same colour (fill, else stroke).
  if (!vq::IsEqualColor(AreaColor(ia), AreaColor(ib))) return false;
  // The containment tolerance is 1 for two fills; otherwise it follows the stroke weights: 0.375,
  // 0.5 or 0.75.
  double t;
  if (ia.filled && ib.filled) t = 1;
  else if (ia.strokeweight < 0.5 && ib.strokeweight < 0.5) t = 0.375;
  else if (ia.strokeweight < 1 && ib.strokeweight < 1) t = 0.5;
  else t = 0.75;
  // One box lying within the other grown by t counts as overlap without marking an extension.
  if (RectContainsRect(RectInset(b, -t, -t), a) || RectContainsRect(RectInset(a, -t, -t), b)) return true;
  // rest is zero when the two boxes fill their union exactly, as when they share a full edge.
  // Example: (0, 0, 10 x 5) and (10, 0, 10 x 5) give 50 + 50 - 0 - 100 = 0; moving the second to x
  // 11 gives -5, still under 8.1, while x 12 gives -10 and fails.
  const double rest = Area(a) + Area(b) - Area(RectIntersection(a, b)) - Area(RectUnion(a, b));
  if (std::fabs(rest) < F(8.1f)) {
    // isExtend is only ever set to true, so the caller must start it at false.
    if (isExtend) *isExtend = true;
    return true;
  }
  return false;
}

std::shared_ptr<VQDocxRunPath> VQDocxRunPath::FindMaxAreaOverlapRectanges(const Array& paths) {
  std::shared_ptr<VQDocxRunPath> found;
  double foundArea = 0;
  for (const auto& path : paths) {
    if (!path) continue;
    const double area = Area(path->boundingBox_);
    // Ties keep the first path; an array of nulls gives nullptr.
    if (!found || area > foundArea) {
      found = path;
      foundArea = area;
    }
  }
  return found;
}

// True when a group member painted at or after minPDFScanIndex has under it a box from
// hideRunPaths that was painted at or after that index and before the member, that is, a path
// painted in between.
bool VQDocxRunPath::IsRunPaths(const Array& group, uint64_t minPDFScanIndex, const Array& hideRunPaths) {
  if (group.empty() || hideRunPaths.empty()) return false;
  Array later;
  for (const auto& path : hideRunPaths)
    if (path && path->pdfScanIndex() >= minPDFScanIndex) later.push_back(path);
  if (later.empty()) return false;
  for (const auto& member : group)
    if (member && member->pdfScanIndex() >= minPDFScanIndex && member->findHideRunPaths(later)) return true;
  return false;
}

Array VQDocxRunPath::FindOverlapRectangeRunPaths(const Array& paths) {
  if (paths.empty()) return {};
  Array group{paths.front()};
  for (size_t i = 1; i < paths.size(); ++i) {
    const auto& candidate = paths[i];
    if (!candidate) continue;
    // The loop walks a copy, since group grows inside it.
    const Array snapshot = group;
    for (const auto& member : snapshot) {
      bool extend = false;
      if (!member->isRectOverlapRunPath(*candidate, &extend)) continue;
      group.push_back(candidate);
      // When IsPDFScanIndexContinue accepts the group, the candidate stays; an edge-joining
      // candidate ends the search at once, so the grown group is merged and retried.
      if (IsPDFScanIndexContinue(group)) {
        if (extend) return group;
        break;
      }
      const auto largest = FindMaxAreaOverlapRectanges(group);
      const auto last = FindMaxPDFScanIndex(group);
      // When the largest box was painted before the last member, the paths outside the group are
      // checked for any painted since the largest that lies under a member.
      if (largest->pdfScanIndex() < last->pdfScanIndex()) {
        Array outside;
        for (const auto& path : paths)
          if (path && !Contains(group, path.get())) outside.push_back(path);
        if (IsRunPaths(group, largest->pdfScanIndex(), outside)) {
          // Merging would lift the group over a path painted between its
          // members: the candidate stays out.
          std::erase(group, candidate);
          continue;
        }
        if (extend) return group;
      }
      // The candidate has been placed, so no further members are tried for it.
      break;
    }
  }
  return group;
}

VQDocxPathInfo& VQDocxRunPath::spreadOver(const Array& group) {
  Rect u = RectNull;
  for (const auto& path : group)
    if (path) u = RectIsNull(u) ? path->boundingBox_ : RectUnion(u, path->boundingBox_);
  if (!pictInfo_) pictInfo_ = std::make_shared<VQDocxPathInfo>();
  VQDocxPathInfo& info = *pictInfo_;
  boundingBox_ = u;
  info.displayX = u.origin.x;
  info.displayY = u.origin.y;
  info.displayWidth = u.size.width;
  info.displayHeight = u.size.height;
  return info;
}

std::shared_ptr<VQDocxRunPath> VQDocxRunPath::CreateWithOverlapRects(const Array& group) {
  // The first member is kept and becomes a filled, unstroked rectangle of the union with its own
  // fill colour; weight 0 keeps updateBoundingBox from widening it.
  if (group.empty() || !group.front()) return nullptr;
  const auto kept = group.front();
  VQDocxPathInfo& info = kept->spreadOver(group);
  const Rect u = kept->boundingBox_;
  info.strokeweight = 0;
  info.stroked = false;
  info.filled = true;
  Path rect;
  rect.addRect(u);
  kept->setRunCGPath(rect);
  // The type is set after setRunCGPath, which leaves it unchanged, so the run counts as a full
  // rectangle whatever its size.
  kept->runLineType_ = VQDocxRunLineTypeRect;
  return kept;
}

Array VQDocxRunPath::MergeOverlapRectangesIfNeed(const Array& paths) {
  Array result, pool;
  for (const auto& path : paths) {
    if (!path) continue;
    const int32_t type = path->runLineType_;
    const bool rect = type == VQDocxRunLineTypeSmallRect || type == VQDocxRunLineTypeRect;
    const auto& info = path->pictInfo_;
    // Only filled rectangles whose stroke, if any, has the fill colour are merged.
    if (rect && info && info->filled &&
        (!info->stroked || vq::IsEqualColor(info->strokeColorVQ(), info->fillColorVQ())))
      pool.push_back(path);
    else result.push_back(path);
  }
  // With fewer than two candidates nothing can merge, and they pass through unchanged.
  if (pool.size() < 2) result.insert(result.end(), pool.begin(), pool.end());
  else MergeGroups(pool, result, FindOverlapRectangeRunPaths, CreateWithOverlapRects);
  SortByScan(result);
  return result;
}

}  // namespace vq
