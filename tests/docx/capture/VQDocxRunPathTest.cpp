// Vector path runs: the record built from a path (box, shape class,
// sub-paths), full copies, the per-path queries, the VML a run writes, and
// the path-array operations of the graphics clean-up.
#include "docx/capture/VQDocxRunPath.h"

#include <gtest/gtest.h>

#include "docx/PathShapes.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/VQLineUtilites.h"
#include "docx/capture/VQDocxRunImage.h"
#include "office/OfficeTestSupport.h"
#include "pdf/VQPDFRenderState.h"

using vq::Path;
using vq::Point;
using vq::Rect;
using vq::RectMake;
using vq::VQDocxPathInfo;
using vq::VQDocxRunPath;

namespace {

using vqtest::Line;
using vqtest::RectPath;

// Paint settings for a test run. By default a run is neither filled nor stroked, both colours are
// black, and the stroke weight is 1 point.
struct Style {
  bool fill = false;
  bool stroke = false;
  vq::Color fillColor = vq::ColorMakeGray(0);
  vq::Color strokeColor = vq::ColorMakeGray(0);
  double weight = 1;
};

// A run made as the capture makes one: style record, path, point list.
std::shared_ptr<VQDocxRunPath> MakeRun(const Path& path, const Style& style, uint64_t scan = 0,
                                       std::optional<Rect> frame = std::nullopt) {
  auto info = std::make_shared<VQDocxPathInfo>();
  info->filled = style.fill;
  info->stroked = style.stroke;
  info->setFillcolor(style.fillColor);
  info->setStrokecolor(style.strokeColor);
  info->strokeweight = style.weight;
  // A frame overrides the display box. The VML tests use this to give the record a box that
  // differs from the path's own bounds, such as a height of 0 or 1 for a flat line.
  const Rect r = frame ? *frame : path.boundingBox();
  info->displayX = r.origin.x;
  info->displayY = r.origin.y;
  info->displayWidth = r.size.width;
  info->displayHeight = r.size.height;
  auto run = std::make_shared<VQDocxRunPath>();
  run->setPdfScanIndex(scan);
  run->setPictInfo(info);
  run->setRunCGPath(path);
  // The point list is kept beside the path; runLineType reads it, and a wrong count or no list at
  // all gives VQDocxRunLineTypeNone.
  run->setRunLinePointArray(vq::VQLineUtilites::NSArrayFromCGPath(path));
  return run;
}

std::shared_ptr<VQDocxRunPath> FilledRect(const Rect& r, uint64_t scan, vq::Color color = vq::ColorMakeGray(0)) {
  Style s;
  s.fill = true;
  s.fillColor = color;
  return MakeRun(RectPath(r), s, scan);
}

std::shared_ptr<VQDocxRunPath> StrokedLine(double x1, double y1, double x2, double y2, double weight, uint64_t scan) {
  Style s;
  s.stroke = true;
  s.weight = weight;
  auto run = MakeRun(Line(x1, y1, x2, y2), s, scan);
  // The run's box includes the stroke, so the record is re-placed on it. A 2-point line along y =
  // 50 gets the box (10, 49, 100, 2).
  const Rect box = run->boundingBox();
  auto& info = *run->pictInfo();
  info.displayX = box.origin.x, info.displayY = box.origin.y;
  info.displayWidth = box.size.width, info.displayHeight = box.size.height;
  return run;
}

// Writes only the `v:shapetype` and `v:shape` pair, without the `w:r` and `w:pict` wrapper that
// writeWithXMLWriter adds.
std::string Drawing(VQDocxRunPath& run) {
  return vqtest::writeXML([&](vq::XMLFileWriter& w) { run._writePath2006(w); });
}

std::string Attribute(const std::string& xml, const std::string& element, const std::string& name, size_t nth = 0) {
  size_t at = 0;
  for (size_t i = 0; i <= nth; ++i) {
    at = xml.find("<" + element + " ", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) return "<none>";
  }
  const size_t end = xml.find('>', at);
  const std::string tag = xml.substr(at, end - at);
  const size_t a = tag.find(" " + name + "=\"");
  if (a == std::string::npos) return "<none>";
  const size_t v = a + name.size() + 3;
  return tag.substr(v, tag.find('"', v) - v);
}

}  // namespace

TEST(VQDocxRunPathTest, NewRun) {
  VQDocxRunPath run;
  // A bare run has no style record, an empty path and zero boxes.
  EXPECT_FALSE(run.pictInfo());
  EXPECT_EQ(run.boundingBox(), vq::RectZero);
  EXPECT_TRUE(run.runCGPath().isEmpty());
  EXPECT_EQ(run.runLineType(), vq::VQDocxRunLineTypeNone);
  EXPECT_FALSE(run.isHaveCurve());
  EXPECT_EQ(run.pathPointCount(), 0);
  EXPECT_FALSE(run.isTableLine);
  EXPECT_EQ(run.displayRect(), vq::RectZero);
}

// A hairline's box is as thick as its stroke; a filled-only one keeps its
// bare box.
TEST(VQDocxRunPathTest, HairlineBoxAndLineType) {
  auto line = StrokedLine(10, 50, 110, 50, 2, 0);
  EXPECT_EQ(line->runLineType(), vq::VQDocxRunLineTypeHorizontal);
  EXPECT_EQ(line->pathPointCount(), 2);
  EXPECT_TRUE(line->subCGPaths().empty());
  // Half the weight of 2 is added on each side: y runs from 50 − 1 = 49, with height 2.
  EXPECT_EQ(line->boundingBox(), RectMake(10, 49, 100, 2));

  Style fill;
  fill.fill = true;
  auto filled = MakeRun(Line(10, 50, 110, 50), fill);
  // A filled line without a stroke gains nothing, so its height stays 0.
  EXPECT_EQ(filled->boundingBox(), RectMake(10, 50, 100, 0));

  // The box does not depend on whether the record or the path comes first.
  VQDocxRunPath late;
  late.setRunCGPath(Line(10, 50, 110, 50));
  late.setPictInfo(line->pictInfo());
  // Setting the path first and the record afterwards still yields the stroke-widened box.
  EXPECT_EQ(late.boundingBox(), RectMake(10, 49, 100, 2));

  auto vertical = StrokedLine(5, 10, 5, 90, 1, 0);
  EXPECT_EQ(vertical->runLineType(), vq::VQDocxRunLineTypeVertical);
}

TEST(VQDocxRunPathTest, RectangleClasses) {
  EXPECT_EQ(FilledRect(RectMake(0, 0, 6, 4), 0)->runLineType(), vq::VQDocxRunLineTypeSmallRect);
  EXPECT_EQ(FilledRect(RectMake(0, 0, 20, 4), 0)->runLineType(), vq::VQDocxRunLineTypeRect);
  auto many = FilledRect(RectMake(0, 0, 20, 4), 0);
  // The same 20×4 rectangle with seven points in its list no longer counts as a rectangle.
  many->setRunLinePointArray(std::vector<Point>{{0, 0}, {20, 0}, {20, 4}, {0, 4}, {0, 0}, {0, 0}, {0, 0}});
  EXPECT_EQ(many->runLineType(), vq::VQDocxRunLineTypeNone) << "seven points";
  many->setRunLinePointArray(std::nullopt);
  EXPECT_EQ(many->runLineType(), vq::VQDocxRunLineTypeNone);
}

TEST(VQDocxRunPathTest, SubPathsAndPointCount) {
  Path p;
  p.moveTo(0, 0);
  p.lineTo(10, 0);
  p.lineTo(10, 10);
  p.closeSubpath();
  p.moveTo(20, 20);
  p.lineTo(30, 20);
  VQDocxRunPath run;
  run.setRunCGPath(p);
  // The count is move, line, line for the closed triangle (3) plus move, line (2), which gives 5.
  EXPECT_EQ(run.pathPointCount(), 5) << "a close counts nothing";
  // Only the closed sub-path is moved into subCGPaths; the trailing open one stays in tempCGPath
  // as its 2 elements.
  EXPECT_EQ(run.subCGPaths().size(), 1u);
  ASSERT_TRUE(run.tempCGPath());
  EXPECT_EQ(run.tempCGPath()->elementCount(), 2u) << "the last, open sub-path stays in the working path";
  EXPECT_FALSE(run.isHaveCurve());

  Path curve;
  curve.moveTo(0, 0);
  curve.curveTo({10, 0}, {20, 10}, {20, 20});
  run.setRunCGPath(curve);
  EXPECT_TRUE(run.isHaveCurve());
  // A move plus one cubic curve counts as 2 points.
  EXPECT_EQ(run.pathPointCount(), 2) << "a curve counts one point";
  // Setting a new path discards the sub-paths found in the previous one.
  EXPECT_TRUE(run.subCGPaths().empty()) << "a new path is walked afresh";
}

TEST(VQDocxRunPathTest, AreaAndCrowding) {
  Path two;
  two.addRect(RectMake(0, 0, 10, 10));
  two.addRect(RectMake(20, 0, 10, 10));
  VQDocxRunPath run;
  run.setRunCGPath(two);
  // The rect (5, 5, 20, 20) covers 5..10 × 5..10 of the first square (25) and 20..25 × 5..10 of
  // the second (25).
  EXPECT_DOUBLE_EQ(run.areaIntersectionRect(RectMake(5, 5, 20, 20)), 25 + 25);
  // Here x runs 9..20: it overlaps the first square on a 1-point-wide strip worth 10, and meets
  // the second only at its edge x = 20.
  EXPECT_DOUBLE_EQ(run.areaIntersectionRect(RectMake(9, 0, 11, 10)), 0) << "overlaps of 1 point are ignored";
  // A run without a path has no area to intersect.
  EXPECT_DOUBLE_EQ(VQDocxRunPath().areaIntersectionRect(RectMake(0, 0, 10, 10)), 0);

  // 100 points long: crowded from 19 points on.
  auto a = FilledRect(RectMake(0, 0, 100, 50), 0);  // 4 points
  VQDocxRunPath::Array group{a};
  for (int i = 0; i < 7; ++i) group.push_back(StrokedLine(10, 10 + i, 20, 10 + i, 1, 1));  // 2 points each
  // One rectangle of 4 points plus seven 2-point lines gives 4 + 14 = 18.
  EXPECT_EQ(VQDocxRunPath::CountOfPoints(group), 18);
  EXPECT_FALSE(VQDocxRunPath::IsVaildImageRunPaths(group));
  Path three;
  three.moveTo(1, 1), three.lineTo(2, 2), three.lineTo(3, 1);
  auto extra = MakeRun(three, Style{});
  // The run is built from a three-point path and then given a two-point line. The total the group
  // reaches has to cross the crowding threshold of 19 that the earlier comment sets.
  extra->setRunCGPath(Line(1, 1, 2, 2));  // 2 points -> 20
  group.push_back(extra);
  EXPECT_TRUE(VQDocxRunPath::IsVaildImageRunPaths(group));
  // An empty array has the zero rectangle as its bounds.
  EXPECT_EQ(VQDocxRunPath::BoundsOfRunPaths({}), vq::RectZero);
}

TEST(VQDocxRunPathTest, QueriesAgainstOtherRuns) {
  auto early = FilledRect(RectMake(0, 0, 10, 10), 1);
  auto late = FilledRect(RectMake(5, 5, 10, 10), 2);
  auto touching = FilledRect(RectMake(14.5, 0, 10, 10), 0);
  // `touching` (x 14.5..24.5) overlaps late (x 5..15) by only half a point, so `early` is returned
  // even though it is listed second.
  EXPECT_EQ(late->findHideRunPaths({touching, early}), early);
  EXPECT_EQ(early->findHideRunPaths({late}), nullptr) << "only paths painted before";

  auto image = std::make_shared<vq::VQDocxRunImage>();
  image->pictInfo = std::make_shared<vq::VQDocxImageInfo>();
  image->pictInfo->displayX = 8, image->pictInfo->displayY = 8;
  image->pictInfo->displayWidth = 5, image->pictInfo->displayHeight = 5;
  image->setPdfScanIndex(0);
  // The image at (8, 8, 5, 5) has scan index 0, before late's 2, and overlaps late's 5..15 box.
  EXPECT_EQ(late->findHideRunImages({image}), image);

  auto a = StrokedLine(0, 0, 100, 0, 1, 0), b = StrokedLine(0, 10, 100, 10, 1, 1);
  EXPECT_TRUE(a->isBorderEqualToPath(*b));
  b->pictInfo()->strokeweight = 1.5;
  EXPECT_FALSE(a->isBorderEqualToPath(*b));
  // The colour is given as 0–255 RGBA components; the default stroke colour is black.
  EXPECT_TRUE(a->IsEqualColor({0, 0, 0, 255}));
  EXPECT_FALSE(a->IsEqualColor({255, 255, 255, 255}));

  auto far = FilledRect(RectMake(200, 200, 10, 10), 3);
  EXPECT_FALSE(far->isIntersectRunPaths({early}, {0, 0}));
  // With the offset (−200, −200) the run at (200, 200) meets runs at the origin. Without an offset
  // it meets none.
  EXPECT_TRUE(far->isIntersectRunPaths({early, late}, {-200, -200}));
}

// A copy carries every field; the copy and its source change and go away
// independently.
TEST(VQDocxRunPathTest, CopiesAreFullAndIndependent) {
  Style s;
  s.fill = s.stroke = true;
  s.fillColor = vq::ColorMakeRGB(1, 0, 0);
  s.strokeColor = vq::ColorMakeRGB(0, 0, 1);
  s.weight = 3;
  auto source = MakeRun(RectPath(RectMake(10, 10, 50, 20)), s, 9);
  source->pictInfo()->setFillAlpha(0.5f);
  source->pictInfo()->setStrokeAlpha(0.25f);
  source->pictInfo()->strokeDashPattern = std::vector<double>{3, 2};
  source->pictInfo()->strokeDashPhase = 1;
  source->pictZIndex = -5;
  source->isTableLine = true;
  // The clip type is passed as the plain number 2 and checked as that number on the copy.
  source->clipBezierPaths = {vq::VQPDFClipPath::NewClipPath(RectPath(RectMake(0, 0, 30, 30)), 2)};

  auto copy = source->clone();
  ASSERT_TRUE(copy);
  ASSERT_NE(copy.get(), source.get());
  // The style record is copied too. Edits to the copy's fill below must not show through the
  // source.
  ASSERT_NE(copy->pictInfo().get(), source->pictInfo().get()) << "the style record is the copy's own";
  const VQDocxPathInfo& c = *copy->pictInfo();
  EXPECT_TRUE(c.filled);
  EXPECT_TRUE(c.stroked);
  EXPECT_EQ(c.fillcolor(), vq::ColorMakeRGB(1, 0, 0));
  EXPECT_EQ(c.strokecolor(), vq::ColorMakeRGB(0, 0, 1));
  EXPECT_FLOAT_EQ(c.fillAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(c.strokeAlpha(), 0.25f);
  // Byte alphas are truncated: 0.5 × 255 = 127.5 gives 127, and 0.25 × 255 = 63.75 gives 63.
  EXPECT_EQ(c.fillColorVQ().alpha, 127);
  EXPECT_EQ(c.strokeColorVQ().alpha, 63);
  EXPECT_EQ(c.strokeweight, 3);
  EXPECT_EQ(c.strokeDashPattern, (std::vector<double>{3, 2}));
  EXPECT_EQ(c.strokeDashPhase, 1);
  EXPECT_EQ(copy->pdfScanIndex(), 9u);
  EXPECT_EQ(copy->pictZIndex, -5);
  EXPECT_TRUE(copy->isTableLine);
  EXPECT_EQ(copy->runLineType(), source->runLineType());
  EXPECT_EQ(copy->runCGPath(), source->runCGPath());
  EXPECT_EQ(copy->boundingBox(), source->boundingBox());
  EXPECT_EQ(copy->runLinePointArray(), source->runLinePointArray());
  ASSERT_EQ(copy->clipBezierPaths.size(), 1u);
  EXPECT_EQ(copy->clipBezierPaths[0]->clipType, 2);

  copy->pictInfo()->filled = false;
  copy->pictInfo()->setFillcolor(vq::ColorMakeGray(1));
  copy->setRunCGPath(Line(0, 0, 1, 1));
  EXPECT_TRUE(source->pictInfo()->filled);
  EXPECT_EQ(source->pictInfo()->fillcolor(), vq::ColorMakeRGB(1, 0, 0));
  EXPECT_EQ(source->runCGPath(), RectPath(RectMake(10, 10, 50, 20)));
  // Releasing the source must leave the copy's clip paths alive, since the copy owns its share of
  // them.
  source.reset();
  EXPECT_EQ(copy->clipBezierPaths[0]->clipType, 2) << "the copy outlives its source";

  // The record alone copies whole too.
  auto recordCopy = c.copy();
  auto* r = dynamic_cast<VQDocxPathInfo*>(recordCopy.get());
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->stroked);
  EXPECT_EQ(r->strokecolor(), vq::ColorMakeRGB(0, 0, 1));
  EXPECT_FLOAT_EQ(r->strokeAlpha(), 0.25f);
}

TEST(VQDocxRunPathTest, Description) {
  auto run = StrokedLine(10, 50, 110, 50, 2, 12);
  // A horizontal line prints runLineType 1, and its displayRect is the stroke-widened box (10, 49,
  // 100, 2).
  EXPECT_EQ(run->description(),
            fmt::format("<VQDocxRunPath: {}:[pdfScanIndex:12][stroked:1][filled:0][isHaveCurve:0][runLineType:1]"
                        "[isTableLine:0][displayRect:10.000000,49.000000,100.000000,2.000000]>",
                        fmt::ptr(run.get())));
}

// ---- VML

// A stroked rectangle, attribute by attribute. The shape type and the shape
// both map the geometry one to one onto the shape's box, a point larger on
// every side than the path's: a reader that takes the shape type's space
// (LibreOffice) draws the rectangle where it is, not stretched over the box.
TEST(VQDocxRunPathTest, VMLOfAStrokedRectangle) {
  Style s;
  s.stroke = true;
  auto run = MakeRun(RectPath(RectMake(100, 200, 50, 30)), s, 7);
  run->pictZIndex = -251657498;
  // Coordinates are in twentieths of a point: (100, 200) becomes 2000,4000. The box grows by 1
  // point on every side, so the origin is 1980,3980 and the size is (50 + 2) × 20 by (30 + 2) × 20
  // = 1040,640. The margin is 99pt, the size is 52 × 32pt, and the shape-type id comes from scan
  // index 7.
  EXPECT_EQ(Drawing(*run),
            "<v:shapetype id=\"Shape7\" coordorigin=\"1980,3980\" coordsize=\"1040,640\" o:spt=\"12\" "
            "path=\"m2000,4000l3000,4000l3000,4600l2000,4600xe\"><v:stroke joinstyle=\"miter\"/></v:shapetype>"
            "<v:shape id=\"WS_Shape7\" type=\"Shape7\" style=\"position:absolute;left:0;text-align:left;"
            "margin-left:99.00pt;margin-top:199.00pt;width:52.00pt;height:32.00pt;"
            "mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:-251657498\" "
            "filled=\"f\" stroked=\"t\" strokeweight=\"1.00pt\" strokecolor=\"#000000\" coordorigin=\"1980,3980\" "
            "coordsize=\"1040,640\" path=\"m2000,4000l3000,4000l3000,4600l2000,4600xe\">"
            "<v:fill opacity=\"0\"/><w10:wrap type=\"none\"/></v:shape>");

  const std::string whole = vqtest::writeXML([&](vq::XMLFileWriter& w) { run->writeWithXMLWriter(w); });
  // The whole output must start with `<w:r><w:rPr>` and wrap the drawing in `w:pict`.
  EXPECT_EQ(whole.rfind("<w:r><w:rPr>", 0), 0u) << whole;
  EXPECT_NE(whole.find("</w:rPr><w:pict><v:shapetype"), std::string::npos);
  EXPECT_NE(whole.find("</v:shape></w:pict></w:r>"), std::string::npos);
}

TEST(VQDocxRunPathTest, VMLOfThinFillsAndStrokes) {
  // A thin filled bar is written as a stroke as wide as the bar.
  Style red;
  red.fill = true;
  red.fillColor = vq::ColorMakeRGB(1, 0, 0);
  auto bar = MakeRun(RectPath(RectMake(10, 20, 0.5, 40)), red);
  std::string xml = Drawing(*bar);
  // The 0.5-wide bar becomes one open segment from y 20 to 60 (400 to 1200). Its fill colour moves
  // to the stroke, and no fillcolor is written.
  EXPECT_EQ(Attribute(xml, "v:shapetype", "path"), "m200,400l200,1200e");
  EXPECT_EQ(Attribute(xml, "v:shape", "filled"), "f");
  EXPECT_EQ(Attribute(xml, "v:shape", "stroked"), "t");
  EXPECT_EQ(Attribute(xml, "v:shape", "strokeweight"), "0.50pt");
  EXPECT_EQ(Attribute(xml, "v:shape", "strokecolor"), "#FF0000");
  EXPECT_EQ(Attribute(xml, "v:shape", "fillcolor"), "<none>");

  // The width test comes first.
  auto dot = MakeRun(RectPath(RectMake(10, 20, 0.4, 0.4)), red);
  // The 0.4 × 0.4 square is also thin in width, so it becomes a vertical segment 0.4 points long:
  // 400 to 408.
  EXPECT_EQ(Attribute(Drawing(*dot), "v:shapetype", "path"), "m200,400l200,408e");

  // A stroke of no height: a style box as high as the weight plus 2, and
  // neither coordinate space empty.
  Style stroke;
  stroke.stroke = true;
  stroke.weight = 2;
  auto flat = MakeRun(Line(10, 50, 110, 50), stroke, 0, RectMake(10, 50, 100, 0));
  xml = Drawing(*flat);
  // The frame of height 0 with weight 2 gives a style height of 2 + 2 = 4pt. Its coordinate size
  // is (100 + 2) × 20 = 2040 by 4 × 20 = 80.
  EXPECT_EQ(Attribute(xml, "v:shapetype", "coordsize"), "2040,80");
  EXPECT_NE(xml.find("height:4.00pt"), std::string::npos) << xml;
  EXPECT_EQ(Attribute(xml, "v:shape", "coordsize"), "2040,80");

  stroke.weight = 0;
  auto hair = MakeRun(Line(10, 50, 110, 50), stroke, 0, RectMake(10, 50, 100, 1));
  // A weight of 0 is written as 0.01pt rather than 0.
  EXPECT_EQ(Attribute(Drawing(*hair), "v:shape", "strokeweight"), "0.01pt");
}

TEST(VQDocxRunPathTest, VMLOpacityDashesAndMoves) {
  Style s;
  s.fill = true;
  auto half = MakeRun(RectPath(RectMake(0, 0, 10, 10)), s);
  half->pictInfo()->setFillAlpha(0.5f);
  std::string xml = Drawing(*half);
  EXPECT_EQ(Attribute(xml, "v:fill", "type", 0), "solid");
  // The first `v:fill` carries the type and the second carries the opacity. 32896 equals 128 ×
  // 257, and 16448 below equals 64 × 257.
  EXPECT_EQ(Attribute(xml, "v:fill", "opacity", 1), "32896f");
  auto opaque = MakeRun(RectPath(RectMake(0, 0, 10, 10)), s);
  xml = Drawing(*opaque);
  // A fully opaque fill writes no opacity attribute anywhere.
  EXPECT_EQ(xml.find("opacity"), std::string::npos);

  Style stroke;
  stroke.stroke = true;
  auto dashed = MakeRun(Line(0, 5, 100, 5), stroke, 0, RectMake(0, 4.5, 100, 1));
  dashed->pictInfo()->setStrokeAlpha(0.25f);
  dashed->pictInfo()->strokeDashPattern = std::vector<double>{3, 3};
  dashed->pictInfo()->strokeDashPhase = 2;
  xml = Drawing(*dashed);
  EXPECT_EQ(Attribute(xml, "v:stroke", "opacity", 1), "16448f");
  EXPECT_NE(Attribute(xml, "v:stroke", "dashstyle", 2), "<none>");
  // The dash pattern and its phase are written on the third `v:stroke` tag of the output.
  EXPECT_EQ(Attribute(xml, "v:stroke", "dashPhase", 2), "2");

  Path twoMoves;
  twoMoves.moveTo(1, 1);
  twoMoves.moveTo(2, 2);
  twoMoves.lineTo(3, 3);
  // A move followed directly by another move keeps only the last one, so the path starts at (2,
  // 2), which is 40,40.
  EXPECT_EQ(VQDocxRunPath::VMLPathString(twoMoves), "m40,40l60,60e");
  Path quad;
  quad.moveTo(0, 0);
  quad.quadCurveTo({1, 2}, {3, 4});
  // A quadratic curve is written as `c` followed by its control point and end point, each scaled
  // by 20.
  EXPECT_EQ(VQDocxRunPath::VMLPathString(quad), "m0,0c20,40,60,80e");
  // Halves of a twentieth go to the even neighbour, and a coordinate just
  // left of zero keeps its sign, as printf writes them.
  Path halves;
  halves.moveTo(0.125, 0.375);
  halves.lineTo(-0.125, -1.0 / 64);
  // 0.125 × 20 = 2.5 gives 2, 0.375 × 20 = 7.5 gives 8, −2.5 gives −2, and −0.3125 gives "-0".
  EXPECT_EQ(VQDocxRunPath::VMLPathString(halves), "m2,8l-2,-0e");
}

// Two runs of one scan index (annotation paths) get one shape-type name.
TEST(VQDocxRunPathTest, VMLShapeTypeNamesFollowTheScanIndex) {
  Style s;
  s.fill = true;
  auto a = MakeRun(RectPath(RectMake(0, 0, 10, 10)), s, 0);
  auto b = MakeRun(RectPath(RectMake(20, 0, 10, 10)), s, 0);
  // Both runs have scan index 0, so their shape-type ids match even though they are different
  // shapes.
  EXPECT_EQ(Attribute(Drawing(*a), "v:shapetype", "id"), Attribute(Drawing(*b), "v:shapetype", "id"));
}

// A filled open sub-path is written closed, as PDF fills it.
TEST(VQDocxRunPathTest, VMLClosesOpenFilledSubPaths) {
  Path triangle;
  triangle.moveTo(10, 10);
  triangle.lineTo(20, 10);
  triangle.lineTo(10, 20);
  Style fill;
  fill.fill = true;
  auto run = MakeRun(triangle, fill);
  // The filled-only triangle gets `x` (close) before `e`. Once it is also stroked, the path is
  // written as it stands.
  EXPECT_EQ(Attribute(Drawing(*run), "v:shape", "path"), "m200,200l400,200l200,400xe");
  Style both = fill;
  both.stroke = true;
  auto stroked = MakeRun(triangle, both);
  EXPECT_EQ(Attribute(Drawing(*stroked), "v:shape", "path"), "m200,200l400,200l200,400e") << "strokes stay open";
}

// Coordinates that are no number never reach the document.
TEST(VQDocxRunPathTest, VMLNeverWritesNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Path p;
  p.moveTo(nan, 1);
  p.lineTo(std::numeric_limits<double>::infinity(), 2);
  // The NaN and infinite x values are written as 0, while the y values 1 and 2 become 20 and 40.
  EXPECT_EQ(VQDocxRunPath::VMLPathString(p), "m0,20l0,40e");

  Style s;
  s.fill = true;
  auto run = MakeRun(RectPath(RectMake(0, 0, 10, 10)), s);
  run->pictInfo()->displayX = nan;
  EXPECT_EQ(vqtest::writeXML([&](vq::XMLFileWriter& w) { run->writeWithXMLWriter(w); }), "")
      << "a run placed at no number writes nothing";
  auto noRecord = std::make_shared<VQDocxRunPath>();
  EXPECT_EQ(vqtest::writeXML([&](vq::XMLFileWriter& w) { noRecord->writeWithXMLWriter(w); }), "");
}

// ---- Path arrays

TEST(VQDocxRunPathArrays, PageBackgroundAndInvisiblePaths) {
  EXPECT_EQ(VQDocxRunPath::FindBigRectangeRunPath({FilledRect(RectMake(0, 0, 500, 500), 0)}), nullptr)
      << "one path is never a background";
  auto small = FilledRect(RectMake(0, 0, 100, 100), 0), big = FilledRect(RectMake(0, 0, 500, 500), 1);
  // Between two filled rectangles, the 500 × 500 one is picked over the 100 × 100 one.
  EXPECT_EQ(VQDocxRunPath::FindBigRectangeRunPath({small, big}), big);

  const vq::Color white = vq::ColorMakeGray(1);
  auto line = StrokedLine(0, 50, 100, 50, 3, 0);
  auto whiteOver = FilledRect(RectMake(10, 40, 50, 20), 1, white);
  auto whiteAlone = FilledRect(RectMake(300, 300, 50, 20), 2, white);
  const auto invisible = VQDocxRunPath::FindDuplicateRunPath(nullptr, {line, whiteOver, whiteAlone});
  // The white box over the 3-point line hides part of it, so it is kept. The white box over
  // nothing is the one reported.
  EXPECT_EQ(invisible, VQDocxRunPath::Array{whiteAlone}) << "a white box over a line hides it: it stays";

  // A grey page background: only grey paths inside it and painted after it.
  const vq::Color grey = vq::ColorMakeGray(0.5);
  auto background = FilledRect(RectMake(0, 0, 400, 400), 5, grey);
  auto before = FilledRect(RectMake(10, 10, 10, 10), 4, grey);
  auto after = FilledRect(RectMake(30, 30, 10, 10), 6, grey);
  auto outside = FilledRect(RectMake(500, 500, 10, 10), 7, grey);
  // Of three grey squares, only the one with a later scan index (6 against 5) that lies inside the
  // background is reported. The earlier square and the one outside are left out.
  EXPECT_EQ(VQDocxRunPath::FindDuplicateRunPath(background, {before, after, outside}), VQDocxRunPath::Array{after});
  EXPECT_TRUE(VQDocxRunPath::FindDuplicateRunPath(StrokedLine(0, 0, 10, 0, 1, 0), {after}).empty())
      << "a background that is no rectangle";
}

TEST(VQDocxRunPathArrays, SmallAloneAndAnnotationPaths) {
  auto r6x5 = FilledRect(RectMake(0, 0, 6, 5), 0), r12x9 = FilledRect(RectMake(0, 0, 12, 9), 1),
       r20x20 = FilledRect(RectMake(0, 0, 20, 20), 2);
  // The 6×5 and 12×9 rectangles count as small; the 20×20 one does not.
  EXPECT_EQ(VQDocxRunPath::FindSmallRects({r6x5, r12x9, r20x20}), (VQDocxRunPath::Array{r6x5, r12x9}));
  auto speck = FilledRect(RectMake(50, 50, 0.5, 0.5), 3);
  // With the size limit (1, 1), only the half-point speck is picked.
  EXPECT_EQ(VQDocxRunPath::FindSmallShapes({speck, r6x5}, {1, 1}), VQDocxRunPath::Array{speck});
  r6x5->isAnnotion = true;
  // Only runs with isAnnotion set are returned.
  EXPECT_EQ(VQDocxRunPath::FindAnnotionlPaths({r6x5, r12x9}), VQDocxRunPath::Array{r6x5});

  Style s;
  s.stroke = true;
  auto frame = MakeRun(RectPath(RectMake(100, 100, 50, 50)), s, 4);
  auto page = FilledRect(RectMake(0, 0, 500, 500), 0);
  auto far = FilledRect(RectMake(300, 300, 10, 10), 5);
  // Only the stroked frame is reported, next to a page-sized fill and a small fill elsewhere.
  EXPECT_EQ(VQDocxRunPath::FindAloneRects({frame, page, far}), VQDocxRunPath::Array{frame});
  auto crossing = StrokedLine(90, 120, 200, 120, 1, 6);
  // A line that crosses the frame means the frame is no longer alone.
  EXPECT_TRUE(VQDocxRunPath::FindAloneRects({frame, crossing}).empty());
}

TEST(VQDocxRunPathArrays, ThinRectanglesBecomeLines) {
  auto bar = FilledRect(RectMake(10, 10, 3, 40), 0);
  auto block = FilledRect(RectMake(100, 10, 3, 8), 1);
  const auto result = VQDocxRunPath::ConvertRect2LineIfNeed({bar, block});
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(bar->runLineType(), vq::VQDocxRunLineTypeVertical);
  EXPECT_TRUE(bar->pictInfo()->stroked);
  EXPECT_FALSE(bar->pictInfo()->filled);
  // The 3 × 40 bar becomes a vertical stroke of weight 3 along its centre x = 10 + 1.5 = 11.5. It
  // keeps its original box.
  EXPECT_DOUBLE_EQ(bar->pictInfo()->strokeweight, 3);
  EXPECT_EQ(bar->runCGPath(), Line(11.5, 10, 11.5, 50));
  EXPECT_EQ(bar->boundingBox(), RectMake(10, 10, 3, 40));
  // A 3 × 8 fill is not turned into a line.
  EXPECT_EQ(block->runLineType(), vq::VQDocxRunLineTypeSmallRect) << "3 by 8 stays a rectangle";
}

TEST(VQDocxRunPathArrays, CollinearLinesMerge) {
  auto a = StrokedLine(0, 50, 100, 50, 1, 3), b = StrokedLine(102, 50, 200, 50, 1, 4);
  a->pictZIndex = 11;
  VQDocxRunPath::Array paths{b, a};
  auto merged = VQDocxRunPath::MergeOverlapLinesIfNeed(paths);
  ASSERT_EQ(merged.size(), 1u);
  // The 2-point gap between x = 100 and x = 102 is bridged. Run `a` comes second in the array but
  // has the lower scan index, so it survives with its own scan index and z index and spans 0..200.
  EXPECT_EQ(merged[0], a) << "the first in scan order is kept";
  EXPECT_EQ(a->pdfScanIndex(), 3u);
  EXPECT_EQ(a->pictZIndex, 11);
  EXPECT_EQ(a->runCGPath(), Line(0, 50, 200, 50));

  VQDocxRunPath::Array apart{StrokedLine(0, 50, 100, 50, 1, 0), StrokedLine(104, 50, 200, 50, 1, 1)};
  // A 4-point gap is not bridged, and neither is a weight difference of 0.5.
  EXPECT_EQ(VQDocxRunPath::MergeOverlapLinesIfNeed(apart).size(), 2u) << "a gap of 4";
  VQDocxRunPath::Array weights{StrokedLine(0, 50, 100, 50, 1, 0), StrokedLine(102, 50, 200, 50, 1.5, 1)};
  EXPECT_EQ(VQDocxRunPath::MergeOverlapLinesIfNeed(weights).size(), 2u) << "thicknesses differ by 0.5";
}

TEST(VQDocxRunPathArrays, SameColouredRectanglesMerge) {
  auto left = FilledRect(RectMake(0, 0, 10, 10), 0), right = FilledRect(RectMake(10, 0, 10, 10), 1);
  const auto merged = VQDocxRunPath::MergeOverlapRectangesIfNeed({left, right});
  ASSERT_EQ(merged.size(), 1u);
  // Two touching black 10 × 10 squares become one filled 20 × 10 rectangle.
  EXPECT_EQ(merged[0]->boundingBox(), RectMake(0, 0, 20, 10));
  EXPECT_EQ(merged[0]->runLineType(), vq::VQDocxRunLineTypeRect);
  EXPECT_TRUE(merged[0]->pictInfo()->filled);

  auto red = FilledRect(RectMake(0, 0, 10, 10), 0, vq::ColorMakeRGB(1, 0, 0));
  auto blue = FilledRect(RectMake(5, 0, 10, 10), 1, vq::ColorMakeRGB(0, 0, 1));
  // Overlapping squares of different colours stay separate, and an empty array yields no largest
  // overlap.
  EXPECT_EQ(VQDocxRunPath::MergeOverlapRectangesIfNeed({red, blue}).size(), 2u);
  EXPECT_EQ(VQDocxRunPath::FindMaxAreaOverlapRectanges({}), nullptr);
}
