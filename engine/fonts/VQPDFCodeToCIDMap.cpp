/*
 * Turns the multi-byte character codes of a font's strings into CIDs through a trie of 256-entry
 * tables. Codespace ranges make the entries of leading bytes point to child tables, and cidchar
 * and cidrange lines give CIDs to the leaf entries of a code's last byte. getCID walks the trie
 * one byte at a time until it reaches a leaf. A CMap named by usecmap is merged into the trie
 * through copyTree, and later lines of the text overwrite it. Parsed CMaps and collection
 * ToUnicode maps are kept in process-wide caches by name, and their files are looked up in bundled
 * resources, then the Poppler CMap folder.
 */
#include "fonts/VQPDFCodeToCIDMap.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "common/VQPDFPathUtilities.h"
#include "common/VQResources.h"
#include "fonts/VQPDFCMapTokenizer.h"
#include "fonts/VQPDFCharCodeToUnicode.h"

namespace vq {

namespace {

constexpr int kMaxUseDepth = 8;  // usecmap chains deeper than this are cycles
constexpr const char* kPopplerCMapDir = "/usr/share/poppler/cMap";

// "<hhhh>" with an even number (2 to 8) of hex digits -> bytes.
bool hexBytes(std::string_view t, std::array<uint8_t, 4>& out, int* nBytes) {
  // Example: <8140> gives the bytes 0x81, 0x40 and nBytes 2; the length counts the brackets, so an
  // even length means an even number of digits, and a length of at least 4 excludes <>.
  size_t n = t.size();
  if (n < 4 || n % 2 != 0 || t.front() != '<' || t.back() != '>') return false;
  int count = static_cast<int>((n - 2) / 2);
  if (count > 4) return false;
  for (int i = 0; i < count; ++i) {
    int hi = VQPDFCMapTokenizer::hexValue(t[1 + 2 * i]), lo = VQPDFCMapTokenizer::hexValue(t[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  *nBytes = count;
  return true;
}

// Reads the leading decimal digits only, so 12a gives 12; no digits, or a value past 32 bits,
// gives 0.
uint32_t decimal(std::string_view t) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    if (v > 0xFFFFFFFFu) return 0;
  }
  return i == 0 ? 0 : static_cast<uint32_t>(v);
}

bool isIdentityName(const std::string& name) {
  return name == "Identity" || name == "Identity-H" || name == "Identity-V";
}

// A resource name from a PDF must stay a file name: no folders, no "..".
bool isSafeFileName(const std::string& name) {
  // A leading dot is refused, which also covers "..".
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

}  // namespace

int32_t VQPDFCodeToCIDMap::newTable() {
  // Returns -1 once kMaxTables tables exist; each caller then stops adding and leaves the trie as
  // it stands.
  if (tables_.size() >= kMaxTables) return -1;
  tables_.emplace_back();
  return static_cast<int32_t>(tables_.size() - 1);
}

void VQPDFCodeToCIDMap::addCodeSpace(int32_t table, const uint8_t* start, const uint8_t* end, int nBytes) {
  // Only leading bytes get child tables: the recursion stops with one byte left, so a code's last
  // byte is a leaf entry. Example: <8140> <9FFC> gives the root entries 0x81..0x9F a child table
  // each.
  if (nBytes < 2 || end[0] < start[0]) return;
  for (int b = start[0]; b <= end[0]; ++b) {
    int32_t child = tables_[table][b].child;
    if (child < 0) {
      child = newTable();
      if (child < 0) return;
      tables_[table][b] = Entry{0, child};
    }
    addCodeSpace(child, start + 1, end + 1, nBytes - 1);
  }
}

void VQPDFCodeToCIDMap::addCIDs(const uint8_t* start, const uint8_t* end, int nBytes, uint32_t firstCID) {
  int32_t table = 0;
  // The path follows the start code's leading bytes, creating missing tables; the end code's
  // leading bytes are not read.
  for (int i = 0; i < nBytes - 1; ++i) {
    int32_t child = tables_[table][start[i]].child;
    if (child < 0) {
      child = newTable();
      if (child < 0) return;
      tables_[table][start[i]] = Entry{0, child};
    }
    table = child;
  }
  int first = start[nBytes - 1], last = end[nBytes - 1];
  for (int b = first; b <= last; ++b) {
    // An entry that leads to a child table is a prefix of longer codes and keeps its child.
    // Example: <8140> <817E> 633 gives the leaves 0x40..0x7E under 0x81 the CIDs 633 to 695.
    Entry& e = tables_[table][b];
    if (e.child < 0) e.cid = firstCID + static_cast<uint32_t>(b - first);
  }
}

void VQPDFCodeToCIDMap::copyTree(int32_t target, const VQPDFCodeToCIDMap& source, int32_t sourceTable) {
  for (int b = 0; b < 256; ++b) {
    const Entry& s = source.tables_[sourceTable][b];
    // The source's child tables are rebuilt here and filled recursively; a target entry with a
    // child of its own is never overwritten by a source leaf.
    if (s.child >= 0) {
      int32_t child = tables_[target][b].child;
      if (child < 0) {
        child = newTable();
        if (child < 0) return;
        tables_[target][b] = Entry{0, child};
      }
      copyTree(child, source, s.child);
    } else if (tables_[target][b].child < 0 && s.cid != 0) {
      // A leaf the used CMap leaves unmapped keeps what this map already says.
      tables_[target][b].cid = s.cid;
    }
  }
}

void VQPDFCodeToCIDMap::useCMap(const VQPDFCodeToCIDMap& other) {
  // An identity map has no tables and adds nothing.
  if (other.tables_.empty()) return;
  if (tables_.empty()) newTable();
  copyTree(0, other, 0);
}

void VQPDFCodeToCIDMap::parse(VQPDFCodeToCIDMapCache* cache, std::string_view text, int depth) {
  // Every insertion starts at table 0, so the root must exist first.
  if (tables_.empty()) newTable();
  VQPDFCMapTokenizer tok(text);
  std::string_view t1, t2, a, b, c;
  std::array<uint8_t, 4> s{}, e{};
  int ns = 0, ne = 0;
  if (!tok.getToken(t1)) return;
  while (tok.getToken(t2)) {
    if (t2 == "usecmap" && !t1.empty() && t1[0] == '/') {
      // A name is resolved through the caller's cache when there is one, else through the shared
      // cache; passing depth + 1 ends a cycle of usecmap names after kMaxUseDepth steps.
      if (depth < kMaxUseDepth) {
        std::shared_ptr<const VQPDFCodeToCIDMap> used =
            cache ? cache->getToCIDMap(cMapCollection, std::string(t1.substr(1)), depth + 1)
                  : VQPDFMapTool::SharedCMap(std::string(t1.substr(1)), depth + 1);
        if (used) useCMap(*used);
      }
      if (!tok.getToken(t1)) return;
    } else if (t1 == "/WMode") {
      wMode = static_cast<int>(decimal(t2));
      if (!tok.getToken(t1)) return;
    } else if (t2 == "begincodespacerange") {
      while (tok.getToken(a) && a != "endcodespacerange") {
        if (!tok.getToken(b) || b == "endcodespacerange") break;
        // Start and end codes of different lengths are skipped.
        if (a.size() == b.size() && hexBytes(a, s, &ns) && hexBytes(b, e, &ne)) addCodeSpace(0, s.data(), e.data(), ns);
      }
      if (!tok.getToken(t1)) return;
    } else if (t2 == "begincidchar") {
      while (tok.getToken(a) && a != "endcidchar") {
        if (!tok.getToken(b) || b == "endcidchar") break;
        // A cidchar line is a range of one code, start and end the same.
        if (hexBytes(a, s, &ns)) addCIDs(s.data(), s.data(), ns, decimal(b));
      }
      if (!tok.getToken(t1)) return;
    } else if (t2 == "begincidrange") {
      while (tok.getToken(a) && a != "endcidrange") {
        if (!tok.getToken(b) || b == "endcidrange") break;
        if (!tok.getToken(c) || c == "endcidrange") break;
        if (a.size() == b.size() && hexBytes(a, s, &ns) && hexBytes(b, e, &ne))
          addCIDs(s.data(), e.data(), ns, decimal(c));
      }
      if (!tok.getToken(t1)) return;
    } else {
      t1 = t2;
    }
  }
}

std::shared_ptr<VQPDFCodeToCIDMap> VQPDFCodeToCIDMap::ParseCMapText(VQPDFCodeToCIDMapCache* cache,
                                                                    const std::string& collection,
                                                                    const std::string& cMapName, std::string_view text,
                                                                    const VQPDFCodeToCIDMap* usedCMap) {
  auto map = std::make_shared<VQPDFCodeToCIDMap>();
  map->cMapCollection = collection;
  map->cMapName = cMapName;
  map->newTable();
  // The used CMap is copied before the text is parsed, so the text's own lines override it; its
  // writing mode stays unless the text sets /WMode.
  if (usedCMap) {
    map->useCMap(*usedCMap);
    map->wMode = usedCMap->wMode;
  }
  map->parse(cache, text, 0);
  return map;
}

std::shared_ptr<const VQPDFCodeToCIDMap> VQPDFCodeToCIDMap::NewToCIDMap(VQPDFCodeToCIDMapCache* cache,
                                                                        const std::string& collection,
                                                                        const std::string& cMapName,
                                                                        std::string_view cMapFile) {
  // Embedded CMap text takes precedence over the name.
  if (!cMapFile.empty()) return ParseCMapText(cache, collection, cMapName, cMapFile);
  // Identity maps get no tables, so getCID reads each pair of bytes as its own CID.
  if (isIdentityName(cMapName)) {
    auto map = std::make_shared<VQPDFCodeToCIDMap>();
    map->cMapCollection = collection;
    map->cMapName = cMapName;
    map->wMode = cMapName == "Identity-V" ? 1 : 0;
    return map;
  }
  // Any other name goes to the process-wide cache, keyed by name alone.
  return VQPDFMapTool::SharedCMap(cMapName);
}

uint32_t VQPDFCodeToCIDMap::getCID(const uint8_t* bytes, size_t len, uint32_t* code, size_t* nUsed) const {
  *code = 0;
  *nUsed = 1;
  // Every path reports at least one byte used, so a caller stepping through a string by nUsed
  // always moves forward.
  if (len == 0) return 0;
  if (tables_.empty()) {
    // Without tables, two bytes are read big-endian as both code and CID; a single last byte gives
    // CID 0.
    if (len >= 2) {
      *nUsed = 2;
      *code = (static_cast<uint32_t>(bytes[0]) << 8) | bytes[1];
      return *code;
    }
    *code = bytes[0];
    return 0;
  }
  int32_t table = 0;
  uint32_t acc = 0;
  // Example: with the range above, the bytes 0x81 0x40 step from the root's 0x81 entry into its
  // child table, reach the leaf 0x40, and return CID 633 with code 0x8140 and two bytes used.
  for (size_t i = 0; i < len && i < 4; ++i) {
    acc = (acc << 8) | bytes[i];
    const Entry& e = tables_[table][bytes[i]];
    if (e.child < 0) {
      *code = acc;
      *nUsed = i + 1;
      return e.cid;
    }
    table = e.child;
  }
  *code = bytes[0];
  *nUsed = 1;
  // Reached when the bytes, or the four levels, run out before a leaf: one byte is reported used,
  // with CID 0.
  return 0;
}

std::shared_ptr<const VQPDFCodeToCIDMap> VQPDFCodeToCIDMapCache::getToCIDMap(const std::string& collection,
                                                                             const std::string& cMapName, int depth) {
  // A linear search; a found map is moved to the back, so the list runs from least to most
  // recently used.
  for (auto it = maps_.begin(); it != maps_.end(); ++it) {
    if ((*it)->cMapCollection == collection && (*it)->cMapName == cMapName) {
      auto found = *it;
      maps_.erase(it);
      maps_.push_back(found);
      return found;
    }
  }
  std::shared_ptr<const VQPDFCodeToCIDMap> map;
  // Identity maps are built here directly; other names come from the process-wide cache, which
  // ignores the collection.
  if (isIdentityName(cMapName)) {
    map = VQPDFCodeToCIDMap::NewToCIDMap(this, collection, cMapName);
  } else {
    map = VQPDFMapTool::SharedCMap(cMapName, depth);
  }
  // A name that resolves to nothing is not kept in this list, so it is asked for again on the next
  // call.
  if (map) maps_.push_back(map);
  return map;
}

std::optional<std::string> VQPDFMapTool::FindCMapFile(const std::string&, const std::string& cMapName) {
  // Search order: the bundled resource, the top of the Poppler CMap folder, then each of its
  // subfolders in the unspecified order directory_iterator yields; the first file read wins.
  if (!isSafeFileName(cMapName)) return std::nullopt;
  if (auto path = VQResourcePath("VQPDFParser", "PDFEncodings/CMap/" + cMapName))
    if (auto text = VQPDFPathUtilities::readFile(*path)) return text;
  if (auto text = VQPDFPathUtilities::readFile(std::string(kPopplerCMapDir) + "/" + cMapName)) return text;
  std::error_code ec;
  // The error_code form keeps a missing folder from throwing; the loop then has no entries.
  for (const auto& dir : std::filesystem::directory_iterator(kPopplerCMapDir, ec)) {
    if (!dir.is_directory(ec)) continue;
    if (auto text = VQPDFPathUtilities::readFile((dir.path() / cMapName).string())) return text;
  }
  return std::nullopt;
}

std::optional<std::string> VQPDFMapTool::FindToUnicodeFile(const std::string& region) {
  // Only these four collections have a UCS2 file; any other name yields nothing without touching
  // the file system.
  if (region != "Adobe-CNS1" && region != "Adobe-GB1" && region != "Adobe-Japan1" && region != "Adobe-Korea1")
    return std::nullopt;
  std::string file = region + "-UCS2";
  if (auto path = VQResourcePath("VQPDFParser", "PDFEncodings/CIDToUnicode/" + file))
    if (auto text = VQPDFPathUtilities::readFile(*path)) return text;
  return VQPDFPathUtilities::readFile(std::string(kPopplerCMapDir) + "/" + region + "/" + file);
}

std::shared_ptr<const VQPDFCharCodeToUnicode> VQPDFMapTool::SharedToUnicodeMap(const std::string& region) {
  // The lock is released while the file is read and parsed, so two threads may parse one region;
  // emplace keeps whichever map was stored first, and every caller gets that pointer. A missing
  // file stores a null map, so the search is not repeated.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const VQPDFCharCodeToUnicode>> maps;
  {
    std::lock_guard lock(mutex);
    if (auto it = maps.find(region); it != maps.end()) return it->second;
  }
  std::shared_ptr<const VQPDFCharCodeToUnicode> map;
  if (auto text = FindToUnicodeFile(region); text && !text->empty())
    map = VQPDFCharCodeToUnicode::NewToUnicodeCMap(*text, 16);
  std::lock_guard lock(mutex);
  return maps.emplace(region, map).first->second;
}

std::shared_ptr<const VQPDFCodeToCIDMap> VQPDFMapTool::SharedCMap(const std::string& cMapName, int depth) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const VQPDFCodeToCIDMap>> maps;
  {
    std::lock_guard lock(mutex);
    if (auto it = maps.find(cMapName); it != maps.end()) return it->second;
  }
  // The depth test comes after the cache lookup, so a map already parsed is returned at any depth;
  // a refused name is not cached.
  if (depth > kMaxUseDepth) return nullptr;
  // The lock is not held during parsing, which can re-enter this function for a usecmap, and
  // std::mutex is not recursive.
  std::shared_ptr<const VQPDFCodeToCIDMap> map;
  if (auto text = FindCMapFile("", cMapName); text && !text->empty()) {
    auto parsed = std::make_shared<VQPDFCodeToCIDMap>();
    // The collection stays unset for maps parsed here; nested usecmap names resolve through this
    // same cache with depth + 1.
    parsed->cMapName = cMapName;
    parsed->parse(nullptr, *text, depth);
    map = parsed;
  } else if (isIdentityName(cMapName)) {
    // An Identity name with no file gets the table-less identity map.
    map = VQPDFCodeToCIDMap::NewToCIDMap(nullptr, "", cMapName);
  }
  std::lock_guard lock(mutex);
  return maps.emplace(cMapName, map).first->second;
}

}  // namespace vq
