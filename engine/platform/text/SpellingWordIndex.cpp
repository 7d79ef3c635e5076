#include "platform/text/SpellingWordIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/files/VQInFull.h"
#include "platform/files/VQTemporarySibling.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq::text {

namespace {

// Affix file settings whose reach the index knows: those of suggestions
// only, the input conversion, compounds made by rules, and affixes.
constexpr std::string_view kKnownSettings[] = {"SET",         "TRY",       "KEY",   "REP",         "MAP",
                                               "NOSUGGEST",   "WORDCHARS", "ICONV", "COMPOUNDMIN", "ONLYINCOMPOUND",
                                               "COMPOUNDRULE"};

// Longer words are asked of the whole list (the library refuses words of
// some hundreds of bytes; the pieces of a long one are many).
constexpr size_t kLongestWord = 100;

// A character as every case form of it compares: small letters, and a
// letter outside ASCII whose capital or small form is an ASCII letter (the
// dotted capital I, the dotless i, the long s, the Kelvin sign) as that
// letter.
char32_t smallASCII(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
char32_t caseless(char32_t c) {
  if (c < 0x80) return smallASCII(static_cast<unsigned char>(c));
  const auto& icu = text::icu();
  const auto lower = static_cast<char32_t>(icu.u_tolower(static_cast<UChar32>(c)));
  if (lower < 0x80) return lower;
  const auto upper = static_cast<char32_t>(icu.u_toupper(static_cast<UChar32>(c)));
  if (upper < 0x80) return smallASCII(static_cast<unsigned char>(upper));
  return lower;
}

// The hash of a piece of ASCII text in small letters, eight bytes at a
// time, 32 bits of it kept in the table: two pieces of one hash only make
// the index read a few entries more. `bytes` may be read up to `limit`.
uint64_t wordOf(const unsigned char* bytes, size_t n, const unsigned char* limit) {
  uint64_t w = 0;
  if (static_cast<size_t>(limit - bytes) >= 8) {
    std::memcpy(&w, bytes, 8);
    if (n < 8) w &= (uint64_t{1} << (8 * n)) - 1;
  } else {
    for (size_t k = 0; k < n; ++k) w |= uint64_t{bytes[k]} << (8 * k);
  }
  return w;
}
// ASCII capitals of eight bytes in small letters.
uint64_t smallLetters(uint64_t w) {
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t fromA = w + 0x3f3f3f3f3f3f3f3full, pastZ = w + 0x2525252525252525ull;
  return w | (((fromA & ~pastZ) & kHigh) >> 2);
}
uint32_t pieceHash(const unsigned char* bytes, size_t n, const unsigned char* limit) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  for (size_t k = 0; k < n; k += 8) {
    h = (h ^ smallLetters(wordOf(bytes + k, std::min<size_t>(8, n - k), limit))) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return static_cast<uint32_t>(h ^ (h >> 29));
}

// Bytes of a line of the list: what the index does not follow, and bytes
// outside ASCII.
constexpr uint8_t kRefused = 1, kOutside = 2;
struct ByteClasses {
  uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int c = 0x80; c < 256; ++c) of[c] = kOutside;
    of[static_cast<unsigned char>(' ')] = of[static_cast<unsigned char>('\t')] = kRefused;
    of[static_cast<unsigned char>('\\')] = of[static_cast<unsigned char>('\r')] = kRefused;
  }
};
constexpr ByteClasses kByteClasses;

// A line of the list from `at`: where it ends, its first '/' after its
// first byte (0 for none), and its bytes' classes. Eight bytes at a time
// where eight can be read: a byte whose value is `c` is one whose
// difference from it is zero.
struct LineScan {
  size_t end = 0, slash = 0;
  uint8_t classes = 0;
};
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full, kOnes = 0x0101010101010101ull;
uint64_t zeroBytes(uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); }
uint64_t bytesOf(uint64_t w, unsigned char c) { return zeroBytes(w ^ (kOnes * c)); }
LineScan scanLine(const unsigned char* bytes, size_t at, size_t size) {
  LineScan scan;
  size_t k = at;
  for (; k + 8 <= size; k += 8) {
    uint64_t w = 0;
    std::memcpy(&w, bytes + k, 8);
    const uint64_t newline = bytesOf(w, '\n');
    // The bytes before the line's end, by their high bits.
    const uint64_t in = newline ? ((newline & (~newline + 1)) >> 7) - 1 : ~uint64_t{0};
    const uint64_t high = 0x8080808080808080ull & in;
    if ((bytesOf(w, ' ') | bytesOf(w, '\t') | bytesOf(w, '\\') | bytesOf(w, '\r')) & high) scan.classes |= kRefused;
    if (w & high) scan.classes |= kOutside;
    if (!scan.slash) {
      uint64_t slash = bytesOf(w, '/') & high;
      if (k == at) slash &= ~uint64_t{0x80};
      if (slash) scan.slash = k + static_cast<size_t>(__builtin_ctzll(slash)) / 8;
    }
    if (newline) {
      scan.end = k + static_cast<size_t>(__builtin_ctzll(newline)) / 8;
      return scan;
    }
  }
  for (; k < size && bytes[k] != '\n'; ++k) {
    scan.classes |= kByteClasses.of[bytes[k]];
    if (bytes[k] == '/' && !scan.slash && k > at) scan.slash = k;
  }
  scan.end = k;
  return scan;
}

// The caseless characters of a UTF-8 text.
void caselessOf(std::string_view text, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(caseless(b));
      ++i;
      continue;
    }
    char32_t c = 0;
    const size_t n = decodeUTF8At(text, i, &c);
    out.push_back(caseless(c));
    i += std::max<size_t>(n, 1);
  }
}

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool isNumber(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The kept index's file: its name, the form of its contents (a reader of
// another form finds another head and makes its own), and its head.
constexpr const char* kCacheName = "spelling-index-1-";
// Lists shorter than this are indexed anew (in a fraction of a millisecond).
constexpr size_t kKeptFrom = 128 * 1024;
constexpr char kCacheMagic[16] = "vq spelling ix1";
struct KeptHead {
  char magic[16];
  uint64_t keySize, lines, always, cores;
};

// What the index is made of, as the files are now: a changed, replaced or
// moved file (another device, inode, size or time) makes another key.
std::string keyOf(const std::filesystem::path& aff, const std::filesystem::path& dic) {
  std::string key;
  for (const auto* path : {&aff, &dic}) {
    struct stat st {};
    if (::stat(path->c_str(), &st) != 0) return "";
    key += path->string() + '\n' + std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
           std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_ctim.tv_sec) + '.' +
           std::to_string(st.st_ctim.tv_nsec) + '\n';
  }
  return key;
}

}  // namespace

std::unique_ptr<SpellingWordIndex> SpellingWordIndex::open(const std::filesystem::path& aff,
                                                           const std::filesystem::path& dic,
                                                           const std::filesystem::path& cacheFolder) {
  std::unique_ptr<SpellingWordIndex> index(new SpellingWordIndex());
  // The affix file is read every time: it is short, and says whether the
  // index can follow the dictionary at all.
  if (!index->readAffixes(aff) || !index->mapList(dic)) return nullptr;
  // A short list is indexed in less time than a kept index is read. The
  // files are named as they are, not by a link to them: a dictionary under
  // several names has one kept index.
  std::string key;
  std::filesystem::path kept;
  if (!cacheFolder.empty() && index->list_.size >= kKeptFrom) {
    std::error_code error;
    const std::filesystem::path realAff = std::filesystem::canonical(aff, error);
    const std::filesystem::path realDic = error ? std::filesystem::path() : std::filesystem::canonical(dic, error);
    if (!error) {
      key = keyOf(realAff, realDic);
      kept = CachePath(cacheFolder, realDic);
    }
  }
  if (!key.empty() && index->readKept(kept, key)) return index;
  if (!index->build()) return nullptr;
  if (!key.empty()) index->keep(kept, key);
  return index;
}

std::filesystem::path SpellingWordIndex::CachePath(const std::filesystem::path& cacheFolder,
                                                   const std::filesystem::path& dic) {
  // Named after the list, and told apart from a list of that name in
  // another folder by its path's hash.
  const std::string path = dic.string();
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : path) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return cacheFolder / (std::string(kCacheName) + dic.stem().string() + "-" + hex);
}

bool SpellingWordIndex::readKept(const std::filesystem::path& path, const std::string& key) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto readExactly = [fd](void* into, size_t n) {
    return VQMoveInFull(n, [&](size_t done) { return ::read(fd, static_cast<char*>(into) + done, n - done); });
  };
  KeptHead head{};
  if (!readExactly(&head, sizeof head) || std::memcmp(head.magic, kCacheMagic, sizeof head.magic) != 0 ||
      head.keySize != key.size())
    return false;
  std::string keptKey(key.size(), '\0');
  if (!readExactly(keptKey.data(), keptKey.size()) || keptKey != key) return false;
  // Counts the list bounds and the file's own size confirms, before
  // anything is made of them.
  if (head.lines > list_.size || head.always > head.lines || head.cores > head.lines) return false;
  const uint64_t expected =
      sizeof head + head.keySize + 4 * (head.lines + head.always + kBuckets + 1) + sizeof(Core) * head.cores;
  if (static_cast<uint64_t>(st.st_size) != expected) return false;
  lineStart_.resize(head.lines);
  always_.resize(head.always);
  bucketStart_.resize(kBuckets + 1);
  cores_.resize(head.cores);
  bool sound = readExactly(lineStart_.data(), 4 * lineStart_.size()) &&
               readExactly(always_.data(), 4 * always_.size()) &&
               readExactly(bucketStart_.data(), 4 * bucketStart_.size()) &&
               readExactly(cores_.data(), sizeof(Core) * cores_.size());
  // A damaged file is read as no index at all: every line and bucket must
  // lie where the list and the cores have them.
  sound = sound && bucketStart_.front() == 0 && bucketStart_.back() == cores_.size();
  for (size_t b = 0; sound && b < kBuckets; ++b) sound = bucketStart_[b] <= bucketStart_[b + 1];
  for (size_t i = 0; sound && i < lineStart_.size(); ++i)
    sound = lineStart_[i] < list_.size && (i == 0 || lineStart_[i - 1] < lineStart_[i]);
  for (size_t i = 0; sound && i < always_.size(); ++i) sound = always_[i] < lineStart_.size();
  for (size_t i = 0; sound && i < cores_.size(); ++i) sound = cores_[i].line < lineStart_.size();
  if (!sound) {
    // Made anew in their place.
    lineStart_.clear();
    always_.clear();
    bucketStart_.clear();
    cores_.clear();
    return false;
  }
  taken_.assign(lineStart_.size(), 0);
  return true;
}

void SpellingWordIndex::keep(const std::filesystem::path& path, const std::string& key) const {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // Written under a new name of its own and renamed: a reader sees the
  // whole file or none. The name is made afresh (never opened through a
  // link standing there) and no other writer, of this process or another,
  // writes into it; a process that ends meanwhile leaves none behind.
  int fd = -1;
  std::optional<VQTemporarySibling> temporary = VQTemporarySibling::file(path.string(), &fd);
  if (!temporary) return;
  KeptHead head{};
  std::memcpy(head.magic, kCacheMagic, sizeof head.magic);
  head.keySize = key.size();
  head.lines = lineStart_.size();
  head.always = always_.size();
  head.cores = cores_.size();
  const auto writeAll = [fd](const void* from, size_t n) {
    return VQMoveInFull(n, [&](size_t done) { return ::write(fd, static_cast<const char*>(from) + done, n - done); });
  };
  const bool written =
      writeAll(&head, sizeof head) && writeAll(key.data(), key.size()) &&
      writeAll(lineStart_.data(), 4 * lineStart_.size()) && writeAll(always_.data(), 4 * always_.size()) &&
      writeAll(bucketStart_.data(), 4 * bucketStart_.size()) && writeAll(cores_.data(), sizeof(Core) * cores_.size());
  const bool closed = ::close(fd) == 0;
  if (written && closed) temporary->renameTo(path.string());
}

bool SpellingWordIndex::readAffixes(const std::filesystem::path& aff) {
  std::ifstream in(aff, std::ios::binary);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string_view> t = tokens(line);
    if (t.empty() || t[0].front() == '#') continue;
    if (t[0] == "PFX" || t[0] == "SFX") {
      // "SFX flag Y 3" heads the flag's affixes; "SFX flag strip append
      // condition" is one of them. Flags of more than a byte, continuation
      // classes and morphological fields are not followed.
      if (t.size() < 2 || t[1].size() != 1) return false;
      if (t.size() == 4 && (t[2] == "Y" || t[2] == "N") && isNumber(t[3])) continue;
      if (t.size() != 5 || t[3].find('/') != std::string_view::npos) return false;
      const size_t strip = t[2] == "0" ? 0 : utf8CharacterCount(t[2]);
      if (strip > 255) return false;
      uint8_t& longest = (t[0] == "PFX" ? prefixStrip_ : suffixStrip_)[static_cast<unsigned char>(t[1][0])];
      longest = std::max(longest, static_cast<uint8_t>(strip));
      uint8_t& ofAll = t[0] == "PFX" ? longestPrefixStrip_ : longestSuffixStrip_;
      ofAll = std::max(ofAll, longest);
      continue;
    }
    if (std::find(std::begin(kKnownSettings), std::end(kKnownSettings), t[0]) == std::end(kKnownSettings)) return false;
    if (t[0] == "SET" && (t.size() != 2 || t[1] != "UTF-8")) return false;
    // "ICONV from to": a word holding the start of a pattern is asked of the
    // whole list.
    if (t[0] == "ICONV" && t.size() == 3 && !t[1].empty()) {
      char32_t first = 0;
      decodeUTF8At(t[1], 0, &first);
      converted_.push_back(first);
    }
  }
  return true;
}

SpellingWordIndex::Mapping::~Mapping() {
  if (data) munmap(const_cast<char*>(data), size);
}

bool SpellingWordIndex::mapList(const std::filesystem::path& dic) {
  const int fd = ::open(dic.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  void* data = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < UINT32_MAX)
    data = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (data == MAP_FAILED) return false;
  list_.data = static_cast<const char*>(data);
  list_.size = static_cast<size_t>(st.st_size);
  return true;
}

bool SpellingWordIndex::build() {
  const char* const base = list_.data;
  const size_t size = list_.size;
  // The first line counts the entries.
  const char* firstEnd = static_cast<const char*>(std::memchr(base, '\n', size));
  if (!firstEnd || !isNumber(std::string_view(base, firstEnd - base))) return false;
  const size_t counted = std::min<size_t>(std::strtoul(base, nullptr, 10), size);

  lineStart_.reserve(counted);
  std::vector<Core> cores;
  cores.reserve(counted);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(base);
  const unsigned char* const limit = bytes + size;
  for (size_t at = firstEnd - base + 1; at < size;) {
    // Plain lines only: no morphological fields, escapes or blank lines.
    const LineScan scan = scanLine(bytes, at, size);
    const size_t lineEnd = scan.end;
    size_t stemEnd = scan.slash;
    const uint8_t classes = scan.classes;
    if (lineEnd == at || (classes & kRefused)) return false;
    if (!stemEnd) stemEnd = lineEnd;
    uint8_t prefixStrip = 0, suffixStrip = 0;
    for (size_t k = stemEnd + 1; k < lineEnd; ++k) {
      prefixStrip = std::max(prefixStrip, prefixStrip_[bytes[k]]);
      suffixStrip = std::max(suffixStrip, suffixStrip_[bytes[k]]);
    }
    const auto line = static_cast<uint32_t>(lineStart_.size());
    lineStart_.push_back(static_cast<uint32_t>(at));
    const size_t stemStart = at;
    at = lineEnd + 1;
    // The core: the caseless stem without the entry's longest strips. A
    // line outside ASCII (its flags may be, which only reads it always) is
    // read always.
    if ((classes & kOutside) || prefixStrip + suffixStrip >= stemEnd - stemStart) {
      always_.push_back(line);
      continue;
    }
    cores.push_back(
        {pieceHash(bytes + stemStart + prefixStrip, stemEnd - suffixStrip - stemStart - prefixStrip, limit), line});
  }
  // The cores by the high bits of their hash, each bucket's together.
  bucketStart_.assign(kBuckets + 1, 0);
  for (const auto& core : cores) ++bucketStart_[(core.hash >> kBucketShift) + 1];
  for (size_t b = 0; b < kBuckets; ++b) bucketStart_[b + 1] += bucketStart_[b];
  cores_.resize(cores.size());
  {
    std::vector<uint32_t> next(bucketStart_.begin(), bucketStart_.end() - 1);
    for (const auto& core : cores) cores_[next[core.hash >> kBucketShift]++] = core;
  }
  taken_.assign(lineStart_.size(), 0);
  return true;
}

template <class Visit>
void SpellingWordIndex::linesOfCoresIn(std::u32string_view text, size_t fromAtMost, size_t toAtLeast,
                                       Visit&& visit) const {
  // Pieces made of ASCII characters: the cores indexed are.
  std::string ascii(text.size() + 8, '\0');
  for (size_t k = 0; k < text.size(); ++k) ascii[k] = static_cast<char>(text[k] < 0x80 ? text[k] : 0);
  const auto* const bytes = reinterpret_cast<const unsigned char*>(ascii.data());
  for (size_t i = 0; i < text.size() && i <= fromAtMost; ++i)
    for (size_t j = i; j < text.size() && text[j] < 0x80; ++j) {
      if (j + 1 < toAtLeast) continue;
      const uint32_t key = pieceHash(bytes + i, j + 1 - i, bytes + ascii.size());
      const size_t bucket = key >> kBucketShift;
      for (size_t k = bucketStart_[bucket]; k < bucketStart_[bucket + 1]; ++k)
        if (cores_[k].hash == key) visit(cores_[k].line);
    }
}

std::string_view SpellingWordIndex::stemOf(uint32_t line) const {
  const size_t at = lineStart_[line];
  size_t end = at + 1;
  while (end < list_.size && list_.data[end] != '\n' && list_.data[end] != '/') ++end;
  return {list_.data + at, end - at};
}

void SpellingWordIndex::take(uint32_t line, std::vector<uint32_t>& taken) {
  taken_[line] = 1;
  ++takenCount_;
  taken.push_back(line);
}

void SpellingWordIndex::takeGroup(uint32_t line, std::vector<uint32_t>& taken) {
  if (taken_[line]) return;
  // Its group: the entries of its caseless stem, each reached by a piece of
  // it (a core) or read always.
  std::u32string stem, other;
  caselessOf(stemOf(line), stem);
  const auto takeIfSame = [&](uint32_t candidate) {
    if (taken_[candidate]) return;
    caselessOf(stemOf(candidate), other);
    if (other != stem) return;
    take(candidate, taken);
  };
  takeIfSame(line);
  // The others' cores: their stem without at most the longest strips.
  linesOfCoresIn(stem, longestPrefixStrip_, stem.size() - std::min<size_t>(stem.size(), longestSuffixStrip_),
                 takeIfSame);
}

void SpellingWordIndex::emit(std::vector<uint32_t>& taken, Lines& out) const {
  std::sort(taken.begin(), taken.end());
  for (const uint32_t line : taken) {
    const size_t start = lineStart_[line];
    const char* end = static_cast<const char*>(std::memchr(list_.data + start, '\n', list_.size - start));
    out.text.append(list_.data + start, (end ? static_cast<size_t>(end - list_.data) : list_.size) - start);
    out.text.push_back('\n');
    ++out.count;
  }
}

SpellingWordIndex::Lines SpellingWordIndex::always() {
  std::vector<uint32_t> taken;
  for (const uint32_t line : always_) takeGroup(line, taken);
  // Entries outside ASCII are related by case forms the index does not
  // compare: they are all read in this one part.
  for (const uint32_t line : always_)
    if (!taken_[line]) take(line, taken);
  Lines out;
  emit(taken, out);
  return out;
}

bool SpellingWordIndex::reach(const std::vector<std::string>& words, Lines& out, size_t needed) {
  std::u32string folded;
  std::vector<uint32_t> taken;
  // What the input conversion turns into other characters, and the
  // library's XML questions, are asked of the whole list.
  const auto inParts = [&](const std::string& word) {
    for (size_t i = 0; i < word.size();) {
      char32_t c = 0;
      const size_t n = decodeUTF8At(word, i, &c);
      if (c == U'<' || converted_.find(c) != std::u32string::npos) return false;
      i += std::max<size_t>(n, 1);
    }
    caselessOf(word, folded);
    return folded.size() <= kLongestWord;
  };
  for (size_t k = 0; k < words.size(); ++k) {
    if (!inParts(words[k])) {
      if (k < needed) return false;
      continue;
    }
    linesOfCoresIn(folded, folded.size(), 0, [&](uint32_t line) { takeGroup(line, taken); });
  }
  emit(taken, out);
  return true;
}

}  // namespace vq::text
