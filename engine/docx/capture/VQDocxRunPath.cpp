/*
 * Keeps a vector path run's derived state and answers geometric questions about it. setRunCGPath
 * stores the path, recomputes the box through updateBoundingBox, and splits the path into
 * sub-paths while counting points and noting curves. updateBoundingBox also reads the style
 * record, so setPictInfo recomputes the box too. setRunLinePointArray classifies the shape from
 * the point list and reads boundingBox_ for rectangles, so the path should be set before the
 * points. The queries compare styles and measure overlaps with other paths and pictures, each
 * requiring more than one point of overlap; static helpers summarise arrays of runs.
 */
#include "docx/capture/VQDocxRunPath.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "common/VQLineUtilites.h"
#include "docx/capture/VQDocxRunImage.h"
#include "office/docx/VQDocxEquality.h"

namespace vq {

namespace {

// An overlap counts only when it is wider and higher than one point.
bool OverlapsMoreThanOnePoint(const Rect& a, const Rect& b) {
  const Rect i = RectIntersection(a, b);
  return !RectIsNull(i) && RectGetWidth(i) > 1 && RectGetHeight(i) > 1;
}

}  // namespace

std::shared_ptr<VQDocxObject> VQDocxRunPath::cloneObject() const {
  // The copy constructor carries every field; the style record is then
  // copied whole, so that the copy's record can change on its own.
  auto copy = std::shared_ptr<VQDocxRunPath>(new VQDocxRunPath(*this));
  if (pictInfo_) {
    auto info = std::make_shared<VQDocxPathInfo>(*pictInfo_);
    copy->pictInfo_ = std::move(info);
  }
  return copy;
}

void VQDocxRunPath::setPictInfo(std::shared_ptr<VQDocxPathInfo> info) {
  pictInfo_ = std::move(info);
  updateBoundingBox();
}

void VQDocxRunPath::updateBoundingBox() {
  // An empty path, or one whose box is null, gets the zero rectangle, which is what boundingBox()
  // promises while no geometry is set.
  if (runCGPath_.isEmpty()) {
    boundingBox_ = RectZero;
    return;
  }
  Rect box = runCGPath_.boundingBoxOfPath();
  if (RectIsNull(box)) {
    boundingBox_ = RectZero;
    return;
  }
  box = RectStandardize(box);
  // Only a stroked record widens the box, and only along a side thinner than 0.01: a horizontal
  // line with box (10, 50, 80 x 0) and weight 2 becomes (10, 49, 80 x 2). A non-finite weight
  // widens nothing.
  if (pictInfo_ && pictInfo_->stroked) {
    // A hairline's box is as thick as its stroke.
    const double half = std::isfinite(pictInfo_->strokeweight) ? pictInfo_->strokeweight / 2 : 0;
    if (box.size.width < 0.01f) {
      box.origin.x -= half;
      box.size.width += 2 * half;
    }
    if (box.size.height < 0.01f) {
      box.origin.y -= half;
      box.size.height += 2 * half;
    }
  }
  boundingBox_ = box;
}

void VQDocxRunPath::setRunCGPath(const Path& path) {
  runCGPath_ = path;
  updateBoundingBox();
  // The working sub-path, sub-path list, curve flag and count are all reset first; without this a
  // second call would append the new sub-paths to the old ones.
  tempCGPath_.reset();
  subCGPaths_.clear();
  isHaveCurve_ = false;
  pathPointCount_ = 0;
  // Example: the elements move, line, line, close, move, line give one closed sub-path in
  // subCGPaths_, leave the second in tempCGPath_, and count five points.
  for (const PathElement& e : runCGPath_) {
    switch (e.type) {
      case PathElementType::MoveToPoint:
        ++pathPointCount_;
        // A move ends the sub-path being collected, even one holding only a move.
        if (tempCGPath_) subCGPaths_.push_back(std::move(*tempCGPath_));
        tempCGPath_.emplace();
        tempCGPath_->moveTo(e.points[0]);
        break;
      case PathElementType::AddLineToPoint:
        ++pathPointCount_;
        // A line or curve with no open sub-path, such as one right after a close, starts a new
        // working sub-path without a move of its own.
        if (!tempCGPath_) tempCGPath_.emplace();
        tempCGPath_->lineTo(e.points[0]);
        break;
      case PathElementType::AddQuadCurveToPoint:
        isHaveCurve_ = true;
        ++pathPointCount_;
        if (!tempCGPath_) tempCGPath_.emplace();
        tempCGPath_->quadCurveTo(e.points[0], e.points[1]);
        break;
      case PathElementType::AddCurveToPoint:
        isHaveCurve_ = true;
        ++pathPointCount_;
        if (!tempCGPath_) tempCGPath_.emplace();
        tempCGPath_->curveTo(e.points[0], e.points[1], e.points[2]);
        break;
      case PathElementType::CloseSubpath:
        // A close with no open sub-path adds nothing.
        if (tempCGPath_) {
          tempCGPath_->closeSubpath();
          subCGPaths_.push_back(std::move(*tempCGPath_));
          tempCGPath_.reset();
        }
        break;
    }
  }
}

void VQDocxRunPath::setRunLinePointArray(std::optional<std::vector<Point>> points) {
  runLinePointArray_ = std::move(points);
  // The type is reset first, so an absent list or one of fewer than two points leaves None.
  runLineType_ = VQDocxRunLineTypeNone;
  if (!runLinePointArray_) return;
  const auto& p = *runLinePointArray_;
  if (p.size() < 2) return;
  // With two or three points only the first two are tested, and a segment that is neither
  // horizontal nor vertical stays None.
  if (p.size() <= 3) {
    if (VQLineUtilites::IsHorizontalLineP1(p[0], p[1])) runLineType_ = VQDocxRunLineTypeHorizontal;
    else if (VQLineUtilites::IsVerticalLineP1(p[0], p[1])) runLineType_ = VQDocxRunLineTypeVertical;
    return;
  }
  // Four to six points forming an axis-parallel rectangle are split by the longer side of
  // boundingBox_, so the path must already be set: a 6 x 3 box gives SmallRect, a 20 x 3 box gives
  // Rect, and a degenerate or NaN box stays None.
  if (p.size() <= 6 && VQLineUtilites::IsHorizontalRectange(p)) {
    const double longer = std::max(boundingBox_.size.width, boundingBox_.size.height);
    if (!(longer >= 0.0001)) return;  // also NaN
    runLineType_ = longer < static_cast<double>(8.1f) ? VQDocxRunLineTypeSmallRect : VQDocxRunLineTypeRect;
  }
}

Rect VQDocxRunPath::displayRect() const {
  if (!pictInfo_) return RectZero;
  return RectMake(pictInfo_->displayX, pictInfo_->displayY, pictInfo_->displayWidth, pictInfo_->displayHeight);
}

std::string VQDocxRunPath::description() const {
  const Rect r = displayRect();
  return fmt::format(
      "<{}: {}:[pdfScanIndex:{}][stroked:{}][filled:{}][isHaveCurve:{}][runLineType:{}][isTableLine:{}]"
      "[displayRect:{:f},{:f},{:f},{:f}]>",
      className(), fmt::ptr(this), static_cast<int64_t>(pdfScanIndex()), pictInfo_ && pictInfo_->stroked ? 1 : 0,
      pictInfo_ && pictInfo_->filled ? 1 : 0, isHaveCurve_ ? 1 : 0, runLineType_, isTableLine ? 1 : 0, r.origin.x,
      r.origin.y, r.size.width, r.size.height);
}

bool VQDocxRunPath::isBorderEqualToPath(const VQDocxRunPath& other) const {
  // Two runs without records are equal; one with a record and one without are not.
  if (!pictInfo_ || !other.pictInfo_) return !pictInfo_ && !other.pictInfo_;
  const VQDocxPathInfo& a = *pictInfo_;
  const VQDocxPathInfo& b = *other.pictInfo_;
  if (a.filled != b.filled || a.stroked != b.stroked) return false;
  // Unstroked runs with matching flags are equal whatever their fill colours; when stroked, the
  // weights must match exactly.
  if (!a.stroked) return true;
  return a.strokeweight == b.strokeweight && vq::IsEqualColor(a.strokeColorVQ(), b.strokeColorVQ());
}

bool VQDocxRunPath::IsEqualColor(const VQDocx_Color& color) const {
  if (!pictInfo_) return true;
  if (pictInfo_->filled && !vq::IsEqualColor(pictInfo_->fillColorVQ(), color)) return false;
  if (pictInfo_->stroked && !vq::IsEqualColor(pictInfo_->strokeColorVQ(), color)) return false;
  return true;
}

double VQDocxRunPath::areaIntersectionRect(const Rect& rect) const {
  // Each sub-path's box is measured on its own and the areas are summed, so overlapping sub-paths
  // count their shared part twice: two 10 x 10 boxes wholly inside rect give 200. When there are
  // collected sub-paths, only those in subCGPaths_ take part.
  if (runCGPath_.isEmpty()) return 0;
  auto areaOf = [&](const Rect& box) {
    if (RectIsNull(box)) return 0.0;
    const Rect i = RectIntersection(box, rect);
    if (RectIsNull(i) || !(RectGetWidth(i) > 1 && RectGetHeight(i) > 1)) return 0.0;
    return RectGetWidth(i) * RectGetHeight(i);
  };
  if (subCGPaths_.empty()) return areaOf(runCGPath_.boundingBoxOfPath());
  double area = 0;
  for (const Path& sub : subCGPaths_) area += areaOf(sub.boundingBoxOfPath());
  return area;
}

std::shared_ptr<VQDocxRunPath> VQDocxRunPath::findHideRunPaths(const Array& paths) const {
  for (const auto& path : paths) {
    if (!path || path.get() == this) continue;
    // A lower scan index means painted earlier, beneath this run; the first such path in array
    // order is answered, not the nearest or the largest.
    if (path->pdfScanIndex() < pdfScanIndex() && OverlapsMoreThanOnePoint(path->boundingBox_, boundingBox_))
      return path;
  }
  return nullptr;
}

std::shared_ptr<VQDocxRunImage> VQDocxRunPath::findHideRunImages(
    const std::vector<std::shared_ptr<VQDocxRunImage>>& images) const {
  for (const auto& image : images) {
    if (!image) continue;
    if (image->pdfScanIndex() < pdfScanIndex() && OverlapsMoreThanOnePoint(image->displayRect(), boundingBox_))
      return image;
  }
  return nullptr;
}

bool VQDocxRunPath::isIntersectRunPaths(const Array& paths, Size insertSize) const {
  if (paths.empty()) return false;
  // The union test can succeed where no single box does: boxes spanning x 0 to 5 and 20 to 25 have
  // a union that meets a box lying at x 10 to 15.
  if (OverlapsMoreThanOnePoint(boundingBox_, BoundsOfRunPaths(paths))) return true;
  const Rect grown = RectInset(boundingBox_, insertSize.width, insertSize.height);
  // Insetting by more than half a side makes the box null, and then only the union test above
  // counts.
  if (RectIsNull(grown)) return false;
  for (const auto& path : paths)
    if (path && OverlapsMoreThanOnePoint(grown, path->boundingBox_)) return true;
  return false;
}

Rect VQDocxRunPath::BoundsOfRunPaths(const Array& paths) {
  // The first box is taken as it stands rather than joined to the zero rectangle, which would
  // stretch the bounds to the origin; an empty array or one of nulls gives the zero rectangle.
  bool any = false;
  Rect bounds = RectZero;
  for (const auto& path : paths) {
    if (!path) continue;
    bounds = any ? RectUnion(bounds, path->boundingBox_) : path->boundingBox_;
    any = true;
  }
  return bounds;
}

int64_t VQDocxRunPath::CountOfPoints(const Array& paths) {
  int64_t count = 0;
  for (const auto& path : paths)
    if (path) count += path->pathPointCount_;
  return count;
}

bool VQDocxRunPath::IsVaildImageRunPaths(const Array& paths) {
  const Rect bounds = BoundsOfRunPaths(paths);
  const double longer = std::max(RectGetWidth(bounds), RectGetHeight(bounds));
  // Example: a union of 81 x 20 needs more than 81 / 8.1 + 6 = 16 points; an empty array has zero
  // bounds and zero points and fails, as 0 is not above 6.
  return static_cast<double>(CountOfPoints(paths)) > longer / static_cast<double>(8.1f) + 6;
}

}  // namespace vq
