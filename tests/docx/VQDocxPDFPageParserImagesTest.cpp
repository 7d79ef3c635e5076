// The page parser's pictures: images, shadings, patterns and the text boxes
// of free-text annotations.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "docx/CaptureOnlyParser.h"
#include "docx/PictureTestSupport.h"
#include "docx/VQDocxPDFPageParser.h"
#include "docx/capture/VQDocxRunImage.h"
#include "docx/capture/VQDocxRunText.h"
#include "docx/layout/VQDocxPage.h"
#include "office/docx/VQDocxDocument.h"
#include "pdf/VQPDFRenderState.h"
#include "pdf/VQPDFXObject.h"
#include "pdf/capture/VQPageSetup.h"
#include "pdf/images/VQPDFImageFile.h"
#include "support/TestSupport.h"

using vq::VQDocxPDFPageParser;
using vq::VQDocxRunImage;

namespace {

using vqtest::CaptureOnlyParser;
using vqtest::pixel;
using vqtest::RGBA8;

// The display frame of an image run, read from its picture info, with y measured down from the top
// of the page. For example, a ctm of {100, 0, 0, 50, 200, 300} covers y 300 to 350 in PDF space,
// so on a 792-point page the frame's top is 792 - 350 = 442.
vq::Rect frameOf(const VQDocxRunImage& run) {
  const auto& i = *run.pictInfo;
  return vq::RectMake(i.displayX, i.displayY, i.displayWidth, i.displayHeight);
}

// A parser on a 612 x 792 page whose document lives in a scratch folder,
// with the state set by hand and images reported by hand.
struct HandFedPage {
  // The scratch folder is declared first so that it exists when the next member's initializer
  // builds a path in it, and it outlives the document, which is destroyed before it.
  vqtest::ScratchDir dir;
  // The document's file sits in the scratch folder, so the picture files it registers land there
  // too and go with the folder.
  std::shared_ptr<vq::VQDocxDocument> document = vq::VQDocxDocument::initWithPath((dir / "out.docx").string(), 1);
  std::unique_ptr<VQDocxPDFPageParser> parser;

  // The default of 144 dots per inch is what the clipped image's pixel counts assume: 80 points at
  // 144 dpi is 80 * 144 / 72 = 160 pixels.
  explicit HandFedPage(int imageDPI = 144) {
    vq::VQPDFOptions options;
    options.setImageDPI(imageDPI);
    parser = std::make_unique<VQDocxPDFPageParser>(document, options);
    const vq::Rect box = vq::RectMake(0, 0, 612, 792);
    // The same 612 x 792 box serves as both page boxes, and the page is numbered 1.
    parser->beginPageForTesting(vq::VQPageSetupMake(box, box, 0), 1);
  }
  // A reference to the top of the rendering state stack, so a test's changes to ctm, clip or alpha
  // are what the next scan call sees.
  vq::VQPDFRenderState& state() { return parser->renderingStateStack().topRenderingState(); }
  vq::VQDocxPage& page() { return *parser->currentPage(); }

  // An image XObject already decoded into a PNG file of `w` x `h` pixels
  // whose top-left quarter is red and the rest blue.
  std::shared_ptr<vq::VQPDFImageXObject> image(const std::string& key, int w = 4, int h = 2) {
    vq::Bitmap b = vq::Bitmap::make(w, h, vq::PixelFormat::RGBA8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = b.row(y) + 4 * x;
        // For a 4 x 2 image, only x 0 and 1 on row 0 fall in the corner; for 40 x 20, the 20 x 10
        // block at the top left.
        const bool corner = x < w / 2 && y < h / 2;
        // A corner pixel gets its red channel set and every other pixel its blue channel; alpha is
        // 255 for all.
        p[corner ? 0 : 2] = 255;
        p[3] = 255;
      }
    // The counter numbers the files 1.png, 2.png and so on, so two images made for one page never
    // share a file.
    const std::string path = (dir / (std::to_string(++images) + ".png")).string();
    // Written at 72 by 72 dpi, which is why an image placed as it stands reports a horizontal
    // resolution of 72.
    EXPECT_TRUE(vq::VQPDFExportCGImageToFileWithDestination_VQLib(b, path, "png", 72, 72, 1));
    auto xobject = std::make_shared<vq::VQPDFImageXObject>(vq::pdf::Object(), key);
    // The cached path, width and height make the XObject stand for an image that is already
    // decoded, as the comment above says.
    xobject->cachedImagePath = path;
    xobject->width = w;
    xobject->height = h;
    return xobject;
  }
  int images = 0;
};

// Objects 1 to 4 are the catalog, the page tree, the page and its content stream; objects in
// `more` follow them, so the resources can refer to the first of them as 5 0 R.
std::filesystem::path writePDF(const std::filesystem::path& path, const std::string& resources,
                               const std::string& content, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>",
      vqtest::PDFStream(content),
  };
  objects.insert(objects.end(), more.begin(), more.end());
  // Truncating lets a test write the same file name again, as the repeated-shading cases do,
  // without leftovers from the last file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << vqtest::BuildPDF(objects);
  return path;
}

// The page of a one-page PDF, captured for `document`, which keeps its
// picture files.
std::shared_ptr<vq::VQDocxPage> capture(const std::filesystem::path& pdfPath,
                                        const std::shared_ptr<vq::VQDocxDocument>& document) {
  auto pdf = vq::pdf::Document::open(pdfPath.string(), "");
  EXPECT_TRUE(pdf);
  // Returning null after the failed expectation lets the caller's ASSERT_TRUE on the page stop the
  // test.
  if (!pdf) return nullptr;
  vq::VQPDFOptions options;
  options.setImageDPI(144);
  // Images and shadings are made at 144 dpi here, so a shading over 100 points comes out 200
  // pixels wide.
  CaptureOnlyParser parser(document, options);
  EXPECT_TRUE(parser.convertPDFPage(pdf->page(1), 1, true, true));
  return parser.currentPage();
}

// A vertical shading, red at the bottom and blue at the top.
const std::string kShading =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 0 1] /Extend [true true] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";

}  // namespace

// Where the placement matrix puts a picture: its unturned frame centred on
// it, its turn, and whether it is mirrored. The relationship comes from the
// document, the title from the image's name.
TEST(VQDocxPDFPageParserImages, ImagesArePlacedByTheirMatrix) {
  struct Case {
    const char* what;
    vq::AffineTransform ctm;
    vq::Rect frame;
    float rotation;
    bool flipY;
  };
  // Mirroring keeps the upright box: x runs from 300 back to 200. For the quarter turn the unit
  // square spans x 250 to 300 and y 300 to 400; the unturned 100 x 50 frame centred at (275, 350)
  // gives origin x 275 - 50 = 225 and top 792 - 350 - 25 = 417.
  const Case cases[] = {
      {"upright", {100, 0, 0, 50, 200, 300}, vq::RectMake(200, 442, 100, 50), 0, false},
      {"mirrored left to right", {-100, 0, 0, 50, 300, 300}, vq::RectMake(200, 442, 100, 50), 180, true},
      {"turned a quarter left", {0, 100, -50, 0, 300, 300}, vq::RectMake(225, 417, 100, 50), 270, false},
  };
  for (const auto& c : cases) {
    HandFedPage fed;
    fed.state().ctm = c.ctm;
    // The fill alpha is expected back as the picture's opacity.
    fed.state().fillAlpha = 0.5;
    fed.parser->didScanXObjectImage(nullptr, fed.image("Im1"));
    ASSERT_EQ(fed.page().allRunImageArray.size(), 1u) << c.what;
    const auto& run = *fed.page().allRunImageArray.front();
    const vq::Rect frame = frameOf(run);
    EXPECT_NEAR(frame.origin.x, c.frame.origin.x, 1e-9) << c.what;
    EXPECT_NEAR(frame.origin.y, c.frame.origin.y, 1e-9) << c.what;
    EXPECT_NEAR(frame.size.width, c.frame.size.width, 1e-9) << c.what;
    EXPECT_NEAR(frame.size.height, c.frame.size.height, 1e-9) << c.what;
    EXPECT_NEAR(run.pictInfo->rotation, c.rotation, 1e-3) << c.what;
    EXPECT_EQ(run.pictInfo->flipY, c.flipY) << c.what;
    EXPECT_FALSE(run.pictInfo->flipX) << c.what;
    EXPECT_FLOAT_EQ(run.pictInfo->opacity, 0.5f) << c.what;
    EXPECT_EQ(run.pictInfo->pixelWidth, 4) << c.what;
    EXPECT_EQ(run.pictInfo->horizontalResolution, 72) << c.what;
    EXPECT_EQ(run.runImageTitle, "Im1") << c.what;
    ASSERT_TRUE(run.runImageID) << c.what;
    EXPECT_EQ(run.runImageID->rfind("rId_", 0), 0u) << c.what;
    // The run's image file is the only media the document has registered.
    EXPECT_EQ(fed.document->docxMediaCollection(), std::vector<std::string>{*run.imagePath}) << c.what;
    EXPECT_EQ(run.pictZIndex, vq::VQDocxPictZIndexStart) << c.what;
    EXPECT_FALSE(run.isShading) << c.what;
  }
}

// Images that cannot show are not taken: a missing file, a matrix that
// flattens the image, a clip that leaves less than a point.
TEST(VQDocxPDFPageParserImages, ImagesThatCannotShowAreDropped) {
  // Three images on one page, each of which should be dropped for its own reason.
  HandFedPage fed;
  auto missing = fed.image("Im1");
  // The decoded file is gone before the scan.
  std::filesystem::remove(missing->cachedImagePath);
  fed.state().ctm = {100, 0, 0, 50, 200, 300};
  fed.parser->didScanXObjectImage(nullptr, missing);
  // A zero vertical scale flattens the image to a line.
  fed.state().ctm = {100, 0, 0, 0, 200, 300};
  fed.parser->didScanXObjectImage(nullptr, fed.image("Im2"));
  fed.state().ctm = {100, 0, 0, 50, 200, 300};
  vq::Path thin;
  // A clip 0.5 points wide leaves less than a point of the image visible.
  thin.addRect(vq::RectMake(200, 300, 0.5, 50));
  fed.state().clipBezierPaths = {vq::VQPDFClipPath::NewClipPath(thin, vq::VQPDFClipTypeWinding)};
  fed.parser->didScanXObjectImage(nullptr, fed.image("Im3"));
  EXPECT_TRUE(fed.page().allRunImageArray.empty());
  EXPECT_TRUE(fed.document->docxMediaCollection().empty());
  // Dropped images are not counted among the page's runs either.
  EXPECT_EQ(fed.page().pg_pageRunCount, 0);
}

// An image under a clip is drawn again, cut to the clip, into a PNG named
// after its resource (reduced to safe characters) at the image resolution;
// the new picture stands upright by its frame.
TEST(VQDocxPDFPageParserImages, ClippedImageIsDrawnAgainUpright) {
  HandFedPage fed(144);
  fed.state().ctm = {100, 0, 0, 50, 200, 300};  // display frame (200, 442, 100, 50)
  vq::Path left;
  left.addRect(vq::RectMake(200, 300, 80, 50));
  fed.state().clipBezierPaths = {vq::VQPDFClipPath::NewClipPath(left, vq::VQPDFClipTypeWinding)};
  // The key holds a slash, a blank and a hash; each becomes an underscore in the file name, so
  // "Im/1 #x" gives "IMG_Im_1__x-Clip_".
  fed.parser->didScanXObjectImage(nullptr, fed.image("Im/1 #x", 40, 20));
  ASSERT_EQ(fed.page().allRunImageArray.size(), 1u);
  const auto& run = *fed.page().allRunImageArray.front();
  const std::string name = std::filesystem::path(*run.imagePath).filename().string();
  EXPECT_EQ(name.rfind("IMG_Im_1__x-Clip_", 0), 0u) << name;
  // The clip spans x 200 to 280, so the frame keeps the image's top and height and narrows to 80
  // points.
  EXPECT_EQ(frameOf(run), vq::RectMake(200, 442, 80, 50));
  EXPECT_TRUE(vq::AffineTransformIsIdentity(run.pictInfo->pdfTransform));
  // 80 by 50 points at 144 dpi is 160 by 100 pixels.
  EXPECT_EQ(run.pictInfo->pixelWidth, 160);
  EXPECT_EQ(run.pictInfo->pixelHeight, 100);
  EXPECT_EQ(run.pictInfo->horizontalResolution, 144) << "dots per inch";
  const auto b = vq::CGImageWithContentsOfFile(*run.imagePath);
  ASSERT_TRUE(b);
  // Drawn over its full 100 x 50 point frame, the image would be 200 x 100 pixels with red in its
  // top-left 100 x 50, so (10, 10) is red while (10, 90) and (150, 10) are blue.
  EXPECT_EQ(pixel(*b, 10, 10), (RGBA8{255, 0, 0, 255})) << "the red quarter stays at the top left";
  EXPECT_EQ(pixel(*b, 10, 90), (RGBA8{0, 0, 255, 255}));
  EXPECT_EQ(pixel(*b, 150, 10), (RGBA8{0, 0, 255, 255}));

  // A finer picture (a scan) keeps its own resolution, up to 300 dpi.
  HandFedPage fine(144);
  fine.state().ctm = {100, 0, 0, 50, 200, 300};
  fine.state().clipBezierPaths = {vq::VQPDFClipPath::NewClipPath(left, vq::VQPDFClipTypeWinding)};
  // 600 pixels over 100 points is 432 dpi, above the 300 dpi limit, so the redrawn picture is made
  // at 300.
  fine.parser->didScanXObjectImage(nullptr, fine.image("Scan", 600, 300));
  ASSERT_EQ(fine.page().allRunImageArray.size(), 1u);
  const auto& scan = *fine.page().allRunImageArray.front();
  // (The picture's pixels hold the clip, so the frame may grow by a pixel.)
  const vq::Rect frame = frameOf(scan);
  // One pixel at 300 dpi is 72 / 300 = 0.24 points.
  EXPECT_NEAR(frame.origin.x, 200, 72 / 300.0);
  EXPECT_NEAR(frame.origin.y, 442, 72 / 300.0);
  EXPECT_NEAR(frame.size.width, 80, 1);
  EXPECT_NEAR(frame.size.height, 50, 1);
  EXPECT_NEAR(scan.pictInfo->pixelWidth, frame.size.width * 300 / 72.0, 1);
  EXPECT_NEAR(scan.pictInfo->pixelHeight, frame.size.height * 300 / 72.0, 1);
  EXPECT_NEAR(scan.pictInfo->horizontalResolution, 300, 0.5) << "dots per inch";
}

// The picture painted under a soft mask shows through the mask group's
// picture, which leaves the page; nothing else is ever taken as the mask,
// and a mask that cannot be used leaves both pictures as they were.
TEST(VQDocxPDFPageParserImages, SoftMaskUsesOnlyTheMaskGroupsPicture) {
  // The three kinds: a real mask, a first picture not drawn as a mask, and a mask whose file has
  // gone.
  enum class Kind { Masked, NotAMask, MaskFileGone };
  for (const Kind kind : {Kind::Masked, Kind::NotAMask, Kind::MaskFileGone}) {
    HandFedPage fed;
    fed.state().ctm = {100, 0, 0, 50, 200, 300};
    // Marks the first image as drawn while the graphics state was being parsed, that is, as the
    // mask group's picture; the NotAMask kind leaves it unmarked.
    fed.state().isParseringExtGState = kind != Kind::NotAMask;
    auto maskImage = fed.image("Mask");
    fed.parser->didScanXObjectImage(nullptr, maskImage);
    ASSERT_EQ(fed.page().allRunImageArray.size(), 1u);
    const auto mask = fed.page().allRunImageArray.front();
    const std::string maskPath = *mask->imagePath;
    // With its file removed, the mask cannot be used.
    if (kind == Kind::MaskFileGone) std::filesystem::remove(maskPath);

    fed.state().isParseringExtGState = false;
    fed.state().haveSoftMask = true;
    fed.state().softMaskBlendMode = 15;
    auto pictureImage = fed.image("Picture");
    fed.parser->didScanXObjectImage(nullptr, pictureImage);
    // The soft mask is cleared after the second picture in every kind, whether it was applied or
    // not.
    EXPECT_FALSE(fed.state().haveSoftMask) << "used once";
    const auto& images = fed.page().allRunImageArray;
    const auto media = fed.document->docxMediaCollection();
    if (kind == Kind::Masked) {
      ASSERT_EQ(images.size(), 1u);
      const auto& run = *images.front();
      EXPECT_NE(run.imagePath->find("IMG_ImageSmaskImage_"), std::string::npos);
      EXPECT_FALSE(run.isExtGStateSMask);
      EXPECT_EQ(media, std::vector<std::string>{*run.imagePath}) << "the old files are unregistered";
      EXPECT_NE(run.runImageID, mask->runImageID);
      EXPECT_TRUE(std::filesystem::exists(*run.imagePath));
    } else {
      // Both pictures stay as they were, the mask first, each with its own file.
      ASSERT_EQ(images.size(), 2u);
      EXPECT_EQ(images.front(), mask);
      EXPECT_EQ(*images.front()->imagePath, maskPath);
      EXPECT_EQ(*images.back()->imagePath, pictureImage->cachedImagePath);
      EXPECT_EQ(media.size(), 2u);
    }
  }
}

// Shadings and pattern fills become pictures rendered at the image
// resolution over their visible box, upright; an empty clip gives nothing.
TEST(VQDocxPDFPageParserImages, ShadingsAndPatternsBecomeRenderedPictures) {
  vqtest::ScratchDir dir;
  const std::string resources =
      "<< /Shading << /Sh0 5 0 R >> /Pattern << /P0 << /PatternType 2 /Shading 5 0 R "
      "/Matrix [1 0 0 100 0 0] >> >> >>";
  auto document = vq::VQDocxDocument::initWithPath((dir / "out.docx").string(), 1);
  // The first shading is clipped to a 100-point square; the second sits under an empty clip; the
  // pattern fills a 50-point square. On this 200-point page the square at y 10 to 60 has its top
  // at 200 - 60 = 140.
  auto page = capture(writePDF(dir / "shading.pdf", resources,
                               "q 50 50 100 100 re W n 100 0 0 100 50 50 cm /Sh0 sh Q\n"
                               "q 0 0 0 0 re W n /Sh0 sh Q\n"
                               "/Pattern cs /P0 scn 10 10 50 50 re f\n",
                               {kShading}),
                      document);
  ASSERT_TRUE(page);
  ASSERT_EQ(page->allRunImageArray.size(), 2u) << "the shading under an empty clip shows nothing";
  const auto& shading = *page->allRunImageArray[0];
  EXPECT_TRUE(shading.isShading);
  EXPECT_EQ(frameOf(shading), vq::RectMake(50, 50, 100, 100));
  // 100 points at 144 dpi is 200 pixels.
  EXPECT_EQ(shading.pictInfo->pixelWidth, 200);
  EXPECT_EQ(shading.pictInfo->pixelHeight, 200);
  EXPECT_EQ(shading.pictInfo->horizontalResolution, 144);
  EXPECT_EQ(shading.pictInfo->verticalResolution, 144);
  EXPECT_FLOAT_EQ(shading.pictInfo->opacity, 1.0f);
  EXPECT_FALSE(shading.runImageTitle);
  EXPECT_NE(shading.imagePath->find("IMG_Shading_"), std::string::npos);
  const auto b = vq::CGImageWithContentsOfFile(*shading.imagePath);
  ASSERT_TRUE(b);
  // The shading runs from red at y 0 to blue at y 1 in PDF space, so in the top-down picture row 2
  // is blue and row 197 red.
  EXPECT_GT(pixel(*b, 100, 2)[2], 200) << "blue at the top";
  EXPECT_GT(pixel(*b, 100, 197)[0], 200) << "red at the bottom";

  const auto& pattern = *page->allRunImageArray[1];
  EXPECT_TRUE(pattern.isShading);
  EXPECT_NE(pattern.imagePath->find("IMG_Pattern_"), std::string::npos);
  EXPECT_EQ(frameOf(pattern), vq::RectMake(10, 140, 50, 50));
  EXPECT_TRUE(vq::AffineTransformIsIdentity(pattern.pictInfo->pdfTransform));
}

// A shading painted again and again over itself is one picture of one
// file; painted with text between, it stays one file.
TEST(VQDocxPDFPageParserImages, RepeatedShadingIsOnePicture) {
  vqtest::ScratchDir dir;
  const std::string resources = "<< /Shading << /Sh0 5 0 R >> >>";
  std::string repeats, between;
  // 3000 paintings one after another, and 50 with a filled path after each.
  for (int i = 0; i < 3000; ++i) repeats += "/Sh0 sh ";
  for (int i = 0; i < 50; ++i) between += "/Sh0 sh 0 0 1 rg 0 0 5 5 re f ";
  struct Case {
    const char* what;
    std::string ops;
    size_t pictures;
  } cases[] = {{"over itself", repeats, 1}, {"with paths between", between, 50}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a new document, so the pictures of one case do not count in the other.
    auto document = vq::VQDocxDocument::initWithPath((dir / "out.docx").string(), 1);
    auto page = capture(writePDF(dir / "repeat.pdf", resources,
                                 "q 50 50 100 100 re W n 100 0 0 100 50 50 cm " + c.ops + "Q\n", {kShading}),
                        document);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->allRunImageArray.size(), c.pictures);
    for (const auto& run : page->allRunImageArray) EXPECT_EQ(run->imagePath, page->allRunImageArray[0]->imagePath);
  }
}

TEST(VQDocxPDFPageParserImages, FreeTextAnnotationBoxes) {
  struct Case {
    std::string text, font;
    int64_t alignment;
    std::string expectText, expectFont;
    int jc;
  };
  // Empty text becomes a single blank in a default font, the bold face sets bold, and an alignment
  // of 7 gives jc 0.
  const Case cases[] = {
      {"", "", 2, " ", "Arial Unicode MS", 2},
      {"Note", "Helvetica-Bold", 1, "Note", "Helvetica-Bold", 1},
      {"Note", "Courier", 7, "Note", "Courier", 0},
  };
  for (const auto& c : cases) {
    HandFedPage fed;
    // The ctm doubles everything, so the box (10, 20, 30, 40) becomes (20, 40, 60, 80), whose top
    // is 792 - (40 + 80) = 672.
    fed.state().ctm = {2, 0, 0, 2, 0, 0};
    vq::VQPDFColor red;
    fed.parser->didScanTextBoxTextFontNameFontColorFontSizeAlignmentBorderStrokeBorderFill(
        nullptr, vq::RectMake(10, 20, 30, 40), c.text, c.font, red, 11, c.alignment, true, false);
    ASSERT_EQ(fed.page().allRunTextBoxArray.size(), 1u);
    const auto& box = *fed.page().allRunTextBoxArray.front();
    EXPECT_EQ(box.displayRect(), vq::RectMake(20, 792 - 120, 60, 80));
    EXPECT_TRUE(box.pictInfo->stroked);
    EXPECT_FALSE(box.pictInfo->filled);
    ASSERT_EQ(box.paragraphArray.size(), 1u);
    const auto runs = box.allRunTextArray();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->runText(), c.expectText);
    EXPECT_EQ(vq::VQDocxText(runs[0]->rProperty().rFonts.ascii), c.expectFont);
    EXPECT_EQ(runs[0]->rProperty().b, c.expectFont == "Helvetica-Bold");
    EXPECT_FLOAT_EQ(runs[0]->rProperty().sz, 11);
    EXPECT_EQ(box.paragraphArray[0]->pProperty.jc, c.jc);
    // The box's run of text is scanned before the box itself.
    EXPECT_LT(runs[0]->pdfScanIndex(), box.pdfScanIndex());
  }
  HandFedPage invisible;
  // Text render mode 3 draws text invisibly, and then the annotation makes no box.
  invisible.state().textRenderMode = 3;
  invisible.parser->didScanTextBoxTextFontNameFontColorFontSizeAlignmentBorderStrokeBorderFill(
      nullptr, vq::RectMake(10, 20, 30, 40), "x", "", {}, 11, 0, false, false);
  EXPECT_TRUE(invisible.page().allRunTextBoxArray.empty());
}

// Corpus pages with pictures get them, inside the page and registered.
TEST(VQDocxPDFPageParserImagesCorpus, PicturesOfRealPages) {
  // Each corpus file with the number of the page that holds pictures.
  const std::pair<const char*, int> pages[] = {
      {"annots-links-jpeg.pdf", 12}, {"scan-ccitt-g4.pdf", 1}, {"chart-powerpoint.pdf", 1}};
  for (const auto& [file, number] : pages) {
    auto pdf = vq::pdf::Document::open(vqtest::corpusFile(file).string(), "");
    ASSERT_TRUE(pdf) << file;
    vqtest::ScratchDir dir;
    auto document = vq::VQDocxDocument::initWithPath((dir / "out.docx").string(), 1);
    CaptureOnlyParser parser(document, {});
    ASSERT_TRUE(parser.convertPDFPage(pdf->page(number), 1, true, true)) << file;
    const auto& page = *parser.currentPage();
    EXPECT_FALSE(page.allRunImageArray.empty()) << file;
    // The page grown by a point on each side, to allow for rounding at its edges.
    const vq::Rect sheet = vq::RectMake(-1, -1, page.pageWidth() + 2, page.pageHeight() + 2);
    for (const auto& run : page.allRunImageArray) {
      // Soft-mask pictures are skipped here and not checked against the page.
      if (run->isExtGStateSMask) continue;
      EXPECT_TRUE(vq::RectContainsRect(sheet, run->displayRect())) << file << " " << run->description();
      ASSERT_TRUE(run->imagePath) << file;
      EXPECT_TRUE(std::filesystem::exists(*run->imagePath)) << file;
      ASSERT_TRUE(run->runImageID) << file;
      EXPECT_FALSE(run->runImageID->empty()) << file;
    }

    // Without a document nothing would take the files: they go with the pass.
    CaptureOnlyParser alone(nullptr, {});
    ASSERT_TRUE(alone.convertPDFPage(pdf->page(number), 1, true, true)) << file;
    EXPECT_FALSE(alone.currentPage()->allRunImageArray.empty()) << file;
    for (const auto& run : alone.currentPage()->allRunImageArray)
      EXPECT_FALSE(std::filesystem::exists(*run->imagePath)) << file << " " << *run->imagePath;
  }
}
