// The nonzero fill of a path told in even-odd terms (see VQFillRule.h).
//
// The two rules disagree exactly where the path winds round a point an even
// number of times other than none (twice round the middle of a star, round
// the inner one of two squares turning the same way). The path is cut into
// horizontal slabs at the heights of its corners; within a slab where no two
// of its edges cross, every gap between neighbouring edges keeps one winding
// number from top to bottom, read in the slab's middle. A slab whose edges
// cross inside is halved until its halves are clean or too thin to show.
#include "common/VQFillRule.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vq {

namespace {

// How far a line cut of a curve may stray from it.
constexpr double kFlatness = 0.1;
// Gaps narrower and slabs thinner than this show nothing.
constexpr double kSliver = 0.01;
// Paths of more edges than this are left as drawn: a map's coastline, a
// page of text outlines, which shapes or a picture show alike.
constexpr size_t kMostEdges = 20000;
// Edges looked at over all slabs before the path counts as too large.
constexpr double kMostWork = 2e7;
// Pieces a curve is cut into at most.
constexpr int kMostCurvePieces = 64;
// Paths reaching farther from the origin than this (some 350 km of page)
// are left as drawn: no reader sees them, halving a slab there may find no
// height between its two, and the sums taken of their corners may overflow.
constexpr double kFarthest = 1e9;

// One sub-path as the page drew it, and as the closed polygon it fills.
struct SubPath {
  Path drawn;
  std::vector<Point> polygon;
};

double Length(Point p) { return std::hypot(p.x, p.y); }

void AddCubic(std::vector<Point>& polygon, Point p0, Point p1, Point p2, Point p3) {
  // A cubic cut into n equal steps of its parameter strays at most 3/4 of
  // its larger second difference over n squared from it.
  const double d = std::max(Length({p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y}),
                            Length({p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y}));
  const double wanted = std::ceil(std::sqrt(0.75 * d / kFlatness));
  const int n = std::isfinite(wanted) ? std::clamp(static_cast<int>(wanted), 1, kMostCurvePieces) : 1;
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    polygon.push_back({a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
  }
}

bool WithinReach(Point p) { return std::fabs(p.x) <= kFarthest && std::fabs(p.y) <= kFarthest; }

// The path's sub-paths; none when it reaches too far, or when its lines
// have more edges than are worked out (counted as the curves are cut, so
// that a path of countless large curves is never cut whole).
std::optional<std::vector<SubPath>> SplitSubPaths(const Path& path) {
  for (const PathElement& e : path)
    for (int k = 0; k < e.pointCount(); ++k)
      if (!WithinReach(e.points[k])) return std::nullopt;
  std::vector<SubPath> subs;
  Point start{}, current{};
  bool open = false;              // a sub-path takes further elements
  size_t counted = 0, edges = 0;  // the last sub-path's corners looked at; edges that are not level
  const auto begin = [&](Point p) {
    subs.emplace_back();
    subs.back().drawn.moveTo(p);
    subs.back().polygon.push_back(p);
    start = current = p;
    open = true;
    counted = 1;
  };
  for (const PathElement& e : path) {
    if (!subs.empty()) {
      const std::vector<Point>& p = subs.back().polygon;
      for (; counted < p.size(); ++counted) edges += p[counted].y != p[counted - 1].y;
      if (edges > kMostEdges) return std::nullopt;
    }
    switch (e.type) {
      case PathElementType::MoveToPoint:
        begin(e.points[0]);
        break;
      case PathElementType::AddLineToPoint:
        if (!open) begin(subs.empty() ? e.points[0] : start);
        subs.back().drawn.lineTo(e.points[0]);
        subs.back().polygon.push_back(e.points[0]);
        current = e.points[0];
        break;
      case PathElementType::AddQuadCurveToPoint: {
        if (!open) begin(subs.empty() ? e.points[0] : start);
        subs.back().drawn.quadCurveTo(e.points[0], e.points[1]);
        const Point c1{current.x + 2.0 / 3 * (e.points[0].x - current.x),
                       current.y + 2.0 / 3 * (e.points[0].y - current.y)};
        const Point c2{e.points[1].x + 2.0 / 3 * (e.points[0].x - e.points[1].x),
                       e.points[1].y + 2.0 / 3 * (e.points[0].y - e.points[1].y)};
        AddCubic(subs.back().polygon, current, c1, c2, e.points[1]);
        current = e.points[1];
        break;
      }
      case PathElementType::AddCurveToPoint:
        if (!open) begin(subs.empty() ? e.points[0] : start);
        subs.back().drawn.curveTo(e.points[0], e.points[1], e.points[2]);
        AddCubic(subs.back().polygon, current, e.points[0], e.points[1], e.points[2]);
        current = e.points[2];
        break;
      case PathElementType::CloseSubpath:
        if (open) subs.back().drawn.closeSubpath();
        current = start;
        open = false;
        break;
    }
  }
  // The polygon a fill closes: no repeated corners, no closing corner.
  for (SubPath& sub : subs) {
    std::vector<Point>& p = sub.polygon;
    p.erase(std::unique(p.begin(), p.end(), [](Point a, Point b) { return a.x == b.x && a.y == b.y; }), p.end());
    while (p.size() > 1 && p.back().x == p.front().x && p.back().y == p.front().y) p.pop_back();
    if (p.size() < 3) p.clear();  // no area
  }
  return subs;
}

// An edge of a polygon, lower end first, and which way the polygon runs
// along it (+1 downwards in the path's space, -1 upwards).
struct Edge {
  Point a, b;
  int dir = 0;
  size_t sub = 0;
  double xAt(double y) const { return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); }
};

std::vector<Edge> EdgesOf(const std::vector<Point>& polygon, size_t sub) {
  std::vector<Edge> edges;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
    if (p.y == q.y) continue;  // a level edge bounds no slab
    edges.push_back(p.y < q.y ? Edge{p, q, 1, sub} : Edge{q, p, -1, sub});
  }
  return edges;
}

// Whether the nonzero fill of all edges covers what the even-odd fill of the
// edges of the kept sub-paths does, slab by slab.
class SlabTest {
 public:
  // `most`: the work the test may take before the path counts as too large.
  SlabTest(const std::vector<Edge>& edges, const std::vector<char>& keep, double most)
      : edges_(edges), keep_(keep), most_(most) {}

  bool tooLarge() const { return work_ > most_; }
  // The work taken, sorting the edges included.
  double work() const { return work_ + static_cast<double>(edges_.size()); }

  bool agree() {
    std::vector<double> ys;
    ys.reserve(edges_.size() * 2);
    for (const Edge& e : edges_) ys.insert(ys.end(), {e.a.y, e.b.y});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<size_t> byTop(edges_.size());
    for (size_t i = 0; i < byTop.size(); ++i) byTop[i] = i;
    std::sort(byTop.begin(), byTop.end(), [&](size_t l, size_t r) { return edges_[l].a.y < edges_[r].a.y; });
    std::vector<size_t> active;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
      const double y0 = ys[k], y1 = ys[k + 1];
      std::erase_if(active, [&](size_t i) { return edges_[i].b.y <= y0; });
      while (next < byTop.size() && edges_[byTop[next]].a.y <= y0) active.push_back(byTop[next++]);
      if (!slab(active, y0, y1)) return false;
      if (tooLarge()) return true;
    }
    return true;
  }

 private:
  bool slab(const std::vector<size_t>& active, double y0, double y1) {
    if (!(y1 - y0 >= kSliver)) return true;
    work_ += static_cast<double>(active.size());
    if (tooLarge()) return true;
    const double ym = (y0 + y1) / 2;
    std::vector<std::pair<double, size_t>> order;
    order.reserve(active.size());
    for (const size_t i : active) order.emplace_back(edges_[i].xAt(ym), i);
    std::sort(order.begin(), order.end());
    for (size_t k = 0; k + 1 < order.size(); ++k) {
      const Edge &l = edges_[order[k].second], &r = edges_[order[k + 1].second];
      // Two edges swap places within the slab: they cross in it.
      if (l.xAt(y0) > r.xAt(y0) + kSliver || l.xAt(y1) > r.xAt(y1) + kSliver)
        return slab(active, y0, ym) && slab(active, ym, y1);
    }
    int winding = 0;
    bool odd = false;
    for (size_t k = 0; k + 1 < order.size(); ++k) {
      const Edge& e = edges_[order[k].second];
      winding += e.dir;
      if (keep_[e.sub]) odd = !odd;
      if (order[k + 1].first - order[k].first >= kSliver && (winding != 0) != odd) return false;
    }
    return true;
  }

  const std::vector<Edge>& edges_;
  const std::vector<char>& keep_;
  const double most_;
  double work_ = 0;
};

// How often the polygon winds round `q` (a ray to the right, counted by the
// edges' direction as the slabs count them).
int WindingAround(const std::vector<Edge>& edges, Point q) {
  int winding = 0;
  for (const Edge& e : edges)
    if (e.a.y <= q.y && q.y < e.b.y && e.xAt(q.y) > q.x) winding += e.dir;
  return winding;
}

// +1 or -1: the winding of the inside of a simple polygon, by its area's sign
// (0 for none).
int Turning(const std::vector<Point>& polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point p = polygon[i], q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  // An area of positive sign runs downwards along its right side, where the
  // ray from a point inside leaves it.
  return twice > 0 ? 1 : twice < 0 ? -1 : 0;
}

}  // namespace

VQFillRule::EvenOdd VQFillRule::NonzeroAsEvenOdd(const Path& path, PageWork& work) {
  EvenOdd answer;
  std::optional<std::vector<SubPath>> split;
  if (work.left_ > 0) split = SplitSubPaths(path);
  if (!split) {
    answer.kind = EvenOdd::Kind::Unknown;
    return answer;
  }
  std::vector<SubPath>& subs = *split;
  std::vector<std::vector<Edge>> edgesOf;
  std::vector<Edge> edges;
  for (size_t i = 0; i < subs.size(); ++i) {
    edgesOf.push_back(EdgesOf(subs[i].polygon, i));
    edges.insert(edges.end(), edgesOf.back().begin(), edgesOf.back().end());
    if (edges.size() > kMostEdges) {
      answer.kind = EvenOdd::Kind::Unknown;
      return answer;
    }
  }
  // One polygon of four corners at most never winds twice round anything.
  if (subs.size() == 1 && subs.front().polygon.size() <= 4) return answer;

  std::vector<char> keep(subs.size(), 1);
  {
    SlabTest test(edges, keep, std::min(kMostWork, work.left_));
    const bool agree = test.agree();
    work.left_ -= test.work();
    if (test.tooLarge()) answer.kind = EvenOdd::Kind::Unknown;
    if (agree || test.tooLarge()) return answer;
  }
  answer.kind = EvenOdd::Kind::Differs;
  if (subs.size() < 2) return answer;

  // Sub-paths that lie apart or inside one another: one whose inside is
  // filled as much as its outside (a square inside another turning the same
  // way) bounds nothing and is left out. The corner taken for its outside
  // may lie on another's edge; the slabs check the outcome whatever.
  std::vector<Rect> boxes;
  for (const SubPath& sub : subs) {
    Path outline;
    outline.addLines(sub.polygon);
    boxes.push_back(sub.polygon.empty() ? RectNull : outline.boundingBoxOfPath());
  }
  bool leftOut = false;
  for (size_t i = 0; i < subs.size(); ++i) {
    if (subs[i].polygon.empty()) continue;
    const Point q = subs[i].polygon.front();
    int outside = 0;
    for (size_t j = 0; j < subs.size(); ++j) {
      if (j == i || subs[j].polygon.empty() || q.y < RectGetMinY(boxes[j]) || q.y > RectGetMaxY(boxes[j]) ||
          q.x > RectGetMaxX(boxes[j]))
        continue;
      outside += WindingAround(edgesOf[j], q);
    }
    const int inside = outside + Turning(subs[i].polygon);
    keep[i] = (inside != 0) != (outside != 0);
    leftOut = leftOut || !keep[i];
  }
  if (!leftOut) return answer;
  SlabTest test(edges, keep, std::min(kMostWork, work.left_));
  const bool agree = test.agree();
  work.left_ -= test.work();
  if (!agree || test.tooLarge()) return answer;
  answer.kind = EvenOdd::Kind::Rewritten;
  for (size_t i = 0; i < subs.size(); ++i)
    if (keep[i]) answer.path.addPath(subs[i].drawn);
  return answer;
}

}  // namespace vq
