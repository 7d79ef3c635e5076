/*
 * Builds a map from character codes to UTF-16 text by walking a CMap's tokens. Each bfchar pair
 * and bfrange triple becomes a call to addMapping. addMapping sends one-unit texts of codes below
 * 0x10000 to the flat direct table through setDirect, longer texts of such codes to multi_ with
 * their units in units_, and codes above 0xFFFF to range records in high_. mapToUnicode reads
 * those three stores along the same split, and a direct entry of 0 lets it fall through to a multi
 * entry. A usecmap line merges a shared collection map in through mergeFrom, and each direct-table
 * or multi change passes setDirect, which drops the cached space code.
 */
#include "fonts/VQPDFCharCodeToUnicode.h"

#include <algorithm>

#include "fonts/VQPDFCMapTokenizer.h"
#include "fonts/VQPDFCodeToCIDMap.h"

namespace vq {

namespace {

// An empty string counts as all hex, so an empty text passes the checks that call this.
bool allHex(std::string_view s) {
  for (char c : s)
    if (VQPDFCMapTokenizer::hexValue(c) < 0) return false;
  return true;
}

// The value of at most 8 hex digits; false if any is not one.
bool hexNumber(std::string_view digits, uint32_t* value) {
  uint32_t v = 0;
  // An invalid digit gives -1, whose sign bit survives the OR, so one bad digit makes the result
  // false; digits past the eighth shift the earliest ones out of the 32 bits.
  int bad = 0;
  for (char c : digits) {
    const int d = VQPDFCMapTokenizer::hexValue(c);
    bad |= d;
    v = (v << 4) | static_cast<uint32_t>(d & 0xF);
  }
  *value = v;
  return bad >= 0;
}

// The code of a "<hex>" token: at most 8 digits, so it fits 32 bits.
bool parseCode(std::string_view digits, uint32_t* code) { return digits.size() <= 8 && hexNumber(digits, code); }

bool isHexToken(std::string_view t) { return t.size() >= 2 && t.front() == '<' && t.back() == '>'; }

std::string_view innerDigits(std::string_view t) { return t.substr(1, t.size() >= 2 ? t.size() - 2 : 0); }

// Codes above this are dropped while parsing; any width other than 8 or 16 allows every 32-bit
// code.
uint32_t largestCode(int nBits) { return nBits == 8 ? 0xFF : nBits == 16 ? 0xFFFF : 0xFFFFFFFFu; }

constexpr int kMaxUseDepth = 4;

}  // namespace

VQPDFCharCodeToUnicode::VQPDFCharCodeToUnicode() = default;

std::shared_ptr<VQPDFCharCodeToUnicode> VQPDFCharCodeToUnicode::NewToUnicodeCMap(std::string_view text, int nBits) {
  auto map = std::make_shared<VQPDFCharCodeToUnicode>();
  map->parseCMap1(text, nBits, 0);
  return map;
}

bool VQPDFCharCodeToUnicode::isEmpty() const {
  // A code mapped to an empty text holds kNothing, which is not 0, so a map of only empty texts is
  // not empty.
  return high_.empty() && multi_.empty() && std::all_of(map_.begin(), map_.end(), [](uint32_t v) { return v == 0; });
}

void VQPDFCharCodeToUnicode::setDirect(uint32_t code, uint32_t value) {
  // Every change that spaceCIDCode() reads (the direct table, and the multi
  // entries, each of which clears its code here first) comes through here.
  spaceCode_.store(-1, std::memory_order_relaxed);
  if (code >= kDirectCodes) return;
  // Example: a first code of 300 grows an empty table to 256, then doubles it to 512; sizes stop
  // at kDirectCodes, and larger codes are returned from above without being stored.
  if (code >= map_.size()) {
    if (value == 0) return;  // nothing to clear
    // Grown to the codes in use: most maps are of one-byte codes.
    size_t size = std::max<size_t>(map_.size(), 256);
    while (size <= code) size *= 2;
    map_.resize(std::min<size_t>(size, kDirectCodes), 0);
  }
  map_[code] = value;
}

void VQPDFCharCodeToUnicode::addHighRange(uint32_t first, uint32_t last, uint32_t base, std::string_view digits) {
  if (high_.size() >= kMaxHighRanges || !allHex(digits)) return;
  high_.push_back(HighRange{first, last, base, std::string(digits)});
}

void VQPDFCharCodeToUnicode::addMapping(uint32_t code, std::string_view digits, uint32_t offset) {
  if (digits.empty()) {
    // An empty text, however many codes a range gives it.
    if (code < kDirectCodes) setDirect(code, kNothing);
    else addHighRange(code, code, code, digits);
    return;
  }
  // One to four digits make a single unit stored directly, raised by the offset: a range giving
  // <41> the text <0061> stores 0x63 for code 0x43.
  if (digits.size() <= 4 && code < kDirectCodes) {
    uint32_t v = 0;
    if (hexNumber(digits, &v)) setDirect(code, v + offset);
    return;
  }
  if (!allHex(digits)) return;
  // The base is code - offset, so mapToUnicode, adding code - base to the last unit, gives this
  // code back the same offset.
  if (code >= kDirectCodes) {
    addHighRange(code, code, code - offset, digits);
    return;
  }
  if (multi_.size() >= kMaxMultiEntries) return;
  // Example: a bfrange <0041> <0043> <00610062> gives code 0x42 the units 0x0061, 0x0063, since
  // only the last unit takes the offset.
  Multi m;
  m.code = code;
  m.first = static_cast<uint32_t>(units_.size());
  m.length = std::min<int>(static_cast<int>(digits.size() / 4), kMaxUnits);
  for (int i = 0; i < m.length; ++i) {
    uint32_t unit = 0;
    hexNumber(digits.substr(static_cast<size_t>(i) * 4, 4), &unit);
    units_.push_back(unit);
  }
  units_.back() += offset;
  // Clearing the direct entry makes mapToUnicode fall through to multiIndex_ for this code; a
  // later one-unit mapping sets it again and is then read first.
  setDirect(code, 0);
  multiIndex_.emplace(code, multi_.size());
  multi_.push_back(m);
}

void VQPDFCharCodeToUnicode::mergeFrom(const VQPDFCharCodeToUnicode& other) {
  // Direct entries of 0 are skipped, so an unset entry of the other map never clears one here;
  // kNothing entries are copied.
  for (uint32_t c = 0; c < other.map_.size(); ++c)
    if (other.map_[c]) setDirect(c, other.map_[c]);
  for (const auto& r : other.high_)
    if (high_.size() < kMaxHighRanges) high_.push_back(r);
  for (const auto& m : other.multi_) {
    if (multi_.size() >= kMaxMultiEntries) break;
    setDirect(m.code, 0);
    multiIndex_.emplace(m.code, multi_.size());
    // The units are appended to this map's units_, so the entry's first index is renumbered to
    // point at the copy.
    multi_.push_back({m.code, static_cast<uint32_t>(units_.size()), m.length});
    units_.insert(units_.end(), other.units_.begin() + m.first, other.units_.begin() + m.first + m.length);
  }
}

void VQPDFCharCodeToUnicode::parseCMap1(std::string_view text, int nBits, int depth) {
  const uint64_t maxCode = largestCode(nBits);
  VQPDFCMapTokenizer tok(text);
  std::string_view t1, t2, t3;
  if (!tok.getToken(t1)) return;
  while (tok.getToken(t2)) {
    // Tokens are read as a sliding pair: an operator is matched in t2 with its operand in t1, and
    // any other token just shifts the pair along.
    if (t2 == "usecmap" && !t1.empty() && t1[0] == '/') {
      // Example: /Adobe-Japan1-UCS2 usecmap merges the shared map of Adobe-Japan1.
      std::string region(t1.substr(1));
      // A UCS2 CMap named in full stands for its collection.
      if (region.size() > 5 && region.compare(region.size() - 5, 5, "-UCS2") == 0) region.resize(region.size() - 5);
      if (depth < kMaxUseDepth) {
        if (auto shared = VQPDFMapTool::SharedToUnicodeMap(region)) mergeFrom(*shared);
      }
      if (!tok.getToken(t1)) return;
    } else if (t2 == "beginbfchar") {
      if (!tok.getToken(t1)) return;
      while (t1 != "endbfchar") {
        if (!tok.getToken(t2) || t2 == "endbfchar") break;
        if (isHexToken(t1) && isHexToken(t2)) {
          uint32_t code = 0;
          std::string_view digits = innerDigits(t1);
          // A bare <> source counts as code 0.
          bool ok = t1.size() < 3 ? true : parseCode(digits, &code);
          if (ok && code <= maxCode) addMapping(code, innerDigits(t2), 0);
        }
        if (!tok.getToken(t1)) return;
      }
      if (!tok.getToken(t1)) return;
    } else if (t2 == "beginbfrange") {
      if (!tok.getToken(t1)) return;
      while (true) {
        if (t1 == "endbfrange") break;
        if (!tok.getToken(t2) || t2 == "endbfrange") break;
        if (!tok.getToken(t3) || t3 == "endbfrange") break;
        uint32_t code1 = 0, code2 = 0;
        bool ok = isHexToken(t1) && isHexToken(t2) && parseCode(innerDigits(t1), &code1) &&
                  parseCode(innerDigits(t2), &code2);
        // An array gives each code from code1 upward its own text; items are read to the closing ]
        // even when the code pair failed to parse, so the parser stays in step.
        if (t3 == "[") {
          // 64-bit arithmetic: code1 + k never wraps past 0xFFFFFFFF.
          uint64_t k = 0;
          std::string_view item;
          while (tok.getToken(item) && item != "]") {
            if (ok && !item.empty() && item.back() == '>' && item.front() == '<' && code1 + k <= maxCode)
              addMapping(static_cast<uint32_t>(code1 + k), innerDigits(item), 0);
            ++k;
          }
        } else if (ok && isHexToken(t3)) {
          // Example: <FFFE> <10001> <0041> expands 0xFFFE and 0xFFFF with offsets 0 and 1, then
          // keeps 0x10000..0x10001 as one record with base 0xFFFE, so 0x10001 maps to 0x0041 + 3 =
          // 0x0044.
          uint64_t last = std::min<uint64_t>(code2, maxCode);
          std::string_view digits = innerDigits(t3);
          // 64-bit counter: a range ending at 0xFFFFFFFF must still end.
          for (uint64_t c = code1; c <= last && c <= 0xFFFF; ++c)
            addMapping(static_cast<uint32_t>(c), digits, static_cast<uint32_t>(c - code1));
          if (last > 0xFFFF && last >= code1)
            addHighRange(static_cast<uint32_t>(std::max<uint64_t>(code1, 0x10000)), static_cast<uint32_t>(last), code1,
                         digits);
        }
        if (!tok.getToken(t1)) return;
      }
      if (!tok.getToken(t1)) return;
    } else {
      t1 = t2;
    }
  }
}

int VQPDFCharCodeToUnicode::mapToUnicode(uint32_t code, uint32_t* u, int uSize) const {
  if (code >= kDirectCodes) {
    // Records are searched newest first, so a later range overrides an earlier one on the codes
    // they share.
    for (auto r = high_.rbegin(); r != high_.rend(); ++r) {
      if (code < r->first || code > r->last) continue;
      int n = 0;
      const std::string& d = r->digits;
      if (d.empty()) return 0;
      if (d.size() <= 4) {
        uint32_t v = 0;
        hexNumber(d, &v);
        // A computed unit of 0 is reported as no text, the same as an unmapped code.
        if (v + (code - r->base) == 0 || uSize < 1) return 0;
        u[0] = v + (code - r->base);
        return 1;
      }
      int length = std::min<int>(static_cast<int>(d.size() / 4), kMaxUnits);
      for (int i = 0; i < length && n < uSize; ++i) {
        uint32_t v = 0;
        hexNumber(std::string_view(d).substr(static_cast<size_t>(i) * 4, 4), &v);
        if (i == length - 1) v += code - r->base;
        u[n++] = v;
      }
      return n;
    }
    return 0;
  }
  // Checks run in order: kNothing, then a one-unit direct value, then a multi entry.
  const uint32_t direct = code < map_.size() ? map_[code] : 0;
  if (direct == kNothing) return 0;
  if (direct != 0) {
    if (uSize < 1) return 0;
    u[0] = direct;
    return 1;
  }
  auto it = multiIndex_.find(code);
  if (it == multiIndex_.end()) return 0;
  const Multi& m = multi_[it->second];
  int n = std::min(m.length, uSize);
  for (int i = 0; i < n; ++i) u[i] = units_[m.first + static_cast<size_t>(i)];
  return n < 0 ? 0 : n;
}

bool VQPDFCharCodeToUnicode::givesNothing(uint32_t code) const {
  if (code < kDirectCodes) return code < map_.size() && map_[code] == kNothing;
  for (auto r = high_.rbegin(); r != high_.rend(); ++r)
    if (code >= r->first && code <= r->last) return r->digits.empty();
  return false;
}

uint32_t VQPDFCharCodeToUnicode::spaceCIDCode() const {
  // Relaxed order is used; two first calls at once may both scan and store the same result.
  if (const int64_t known = spaceCode_.load(std::memory_order_relaxed); known >= 0) return static_cast<uint32_t>(known);
  uint32_t found = 0;
  bool seen = false;
  // The lowest direct code wins, and multi entries are searched only when no direct code gives a
  // space; a result of 0 is cached too, so a map without a space is scanned once.
  for (uint32_t c = 0; c < map_.size() && !seen; ++c)
    if (map_[c] == 0x20) found = c, seen = true;
  for (size_t i = 0; i < multi_.size() && !seen; ++i)
    if (multi_[i].length > 0 && units_[multi_[i].first + multi_[i].length - 1] == 0x20)
      found = multi_[i].code, seen = true;
  spaceCode_.store(found, std::memory_order_relaxed);
  return found;
}

}  // namespace vq
