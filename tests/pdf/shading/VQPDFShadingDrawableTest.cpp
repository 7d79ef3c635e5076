/*
 * Checks the PDF shading and pattern drawables against dictionaries and streams built on the fly
 * with vqtest::PdfFixture. Shadings come from VQPDFDrawableShading::ShadingWithObject, which
 * returns null for anything unusable. A shading that is made is probed in one of two ways: through
 * colorAtPoint at points of shading space, or by painting it with drawInContext and reading the
 * resulting bitmap. Patterns come from VQPDFDrawablePattern::PatternWithObject and are painted
 * into a 40 x 40 context by Fill. Rgba and Rgb turn pixels and colours into integer channels so
 * expectations can be written as 0..255 values, and Bytes builds binary mesh stream data.
 */
#include "pdf/shading/VQPDFShadingDrawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "pdf/PdfFixture.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/images/VQPDFImageDecoder.h"
#include "pdf/shading/VQPDFConentDrawer.h"
#include "pdf/shading/VQPDFPatternDrawable.h"
#include "platform/graphics/VQDrawingContext.h"

namespace {

using vq::Color;
using vq::VQPDFDrawablePattern;
using vq::VQPDFDrawableShading;

// Reads the pixel at column x of row y as four bytes in R, G, B, A order, as an RGBA8 bitmap
// stores them; rows count from the top of the picture.
std::array<int, 4> Rgba(const vq::Bitmap& b, int x, int y) {
  const uint8_t* p = b.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// Rounds each 0..1 component to 0..255, so a midpoint of 0.5 gives lround(127.5) = 128; the tests
// compare these with a small tolerance.
std::array<int, 3> Rgb(const Color& c) {
  const auto v = vq::ColorToRGBA(c);
  return {static_cast<int>(std::lround(v.r * 255)), static_cast<int>(std::lround(v.g * 255)),
          static_cast<int>(std::lround(v.b * 255))};
}

// A type 2 function with exponent 1 is a straight interpolation from red at t = 0 to blue at t =
// 1, so t = 0.5 gives about (128, 0, 128).
const char* kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

TEST(Shading, FactoryKeepsOnlyUsableShadings) {
  vqtest::PdfFixture pdf;
  const std::string f = kRedToBlue;
  // Forty one-output functions for a DeviceGray shading, which has a single component; the table
  // expects the factory to refuse it.
  std::string forty = "[";
  for (int i = 0; i < 40; ++i) forty += "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> ";
  forty += "]";
  // Each row holds a shading dictionary, whether the factory should return a shading, and the type
  // that shading must then report.
  struct Row {
    std::string dict;
    bool made;
    int type;
  } rows[] = {
      {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Function " + f + " >>", true, 2},
      {"<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 10] /Function " + f + " >>", true, 3},
      {"<< /ShadingType 1 /ColorSpace /DeviceRGB /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N "
       "1 >> >>",
       true, 1},
      {"<< /ShadingType 4 /ColorSpace /DeviceRGB >>", true, 4},
      {"<< /ShadingType 7 /ColorSpace /DeviceRGB >>", true, 7},
      {"<< /ShadingType 8 /ColorSpace /DeviceRGB /Function " + f + " >>", false, 0},
      {"<< /ShadingType 2 /Function " + f + " >>", false, 0},     // no colour space
      {"<< /ShadingType 2 /ColorSpace /DeviceRGB >>", false, 0},  // no function
      {"<< /ShadingType 2 /ColorSpace /DeviceGray /Function " + forty + " >>", false, 0},
      {"<< /ColorSpace /DeviceRGB /Function " + f + " >>", false, 0},  // no type
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dict);
    auto shading = VQPDFDrawableShading::ShadingWithObject(pdf.object(row.dict), "Sh1");
    // ASSERT ends the whole test at the first row whose outcome differs, so a type is only
    // compared for shadings that were actually made.
    ASSERT_EQ(shading != nullptr, row.made);
    if (shading) {
      EXPECT_EQ(shading->type, row.type);
    }
  }
  // A Background of three values given for the four-component CMYK space still yields a shading,
  // but one that reports no background.
  auto cmyk = VQPDFDrawableShading::ShadingWithObject(
      pdf.object("<< /ShadingType 2 /ColorSpace /DeviceCMYK /Background [1 0 0] /Function << /FunctionType 2 "
                 "/Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >> >>"),
      "Sh2");
  ASSERT_TRUE(cmyk);
  EXPECT_FALSE(cmyk->hasBackground);
}

TEST(Shading, ColoursAlongAxialRadialAndFunctionShadings) {
  vqtest::PdfFixture pdf;
  const std::string f = kRedToBlue;
  // Three 1-output functions, one per component: red ramps up, green stays
  // half, blue ramps down.
  const std::string perComponent =
      "[<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 "
      "[0.5] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]";
  // A probe is a point in shading space, whether colorAtPoint should report it painted, and the
  // rounded RGB expected when it is.
  struct Probe {
    double x, y;
    bool painted;
    std::array<int, 3> rgb;
  };
  struct Row {
    const char* name;
    std::string dict;
    std::vector<Probe> probes;
  } rows[] = {
      {"axial without extend",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function " + f + " >>",
       {{0, 5, true, {255, 0, 0}},
        {100, -5, true, {0, 0, 255}},
        {50, 0, true, {128, 0, 128}},
        {-1, 0, false, {}},
        {101, 0, false, {}}}},
      {"axial extended at the start only",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true false] /Function " + f + " >>",
       {{-50, 0, true, {255, 0, 0}}, {150, 0, false, {}}}},
      {"axial default coords run to (100, 100)",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Function " + f + " >>",
       {{100, 100, true, {0, 0, 255}}, {0, 0, true, {255, 0, 0}}}},
      {"one function per component",
       "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function " + perComponent + " >>",
       {{0, 0, true, {0, 128, 255}}, {100, 0, true, {255, 128, 0}}}},
      {"radial between two circles",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 10 0 0 50] /Function " + f + " >>",
       {{10, 0, true, {255, 0, 0}},
        {0, 50, true, {0, 0, 255}},
        {30, 0, true, {128, 0, 128}},
        {5, 0, false, {}},
        {60, 0, false, {}}}},
      {"radial extended both ways",
       "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 10 0 0 50] /Extend [true true] /Function " + f + " >>",
       {{5, 0, true, {255, 0, 0}}, {60, 0, true, {0, 0, 255}}}},
      {"function-based over its domain",
       "<< /ShadingType 1 /ColorSpace /DeviceGray /Domain [0 1 0 1] /Matrix [100 0 0 100 0 0] /Function << "
       "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1] /Length 10 >> >>",
       {{50, 50, true, {128, 128, 128}}, {150, 50, false, {}}}},
  };
  // Worked values: on the plain axial row, (50, 0) is halfway along the axis, so t = 0.5. On the
  // radial row the circles grow from radius 10 to 50 about the origin, so (30, 0) lies on the
  // circle at t = 0.5. The points (5, 0) and (60, 0) lie beyond the two ends and are painted only
  // once Extend is set.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto object = pdf.object(row.dict);
    // rfind with start position 0 is a starts-with test on the row name.
    if (std::string(row.name).rfind("function-based", 0) == 0) {
      // A type 4 function needs its program in a stream.
      auto fn = pdf.streamHandle("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>", "{ pop }");
      // The inline type 4 function is swapped for a stream whose program pops the second input and
      // leaves x. The Matrix scales the unit domain by 100, so (50, 50) maps to (0.5, 0.5) and
      // gives gray 0.5, about 128. The point (150, 50) maps to x = 1.5, outside the domain.
      auto dict = pdf.handle(row.dict);
      dict.replaceKey("/Function", fn);
      object = pdf.wrap(dict);
    }
    auto shading = VQPDFDrawableShading::ShadingWithObject(object, "Sh");
    ASSERT_TRUE(shading);
    for (const auto& p : row.probes) {
      Color c;
      // Colours are compared only when both the result and the expectation say the point is
      // painted; a mismatch in coverage is reported on its own.
      const bool painted = shading->colorAtPoint({p.x, p.y}, &c);
      EXPECT_EQ(painted, p.painted) << p.x << "," << p.y;
      if (painted && p.painted) {
        const auto rgb = Rgb(c);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], p.rgb[i], 2) << p.x << "," << p.y << " component " << i;
      }
    }
  }
}

// A picture of an axial or radial shading gives each pixel the colour its
// centre has, and leaves the pixels the shading does not reach untouched:
// under turned, flipped and straight transforms, with the parameter rising,
// falling or held along a row, and colours that stay level over many steps.
TEST(Shading, ParametricPicturesHoldTheColoursOfTheirPixelCentres) {
  // These derived structs make initWithDictionary and paintPicture public, so the test can paint a
  // shading straight into a bitmap under a chosen transform; Radial takes paintPicture from the
  // parametric base.
  struct Axial : vq::VQPDFShadingAxial {
    using VQPDFShadingAxial::initWithDictionary;
    using VQPDFShadingAxial::paintPicture;
  };
  struct Radial : vq::VQPDFShadingRadial {
    using VQPDFShadingParametric::paintPicture;
    using VQPDFShadingRadial::initWithDictionary;
  };
  vqtest::PdfFixture pdf;
  // With exponent 8 the colour stays near red over most of the axis: at t = 0.5 the blue share is
  // 0.5^8, under 0.004, which gives long runs of almost equal pixels.
  const std::string level = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 8 >>";
  struct Case {
    const char* coords;
    const char* extend;
    std::string function;
  };
  const Case axials[] = {
      {"[10 0 70 30]", "[false false]", kRedToBlue}, {"[60 5 20 25]", "[true false]", kRedToBlue},
      {"[30 0 30 40]", "[false true]", level},       {"[0 20 80 20]", "[true true]", level},
      {"[20 30 50 10]", "[false false]", level},
  };
  const std::string radial =
      "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [40 20 5 30 25 30] /Extend [false true] "
      "/Function " +
      std::string(kRedToBlue) + " >>";
  // Shading space onto a 50 x 40 picture: turned and scaled, flipped, on its side.
  const vq::AffineTransform toPictures[] = {
      {0.6, 0.2, -0.1, 0.7, 4, -3}, {0.5, 0, 0, -0.5, 2, 30}, {-0.4, 0.3, 0.3, 0.4, 30, 5}, {0, 0.6, 0.7, 0, -2, 1}};
  // Paints a fresh 50 x 40 RGBA8 picture through paint and then visits every pixel. A pixel the
  // shading reaches must hold exactly its rounded colour with full alpha; any other pixel must be
  // all zeros. Returns how many pixels fell into each of the two kinds.
  auto check = [&](vq::VQPDFShadingParametric& shading, const vq::AffineTransform& toPicture,
                   const std::function<void(vq::Bitmap&)>& paint, const std::string& what) {
    // Pixels are mapped back into shading space, so the inverse of the painting transform is
    // needed.
    const vq::AffineTransform toShading = vq::AffineTransformInvert(toPicture);
    vq::Bitmap picture = vq::Bitmap::make(50, 40, vq::PixelFormat::RGBA8);
    paint(picture);
    int painted = 0, left = 0;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        Color c;
        // Each pixel (x, y) is sampled at its centre (x + 0.5, y + 0.5), taken back through the
        // inverse transform.
        const vq::Point centre = vq::PointApplyAffineTransform({x + 0.5, y + 0.5}, toShading);
        if (shading.colorAtPoint(centre, &c)) {
          ++painted;
          const auto rgb = Rgb(c);
          EXPECT_EQ(Rgba(picture, x, y), (std::array<int, 4>{rgb[0], rgb[1], rgb[2], 255})) << what << x << "," << y;
        } else {
          ++left;
          EXPECT_EQ(Rgba(picture, x, y), (std::array<int, 4>{0, 0, 0, 0})) << what << x << "," << y;
        }
      }
    }
    return std::make_pair(painted, left);
  };
  int painted = 0, left = 0;
  for (const vq::AffineTransform& toPicture : toPictures) {
    for (const Case& c : axials) {
      Axial a;
      // Every axial case, each with its own axis direction and Extend pair, is tried under every
      // transform in toPictures.
      const std::string dict = std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords ") + c.coords +
                               " /Extend " + c.extend + " /Function " + c.function + " >>";
      ASSERT_TRUE(a.initWithDictionary(pdf.object(dict), "Sh1"));
      const auto counts = check(
          a, toPicture, [&](vq::Bitmap& picture) { a.paintPicture(picture, toPicture); }, dict + " at ");
      // Only the axial counts are summed; they are enough to show that both painted and untouched
      // pixels were compared.
      painted += counts.first;
      left += counts.second;
    }
    Radial r;
    ASSERT_TRUE(r.initWithDictionary(pdf.object(radial), "Sh2"));
    check(
        r, toPicture, [&](vq::Bitmap& picture) { r.paintPicture(picture, toPicture); }, "radial at ");
  }
  // Both kinds of pixel are there to compare.
  EXPECT_GT(painted, 0);
  EXPECT_GT(left, 0);
}

// Each value is stored as one byte of the string, so 255 becomes the byte with all bits set; the
// mesh stream data is built this way.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(Shading, MeshesPaintTheirTrianglesAndPatches) {
  vqtest::PdfFixture pdf;
  // Decode maps the 8-bit coordinates 0..255 straight onto user units 0..255 and maps each 8-bit
  // colour component onto 0..1.
  const std::string format =
      "/ColorSpace /DeviceRGB /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 255 0 255 0 1 0 1 0 1]";
  const int R = 255;
  // Coons boundary of the square (0, 0)-(99, 99): red along x = 0, blue along x = 99.
  const std::string boundary =
      Bytes({0, 0, 0, 33, 0, 66, 0, 99, 33, 99, 66, 99, 99, 99, 99, 66, 99, 33, 99, 0, 66, 0, 33, 0});
  // Four corner colours of three components each; a patch carries them after its points.
  const std::string corners = Bytes({R, 0, 0, R, 0, 0, 0, 0, R, 0, 0, R});
  struct Probe {
    int x, y;
    std::array<int, 4> rgba;
  };
  // Each row gives a mesh type, its stream data and probes of the expected RGBA in user
  // coordinates, where all zeros means unpainted. The patch rows open with an edge flag of 0 to
  // start a new patch, and the tensor row adds four inner points between the boundary and the
  // corner colours.
  struct Row {
    const char* name;
    std::string dict;
    std::string data;
    std::vector<Probe> probes;
  } rows[] = {
      {"free-form triangles",
       "<< /ShadingType 4 /BitsPerFlag 8 " + format + " >>",
       Bytes({0, 0, 0, R, 0, 0, 0, 99, 0, 0, 0, R, 0, 0, 99, R, 0, 0}),
       {{2, 2, {R, 0, 0, 255}}, {95, 2, {10, 0, 245, 255}}, {80, 80, {0, 0, 0, 0}}}},
      {"lattice",
       "<< /ShadingType 5 /VerticesPerRow 2 " + format + " >>",
       Bytes({0, 0, R, 0, 0, 99, 0, 0, 0, R, 0, 99, R, 0, 0, 99, 99, 0, 0, R}),
       {{2, 50, {R, 0, 0, 255}}, {97, 50, {8, 0, 247, 255}}, {50, 50, {128, 0, 127, 255}}}},
      {"Coons patch",
       "<< /ShadingType 6 /BitsPerFlag 8 " + format + " >>",
       Bytes({0}) + boundary + corners,
       {{1, 50, {R, 0, 0, 255}}, {97, 50, {5, 0, 250, 255}}, {49, 10, {128, 0, 127, 255}}}},
      {"tensor patch",
       "<< /ShadingType 7 /BitsPerFlag 8 " + format + " >>",
       Bytes({0}) + boundary + Bytes({33, 33, 33, 66, 66, 66, 66, 33}) + corners,
       {{1, 50, {R, 0, 0, 255}}, {97, 50, {5, 0, 250, 255}}, {49, 90, {128, 0, 127, 255}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Mesh shadings are streams: the dictionary gives the bit layout and the data holds the flags,
    // coordinates and colours.
    auto shading = VQPDFDrawableShading::ShadingWithObject(pdf.stream(row.dict, row.data), "Sh");
    ASSERT_TRUE(shading);
    auto context = vq::DrawingContext::create(100, 100);
    shading->drawInContext(*context, vq::AffineTransformIdentity);
    const vq::Bitmap b = context->toBitmap();
    for (const auto& p : row.probes) {
      // The bitmap runs from the top, so user y is read from row 99 - y; each channel may be off
      // by 8, which allows for interpolation across triangles.
      const auto got = Rgba(b, p.x, 99 - p.y);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], p.rgba[i], 8) << p.x << "," << p.y << " channel " << i;
    }
  }
}

// Each row is damaged in a single way and gives the number of whole triangles expected after
// parsing; the factory must still return a mesh, and drawing that mesh must finish.
TEST(Shading, DamagedMeshDataPaintsWhatIsComplete) {
  vqtest::PdfFixture pdf;
  const std::string format = "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [0 255 0 255 0 1]";
  struct Row {
    const char* name;
    std::string dict;
    std::string data;
    size_t triangles;
  } rows[] = {
      {"truncated triangle", "<< /ShadingType 4 /BitsPerFlag 8 /BitsPerCoordinate 8 " + format + " >>",
       Bytes({0, 0, 0, 255, 0, 99, 0, 255}), 0},
      {"edge flag before any triangle", "<< /ShadingType 4 /BitsPerFlag 8 /BitsPerCoordinate 8 " + format + " >>",
       Bytes({1, 0, 0, 255, 1, 99, 0, 255, 1, 0, 99, 255}), 1},
      {"odd coordinate size", "<< /ShadingType 4 /BitsPerFlag 8 /BitsPerCoordinate 3 " + format + " >>",
       Bytes({0, 0, 0, 255}), 0},
      {"lattice rows of one vertex", "<< /ShadingType 5 /VerticesPerRow 1 /BitsPerCoordinate 8 " + format + " >>",
       Bytes({0, 0, 255, 9, 9, 255}), 0},
      {"patch continuing a missing patch", "<< /ShadingType 6 /BitsPerFlag 8 /BitsPerCoordinate 8 " + format + " >>",
       Bytes({2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}), 0},
      {"truncated patch", "<< /ShadingType 7 /BitsPerFlag 8 /BitsPerCoordinate 8 " + format + " >>",
       Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8}), 0},
      {"no Decode",
       "<< /ShadingType 4 /BitsPerFlag 8 /BitsPerCoordinate 8 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
       Bytes({0, 0, 0, 255, 0, 99, 0, 255, 0, 0, 99, 255}), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto shading = VQPDFDrawableShading::ShadingWithObject(pdf.stream(row.dict, row.data), "Sh");
    ASSERT_TRUE(shading);
    // The downcast reaches the mesh type's list of triangles, whose size is the value checked.
    auto* mesh = dynamic_cast<vq::VQPDFShadingMesh*>(shading.get());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->triangles.size(), row.triangles);
    auto context = vq::DrawingContext::create(50, 50);
    // Drawing the mesh, even when it is empty or partial, is part of the check; the test only
    // needs the call to return.
    shading->drawInContext(*context, vq::AffineTransformIdentity);
  }
}

// A small stream of many patches or triangles stays within the mesh's
// bounds: patches are divided more coarsely the more the stream holds, and
// a mesh whose triangles cover the picture many times over is painted at a
// coarser resolution, so that its work stays bounded (coverage counts it).
TEST(Shading, LargeMeshesAreBounded) {
  vqtest::PdfFixture pdf;
  const std::string format =
      "/ColorSpace /DeviceGray /BitsPerFlag 8 /BitsPerCoordinate 8 /BitsPerComponent 8 /Decode [0 100 0 100 0 1]";
  // 20,000 Coons patches over the whole square (12 points, 4 colours each).
  std::string patches;
  // Every patch repeats the same flag byte and the same twelve boundary points; only its four
  // colour bytes change, all set to i % 256.
  for (int i = 0; i < 20000; ++i) {
    patches += '\0';
    for (const int v :
         {0, 0, 0, 85, 0, 170, 0, 255, 85, 255, 170, 255, 255, 255, 255, 170, 255, 85, 255, 0, 170, 0, 85, 0})
      patches += static_cast<char>(v);
    patches += std::string(4, static_cast<char>(i % 256));
  }
  auto coons = VQPDFDrawableShading::ShadingWithObject(pdf.stream("<< /ShadingType 6 " + format + " >>", patches), "");
  auto* mesh = dynamic_cast<vq::VQPDFShadingMesh*>(coons.get());
  ASSERT_TRUE(mesh);
  // Eight or more triangles per patch shows that no patch was dropped, and the ceiling on the next
  // line keeps the total bounded however many patches the stream holds.
  EXPECT_GE(mesh->triangles.size(), 20000u * 8) << "every patch is painted";
  EXPECT_LE(mesh->triangles.size(), 1'000'000u + 288);

  // 5,000 triangles, each over the whole picture.
  std::string triangles;
  // Twelve bytes per triangle: for each of its three vertices, a flag, two coordinates and one
  // gray value.
  for (int i = 0; i < 5000; ++i)
    for (const int v : {0, 0, 0, 0, 0, 255, 255, 0, 255, 0, 255, 128}) triangles += static_cast<char>(v);
  auto flat = VQPDFDrawableShading::ShadingWithObject(pdf.stream("<< /ShadingType 4 " + format + " >>", triangles), "");
  auto* covering = dynamic_cast<vq::VQPDFShadingMesh*>(flat.get());
  ASSERT_TRUE(covering);
  ASSERT_EQ(covering->triangles.size(), 5000u);
  // Decode maps coordinates onto 0..100, so a scale of 10 makes the mesh span the full 1000 x 1000
  // picture.
  const auto toPicture = vq::AffineTransformMakeScale(10, 10);  // 1000 x 1000 pixels
  const vq::Rect area = vq::RectMake(0, 0, 1000, 1000);
  // coverage is measured for the full-resolution transform; a value above 4e9 means billions of
  // pixel visits if the mesh were painted at that detail.
  EXPECT_GT(covering->coverage(toPicture, area), 4.0e9) << "at full resolution";
  auto context = vq::DrawingContext::create(1000, 1000);
  // The scale is set on the context while drawInContext is given the identity, so the context's
  // own transform supplies the tenfold enlargement.
  context->scaleCTM(10, 10);
  flat->drawInContext(*context, vq::AffineTransformIdentity);
  const vq::Bitmap drawn = context->toBitmap();
  // Reads the alpha byte of column 100 in row 500; any value above zero shows the mesh was still
  // painted there.
  EXPECT_GT(drawn.row(500)[4 * 100 + 3], 0) << "the mesh is still painted, coarse";
}

// Each row pairs a candidate object with whether a pattern should be made: a tiling pattern must
// be a stream, a shading pattern needs a usable shading, and any other type, or an object that is
// not a dictionary, gives null.
TEST(Pattern, FactoryKeepsOnlyUsablePatterns) {
  vqtest::PdfFixture pdf;
  struct Row {
    vq::pdf::Object object;
    bool made;
  } rows[] = {
      {pdf.stream("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>", ""), true},
      {pdf.object("<< /PatternType 1 /PaintType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>"), false},  // not a stream
      {pdf.object("<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB /Coords [0 0 0 0 0 1] "
                  "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >> >> >>"),
       true},
      {pdf.object("<< /PatternType 2 /Shading << /ShadingType 9 >> >>"), false},
      {pdf.object("<< /PatternType 3 >>"), false},
      {pdf.object("[1 2 3]"), false},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(VQPDFDrawablePattern::PatternWithObject(rows[i].object, "P") != nullptr, rows[i].made) << i;
  }
}

// Fills a 40 x 40 bitmap (user space = pattern base space, 1 unit a pixel).
vq::Bitmap Fill(VQPDFDrawablePattern& pattern, const std::optional<Color>& color = std::nullopt) {
  auto context = vq::DrawingContext::create(40, 40);
  // The optional colour is the one an uncoloured (PaintType 2) cell is painted in; a call without
  // one leaves the choice to the pattern.
  pattern.drawInContext(*context, vq::AffineTransformIdentity, color);
  return context->toBitmap();
}

TEST(Pattern, TilingCellsRepeatInTheirColours) {
  vqtest::PdfFixture pdf;
  // A 10 x 10 cell whose lower-left 5 x 5 square is painted.
  const char* dict =
      "<< /PatternType 1 /PaintType %d /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
      "/Resources << >> >>";
  // The dictionary with its %d replaced by the paint type fits well within 200 bytes.
  char coloured[200], uncoloured[200];
  std::snprintf(coloured, sizeof coloured, dict, 1);
  std::snprintf(uncoloured, sizeof uncoloured, dict, 2);
  // The coloured cell sets its own green with rg; the uncoloured cell's content gives only a
  // shape, to be filled in the colour passed to Fill.
  auto colouredPattern = VQPDFDrawablePattern::PatternWithObject(pdf.stream(coloured, "0 1 0 rg 0 0 5 5 re f"), "P1");
  auto stencilPattern = VQPDFDrawablePattern::PatternWithObject(pdf.stream(uncoloured, "0 0 5 5 re f"), "P2");
  ASSERT_TRUE(colouredPattern && stencilPattern);

  struct Row {
    const char* name;
    VQPDFDrawablePattern* pattern;
    std::optional<Color> color;
    std::array<int, 4> painted;
  } rows[] = {
      {"coloured", colouredPattern.get(), std::nullopt, {0, 255, 0, 255}},
      {"uncoloured in the given colour", stencilPattern.get(), vq::ColorMakeRGB(0, 0, 1), {0, 0, 255, 255}},
      {"uncoloured without a colour paints black", stencilPattern.get(), std::nullopt, {0, 0, 0, 255}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const vq::Bitmap b = Fill(*row.pattern, row.color);
    // Rows run from the top: user y 2 is bitmap row 37.
    for (int cell = 0; cell < 4; ++cell) {
      // x = 2 + 10 * cell lands in the painted square of successive cells along the bottom row of
      // cells.
      EXPECT_EQ(Rgba(b, 2 + 10 * cell, 37), row.painted) << cell;
      // Row 37 - 10 * cell is user y 2 + 10 * cell, so this probe climbs the diagonal into higher
      // cells.
      EXPECT_EQ(Rgba(b, 2 + 10 * cell, 37 - 10 * cell), row.painted) << cell;
      EXPECT_EQ(Rgba(b, 7 + 10 * cell, 37)[3], 0) << cell;  // right half of each cell is empty
    }
  }
}

TEST(Pattern, SelfReferencingCellsEnd) {
  vqtest::PdfFixture pdf;
  auto pattern =
      pdf.streamHandle("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>",
                       "1 0 0 rg 0 0 5 5 re f /Pattern cs /P0 scn 5 5 5 5 re f");
  // The pattern's resources name the pattern itself as P0, so its content stream paints P0 inside
  // its own cell, over and over.
  auto resources = pdf.handle("<< /Pattern << >> >>");
  resources.getKey("/Pattern").replaceKey("/P0", pattern);
  pattern.getDict().replaceKey("/Resources", resources);
  auto drawable = VQPDFDrawablePattern::PatternWithObject(pdf.wrap(pattern), "P0");
  ASSERT_TRUE(drawable);
  const vq::Bitmap b = Fill(*drawable);
  // The cell draws its own square; the nesting stops a few levels down.
  EXPECT_EQ(Rgba(b, 2, 37), (std::array<int, 4>{255, 0, 0, 255}));
  // x = 12 falls in the lower-left square of the second cell, showing that the tiling still
  // repeats once the nesting has ended.
  EXPECT_EQ(Rgba(b, 12, 37), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST(Pattern, StencilColourComesFromTheUnderlyingSpace) {
  vqtest::PdfFixture pdf;
  vq::VQPDFRenderState state;
  // [/Pattern /DeviceRGB] is the space of an uncoloured pattern; its underlying RGB space turns
  // the fill components into the stencil colour.
  state.fillColorSpace = vq::VQPDFColorSpace::ColorSpaceWithObject(pdf.object("[/Pattern /DeviceRGB]"));
  ASSERT_TRUE(state.fillColorSpace);
  state.fillColor.c[0] = 0, state.fillColor.c[1] = 255, state.fillColor.c[2] = 0;
  auto color = vq::VQPDFPatternStencilColor(state, false);
  ASSERT_TRUE(color);
  EXPECT_EQ(Rgb(*color), (std::array<int, 3>{0, 255, 0}));
  // A bare /Pattern space has no underlying space, so there is no stencil colour to return.
  state.fillColorSpace = vq::VQPDFColorSpace::ColorSpaceWithObject(pdf.object("/Pattern"));
  EXPECT_FALSE(vq::VQPDFPatternStencilColor(state, false));
}

}  // namespace
