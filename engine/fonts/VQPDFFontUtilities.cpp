#include "fonts/VQPDFFontUtilities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "common/VQPDFPathUtilities.h"
#include "common/VQResources.h"
#include "fonts/BuiltinFontManager.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool containsAny(const std::string& name, std::initializer_list<const char*> fragments) {
  if (name.empty()) return false;
  std::string l = lower(name);
  for (const char* f : fragments)
    if (l.find(f) != std::string::npos) return true;
  return false;
}

char lowerByte(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Whether a lowered font name is one of the European Computer Modern
// fonts' (sf or tc, two to four letters, three or four digits: sfrm1000,
// tcss0900). Matched by hand: a regular expression compiled for it cost
// every conversion's first simple font more than the rest of its reading.
bool IsTeXCompanionFontName(std::string_view name) {
  if (name.size() < 7 || !(name.substr(0, 2) == "sf" || name.substr(0, 2) == "tc")) return false;
  size_t at = 2, letters = 0, digits = 0;
  while (at < name.size() && name[at] >= 'a' && name[at] <= 'z') ++at, ++letters;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at, ++digits;
  return at == name.size() && letters >= 2 && letters <= 4 && digits >= 3 && digits <= 4;
}

// A name as the font book is looked up by leaves out "- ,." and NUL, and
// '+' too for full names, which are lowered first.
bool droppedFromKey(char c, bool lowered) {
  return c == '-' || c == ' ' || c == ',' || c == '.' || c == '\0' || (lowered && c == '+');
}
// A name as the font book is looked up by, built in `out`. (The index makes
// its keys the same way through KeyBytes.)
void normalizedInto(std::string& out, const std::string_view s, bool lowered) {
  out.clear();
  for (const char c : s) {
    const char l = lowered ? lowerByte(c) : c;
    if (!droppedFromKey(l, lowered)) out.push_back(l);
  }
}

// The keys' bytes as the index makes them, looked up by its thousands of
// keys instead of worked out for each of their characters: a byte as it
// stands in a family key, as the C library's tolower makes it in a full-name
// key, or kDropped where the key leaves it out.
struct KeyBytes {
  static constexpr int kDropped = -1;
  int16_t full[256], family[256];
  KeyBytes() {
    for (int b = 0; b < 256; ++b) {
      const char c = static_cast<char>(b), l = lowerByte(c);
      full[b] = droppedFromKey(l, true) ? kDropped : static_cast<unsigned char>(l);
      family[b] = droppedFromKey(c, false) ? kDropped : static_cast<unsigned char>(c);
    }
  }
  void keyInto(std::string& out, const std::string_view s, bool lowered) const {
    const int16_t* table = lowered ? full : family;
    out.resize(s.size());
    char* to = out.data();
    for (const char c : s)
      if (const int16_t k = table[static_cast<unsigned char>(c)]; k != kDropped) *to++ = static_cast<char>(k);
    out.resize(static_cast<size_t>(to - out.data()));
  }
};
std::string normalizedFontName(const std::string& s) {
  std::string out;
  normalizedInto(out, s, true);
  return out;
}
std::string normalizedFamilyName(const std::string& s) {
  std::string out;
  normalizedInto(out, s, false);
  return out;
}

std::string wordName(const std::string& family, const std::string& face, const std::string& display) {
  if (face.empty()) return display;
  if (face == family) return family;
  return family + " " + face;
}

// The names of one record of a font book, in the book's order (by family,
// then by PostScript name).
struct NamedRecord {
  std::string_view family, fullName, wordName, postScriptName;
};

// The names of one font book, read once per provider generation: the book's
// own strings (or the installed faces' own), in the book's order.
struct BookNames {
  std::shared_ptr<const VQFontBook> book;
  std::shared_ptr<const std::vector<text::InstalledFace>> faces;
  std::string words;  // the faces' word names, end to end
  std::vector<NamedRecord> records;
};

// The names of a book by their keys, for a process that asks for many
// names. The keys are kept end to end in one buffer and the values are the
// book's own strings, so that building it makes no string of its own.
struct BookIndex {
  std::shared_ptr<const BookNames> names;
  std::string keys;                                                      // never grows past its first reservation
  std::unordered_map<std::string_view, std::string_view> fullNameByKey;  // normalised name -> "Full name"
  std::unordered_map<std::string_view, std::string_view> familyByKey;    // normalised name -> family or "Full name"
};

const KeyBytes& keyBytes() {
  static const KeyBytes bytes;
  return bytes;
}

void fillIndex(BookIndex& index, const std::vector<NamedRecord>& records) {
  size_t room = 0, families = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const NamedRecord& r = records[i];
    if (i == 0 || r.family != records[i - 1].family) {
      ++families;
      room += r.family.size();
    }
    room += 2 * (r.fullName.size() + r.wordName.size() + r.postScriptName.size());
  }
  // A key is never longer than its name, so the buffer never moves and the
  // keys seen in it stay valid.
  index.keys.reserve(room);
  index.fullNameByKey.reserve(3 * records.size());
  index.familyByKey.reserve(3 * records.size() + families);
  // The first value given for a key stands.
  const KeyBytes& bytes = keyBytes();
  std::string k;
  std::string& keys = index.keys;
  auto add = [&k, &keys](std::unordered_map<std::string_view, std::string_view>& map, std::string_view value) {
    if (k.empty()) return;
    const size_t at = keys.size();
    keys += k;
    if (!map.try_emplace(std::string_view(keys).substr(at), value).second) keys.resize(at);
  };
  for (size_t first = 0, end = 0; first < records.size(); first = end) {
    end = first + 1;
    while (end < records.size() && records[end].family == records[first].family) ++end;
    for (size_t i = first; i < end; ++i)
      for (const std::string_view key : {records[i].fullName, records[i].wordName, records[i].postScriptName}) {
        bytes.keyInto(k, key, true);
        add(index.fullNameByKey, records[i].fullName);
      }
    bytes.keyInto(k, records[first].family, false);
    add(index.familyByKey, records[first].family);
    for (size_t i = first; i < end; ++i)
      for (const std::string_view key : {records[i].fullName, records[i].wordName, records[i].postScriptName}) {
        bytes.keyInto(k, key, false);
        add(index.familyByKey, records[i].fullName);
      }
  }
}

// The names of the bundle's book when it has one, else of the installed
// faces, which are listed in the order GetFontBookInThisDevice's book has
// them (by family, then by PostScript name, each once): the names are read
// from them straight, without that book's copies of every name.
std::shared_ptr<const BookNames> readNames() {
  auto names = std::make_shared<BookNames>();
  std::vector<NamedRecord>& records = names->records;
  if (auto bundled = VQPDFFontUtilities::GetFontBookInMyBundlePlist(); bundled && !bundled->empty()) {
    names->book = bundled;
    for (const auto& [family, faces] : *bundled)
      for (const auto& [ps, r] : faces) records.push_back({family, r.fullName, r.wordName, r.postScriptName});
  } else {
    names->faces = text::InstalledFonts::faces();
    const auto& faces = *names->faces;
    std::string& words = names->words;
    size_t room = 0;
    for (const auto& f : faces) room += f.family.size() + 1 + f.style.size();
    words.reserve(room);  // never moves: the word names are seen in it
    records.reserve(faces.size());
    for (const auto& f : faces) {
      // As wordName makes it.
      std::string_view word = f.fullName;
      if (!f.style.empty() && f.style == f.family) word = f.family;
      else if (!f.style.empty()) {
        const size_t at = words.size();
        words.append(f.family).append(" ").append(f.style);
        word = std::string_view(words).substr(at);
      }
      records.push_back({f.family, f.fullName, word, f.postScriptName});
    }
  }
  return names;
}

std::shared_ptr<const BookIndex> buildIndex(std::shared_ptr<const BookNames> names) {
  auto index = std::make_shared<BookIndex>();
  index->names = std::move(names);
  fillIndex(*index, index->names->records);
  return index;
}

// Whether `name` makes `key` (not empty) as the index makes its keys
// through `table`: most names differ from it in their first byte.
bool makesKey(const std::string_view name, const std::string_view key, const int16_t* table) {
  size_t at = 0;
  for (const char c : name) {
    const int16_t k = table[static_cast<unsigned char>(c)];
    if (k == KeyBytes::kDropped) continue;
    if (at == key.size() || key[at] != static_cast<char>(k)) return false;
    ++at;
  }
  return at == key.size();
}

// The answers the index gives, found by going through the names in the
// order the index takes them in, where the first value given for a key
// stands.
std::optional<std::string_view> fullNameByScan(const BookNames& names, const std::string_view key) {
  const int16_t* table = keyBytes().full;
  for (const NamedRecord& r : names.records)
    for (const std::string_view name : {r.fullName, r.wordName, r.postScriptName})
      if (makesKey(name, key, table)) return r.fullName;
  return std::nullopt;
}
std::optional<std::string_view> familyByScan(const BookNames& names, const std::string_view key) {
  const int16_t* table = keyBytes().family;
  const std::vector<NamedRecord>& records = names.records;
  for (size_t first = 0, end = 0; first < records.size(); first = end) {
    end = first + 1;
    while (end < records.size() && records[end].family == records[first].family) ++end;
    if (makesKey(records[first].family, key, table)) return records[first].family;
    for (size_t i = first; i < end; ++i)
      for (const std::string_view name : {records[i].fullName, records[i].wordName, records[i].postScriptName})
        if (makesKey(name, key, table)) return records[i].fullName;
  }
  return std::nullopt;
}

// A conversion asks for the few fonts its document names: going through the
// book's faces for each (a hundredth of what indexing all their names costs,
// for a thousand faces) costs it less than the index, which every process
// that named a font built. A process that goes on asking has the names
// indexed once it has asked about as many times as the index costs.
constexpr unsigned kScansBeforeIndex = 100;

struct BookLookup {
  std::mutex mutex;
  unsigned generation = 0;
  bool done = false;
  unsigned scans = 0;
  std::shared_ptr<const BookNames> names;
  std::shared_ptr<const BookIndex> index;  // once asked kScansBeforeIndex times
};

// The book's names and, once built, their index, for the installed fonts'
// current generation.
std::pair<std::shared_ptr<const BookNames>, std::shared_ptr<const BookIndex>> currentBook() {
  // Never destroyed: taking an index's thousands of keys apart as the
  // process ends cost a third of what building them did, for memory the
  // process gives back anyway.
  static BookLookup& cache = *new BookLookup;
  unsigned gen = text::InstalledFonts::generation();
  std::lock_guard lock(cache.mutex);
  if (!cache.done || cache.generation != gen) {
    cache.names = readNames();
    cache.index = nullptr;
    cache.scans = 0;
    cache.generation = gen;
    cache.done = true;
  }
  if (!cache.index && ++cache.scans > kScansBeforeIndex) cache.index = buildIndex(cache.names);
  return {cache.names, cache.index};
}

template <typename T>
struct Cached {
  std::mutex mutex;
  unsigned generation = 0;
  std::shared_ptr<const T> value;
  bool done = false;
};

// The answers for the last few names asked on one thread. The office
// formats ask whether a font's name reads bold and italic for every glyph,
// of the few fonts a page uses, and each answer lowers the name and looks
// for some twenty fragments in it. Names are matched by their text.
class NameAnswers {
 public:
  template <class Test>
  bool answer(const std::string& name, Test&& test) {
    for (size_t i = 0; i < filled_; ++i)
      if (names_[i] == name) return answers_[i];
    const bool found = test(name);
    names_[next_] = name;
    answers_[next_] = found;
    next_ = (next_ + 1) % kKept;
    filled_ = std::max(filled_, next_ == 0 ? kKept : next_);
    return found;
  }

 private:
  static constexpr size_t kKept = 4;
  std::string names_[kKept];
  bool answers_[kKept] = {};
  size_t filled_ = 0, next_ = 0;
};

}  // namespace

bool VQPDFFontUtilities::isBoldFontName(const std::string& name) {
  thread_local NameAnswers kept;
  return kept.answer(name, [](const std::string& n) {
    return containsAny(n, {"bold", "-bd",  "-md",           "-medi",          "cmbx",  ".b",  "medium", "w7",  "w8",
                           "w9",   "w10",  "w12",           "heavy",          "black", "_rz", "_rzi",   "_rb", "_rbo",
                           "_mb",  "_mbo", "linliolinumtb", "linlibertinetb", "-blk"});
  });
}

bool VQPDFFontUtilities::isItalicFontName(const std::string& name) {
  thread_local NameAnswers kept;
  return kept.answer(name, [](const std::string& n) {
    return containsAny(n, {"italic",
                           ".i",
                           "blackadderitc",
                           "ital",
                           "cmti",
                           "oblique",
                           "-lightit",
                           "-mediumit",
                           "-blackit",
                           "-blackobl",
                           "-heavyit",
                           "-boldit",
                           "-boldobl",
                           "-ltobl",
                           "-bdit",
                           "-blkit",
                           "_ri",
                           "_rbo",
                           "_mo",
                           "_mbo",
                           "reguital",
                           "linbiolinumti",
                           "linlibertineti",
                           "-hvit"});
  });
}

bool VQPDFFontUtilities::isSerifFontName(const std::string& name) {
  return containsAny(
      name, {"roman", "serif", "times", "cmtt", "ectt", "lmtt",      "cmmi", "cmti", "literata",    "cmbx",
             "cmcsc", "cmr",   "ecr",   "lmr",  "cmsy", "nimbusrom", "advt", "advp", "urwpalladio", "linlibertine"});
}

namespace {

struct TeXCut {
  std::string_view letters;
  VQPDFFontUtilities::TeXFace face;
};
using TeXKind = VQPDFFontUtilities::TeXFace::Kind;
constexpr auto kRoman = VQPDFFontUtilities::TeXFace::kRoman, kSans = VQPDFFontUtilities::TeXFace::kSans,
               kMono = VQPDFFontUtilities::TeXFace::kMono;

// The European Computer Modern cuts (ec and cm-super's sf share them) by the
// letters between the prefix and the size.
constexpr TeXCut kECCuts[] = {
    {"rm", {kRoman, false, false}}, {"rb", {kRoman, true, false}},  {"bx", {kRoman, true, false}},
    {"ti", {kRoman, false, true}},  {"sl", {kRoman, false, true}},  {"bi", {kRoman, true, true}},
    {"bl", {kRoman, true, true}},   {"cc", {kRoman, false, false}}, {"xc", {kRoman, true, false}},
    {"ui", {kRoman, false, false}}, {"sc", {kRoman, false, false}}, {"ss", {kSans, false, false}},
    {"si", {kSans, false, true}},   {"sx", {kSans, true, false}},   {"so", {kSans, true, true}},
    {"ssdc", {kSans, true, false}}, {"tt", {kMono, false, false}},  {"st", {kMono, false, true}},
    {"it", {kMono, false, true}},   {"tc", {kMono, false, false}},
};
// Computer Modern's text cuts, by the letters before the size.
constexpr TeXCut kCMCuts[] = {
    {"cmr", {kRoman, false, false}},   {"cmb", {kRoman, true, false}},    {"cmbx", {kRoman, true, false}},
    {"cmti", {kRoman, false, true}},   {"cmsl", {kRoman, false, true}},   {"cmbxti", {kRoman, true, true}},
    {"cmbxsl", {kRoman, true, true}},  {"cmcsc", {kRoman, false, false}}, {"cmu", {kRoman, false, false}},
    {"cmss", {kSans, false, false}},   {"cmssi", {kSans, false, true}},   {"cmssbx", {kSans, true, false}},
    {"cmssdc", {kSans, true, false}},  {"cmssq", {kSans, false, false}},  {"cmssqi", {kSans, false, true}},
    {"cmtt", {kMono, false, false}},   {"cmsltt", {kMono, false, true}},  {"cmitt", {kMono, false, true}},
    {"cmtcsc", {kMono, false, false}},
};
// Latin Modern's and TeX Gyre's families, by the start of their names.
constexpr std::pair<std::string_view, TeXKind> kNamedFamilies[] = {
    {"lmroman", kRoman},       {"lmsans", kSans},          {"lmmono", kMono},         {"lmtypewriter", kMono},
    {"texgyretermes", kRoman}, {"texgyrepagella", kRoman}, {"texgyreschola", kRoman}, {"texgyrebonum", kRoman},
    {"texgyreheros", kSans},   {"texgyreadventor", kSans}, {"texgyrecursor", kMono},
};

}  // namespace

VQPDFFontUtilities::TeXFace VQPDFFontUtilities::TeXFaceForFontName(const std::string& fontName) {
  const size_t plus = fontName.find('+');
  const std::string name = lower(plus == 6 ? fontName.substr(7) : fontName);
  // Letters then a size of one to four digits, nothing after: cmbx12, sfrm1095.
  size_t letters = 0;
  while (letters < name.size() && name[letters] >= 'a' && name[letters] <= 'z') ++letters;
  const size_t digits = name.size() - letters;
  const bool sized =
      digits >= 1 && digits <= 4 &&
      std::all_of(name.begin() + static_cast<long>(letters), name.end(), [](char c) { return c >= '0' && c <= '9'; });
  const std::string_view head = std::string_view(name).substr(0, letters);
  if (sized && letters >= 4 && (head.substr(0, 2) == "ec" || head.substr(0, 2) == "sf"))
    for (const auto& cut : kECCuts)
      if (head.substr(2) == cut.letters) return cut.face;
  if (sized)
    for (const auto& cut : kCMCuts)
      if (head == cut.letters) return cut.face;
  for (const auto& [family, kind] : kNamedFamilies) {
    if (!name.starts_with(family)) continue;
    const std::string_view rest = std::string_view(name).substr(family.size());
    const auto has = [&](std::string_view piece) { return rest.find(piece) != std::string_view::npos; };
    return {kind, has("bold") || has("demi"), has("italic") || has("oblique") || has("slant")};
  }
  return {};
}

const char* VQPDFFontUtilities::TeXFaceStandIn(TeXFace::Kind kind) {
  switch (kind) {
    case TeXFace::kRoman:
      return "Times";
    case TeXFace::kSans:
      return "Arial";
    case TeXFace::kMono:
      return "Courier";
    case TeXFace::kNone:
      break;
  }
  return "";
}

bool VQPDFFontUtilities::isAllCapFontName(const std::string& name) { return containsAny(name, {"cmcsc"}); }

bool VQPDFFontUtilities::IsPictureGlyph(const std::string& fontName, const std::string& glyphName) {
  // The line and circle fonts hold nothing but pieces of drawings, under
  // names (a0, a1 ...) that say nothing of what they draw.
  static constexpr std::string_view kPictureFonts[] = {"line10", "linew10", "lcircle10", "lcirclew10"};
  const size_t plus = fontName.find('+');
  const std::string name = lower(plus == 6 ? fontName.substr(7) : fontName);
  if (std::find(std::begin(kPictureFonts), std::end(kPictureFonts), name) != std::end(kPictureFonts)) return true;
  // Glyph names only TeX's fonts use, each for a shape that is no letter:
  // the heads of drawn arrows, and the circle drawn round a figure.
  static constexpr std::string_view kPictureGlyphs[] = {
      "LHD",         "RHD",           "UParrow",      "DOWNarrow", "leftarrowhead", "rightarrowhead",
      "uparrowhead", "downarrowhead", "circlecopyrt", "bigcircle",
  };
  if (std::find(std::begin(kPictureGlyphs), std::end(kPictureGlyphs), glyphName) != std::end(kPictureGlyphs))
    return true;
  // The European Computer Modern fonts (sfrm1000, tcss1000 ...) name the
  // big circle of their companion encoding plainly "circle": in them it is
  // the circle drawn round a figure, while elsewhere the name is the
  // character.
  return glyphName == "circle" && IsTeXCompanionFontName(name);
}

std::optional<Path> VQPDFFontUtilities::LineFontLine(const std::string& fontName, uint32_t code) {
  const size_t plus = fontName.find('+');
  const std::string name = lower(plus == 6 ? fontName.substr(7) : fontName);
  if ((name != "line10" && name != "linew10") || code >= 128) return std::nullopt;
  const int x = static_cast<int>(code % 64 / 8) + 1, y = static_cast<int>(code % 8) + 1;
  if (x > 6 || y > 6 || std::gcd(x, y) != 1) return std::nullopt;
  const bool falling = code >= 64;
  const double w = x >= y ? 1.0 : static_cast<double>(x) / y, h = x >= y ? static_cast<double>(y) / x : 1.0;
  const double r = name == "line10" ? 0.02 : 0.04;
  const Point from{0, falling ? h : 0}, to{w, falling ? 0 : h};
  // Along the line and across it, the pen's radius long.
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  const Point d{(to.x - from.x) / length * r, (to.y - from.y) / length * r}, n{-d.y, d.x};
  // A half circle round `centre` from centre + n to centre - n, bulging
  // towards `out`, as two quarter arcs.
  constexpr double k = 0.5523;
  Path path;
  const auto cap = [&](Point c, Point out, Point side) {
    const Point a{c.x + side.x, c.y + side.y}, tip{c.x + out.x, c.y + out.y}, b{c.x - side.x, c.y - side.y};
    path.curveTo({a.x + k * out.x, a.y + k * out.y}, {tip.x + k * side.x, tip.y + k * side.y}, tip);
    path.curveTo({tip.x - k * side.x, tip.y - k * side.y}, {b.x + k * out.x, b.y + k * out.y}, b);
  };
  path.moveTo(from.x + n.x, from.y + n.y);
  path.lineTo(to.x + n.x, to.y + n.y);
  cap(to, d, n);
  path.lineTo(from.x - n.x, from.y - n.y);
  cap(from, {-d.x, -d.y}, {-n.x, -n.y});
  path.closeSubpath();
  return path;
}

std::shared_ptr<const VQFontBook> VQPDFFontUtilities::GetFontBookInThisDevice() {
  static Cached<VQFontBook> cache;
  unsigned gen = text::InstalledFonts::generation();
  std::lock_guard lock(cache.mutex);
  if (cache.done && cache.generation == gen) return cache.value;
  auto faces = text::InstalledFonts::faces();
  auto book = std::make_shared<VQFontBook>();
  for (const auto& f : *faces) {
    VQFontBookRecord r;
    r.fullName = f.fullName;
    r.postScriptName = f.postScriptName;
    r.face = f.style;
    r.wordName = wordName(f.family, f.style, f.fullName);
    (*book)[f.family].emplace(r.postScriptName, std::move(r));
  }
  cache.value = book->empty() ? nullptr : std::shared_ptr<const VQFontBook>(book);
  cache.generation = gen;
  cache.done = true;
  return cache.value;
}

std::optional<VQFontBook> VQPDFFontUtilities::ParseFontBookPlist(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
  pugi::xml_node root = doc.child("plist").child("dict");
  if (!root) return std::nullopt;
  VQFontBook book;
  for (pugi::xml_node k = root.child("key"); k; k = k.next_sibling("key")) {
    pugi::xml_node fonts = k.next_sibling();
    if (std::string(fonts.name()) != "dict") continue;
    auto& family = book[k.text().get()];
    for (pugi::xml_node fk = fonts.child("key"); fk; fk = fk.next_sibling("key")) {
      pugi::xml_node rec = fk.next_sibling();
      if (std::string(rec.name()) != "dict") continue;
      VQFontBookRecord r;
      for (pugi::xml_node rk = rec.child("key"); rk; rk = rk.next_sibling("key")) {
        std::string key = rk.text().get();
        pugi::xml_node v = rk.next_sibling();
        if (key == "Full name") r.fullName = v.text().get();
        else if (key == "PostScript name") r.postScriptName = v.text().get();
        else if (key == "Word name") r.wordName = v.text().get();
        else if (key == "face") r.face = v.text().get();
        else if (key == "ascender") r.ascender = v.text().as_float();
        else if (key == "descender") r.descender = v.text().as_float();
        else if (key == "leading") r.leading = v.text().as_float();
        else if (key == "capHeight") r.capHeight = v.text().as_float();
        else if (key == "italicAngle") r.italicAngle = v.text().as_float();
        else if (key == "xHeight") r.xHeight = v.text().as_float();
      }
      family.emplace(fk.text().get(), std::move(r));
    }
  }
  return book;
}

std::optional<VQFontReplaceBook> VQPDFFontUtilities::ParseReplaceBookPlist(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return std::nullopt;
  pugi::xml_node root = doc.child("plist").child("dict");
  if (!root) return std::nullopt;
  VQFontReplaceBook book;
  for (pugi::xml_node k = root.child("key"); k; k = k.next_sibling("key")) {
    pugi::xml_node list = k.next_sibling();
    if (std::string(list.name()) != "array") continue;
    std::vector<std::string> names;
    for (pugi::xml_node s = list.child("string"); s; s = s.next_sibling("string")) names.push_back(s.text().get());
    book.emplace_back(k.text().get(), std::move(names));
  }
  return book;
}

std::shared_ptr<const VQFontBook> VQPDFFontUtilities::GetFontBookInMyBundlePlist() {
  static const std::shared_ptr<const VQFontBook> book = []() -> std::shared_ptr<const VQFontBook> {
    auto path = VQResourcePath("VQPDFParser", "FontBook.plist");
    if (!path) return nullptr;
    auto text = VQPDFPathUtilities::readFile(*path);
    if (!text) return nullptr;
    auto parsed = ParseFontBookPlist(*text);
    return parsed ? std::make_shared<const VQFontBook>(std::move(*parsed)) : nullptr;
  }();
  return book;
}

std::shared_ptr<const VQFontReplaceBook> VQPDFFontUtilities::GetFontBookInMyBundlePlist_Replace() {
  static const std::shared_ptr<const VQFontReplaceBook> book = []() -> std::shared_ptr<const VQFontReplaceBook> {
    auto path = VQResourcePath("VQPDFParser", "FontBook_Replace.plist");
    if (!path) return nullptr;
    auto text = VQPDFPathUtilities::readFile(*path);
    if (!text) return nullptr;
    auto parsed = ParseReplaceBookPlist(*text);
    return parsed ? std::make_shared<const VQFontReplaceBook>(std::move(*parsed)) : nullptr;
  }();
  return book;
}

std::shared_ptr<const VQFontBook> VQPDFFontUtilities::GetFontBook() {
  auto bundled = GetFontBookInMyBundlePlist();
  if (bundled && !bundled->empty()) return bundled;
  return GetFontBookInThisDevice();
}

std::optional<std::string> VQPDFFontUtilities::FontNameExistInFontBook(const std::string& name) {
  std::string key = normalizedFontName(name);
  if (key.empty()) return std::nullopt;
  const auto [names, index] = currentBook();
  if (!index) {
    const auto found = fullNameByScan(*names, key);
    return found ? std::optional<std::string>(*found) : std::nullopt;
  }
  auto it = index->fullNameByKey.find(key);
  if (it == index->fullNameByKey.end()) return std::nullopt;
  return std::string(it->second);
}

std::optional<std::string> VQPDFFontUtilities::FamilyNameExistInFontBook(const std::string& name) {
  std::string key = normalizedFamilyName(name);
  if (key.empty()) return std::nullopt;
  const auto [names, index] = currentBook();
  if (!index) {
    const auto found = familyByScan(*names, key);
    return found ? std::optional<std::string>(*found) : std::nullopt;
  }
  auto it = index->familyByKey.find(key);
  if (it == index->familyByKey.end()) return std::nullopt;
  return std::string(it->second);
}

std::string VQPDFFontUtilities::FamilyNameCut(const std::string& name) {
  for (const char* sep : {"-", ",", "+.", "+"})
    if (auto p = name.find(sep); p != std::string::npos) return name.substr(0, p);
  return name;
}

std::optional<std::string> VQPDFFontUtilities::ReplaceFontNameInFontBook(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto book = GetFontBook_Replace();
  if (!book || book->empty()) return std::nullopt;
  std::string l = lower(name);
  if (l.find("null") != std::string::npos) return std::nullopt;
  for (const auto& [replacement, names] : *book) {
    for (const auto& n : names) {
      if (n == name) return replacement;
      if (!n.empty() && l.find(lower(n)) != std::string::npos) return replacement;
    }
  }
  return std::nullopt;
}

bool VQPDFFontUtilities::SystemFontNameIsExist(const std::string& name) { return text::InstalledFonts::hasExact(name); }

std::optional<std::string> VQPDFFontUtilities::ShownFontNameForName(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // Kept per thread by name: the DOCX layout asks for every run, and each
  // answer otherwise copied the shown face's record out to read its family.
  thread_local text::PerThreadFontAnswers<std::optional<std::string>> answers;
  return answers.get(name, [&]() -> std::optional<std::string> {
    if (SystemFontNameIsExist(name)) return name;
    const auto face = text::InstalledFonts::findShownFace(name);
    if (!face || face->family.empty()) return std::nullopt;
    return face->family;
  });
}

std::optional<std::string> VQPDFFontUtilities::SystemFontFullNameForFontName(const std::string& name) {
  auto face = text::InstalledFonts::findExact(name);
  if (!face || face->fullName.empty()) return std::nullopt;
  return face->fullName;
}

double VQPDFFontUtilities::SystemFontName(const std::string& name, double fontSize, const std::string& utf8) {
  auto face = text::InstalledFonts::findExact(name);
  if (!face) return 0;
  auto loaded = text::InstalledFonts::load(*face);
  return loaded ? loaded->widthOfString(utf8, fontSize) : 0;
}

double VQPDFFontUtilities::CGFontWidthOfGlyphCode(const text::FontFace& font, double fontSize, uint32_t glyph) {
  return font.advanceOfGlyph(glyph) * fontSize;
}

double VQPDFFontUtilities::CGFontWidthOfCharCode(const text::FontFace& font, double fontSize, uint32_t character) {
  return font.advanceOfChar(character) * fontSize;
}

double VQPDFFontUtilities::CGFontWidthOfString(const text::FontFace& font, double fontSize, const std::string& utf8) {
  return font.widthOfString(utf8, fontSize);
}

std::string VQPDFFontUtilities::wordNameForFontName(const std::string& postScriptName) {
  auto faces = text::InstalledFonts::faces();
  for (const auto& f : *faces)
    if (f.postScriptName == postScriptName) return wordName(f.family, f.style, f.fullName);
  return postScriptName;
}

std::string VQPDFFontUtilities::NameBytesToUTF8(const std::string& bytes) {
  if (text::isValidUTF8(bytes)) return bytes;
  UErrorCode status = U_ZERO_ERROR;
  const auto& icu = text::icu();
  UConverter* conv = icu.ucnv_open("GBK", &status);
  if (U_SUCCESS(status) && conv) {
    struct ConverterCloser {
      void operator()(UConverter* c) const { text::icu().ucnv_close(c); }
    };
    std::unique_ptr<UConverter, ConverterCloser> owner(conv);
    icu.ucnv_setToUCallBack(conv, icu.UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::vector<UChar> units(bytes.size() * 2 + 1);
    int32_t n = icu.ucnv_toUChars(conv, units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
    if (U_SUCCESS(status)) {
      std::string out;
      for (int32_t i = 0; i < n; ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
          u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
          ++i;
        }
        text::appendUTF8(out, u);
      }
      return out;
    }
  }
  std::string out;
  for (unsigned char c : bytes) text::appendUTF8(out, c);
  return out;
}

namespace {

// A font name's letters and digits, in lower case.
std::string foldedFontName(std::string_view name) {
  std::string folded;
  for (char ch : name)
    if (std::isalnum(static_cast<unsigned char>(ch))) folded += static_cast<char>(std::tolower(ch));
  return folded;
}

}  // namespace

// The characters Wingdings draws at the codes used as marks and bullets
// (check marks, ballot boxes, squares, circles, arrowheads); 0 elsewhere.
uint32_t VQPDFFontUtilities::WingdingsCharacter(uint8_t code) {
  static const std::map<uint8_t, uint32_t> kMarks = {
      {0x4A, 0x263A}, {0x4C, 0x2639}, {0x4E, 0x2620}, {0x54, 0x2744}, {0x58, 0x2720}, {0x59, 0x2721}, {0x5B, 0x262F},
      {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751}, {0x75, 0x25C6}, {0x76, 0x2756}, {0xA1, 0x25CB},
      {0xA7, 0x25AA}, {0xD8, 0x27A2}, {0xFC, 0x2713}, {0xFD, 0x2612}, {0xFE, 0x2611},
  };
  auto it = kMarks.find(code);
  return it == kMarks.end() ? 0 : it->second;
}

// The characters of the Symbol font's own encoding (Greek letters, math
// operators, the bullet), through its glyph names; 0 where it has none.
uint32_t VQPDFFontUtilities::SymbolCharacter(uint8_t code) {
  static const BuiltinFont* symbol = BuiltinFontManager::sharedManager().findBuildinFont("Symbol");
  const char* name = symbol ? symbol->glyphNameForCode(code) : nullptr;
  return name ? BuiltinFontWidths::nameToUnicodeID(name) : 0;
}

// What a private-use code U+F0xx stands for in a font of no known layout
// that took it from Symbol or Wingdings (a word processor's bullet, its
// face replaced by one of its own when printed): the usual list bullets of
// Wingdings at their codes, the characters of Symbol's encoding elsewhere
// (its bullet, its Greek letters). A code that is both a Wingdings bullet
// and a Symbol letter reads as the bullet, as lists use these codes far
// more than text does.
uint32_t VQPDFFontUtilities::UsualBulletOrSymbolCharacter(uint8_t code) {
  switch (code) {
    case 0x6C:
    case 0x6E:
    case 0x6F:
    case 0x71:
    case 0x75:
    case 0x76:
    case 0xA7:
    case 0xD8:
    case 0xFC:
    case 0xFE:
      return WingdingsCharacter(code);
    default:
      return SymbolCharacter(code);
  }
}

// Whether the font is LibreOffice's face for marks (OpenSymbol, once
// StarSymbol), which it prints in place of Wingdings and Symbol.
bool VQPDFFontUtilities::StandsInForSymbolFonts(const std::string& baseFont) {
  const std::string folded = foldedFontName(baseFont);
  return folded.find("opensymbol") != std::string::npos || folded.find("starsymbol") != std::string::npos;
}

// The table of a font named as one of the symbol fonts whose layout is
// known, whatever subset prefix or style suffix its name carries
// (ABCDEF+Wingdings-Regular, SymbolMT); null for any other name. Wingdings
// 2 and 3 place other marks at the same codes.
VQPDFFontUtilities::SymbolTable VQPDFFontUtilities::SymbolTableForFontName(const std::string& baseFont) {
  const std::string folded = foldedFontName(std::string_view(baseFont).substr(baseFont.find('+') == 6 ? 7 : 0));
  if (folded.starts_with("wingdings") && !folded.starts_with("wingdings2") && !folded.starts_with("wingdings3"))
    return &WingdingsCharacter;
  if (folded == "symbol" || folded.starts_with("symbolmt") || folded.starts_with("symbolregular"))
    return &SymbolCharacter;
  return nullptr;
}

}  // namespace vq
