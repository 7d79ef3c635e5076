// Reading annotation dictionaries: borders, the factory, the shared fields,
// default appearances and the choice of appearance stream.
#include <gtest/gtest.h>

#include "AnnotTestSupport.h"
#include "pdf/annots/VQPDFAnnotFreeText.h"
#include "pdf/annots/VQPDFAnnotGeometry.h"
#include "pdf/annots/VQPDFAnnotLink.h"
#include "pdf/annots/VQPDFAnnotPopup.h"
#include "pdf/annots/VQPDFAnnotTextMarkup.h"
#include "pdf/annots/VQPDFBorder.h"
#include "platform/pdf/PdfDocument.h"
#include "support/TestSupport.h"

#include <qpdf/QPDFWriter.hh>

#include <fstream>

namespace {

using namespace vq;
using vqtest::AnnotPage;

// Formats a dash pattern for comparison: "none" when it is absent, otherwise its numbers in
// brackets, spaced and printed through vqtest::Num. So "[]" means a pattern that is present but
// empty.
std::string DashText(const std::optional<std::vector<double>>& dash) {
  if (!dash) return "none";
  std::string s = "[";
  for (double d : *dash) s += (s.size() > 1 ? " " : "") + vqtest::Num(d);
  return s + "]";
}

// Width, style and dash are read from a /Border array. Any malformed part leaves width 0, solid
// style and no dash: a negative dash entry, a fourth element that is not an array, fewer than
// three entries, or a width that is not a number. Dash arrays keep at most ten entries, and in [2
// /x 4] the entry that is not a number comes out as 2.
TEST(VQPDFBorder, BorderArrays) {
  struct Case {
    const char* syntax;
    double width;
    int style;
    const char* dash;
  } cases[] = {
      {"[0 0 1]", 1, VQPDFBorderStyleSolid, "none"},
      {"[0 0 2 [3 2]]", 2, VQPDFBorderStyleDashed, "[3 2]"},
      {"[0 0 2 [3 -2]]", 0, VQPDFBorderStyleSolid, "none"},
      {"[0 0 2 4]", 0, VQPDFBorderStyleSolid, "none"},
      {"[0 0]", 0, VQPDFBorderStyleSolid, "none"},
      {"[0 /x 2]", 0, VQPDFBorderStyleSolid, "none"},
      {"[0 0 1 [1 2 3 4 5 6 7 8 9 10 11 12]]", 1, VQPDFBorderStyleDashed, "[1 2 3 4 5 6 7 8 9 10]"},
      {"[0 0 1 [2 /x 4]]", 1, VQPDFBorderStyleDashed, "[2 2 4]"},
  };
  AnnotPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syntax);
    VQPDFBorderArray border(page.wrap(page.parse(c.syntax)));
    EXPECT_EQ(border.lineWidth, c.width);
    EXPECT_EQ(border.style, c.style);
    EXPECT_EQ(DashText(border.dashPattern), c.dash);
  }
}

// In /BS dictionaries, a dashed style without /D gets [3], an explicit empty /D stays [], and an
// unknown style such as /Q falls back to solid. Every border read this way reports type 1.
TEST(VQPDFBorder, BorderStyleDictionaries) {
  struct Case {
    const char* syntax;
    double width;
    int style;
    const char* dash;
  } cases[] = {
      {"<< /W 2 /S /D >>", 2, VQPDFBorderStyleDashed, "[3]"},
      {"<< /S /D /D [] /W 0 >>", 0, VQPDFBorderStyleDashed, "[]"},
      {"<< /S /D /D [4 1] >>", 1, VQPDFBorderStyleDashed, "[4 1]"},
      // /W is 1 when absent: a style alone still draws a border.
      {"<< /S /B >>", 1, VQPDFBorderStyleBeveled, "none"},
      {"<< /S /U /W 3 >>", 3, VQPDFBorderStyleUnderline, "none"},
      {"<< /S /Q /W 0.5 >>", 0.5, VQPDFBorderStyleSolid, "none"},
  };
  AnnotPage page;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syntax);
    VQPDFBorderBS border(page.wrap(page.parse(c.syntax)));
    EXPECT_EQ(border.type, 1);
    EXPECT_EQ(border.lineWidth, c.width);
    EXPECT_EQ(border.style, c.style);
    EXPECT_EQ(DashText(border.dashPattern), c.dash);
  }
  // Only the cloudy style /C sets effectType 1 and keeps /I. Any other style gives 0 for both.
  VQPDFBorderEffect cloudy(page.wrap(page.parse("<< /S /C /I 2 >>")));
  EXPECT_EQ(cloudy.effectType, 1);
  EXPECT_EQ(cloudy.intensity, 2);
  VQPDFBorderEffect none(page.wrap(page.parse("<< /S /S /I 2 >>")));
  EXPECT_EQ(none.effectType, 0);
  EXPECT_EQ(none.intensity, 0);
}

// check names the expected class. Square and Circle get their own classes, Squiggly becomes a text
// markup with its markup type set, Polygon stays the plain base class and FreeText gets its own. A
// /Type other than /Annot, a missing /Subtype, or an array gives null.
TEST(VQPDFAnnot, FactoryChoosesClassBySubtype) {
  AnnotPage page;
  struct Case {
    const char* syntax;
    bool made;
    const char* check;
  } cases[] = {
      {"<< /Type /Annot /Subtype /Square /Rect [0 0 1 1] >>", true, "square"},
      {"<< /Subtype /Circle /Rect [0 0 1 1] >>", true, "circle"},
      {"<< /Type /Annot /Subtype /Squiggly >>", true, "markup"},
      {"<< /Type /Annot /Subtype /Polygon >>", true, "plain"},
      {"<< /Type /Annot /Subtype /FreeText >>", true, "freetext"},
      {"<< /Type /XObject /Subtype /Square >>", false, ""},
      {"<< /Type /Annot >>", false, ""},
      {"[ /Annot ]", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syntax);
    auto annot = VQPDFAnnot::AnnotWithDictionary(page.wrap(page.parse(c.syntax)));
    ASSERT_EQ(annot != nullptr, c.made);
    if (!annot) continue;
    std::string check = c.check;
    if (check == "square") {
      EXPECT_NE(dynamic_cast<VQPDFAnnotSquare*>(annot.get()), nullptr);
    }
    if (check == "circle") {
      EXPECT_NE(dynamic_cast<VQPDFAnnotCircel*>(annot.get()), nullptr);
    }
    if (check == "markup") {
      auto* m = dynamic_cast<VQPDFAnnotTextMarkup*>(annot.get());
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->markupType, VQPDFAnnotTextMarkupTypeSquiggly);
    }
    if (check == "plain") {
      EXPECT_EQ(typeid(*annot), typeid(VQPDFAnnot));
    }
    if (check == "freetext") {
      EXPECT_NE(dynamic_cast<VQPDFAnnotFreeText*>(annot.get()), nullptr);
    }
    // Copies keep their class and fields.
    auto copy = annot->copy();
    // A copy must keep the dynamic class, compared by typeid, as well as the type field.
    EXPECT_EQ(typeid(*copy), typeid(*annot));
    EXPECT_EQ(copy->type, annot->type);
  }
}

// vqtest::RectText prints bounds as x y width height, so [100 200 50 20] is normalised to corner
// 50 20 and size 50 by 180. A Rect of only three numbers falls back to 0 0 1 1. Colour components
// are scaled to 0..255 and truncated, so 0.5 gives 127. Arrays of 1, 3 or 4 numbers are taken,
// while empty, two-entry and non-number arrays give the null colour.
TEST(VQPDFAnnot, SharedFields) {
  AnnotPage page;
  struct Case {
    const char* syntax;
    const char* bounds;
    int32_t length;  // 0: the null colour
    int32_t c0, c1, c2;
  } cases[] = {
      {"<< /Subtype /X /Rect [100 200 50 20] /C [1 0 0] >>", "50 20 50 180", 3, 255, 0, 0},
      {"<< /Subtype /X /Rect [0 0 10 10] /C [0.5 0.5 0.5] >>", "0 0 10 10", 3, 127, 127, 127},
      {"<< /Subtype /X /Rect [0 0 10] /C [0.5] >>", "0 0 1 1", 1, 127, 0, 0},
      {"<< /Subtype /X /Rect [/a 0 /b 5] /C [0 0 0 1] >>", "0 0 1 5", 4, 0, 0, 0},
      {"<< /Subtype /X /C [] >>", "0 0 1 1", 0, 0, 0, 0},
      {"<< /Subtype /X /C [1 0] >>", "0 0 1 1", 0, 0, 0, 0},
      {"<< /Subtype /X /C [1 /x 0] >>", "0 0 1 1", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syntax);
    auto annot = VQPDFAnnot::AnnotWithDictionary(page.wrap(page.parse(c.syntax)));
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(vqtest::RectText(annot->bounds), c.bounds);
    EXPECT_EQ(annot->color.isNull != 0, c.length == 0);
    if (c.length == 0) continue;
    EXPECT_EQ(annot->color.length, c.length);
    EXPECT_EQ(annot->color.c[0], c.c0);
    EXPECT_EQ(annot->color.c[1], c.c1);
    EXPECT_EQ(annot->color.c[2], c.c2);
  }

  // One square with every shared key set. Its /F 6 includes the Hidden bit, value 2, so isVisible
  // is false.
  auto full = VQPDFAnnot::AnnotWithDictionary(
      page.wrap(page.parse("<< /Subtype /Square /F 6 /CA 0.5 /Contents (note) /NM (id1) /M (D:2020) /T (me) "
                           "/Border [0 0 3] /BS << /W 2 >> /Popup << /Subtype /Popup /Rect [1 2 3 4] >> >>")));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->flags, 6);
  EXPECT_FALSE(full->isVisible());
  EXPECT_EQ(full->opacity, 0.5);
  EXPECT_EQ(full->contents, "note");
  EXPECT_EQ(full->userName, "id1");
  EXPECT_EQ(full->modificationDate, "D:2020");
  EXPECT_EQ(dynamic_cast<VQPDFAnnotMarkup&>(*full).label, "me");
  ASSERT_NE(full->border, nullptr);
  EXPECT_EQ(full->border->lineWidth, 2);  // /BS replaces /Border for squares
  ASSERT_NE(full->popup, nullptr);
  // The popup's Rect [1 2 3 4] becomes corner 1 2 and size 2 by 2.
  EXPECT_EQ(vqtest::RectText(full->popup->bounds), "1 2 2 2");
  // With no /AS, the appearance state reads "Off".
  EXPECT_EQ(full->appearState, "Off");
}

// The annotation names itself as its own /Popup. Reading must stop after one level, leaving the
// popup's own popup null instead of recursing.
TEST(VQPDFAnnot, PopupThatRefersToItselfIsReadOnce) {
  AnnotPage page;
  QPDFObjectHandle annot = page.add("<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] >>");
  annot.replaceKey("/Popup", annot);
  auto made = VQPDFAnnot::AnnotWithDictionary(page.wrap(annot));
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->popup, nullptr);
  EXPECT_EQ(made->popup->popup, nullptr);
}

// Each stream's /Name shows which one was chosen. A state dictionary is searched for the /AS name,
// and a name it lacks chooses nothing. With no /AS the state is "N", taken from an N entry or,
// failing that, from the 0 entry. A bare stream given as /N is chosen whatever /AS says, though
// the state still reads the /AS name.
TEST(VQPDFAnnot, AppearanceStreamChoice) {
  AnnotPage page;
  QPDFObjectHandle on = page.stream("<< /Subtype /Form /BBox [0 0 1 1] /Name /On >>", "");
  QPDFObjectHandle off = page.stream("<< /Subtype /Form /BBox [0 0 1 1] /Name /Off >>", "");
  QPDFObjectHandle n = page.stream("<< /Subtype /Form /BBox [0 0 1 1] /Name /N >>", "");
  QPDFObjectHandle zero = page.stream("<< /Subtype /Form /BBox [0 0 1 1] /Name /Zero >>", "");
  struct Case {
    QPDFObjectHandle normal;
    const char* as;  // nullptr: no /AS
    const char* state;
    const char* chosen;  // the /Name of the chosen stream, "" for none
  } cases[] = {
      {AnnotPage::states({{"On", on}, {"Off", off}}), "/On", "On", "On"},
      {AnnotPage::states({{"On", on}, {"Off", off}}), "/Off", "Off", "Off"},
      {AnnotPage::states({{"On", on}}), "/Off", "Off", ""},
      {AnnotPage::states({{"N", n}, {"0", zero}}), nullptr, "N", "N"},
      {AnnotPage::states({{"0", zero}}), nullptr, "N", "Zero"},
      {on, "/Whatever", "Whatever", "On"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    QPDFObjectHandle dict = page.parse("<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] >>");
    if (c.as) dict.replaceKey("/AS", QPDFObjectHandle::newName(c.as));
    AnnotPage::setAppearance(dict, c.normal);
    auto annot = VQPDFAnnot::AnnotWithDictionary(page.wrap(dict));
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(annot->appearState, c.state);
    ASSERT_TRUE(annot->appearStreams.has_value());
    pdf::Object stream = annot->appearStreams->getAppearanceStream(VQPDFAnnotAppearanceNormal, annot->appearState);
    // Streams are compared by their /Name: "?" when a chosen stream has none, and "" when nothing
    // is chosen.
    EXPECT_EQ(stream.isStream() ? stream.streamDictionary().get("Name").name().value_or("?") : "", c.chosen);
  }
}

// The last Tf sets the name and size, except that a later size of 0 does not replace an earlier
// non-zero one: "/F1 12 Tf /F2 0 Tf" gives F1 and 12, while a sole size of 0 is kept. The g, rg
// and k operators give 1, 3 and 4 components, and with no colour operator the colour stays null. A
// bare Tf or an empty string gives no name and size 0, overwriting the -1 set before the call.
TEST(VQPDFAnnotFreeText, DefaultAppearanceStrings) {
  struct Case {
    const char* da;
    const char* name;  // "" for none
    double size;
    int32_t length;  // 0: null colour
    int32_t c0, c1, c2;
  } cases[] = {
      {"/Helv 0 Tf 0 g", "Helv", 0, 1, 0, 0, 0},
      {"1 0 0 rg /Arial,Bold 9 Tf", "Arial,Bold", 9, 3, 255, 0, 0},
      {"/F1 12 Tf 0.5 g /F2 8 Tf", "F2", 8, 1, 127, 0, 0},
      {"/F1 12 Tf /F2 0 Tf", "F1", 12, 0, 0, 0, 0},
      {"0 0 0 1 k /Cour 7.5 Tf", "Cour", 7.5, 4, 0, 0, 0},
      {"Tf", "", 0, 0, 0, 0, 0},
      {"", "", 0, 0, 0, 0, 0},
      {"/F1  12 Tf", "", 12, 0, 0, 0, 0},  // a doubled space leaves an empty token as the name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.da);
    double size = -1;
    VQPDFColor color;
    auto name = VQPDFAnnotFreeText::ParseAppearanceString(c.da, &size, &color);
    EXPECT_EQ(name.value_or(""), c.name);
    EXPECT_FLOAT_EQ(size, c.size);
    EXPECT_EQ(color.isNull != 0, c.length == 0);
    if (c.length == 0) continue;
    EXPECT_EQ(color.length, c.length);
    EXPECT_EQ(color.c[0], c.c0);
    EXPECT_EQ(color.c[1], c.c1);
    EXPECT_EQ(color.c[2], c.c2);
  }
  // Quadding 0, 1 and 2 map to alignments 0, 2 and 1, and any other value, such as 5, maps to 0.
  for (auto [q, alignment] : {std::pair{0, 0}, {1, 2}, {2, 1}, {5, 0}})
    EXPECT_EQ(VQPDFAnnotFreeText::TextAlignmentForQuadding(q), alignment);
}

// Links known by a glance at their syntax are the links reading them gives,
// in the same places among the others, from the file and from object
// streams alike.
TEST(VQPDFAnnotCollection, LinksKnownByAGlanceAreTheLinksRead) {
  // Writes a one-page file whose /Annots lists objects 4 to 10, then a direct link dictionary,
  // then object 4 again. Among them are links with and without an appearance, a square, an array,
  // a /Border dictionary and a link with /F 2.
  vqtest::ScratchDir dir;
  const std::string plain = (dir / "plain.pdf").string();
  std::ofstream(plain, std::ios::binary) << vqtest::BuildPDF({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R "
      "<< /Subtype /Link >> 4 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Border[0 0 0]/H/I/C[1 0 0] /Rect [10 10 50 20] /A << /S /GoTo /D (s.1) >> >>",
      "<< /Type /Annot /Subtype /Link /Rect [10 30 50 40] /AP << /N 11 0 R >> /C [0 0 1] /F 4 >>",
      "<< /Type /Annot /Subtype /Square /Rect [60 60 90 90] /C [1 0 0] >>",
      "[ /Annot ]",
      "<< /Type /Annot /Sub#74ype /Link /Rect [10 50 50 60] >>",
      "<< /Type /Border /Subtype /Link >>",
      "<< /Subtype /Link /F 2 /Rect [10 70 50 80] >>",
      vqtest::PDFStream("0 0 m 10 10 l S"),
  });
  // The same objects, most of them in object streams.
  const std::string packed = (dir / "packed.pdf").string();
  {
    // Rewrites the same objects with qpdf generating object streams, so the second pass reads most
    // of them out of compressed streams.
    QPDF q;
    q.processFile(plain.c_str());
    QPDFWriter w(q, packed.c_str());
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
  }
  for (const std::string& path : {plain, packed}) {
    SCOPED_TRACE(path);
    // Two documents are opened from one path so that one can be read in full before collecting
    // while the other is only glanced at, letting the comparison cover both ways of reading.
    auto glanced = pdf::Document::open(path, "");
    auto read = pdf::Document::open(path, "");
    ASSERT_TRUE(glanced && read);
    const pdf::Object readAnnots = read->page(1)->dictionary().get("Annots");
    // Touching each element resolves it fully, and only in the read document.
    for (const pdf::Object& element : readAnnots.elements()) element.isDictionary();  // read each whole first
    const pdf::Object glancedAnnots = glanced->page(1)->dictionary().get("Annots");
    const std::vector<pdf::Object> elements = glancedAnnots.elements();
    // elements[0] and elements[6] are links without /AP. elements[1] has an appearance, and
    // elements[7] is the direct dictionary, already read in full.
    EXPECT_TRUE(VQPDFAnnotLink::GlancesWithoutAppearance(elements[0]));
    EXPECT_TRUE(VQPDFAnnotLink::GlancesWithoutAppearance(elements[6]));
    EXPECT_FALSE(VQPDFAnnotLink::GlancesWithoutAppearance(elements[1]));  // its appearance
    EXPECT_FALSE(VQPDFAnnotLink::GlancesWithoutAppearance(elements[7]));  // direct, read already
    // Both collections must hold 7 annotations from the 9 listed entries, in the same order. Each
    // pair must match in class, type, flags, visibility, bounds, appearance and state.
    const VQPDFAnnotCollection fromGlances(glancedAnnots, 0);
    const VQPDFAnnotCollection fromReads(readAnnots, 0);
    ASSERT_EQ(fromGlances.annots.size(), 7u);
    ASSERT_EQ(fromGlances.annots.size(), fromReads.annots.size());
    for (size_t k = 0; k < fromReads.annots.size(); ++k) {
      SCOPED_TRACE(k);
      const VQPDFAnnot& a = *fromGlances.annots[k];
      const VQPDFAnnot& b = *fromReads.annots[k];
      EXPECT_EQ(typeid(a), typeid(b));
      EXPECT_EQ(a.type, b.type);
      EXPECT_EQ(a.flags, b.flags);
      EXPECT_EQ(a.isVisible(), b.isVisible());
      EXPECT_EQ(vqtest::RectText(a.bounds), vqtest::RectText(b.bounds));
      EXPECT_EQ(a.appearStreams.has_value(), b.appearStreams.has_value());
      EXPECT_EQ(a.appearState, b.appearState);
    }
    // The second collected annotation is the link with /AP, so the comparison above covers at
    // least one annotation that carries appearance streams.
    EXPECT_TRUE(fromReads.annots[1]->appearStreams.has_value());
  }
}

}  // namespace
