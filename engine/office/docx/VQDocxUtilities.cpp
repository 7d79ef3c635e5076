/*
 * Builds the default property records for runs, paragraphs, sections and tables of a
 * WordprocessingML document, and writes those records as w-namespace XML through an XMLFileWriter.
 * The paragraph writer nests the run writer inside its pPr, and also the section writer when the
 * section asks for it. The table and cell writers call the border and margin writers, and a cell's
 * borders are written only where they differ from what its table gives that position. Run
 * properties pass through a per-thread cache keyed on everything their markup depends on, so a
 * repeated set is copied as finished text instead of being rebuilt. Font names go through the
 * installed-font lookup, and colours, lengths and sizes are converted to hex, twentieths,
 * half-points and eighths.
 */
#include "office/docx/VQDocxUtilities.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "office/VQNumberFormat.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxEquality.h"
#include "office/docx/VQDocxTokens.h"
#include "platform/text/InstalledFonts.h"

namespace vq {

namespace {

// Small helpers over the writer: everything here is in the w namespace.
struct W {
  // The writer every helper writes into. W holds only a reference, so it must not outlive that
  // writer.
  XMLFileWriter& x;
  void start(std::string_view name) { x.writeStartElementWithNamespace(gl_namespace_xmlns_w, name); }
  void attr(std::string_view name, std::string_view value) {
    x.writeAttributeWithNamespace(gl_namespace_xmlns_w, name, value);
  }
  void end() { x.writeEndElement(); }
  // An element with only attributes, written as "<w:name .../>".
  void leaf(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> attrs) {
    // With an empty list, as in leaf("b", {}), this writes a bare <w:b/>.
    start(name);
    for (const auto& [k, v] : attrs) attr(k, v);
    end();
  }
};

// Points to twentieths of a point, as printf "%0.0f" writes them.
std::string twips(double points) { return VQFormatFixed(points * 20.0); }

// Points rounded to a quarter point (halves away from zero).
double quarterPoint(double points) { return std::round(points * 4.0) / 4.0; }

// Each search resumes at the erase point, because the rest of the text shifts left. So " Bold
// Bold" loses both copies.
std::string removeAll(std::string text, std::string_view what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
  return text;
}

// Folds case and then matches substrings, so a style "SemiBold" counts as "bold" and "ExtraBlack"
// counts as "black".
bool hasWord(const std::string& style, std::initializer_list<std::string_view> words) {
  std::string lower;
  for (const char c : style) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view w) { return lower.find(w) != std::string::npos; });
}

// The face a run is written in, as a word processor looks it up: by family,
// with bold and italic as flags. A face's full or PostScript name ("Nimbus
// Roman Regular", "NimbusRoman-Bold") is taken for a family of that name,
// which is not installed, and the text is shown in a stand-in that sets it
// wider or narrower than it was measured in. The family is the face's own
// one (LM Roman 12), under which bold and italic pick its weights: the one
// that gathers its optical sizes (Latin Modern Roman) shows the 10 pt cut.
struct WrittenFace {
  // Written into all four rFonts slots and into the text-path style string.
  std::string family;
  // Start from the run's own b and i, and are then widened by the installed face's style words;
  // neither is ever cleared.
  bool bold = false, italic = false;
};

WrittenFace writtenFace(const VQDocx_RPr& rPr) {
  // Any nonzero b or i counts as set.
  WrittenFace out{std::string(VQDocxText(rPr.rFonts.ascii)), rPr.b != 0, rPr.i != 0};
  // A run with no ascii font name is written as this family.
  if (out.family.empty()) out.family = "Arial Unicode MS";
  // Only an exact match with a non-empty family takes this path; anything else keeps the name as
  // given.
  if (const auto face = text::InstalledFonts::findExact(out.family); face && !face->family.empty()) {
    out.family = face->writtenFamily();
    // A face styled "Demi Bold Italic" turns on both flags, even when the run itself asked for
    // neither.
    out.bold = out.bold || hasWord(face->style, {"bold", "demi", "black", "heavy"});
    out.italic = out.italic || hasWord(face->style, {"italic", "oblique"});
    return out;
  }
  // Word adds bold and italic itself: a face name such as "Helvetica Bold
  // Oblique" must be written as its family name.
  if (out.bold) out.family = removeAll(out.family, " Bold");
  if (out.italic) out.family = removeAll(removeAll(out.family, " Italic"), " Oblique");
  return out;
}

// Alpha 255 is fully opaque. This is both the default colour of every record and the fallback for
// unreadable colours.
constexpr VQDocx_Color kOpaqueBlack{0, 0, 0, 255};

// A highlight token with its RGB value, used only for matching in NameFromColorValue.
struct HighlightName {
  const char* name;
  int red, green, blue;
};
// NameFromColorValue walks these entries in order and returns the first within 2 per channel, so
// the order decides any tie.
constexpr std::array<HighlightName, 16> kHighlights = {{{"red", 255, 0, 0},
                                                        {"green", 0, 255, 0},
                                                        {"blue", 0, 0, 255},
                                                        {"black", 0, 0, 0},
                                                        {"white", 255, 255, 255},
                                                        {"yellow", 255, 255, 0},
                                                        {"cyan", 0, 255, 255},
                                                        {"magenta", 255, 0, 255},
                                                        {"lightGray", 211, 211, 211},
                                                        {"darkGray", 169, 169, 169},
                                                        {"darkYellow", 139, 139, 0},
                                                        {"darkCyan", 0, 139, 139},
                                                        {"darkMagenta", 139, 0, 139},
                                                        {"darkRed", 139, 0, 0},
                                                        {"darkGreen", 0, 100, 0},
                                                        {"darkBlue", 0, 0, 139}}};

}  // namespace

// ---- default records ----

VQDocx_RPr VQDocxUtilities::defaultRProperty() {
  // Made once: every glyph's record starts as a copy, which then shares the
  // font name.
  static const VQDocx_RPr defaults = [] {
    // Value-initialized, so every field not set below starts at zero.
    VQDocx_RPr r{};
    VQDocxSetText(r.lang, "en-US");
    VQDocxSetText(r.rFonts.ascii, "Times New Roman");
    r.rFonts_backup = r.rFonts.ascii;
    // Size in points. WriteRPropertyElements doubles it, so 12 is written as sz 24.
    r.sz = 12;
    r.color = kOpaqueBlack;
    r.backgroundcolor = kOpaqueBlack;
    // Horizontal scale in percent. At 100 no w element is written.
    r.w = 100;
    r.noProof = 1;
    return r;
  }();
  // Each call returns a copy of the one static record.
  return defaults;
}

VQDocx_PPr VQDocxUtilities::defaultPProperty() {
  // Built fresh on each call, unlike the run defaults.
  VQDocx_PPr p{};
  VQDocxSetText(p.pStyle, "null");
  p.spacing.line = 12;
  VQDocxSetText(p.spacing.lineRule, "exact");
  VQDocxSetText(p.tabs.leader, "none");
  VQDocxSetText(p.tabs.val, "left");
  return p;
}

// Value-initialized, so its count is 0 and WritePProperty writes no tabs element.
VQDocx_Tabs VQDocxUtilities::defaultTabsProperty() { return VQDocx_Tabs{}; }

VQDocx_Cols VQDocxUtilities::defaultColsProperty() {
  VQDocx_Cols c{};
  // WriteSectProperty writes cols only when num > 1, so a single column writes no cols element.
  c.num = 1;
  return c;
}

VQDocx_PgMar VQDocxUtilities::defaultPageMarginProperty() { return VQDocx_PgMar{}; }

VQDocx_SectPr VQDocxUtilities::defaultSectPropertyHiden() {
  VQDocx_SectPr s{};
  // _sectTypeValue maps type 1 to "continuous".
  s.type = 1;
  // The width is less than the height, so no landscape orient attribute is written. In twips this
  // is 11560 by 12800.
  s.pgSz = {578, 640};
  s.pgMar.top = 63;
  s.cols = defaultColsProperty();
  // offsetFrom stays 0, so WriteSectProperty never writes these borders for this record.
  s.pgBorders = defaultPageBordersNone();
  return s;
}

VQDocx_Border VQDocxUtilities::defaultBorder_SingleLine() {
  VQDocx_Border b{};
  // val 2 is above 1, so tables built from these borders pass WriteTblProperty's check and get a
  // tblBorders element.
  b.val = 2;
  b.sz = 1;
  b.color = kOpaqueBlack;
  return b;
}

VQDocx_Border VQDocxUtilities::defaultBorder_None() {
  // val stays 0, so this border neither triggers tblBorders nor appears in a cell's insideH or
  // insideV.
  VQDocx_Border b{};
  b.color = kOpaqueBlack;
  return b;
}

VQDocx_Borders VQDocxUtilities::defaultPageBordersNone() {
  const VQDocx_Border n = defaultBorder_None();
  // The same no-border value in all eight slots.
  return VQDocx_Borders{n, n, n, n, n, n, n, n};
}

VQDocx_Borders VQDocxUtilities::defaultTableBorders() {
  const VQDocx_Border s = defaultBorder_SingleLine();
  const VQDocx_Border n = defaultBorder_None();
  // The first six slots are single lines and the last two are none.
  return VQDocx_Borders{s, s, s, s, s, s, n, n};
}

VQDocx_Borders VQDocxUtilities::defaultCellBorders() {
  const VQDocx_Border s = defaultBorder_SingleLine();
  const VQDocx_Border n = defaultBorder_None();
  // Only the first four slots are single lines.
  return VQDocx_Borders{s, s, s, s, n, n, n, n};
}

VQDocx_Shading VQDocxUtilities::defaultShading() {
  VQDocx_Shading s{};
  // val stays 0, so the table and cell writers skip shd for these defaults.
  s.alpha = 255;
  s.fill = kOpaqueBlack;
  s.color = kOpaqueBlack;
  return s;
}

VQDocx_Margin VQDocxUtilities::defaultMargin() { return VQDocx_Margin{0, 2}; }

VQDocx_Margins VQDocxUtilities::defaultMargins() {
  const VQDocx_Margin m = defaultMargin();
  return VQDocx_Margins{m, m, m, m};
}

VQDocx_TblpPr VQDocxUtilities::defaultTblpProperty() {
  VQDocx_TblpPr t{};
  // The anchors are set but the position and distances are all zero, so WriteTblProperty writes no
  // tblpPr for this record.
  t.vertAnchor = 2;
  t.horzAnchor = 2;
  VQDocxSetText(t.tblpXSpec, "nil");
  VQDocxSetText(t.tblpYSpec, "nil");
  return t;
}

VQDocx_TblPr VQDocxUtilities::defaultTblProperty() {
  VQDocx_TblPr t{};
  t.tblpPr = defaultTblpProperty();
  // Two or more characters long, so WriteTblProperty writes it.
  VQDocxSetText(t.tblStyle, "TableGrid");
  t.tblW = {0, 1};
  t.tblInd = {0, 2};
  t.tblBorders = defaultTableBorders();
  t.shd = defaultShading();
  t.tblCellMar = defaultMargins();
  t.tblCellSpacing = {0, 2};
  // A non-empty look value makes WriteTblProperty write tblLook even with no flags set.
  VQDocxSetText(t.tblLook.val, "01E0");
  return t;
}

VQDocx_TblGrid VQDocxUtilities::defaultTblGridProperty() {
  VQDocx_TblGrid g{};
  g.gridCount = 1;
  // One grid column. WriteTblGridProperty writes nothing when gridCount is below 1.
  g.gridCol[0] = 64;
  return g;
}

VQDocx_TrPr VQDocxUtilities::defaultTrProperty() {
  VQDocx_TrPr t{};
  // A nonzero hRule makes WriteTrProperty write trHeight, here with val 0.
  t.trHeight.hRule = 2;
  return t;
}

VQDocx_TcPr VQDocxUtilities::defaultTcProperty() {
  VQDocx_TcPr t{};
  t.shd = defaultShading();
  t.tcBorders = defaultCellBorders();
  t.tcW = {0, 1};
  return t;
}

// ---- helpers ----

VQDocx_Color VQDocxUtilities::VQDocxColorFromCGColor(const Color* color) {
  // NaN and infinite components become 0. Others are clamped to 0..1 and scaled, so 0.5 gives
  // round(127.5) = 128.
  auto channel = [](double c) {
    if (!std::isfinite(c)) return 0;
    return static_cast<int>(std::round(std::clamp(c, 0.0, 1.0) * 255.0));
  };
  // With no colour, the result is opaque black.
  if (!color) return kOpaqueBlack;
  const auto& c = color->components;
  // An RGB colour needs at least three components. Any alpha component is ignored and the result
  // is always opaque.
  if (color->model == ColorModel::RGB && c.size() >= 3) return {channel(c[0]), channel(c[1]), channel(c[2]), 255};
  if (color->model == ColorModel::Gray && !c.empty()) {
    const int g = channel(c[0]);
    return {g, g, g, 255};
  }
  // Any other model, or a colour with too few components, becomes opaque black.
  return kOpaqueBlack;
}

std::string VQDocxUtilities::HexColor(VQDocx_Color color) {
  // Written by hand: every run carries a colour, and a formatting call
  // costs fifty times these few stores.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Six digits with no "#" and no alpha. For example, {255, 128, 0} becomes "FF8000", because 128
  // >> 4 is 8 and 128 & 15 is 0.
  std::string out(6, '0');
  const int parts[] = {color.red, color.green, color.blue};
  for (size_t k = 0; k < 3; ++k) {
    // Out-of-range parts are clamped, so 300 writes "FF" and -5 writes "00".
    const int v = std::clamp(parts[k], 0, 255);
    out[2 * k] = kDigits[v >> 4];
    out[2 * k + 1] = kDigits[v & 15];
  }
  return out;
}

const char* VQDocxUtilities::NameFromColorValue(VQDocx_Color color) {
  // A colour more than 2 away from opaque gets no name. WriteRPropertyElements then writes it as
  // shading instead of a highlight.
  if (std::abs(color.alpha - 255) > 2) return nullptr;
  for (const auto& h : kHighlights) {
    // For example, {254, 1, 0, 255} is within 2 of every red channel and returns "red".
    if (std::abs(color.red - h.red) <= 2 && std::abs(color.green - h.green) <= 2 &&
        std::abs(color.blue - h.blue) <= 2) {
      return h.name;
    }
  }
  return nullptr;
}

const char* VQDocxUtilities::_underlineValue(int value) {
  // Only codes 1, 2, 4 and 6 have their own token; every other code, including 0, yields "normal".
  switch (value) {
    case 1:
      return "single";
    case 2:
      return "double";
    case 4:
      return "dotted";
    case 6:
      return "dash";
    default:
      return "normal";
  }
}

const char* VQDocxUtilities::_scriptValue(int value) {
  // Code 0 gives "none", and codes other than 0, 1 and 2 give "normal".
  switch (value) {
    case 0:
      return "none";
    case 1:
      return "superscript";
    case 2:
      return "subscript";
    default:
      return "normal";
  }
}

const char* VQDocxUtilities::_sectTypeValue(int value) {
  // Codes 1 to 5 name a section break kind. 0 and any unlisted code give "auto", though
  // WriteSectProperty skips type 0 before calling this.
  switch (value) {
    case 1:
      return "continuous";
    case 2:
      return "evenPage";
    case 3:
      return "nextColumn";
    case 4:
      return "nextPage";
    case 5:
      return "oddPage";
    default:
      return "auto";
  }
}

std::string VQDocxUtilities::TextPathStyleForRProperty(const VQDocx_RPr& rPr) {
  // Uses the same font resolution as the run writer, so the style names the family written into
  // rFonts.
  const WrittenFace face = writtenFace(rPr);
  std::string style = fmt::format("font-family:{};", face.family);
  if (face.bold) style += "font-weight:bold;";
  if (face.italic) style += "font-style:italic;";
  // A bold 12 pt run in Arial yields
  // "font-family:Arial;font-weight:bold;font-size:12pt;v-text-kern:t;mso-text-shadow:auto".
  style += fmt::format("font-size:{}pt;", VQFormatFixed(rPr.sz));
  style += "v-text-kern:t;mso-text-shadow:auto";
  return style;
}

// ---- run, paragraph, section ----

double VQDocxUtilities::SpacingTwentieths(float spacing) {
  // Condensed text rounds down, so that a slight tightening is never lost.
  const double t = static_cast<double>(spacing) * 20.0;
  // 0.01 pt gives 0.2, which rounds to 0, but -0.01 pt gives -0.2, which floors to -1.
  return t < 0 ? std::floor(t) : std::round(t);
}

namespace {

// What a run's properties are written from: all WriteRProperty reads, the
// installed fonts that name its face, and the prefix of its namespace.
struct WrittenRPr {
  // Views into the run record and the caller's prefix. They are valid only while those live, which
  // is why KeptRPr keeps its own copies.
  std::string_view font, lang, prefix;
  // writtenFace depends on the installed fonts. Keying on their generation means markup kept under
  // one generation value is never matched under another.
  unsigned fontsGeneration = 0;
  // Text RGBA, then background RGBA.
  std::array<int, 8> colors{};
  // Numbers as they are written (rounded as the written text rounds them),
  // by their bits.
  std::array<uint64_t, 6> numbers{};
  // Strikethrough, underline and script codes.
  std::array<int, 3> kinds{};
  // Bold, italic, right-to-left and the background flag.
  std::array<VQFlag, 4> flags{};

  bool operator==(const WrittenRPr&) const = default;
  // Equal keys always hash alike. Collisions between different keys are told apart afterwards by
  // KeptRPr::is.
  uint64_t hash() const {
    uint64_t h = std::hash<std::string_view>{}(font) ^ (std::hash<std::string_view>{}(lang) << 1) ^
                 (std::hash<std::string_view>{}(prefix) << 2) ^ fontsGeneration;
    // Each field value is xored in and then multiplied, so the order of the fields affects the
    // hash.
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    for (const int c : colors) mix(static_cast<uint32_t>(c));
    for (const uint64_t n : numbers) mix(n);
    for (const int k : kinds) mix(static_cast<uint32_t>(k));
    for (const VQFlag f : flags) mix(f);
    return h;
  }
};

// A set of run properties written before, with its markup.
struct KeptRPr {
  // Owned copies of the key's three views, so a kept entry outlives the run it was made from.
  std::string font, lang, prefix;
  WrittenRPr numbersOf;  // its views unused
  std::string markup;
  // Compares field by field instead of with operator==, because the views in numbersOf no longer
  // point at live text.
  bool is(const WrittenRPr& key) const {
    return key.font == font && key.lang == lang && key.prefix == prefix &&
           key.fontsGeneration == numbersOf.fontsGeneration && key.colors == numbersOf.colors &&
           key.numbers == numbersOf.numbers && key.kinds == numbersOf.kinds && key.flags == numbersOf.flags;
  }
};

WrittenRPr writtenRPr(const VQDocx_RPr& rPr, std::string_view prefix) {
  WrittenRPr key;
  key.font = VQDocxText(rPr.rFonts.ascii);
  key.lang = VQDocxText(rPr.lang);
  key.prefix = prefix;
  key.fontsGeneration = text::InstalledFonts::generation();
  key.colors = {
      rPr.color.red,           rPr.color.green,           rPr.color.blue,           rPr.color.alpha,
      rPr.backgroundcolor.red, rPr.backgroundcolor.green, rPr.backgroundcolor.blue, rPr.backgroundcolor.alpha};
  // The scale exactly as WriteRPropertyElements writes it: NaN becomes 100, 0.5 becomes 1 and 700
  // becomes 600.
  const double scale = std::isfinite(rPr.w) ? std::clamp(static_cast<double>(rPr.w), 1.0, 600.0) : 100.0;
  // Entries two and six are flags stored as 0 or 1. They record whether a w element is written at
  // all, and whether a size under 8 may be written as "16".
  key.numbers = {std::bit_cast<uint64_t>(VQDocxUtilities::SpacingTwentieths(rPr.spacing)),
                 rPr.w != 100,
                 std::bit_cast<uint64_t>(std::nearbyint(scale)),
                 std::bit_cast<uint64_t>(std::round(static_cast<double>(rPr.position) * 2.0)),
                 std::bit_cast<uint64_t>(std::nearbyint(static_cast<double>(rPr.sz) * 2.0)),
                 rPr.sz < 8};
  key.kinds = {rPr.strikethrough, rPr.u, rPr.scrpit};
  key.flags = {rPr.b, rPr.i, rPr.rtl, rPr.background};
  return key;
}

}  // namespace

void VQDocxUtilities::WriteRProperty(const VQDocx_RPr& rPr, XMLFileWriter& writer) {
  // Runs repeat a few dozen sets of properties thousands of times (a page
  // of words alternating with the blanks between them, each fitted to its
  // width): the markup of each set is kept and written again as it was.
  constexpr size_t kMostKept = 1024;
  // Per thread, so two threads never share entries. Each bucket holds every kept set whose hash
  // matches.
  thread_local std::unordered_map<uint64_t, std::vector<KeptRPr>> kept;
  thread_local size_t keptCount = 0;
  const std::optional<std::string_view> prefix = writer.prefixOf(gl_namespace_xmlns_w);
  // When the writer has no prefix bound for w, or cannot take finished markup, the run is written
  // directly and nothing is cached.
  if (!prefix || !writer.writesElementsAsWritten()) {
    WriteRPropertyElements(rPr, writer);
    return;
  }
  const WrittenRPr key = writtenRPr(rPr, *prefix);
  const uint64_t hash = key.hash();
  // The hash only narrows the search, and a hit needs a full field match.
  if (const auto found = kept.find(hash); found != kept.end())
    for (const KeptRPr& k : found->second)
      if (k.is(key)) {
        writer.writeWrittenElement(k.markup);
        return;
      }
  // Renders into a separate in-memory writer bound to the same prefix, so the text matches what
  // direct writing would give.
  const auto alone = XMLFileWriter::initInMemory();
  alone->setPrefix(*prefix, gl_namespace_xmlns_w);
  alone->pushNamespaceStack();
  WriteRPropertyElements(rPr, *alone);
  alone->closeFile();
  std::string markup = alone->takeText();
  writer.writeWrittenElement(markup);
  // Once 1024 sets are kept, the whole cache is dropped rather than single entries evicted.
  if (keptCount >= kMostKept) {
    kept.clear();
    keptCount = 0;
  }
  // The copied strings back the new entry. The key's views are kept only for its numeric fields.
  kept[hash].push_back({std::string(key.font), std::string(key.lang), std::string(key.prefix), key, std::move(markup)});
  ++keptCount;
}

bool VQDocxUtilities::IsWrittenAlikeButSpacing(const VQDocx_RPr& a, const VQDocx_RPr& b) {
  // Both keys get the same empty prefix, so the prefix never makes them differ.
  WrittenRPr x = writtenRPr(a, {}), y = writtenRPr(b, {});
  // The character spacing, the first of the numbers.
  x.numbers[0] = y.numbers[0] = 0;
  // True when both runs would write the same markup apart from their spacing element.
  return x == y;
}

void VQDocxUtilities::WriteRPropertyElements(const VQDocx_RPr& rPr, XMLFileWriter& writer) {
  W w{writer};
  w.start("rPr");

  const WrittenFace face = writtenFace(rPr);
  const std::string& font = face.family;
  // The same family in the ascii, hAnsi, cs and eastAsia slots.
  w.leaf("rFonts", {{"ascii", font}, {"hAnsi", font}, {"cs", font}, {"eastAsia", font}});

  // The children follow the schema's sequence: Word refuses a document
  // whose run properties come in any other order.
  if (face.bold) {
    w.leaf("b", {});
    // bCs goes with every bold run, but iCs below goes only with right-to-left italic runs.
    w.leaf("bCs", {});
  }
  if (face.italic) {
    w.leaf("i", {});
    // Right-to-left text is set in its complex-script properties.
    if (rPr.rtl) w.leaf("iCs", {});
  }
  // Every nonzero strikethrough code writes the same single strike.
  if (rPr.strikethrough != 0) w.leaf("strike", {{"val", "true"}});
  w.leaf("noProof", {});

  // Computed once, because the underline below takes the same colour as the text.
  const std::string colorHex = HexColor(rPr.color);
  w.leaf("color", {{"val", colorHex}});

  const double spacing = SpacingTwentieths(rPr.spacing);
  // -0.01 pt writes val -1. 0.01 pt rounds to 0, and then nothing is written.
  if (std::isfinite(spacing) && spacing != 0) w.leaf("spacing", {{"val", VQFormatFixed(spacing)}});

  if (rPr.w != 100) {
    // Word accepts a horizontal scale of 1 to 600 percent only.
    const double scale = std::isfinite(rPr.w) ? std::clamp(static_cast<double>(rPr.w), 1.0, 600.0) : 100.0;
    // NaN writes 100 and 0.5 writes 1.
    w.leaf("w", {{"val", VQFormatFixed(scale)}});
  }

  // Text lowered (or raised) off its line's base line, in half-points.
  const double position = std::round(static_cast<double>(rPr.position) * 2.0);
  // A position of 1.3 pt gives round(2.6), so 3 half-points are written.
  if (std::isfinite(position) && position != 0) w.leaf("position", {{"val", VQFormatFixed(position)}});

  const std::string halfPoints = VQFormatFixed(static_cast<double>(rPr.sz) * 2.0);
  // Tiny raised or lowered text keeps a readable 8 points.
  w.leaf("sz", {{"val", rPr.sz < 8 && rPr.scrpit != 0 ? std::string("16") : halfPoints}});
  w.leaf("szCs", {{"val", halfPoints}});

  // Only runs flagged for a background are looked up. Without the flag, the background colour is
  // never written.
  const char* highlight = rPr.background ? NameFromColorValue(rPr.backgroundcolor) : nullptr;
  if (highlight) w.leaf("highlight", {{"val", highlight}});
  // The underline takes the text colour.
  if (rPr.u != 0) w.leaf("u", {{"val", _underlineValue(rPr.u)}, {"color", colorHex}});
  if (rPr.background && !highlight) {
    // A background with no highlight name is written as clear shading filled with its hex colour.
    w.leaf("shd", {{"fill", HexColor(rPr.backgroundcolor)}, {"color", "auto"}, {"val", "clear"}});
  }
  if (rPr.scrpit != 0) w.leaf("vertAlign", {{"val", _scriptValue(rPr.scrpit)}});
  if (rPr.rtl) w.leaf("rtl", {});

  const std::string_view lang = VQDocxText(rPr.lang);
  // An empty language writes no lang element.
  if (!lang.empty()) w.leaf("lang", {{"val", lang}, {"eastAsia", lang}, {"bidi", lang}});
  w.end();
}

void VQDocxUtilities::WritePProperty(const VQDocx_PPr& pPr, const VQDocx_RPr& rPr, const VQDocx_SectPr& sectPr,
                                     const VQDocx_Tabs& tabs, XMLFileWriter& writer) {
  W w{writer};
  w.start("pPr");
  // Schema order: numbering, tabs, direction, spacing, indents, alignment,
  // outline level.
  if (pPr.numPr.numId > 0) {
    w.start("numPr");
    w.leaf("ilvl", {{"val", fmt::format("{}", pPr.numPr.ilvl)}});
    w.leaf("numId", {{"val", fmt::format("{}", pPr.numPr.numId)}});
    w.end();
  }
  // A null tab array writes no tabs, even when the count is positive.
  if (tabs.count > 0 && tabs.tab) {
    w.start("tabs");
    for (int64_t k = 0; k < tabs.count; ++k) {
      // Tab positions are in points. At 36 pt a tab is written as pos 720.
      w.leaf("tab", {{"val", VQDocxText(tabs.tab[k].val)}, {"pos", twips(tabs.tab[k].pos)}});
    }
    w.end();
  }
  if (pPr.bidi) w.leaf("bidi", {});

  w.start("spacing");
  // Negative spacing is written as 0.
  w.attr("before", pPr.spacing.before < 0 ? std::string("0") : twips(pPr.spacing.before));
  w.attr("after", pPr.spacing.after < 0 ? std::string("0") : twips(pPr.spacing.after));
  if (VQDocxText(pPr.spacing.lineRule) == "auto" && pPr.spacing.word1LineHeight > 0) {
    // "auto" line spacing is in 240ths of a single line of the paragraph's font.
    const double line = static_cast<double>(pPr.spacing.line) * 240.0 / pPr.spacing.word1LineHeight;
    w.attr("line", VQFormatFixed(line));
    w.attr("lineRule", "auto");
  } else {
    // Any other rule, or an "auto" rule with no usable single-line height, is written as an exact
    // height in twips.
    w.attr("line", twips(pPr.spacing.line));
    w.attr("lineRule", "exact");
  }
  w.end();

  w.start("ind");
  // The first line's indent is a distance: one that reaches back left of
  // the other lines is a hanging indent.
  if (pPr.ind.firstLine < 0) w.attr("hanging", VQFormatRounded(-static_cast<double>(pPr.ind.firstLine) * 20.0));
  else w.attr("firstLine", VQFormatRounded(static_cast<double>(pPr.ind.firstLine) * 20.0));
  w.attr("left", VQFormatRounded(static_cast<double>(pPr.ind.left) * 20.0));
  // A left-aligned line may reach past the column's edge (see the paragraph
  // writer); other negative right indents stay unwritten.
  if (pPr.ind.right > 0 || (pPr.ind.right < 0 && pPr.jc == 0))
    w.attr("right", VQFormatRounded(static_cast<double>(pPr.ind.right) * 20.0));
  w.end();

  const char* jc = TextAlignString(pPr.jc);
  // An alignment code with no token falls back to "left".
  w.leaf("jc", {{"val", jc ? jc : "left"}});
  if (pPr.outlineLvl > 0) w.leaf("outlineLvl", {{"val", fmt::format("{}", pPr.outlineLvl)}});

  // These are the properties of the paragraph mark, written inside pPr after all the paragraph's
  // own children.
  WriteRProperty(rPr, writer);
  // A section written here ends at this paragraph. It must come after the run properties.
  if (sectPr.shouldWrite) WriteSectProperty(sectPr, writer);
  w.end();
}

void VQDocxUtilities::WriteSectProperty(const VQDocx_SectPr& sectPr, XMLFileWriter& writer) {
  W w{writer};
  w.start("sectPr");
  // Type 0 writes no type element.
  if (sectPr.type != 0) w.leaf("type", {{"val", _sectTypeValue(sectPr.type)}});

  w.start("pgSz");
  w.attr("w", twips(sectPr.pgSz.w));
  w.attr("h", twips(sectPr.pgSz.h));
  // Only a width greater than the height is landscape; a square page stays portrait.
  if (sectPr.pgSz.w > sectPr.pgSz.h) w.attr("orient", "landscape");
  w.end();

  const VQDocx_PgMar& m = sectPr.pgMar;
  // The gutter is always written as 0, whatever the record holds.
  w.leaf("pgMar", {{"top", twips(m.top)},
                   {"right", twips(m.right)},
                   {"bottom", twips(m.bottom)},
                   {"left", twips(m.left)},
                   {"header", twips(m.header)},
                   {"footer", twips(m.footer)},
                   {"gutter", "0"}});

  // Page borders are written only when offsetFrom is nonzero, and the value written is always
  // "page".
  if (sectPr.offsetFrom != 0) {
    w.start("pgBorders");
    w.attr("offsetFrom", "page");
    WriteBorderProperty(sectPr.pgBorders.top, "top", writer);
    WriteBorderProperty(sectPr.pgBorders.left, "left", writer);
    WriteBorderProperty(sectPr.pgBorders.bottom, "bottom", writer);
    WriteBorderProperty(sectPr.pgBorders.right, "right", writer);
    w.end();
  }

  const VQDocx_Cols& cols = sectPr.cols;
  // Only columns have a direction to run in.
  const bool rightToLeft = sectPr.bidi && cols.num > 1;
  if (cols.num > 1) {
    w.start("cols");
    if (cols.sep) w.attr("sep", "0");
    w.attr("num", fmt::format("{}", cols.num));
    if (cols.equalWidth > 0) {
      if (cols.space > 0) {
        w.attr("space", twips(cols.space));
      } else {
        w.attr("equalWidth", twips(cols.equalWidth));
      }
    } else {
      w.attr("equalWidth", "0");
      // Without the column array there is nothing to describe; Word then
      // divides the page evenly.
      if (cols.col) {
        // Columns that run from the right are listed from the right-most;
        // the space after each is the gap to its left-hand neighbour.
        for (uint64_t k = 0; k < cols.num; ++k) {
          // With three right-to-left columns, k = 0 writes col[2] and k = 2 writes col[0].
          const uint64_t at = rightToLeft ? cols.num - 1 - k : k;
          // Going from the right, a column's space is the one stored on the column to its left.
          // col[2] takes col[1].space, and col[0] gets none.
          const float space = !rightToLeft ? cols.col[at].space : at > 0 ? cols.col[at - 1].space : 0;
          w.start("col");
          w.attr("w", twips(cols.col[at].w));
          if (space > 0) w.attr("space", twips(space));
          w.end();
        }
      }
    }
    w.end();
  }
  if (rightToLeft) w.leaf("bidi", {});

  const std::string_view gridType = VQDocxText(sectPr.docGrid.type);
  // A document grid is written only when its type text is non-empty.
  if (!gridType.empty()) w.leaf("docGrid", {{"type", gridType}, {"linePitch", twips(sectPr.docGrid.linePitch)}});
  w.end();
}

void VQDocxUtilities::Write1BlankParagraphWithProperty(const VQDocx_PPr& pPr, const VQDocx_RPr& rPr,
                                                       const VQDocx_SectPr& sectPr, XMLFileWriter& writer) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "p");
  // Default tabs are empty, so this paragraph has no tabs element.
  WritePProperty(pPr, rPr, sectPr, defaultTabsProperty(), writer);
  writer.writeEndElement();
}

// ---- tables ----

void VQDocxUtilities::WriteBorderProperty(const VQDocx_Border& border, std::string_view localName,
                                          XMLFileWriter& writer) {
  W w{writer};
  w.start(localName);
  // TableBorderTypeString maps the stored border code to its token.
  w.attr("val", TableBorderTypeString(border.val));
  // Sizes are eighths of a point in steps of a quarter point; negative
  // values have no meaning in either attribute.
  w.attr("sz", VQFormatFixed(quarterPoint(std::max(0.0, static_cast<double>(border.sz))) * 8.0));
  // Word allows at most 31 points between a border and its text.
  w.attr("space", VQFormatFixed(quarterPoint(std::clamp(static_cast<double>(border.space), 0.0, 31.0))));
  w.attr("color", HexColor(border.color));
  if (border.shadow) w.attr("shadow", "true");
  w.end();
}

void VQDocxUtilities::WriteMarginProperty(const VQDocx_Margin& margin, std::string_view localName,
                                          XMLFileWriter& writer) {
  W w{writer};
  // The width is converted from points to twips, so 5 pt is written as 100.
  w.leaf(localName, {{"type", TableWidthTypeString(margin.type)}, {"w", twips(margin.w)}});
}

void VQDocxUtilities::WriteTblProperty(const VQDocx_TblPr& t, XMLFileWriter& writer) {
  W w{writer};
  w.start("tblPr");
  // Children in the order the schema requires.
  if (VQDocxText(t.tblStyle).size() >= 2) w.leaf("tblStyle", {{"val", VQDocxText(t.tblStyle)}});
  const VQDocx_TblpPr& p = t.tblpPr;
  // A floating table is only worth its position when it is anchored and
  // actually placed somewhere or kept away from the text.
  if ((p.vertAnchor != 0 || p.horzAnchor != 0) &&
      (std::fabs(p.tblpX) > 0.1f || std::fabs(p.tblpY) > 0.1f || p.leftFromText > 0 || p.rightFromText > 0 ||
       p.topFromText > 0 || p.bottomFromText > 0)) {
    w.leaf("tblpPr", {{"leftFromText", twips(p.leftFromText)},
                      {"rightFromText", twips(p.rightFromText)},
                      {"topFromText", twips(p.topFromText)},
                      {"bottomFromText", twips(p.bottomFromText)},
                      {"vertAnchor", TableAnchorTypeString(p.vertAnchor)},
                      {"horzAnchor", TableAnchorTypeString(p.horzAnchor)},
                      {"tblpX", twips(p.tblpX)},
                      {"tblpY", twips(p.tblpY)}});
  }
  if (t.tblStyleRowBandSize > 0) w.leaf("tblStyleRowBandSize", {{"val", fmt::format("{}", t.tblStyleRowBandSize)}});
  if (t.tblStyleColBandSize > 0) w.leaf("tblStyleColBandSize", {{"val", fmt::format("{}", t.tblStyleColBandSize)}});
  // A width type of 0 writes no tblW.
  if (t.tblW.type != 0) w.leaf("tblW", {{"type", TableWidthTypeString(t.tblW.type)}, {"w", twips(t.tblW.w)}});
  // jc is always written, even for alignment code 0.
  w.leaf("jc", {{"val", TableTextAlignmentTypeString(t.jc)}});
  // Spacing needs both a nonzero type and a magnitude above 0.1 pt.
  if (t.tblCellSpacing.type != 0 && std::fabs(t.tblCellSpacing.w) > 0.1f) {
    w.leaf("tblCellSpacing", {{"type", TableWidthTypeString(t.tblCellSpacing.type)}, {"w", twips(t.tblCellSpacing.w)}});
  }
  if (std::fabs(t.tblInd.w) > 0.1f) {
    w.leaf("tblInd", {{"type", TableWidthTypeString(t.tblInd.type)}, {"w", twips(t.tblInd.w)}});
  }
  const VQDocx_Borders& b = t.tblBorders;
  // Only the six edge and inside borders decide this, and diagonal borders are not written at
  // table level.
  if (b.top.val > 1 || b.bottom.val > 1 || b.left.val > 1 || b.right.val > 1 || b.insideH.val > 1 ||
      b.insideV.val > 1) {
    w.start("tblBorders");
    WriteBorderProperty(b.top, "top", writer);
    WriteBorderProperty(b.left, "left", writer);
    WriteBorderProperty(b.bottom, "bottom", writer);
    WriteBorderProperty(b.right, "right", writer);
    WriteBorderProperty(b.insideH, "insideH", writer);
    WriteBorderProperty(b.insideV, "insideV", writer);
    w.end();
  }
  if (t.shd.val != 0) {
    w.leaf("shd", {{"val", TableShadingTypeString(t.shd.val)},
                   {"color", t.shd.val == 1 ? std::string("auto") : HexColor(t.shd.color)},
                   {"fill", HexColor(t.shd.fill)}});
  }
  // The layout element is always written.
  w.leaf("tblLayout", {{"type", TableLayoutTypeString(t.tblLayout)}});
  const VQDocx_Margins& m = t.tblCellMar;
  // Cell margins are written only when all four sides have a nonzero type; otherwise none are
  // written.
  if (m.top.type != 0 && m.left.type != 0 && m.bottom.type != 0 && m.right.type != 0) {
    w.start("tblCellMar");
    WriteMarginProperty(m.top, "top", writer);
    WriteMarginProperty(m.left, "left", writer);
    WriteMarginProperty(m.bottom, "bottom", writer);
    WriteMarginProperty(m.right, "right", writer);
    w.end();
  }
  const VQDocx_TblLook& look = t.tblLook;
  const std::string_view lookVal = VQDocxText(look.val);
  // noHBand or noVBand alone does not open tblLook.
  if (look.firstColumn || look.lastColumn || look.firstRow || look.lastRow || !lookVal.empty()) {
    w.start("tblLook");
    if (look.firstRow) w.attr("firstRow", "true");
    if (look.lastRow) w.attr("lastRow", "true");
    if (look.firstColumn) w.attr("firstColumn", "true");
    if (look.lastColumn) w.attr("lastColumn", "true");
    if (look.noHBand) w.attr("noHBand", "true");
    if (look.noVBand) w.attr("noVBand", "true");
    if (!lookVal.empty()) w.attr("val", lookVal);
    w.end();
  }
  // A caption shorter than two characters is not written.
  if (VQDocxText(t.tblCaption).size() >= 2) w.leaf("tblCaption", {{"val", VQDocxText(t.tblCaption)}});
  w.end();
}

void VQDocxUtilities::WriteTblGridProperty(const VQDocx_TblGrid& grid, XMLFileWriter& writer) {
  if (grid.gridCount < 1) return;
  W w{writer};
  w.start("tblGrid");
  // At most kMaxColumns entries are written, whatever gridCount says.
  const int count = std::min(grid.gridCount, VQDocx_TblGrid::kMaxColumns);
  for (int k = 0; k < count; ++k) w.leaf("gridCol", {{"w", twips(grid.gridCol[k])}});
  w.end();
}

void VQDocxUtilities::WriteTrProperty(const VQDocx_TrPr& t, XMLFileWriter& writer) {
  W w{writer};
  w.start("trPr");
  if (t.cantSplit) w.leaf("cantSplit", {{"val", "true"}});
  if (t.hidden) w.leaf("hidden", {{"val", "true"}});
  if (t.tblHeader) w.leaf("tblHeader", {{"val", "true"}});
  if (t.jc != 0) w.leaf("jc", {{"val", TableTextAlignmentTypeString(t.jc)}});
  // A row height is written only with a nonzero rule.
  if (t.trHeight.hRule != 0) {
    w.leaf("trHeight", {{"val", twips(t.trHeight.val)}, {"hRule", TableHeightTypeString(t.trHeight.hRule)}});
  }
  if (t.tblCellSpacing.type != 0 && std::fabs(t.tblCellSpacing.w) > 0.1f) {
    w.leaf("tblCellSpacing", {{"type", TableWidthTypeString(t.tblCellSpacing.type)}, {"w", twips(t.tblCellSpacing.w)}});
  }
  w.end();
}

namespace {

// The borders a cell gets from its table when it has none of its own.
struct CellBorderReferences {
  VQDocx_Border top, bottom, left, right;
};

CellBorderReferences referencesFor(VQDocxRange columns, VQDocxRange rows, const VQDocx_TblPr& t) {
  const VQDocx_Borders& b = t.tblBorders;
  // With rowCount 3, a cell at row 2 spanning 1 row reaches 3 and takes the bottom border. A
  // negative count is treated as 0.
  const bool lastRow = rows.location + rows.length >= static_cast<size_t>(std::max(t.rowCount, 0));
  const bool lastColumn = columns.location + columns.length >= static_cast<size_t>(std::max(t.columnCount, 0));
  // Row 0 takes the table's top border and later rows take insideH. Column 0 takes left, and the
  // others take insideV.
  return {rows.location != 0 ? b.insideH : b.top, lastRow ? b.bottom : b.insideH,
          columns.location != 0 ? b.insideV : b.left, lastColumn ? b.right : b.insideV};
}

}  // namespace

bool VQDocxUtilities::IsBorderEqualTcProperty(const VQDocx_TcPr& tcPr, VQDocxRange columnRange, VQDocxRange rowRange,
                                              const VQDocx_TblPr& tblPr) {
  const CellBorderReferences ref = referencesFor(columnRange, rowRange, tblPr);
  const VQDocx_Borders& c = tcPr.tcBorders;
  // The cell must also have no insideH or insideV border of its own, and its diagonals must equal
  // the table's.
  return IsEqualBorder(c.top, ref.top) && IsEqualBorder(c.bottom, ref.bottom) && IsEqualBorder(c.left, ref.left) &&
         IsEqualBorder(c.right, ref.right) && c.insideH.val == 0 && c.insideV.val == 0 &&
         IsEqualBorder(c.tl2br, tblPr.tblBorders.tl2br) && IsEqualBorder(c.tr2bl, tblPr.tblBorders.tr2bl);
}

void VQDocxUtilities::WriteEmptyParagraph(const char* halfPoints, XMLFileWriter& writer) {
  const auto& w = gl_namespace_xmlns_w;
  // Opens three elements and closes all three below, so the paragraph holds only its mark's size.
  writer.writeStartElementWithNamespace(w, "p");
  writer.writeStartElementWithNamespace(w, "pPr");
  writer.writeStartElementWithNamespace(w, "rPr");
  // halfPoints is written unchanged into both sz and szCs.
  for (const char* name : {"sz", "szCs"}) {
    writer.writeStartElementWithNamespace(w, name);
    writer.writeAttributeWithNamespace(w, "val", halfPoints);
    writer.writeEndElement();
  }
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndElement();
}

void VQDocxUtilities::WriteTcProperty(const VQDocx_TcPr& t, VQDocxRange columnRange, VQDocxRange rowRange,
                                      const VQDocx_TblPr& tblPr, XMLFileWriter& writer) {
  W w{writer};
  w.start("tcPr");
  // Children in the order the schema requires.
  if (std::fabs(t.tcW.w) > 0.1f) w.leaf("tcW", {{"w", twips(t.tcW.w)}, {"type", TableWidthTypeString(t.tcW.type)}});
  // A gridSpan of 0 writes nothing, but a gridSpan of 1 is still written.
  if (t.gridSpan > 0) w.leaf("gridSpan", {{"val", fmt::format("{}", t.gridSpan)}});
  if (t.vMerge != 0) {
    // "end" is no WordprocessingML token: the last merged cell is a plain
    // continuation, which an empty vMerge says.
    if (t.vMerge == 3) {
      // Merge code 3 writes an empty vMerge. Other nonzero codes are converted by
      // TableMergeTypeString.
      w.leaf("vMerge", {});
    } else {
      w.leaf("vMerge", {{"val", TableMergeTypeString(t.vMerge)}});
    }
  }

  // A cell whose borders all match what its table gives it writes no tcBorders.
  if (!IsBorderEqualTcProperty(t, columnRange, rowRange, tblPr)) {
    const CellBorderReferences ref = referencesFor(columnRange, rowRange, tblPr);
    const VQDocx_Borders& c = t.tcBorders;
    w.start("tcBorders");
    // Only the sides that differ are written, in the order top, left, bottom, right, then inside
    // and diagonal borders.
    if (!IsEqualBorder(c.top, ref.top)) WriteBorderProperty(c.top, "top", writer);
    if (!IsEqualBorder(c.left, ref.left)) WriteBorderProperty(c.left, "left", writer);
    if (!IsEqualBorder(c.bottom, ref.bottom)) WriteBorderProperty(c.bottom, "bottom", writer);
    if (!IsEqualBorder(c.right, ref.right)) WriteBorderProperty(c.right, "right", writer);
    if (c.insideH.val != 0) WriteBorderProperty(c.insideH, "insideH", writer);
    if (c.insideV.val != 0) WriteBorderProperty(c.insideV, "insideV", writer);
    if (!IsEqualBorder(c.tl2br, tblPr.tblBorders.tl2br)) WriteBorderProperty(c.tl2br, "tl2br", writer);
    if (!IsEqualBorder(c.tr2bl, tblPr.tblBorders.tr2bl)) WriteBorderProperty(c.tr2bl, "tr2bl", writer);
    w.end();
  }
  // Cell shading always writes its colour in hex; unlike the table writer, it never writes "auto".
  if (t.shd.val != 0) {
    w.leaf(
        "shd",
        {{"fill", HexColor(t.shd.fill)}, {"color", HexColor(t.shd.color)}, {"val", TableShadingTypeString(t.shd.val)}});
  }
  if (t.noWrap) w.leaf("noWrap", {{"val", "true"}});
  const VQDocx_Margins& m = t.tcMar;
  // As for the table, cell margins need a nonzero type on all four sides.
  if (m.top.type != 0 && m.left.type != 0 && m.bottom.type != 0 && m.right.type != 0) {
    w.start("tcMar");
    WriteMarginProperty(m.top, "top", writer);
    WriteMarginProperty(m.left, "left", writer);
    WriteMarginProperty(m.bottom, "bottom", writer);
    WriteMarginProperty(m.right, "right", writer);
    w.end();
  }
  if (t.tcFitText) w.leaf("tcFitText", {{"val", "true"}});
  // An alignment code of 0 writes nothing.
  if (t.vAlign != 0) w.leaf("vAlign", {{"val", TableVerticalAlignmentTypeString(t.vAlign)}});
  if (t.hideMark) w.leaf("hideMark", {{"val", "true"}});
  w.end();
}

}  // namespace vq
