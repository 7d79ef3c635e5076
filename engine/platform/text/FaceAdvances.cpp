/*
 * Keeps a Type 1 face's advances, metrics and traits in a text file in the user's cache folder, so
 * a later process can skip opening the face. The file has a form line, then a face line carrying
 * the font file's stamp, then "M" with six metric bit patterns, "T" with five trait digits, one
 * line per character, and a closing "E". InstalledFaceAdvances reads that file or builds and
 * writes it, and keeps each result in a process-wide map under a mutex. The map is emptied
 * whenever the InstalledFonts generation changes.
 */
#include "platform/text/FaceAdvances.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/files/VQInFull.h"
#include "platform/files/VQTemporarySibling.h"
#include "platform/text/InstalledFacesCache.h"

namespace vq::text {

namespace {

// The table's form; a table of another form is another file (kFilePrefix).
constexpr std::string_view kMagic = "vqpapyrant face advances 3";
constexpr std::string_view kFilePrefix = "face-advances-3-";
// A face maps some tens of thousands of characters at most: a file far
// larger is none of ours, and is not read into memory.
constexpr off_t kLargestTable = off_t{16} << 20;

// The line that names the face and its file's stamp.
std::string faceLine(const InstalledFace& face) {
  // The stamp is part of this line, so a font file changed since the table was written no longer
  // matches, and ReadFaceAdvances refuses the table.
  return "F\t" + face.file + "\t" + std::to_string(face.index) + "\t" + StampSources({face.file}).front().second;
}

// Tab, CR and LF separate fields and lines in the table, so a file name holding one could not be
// read back.
bool holdable(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

}  // namespace

// The binary search relies on advances_ rising strictly by character, which ReadFaceAdvances
// checks. For example, with {0x41, 0x42} held, 0x43 gives kNoGlyph because it lies in the first
// plane, while 0x1F600 gives nullopt.
std::optional<double> FaceAdvances::advance(uint32_t character) const {
  const auto it = std::lower_bound(advances_.begin(), advances_.end(), character,
                                   [](const std::pair<uint32_t, double>& a, uint32_t c) { return a.first < c; });
  if (it != advances_.end() && it->first == character) return it->second;
  if (character <= FontFace::kLastOfFirstPlane) return kNoGlyph;
  return std::nullopt;
}

std::string FaceAdvancesPath(const InstalledFace& face) {
  const std::string folder = UserCacheFolder();
  if (folder.empty()) return "";
  // FNV-1a of the file and the face index: a name of fixed length whatever
  // the file's.
  uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&hash](std::string_view bytes) {
    for (const char c : bytes) {
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
  };
  mix(face.file);
  // The NUL byte separates the two parts, so file "a1" with index 2 and file "a" with index 12
  // hash differently.
  mix(std::string_view("\0", 1));
  mix(std::to_string(face.index));
  std::string hex(16, '0');
  // Fills positions 15 down to 0 one nibble at a time, giving 16 lowercase hex digits padded with
  // zeros.
  for (size_t k = 16; k-- > 0; hash >>= 4) hex[k] = "0123456789abcdef"[hash & 0xF];
  return folder + "/" + std::string(kFilePrefix) + hex;
}

std::optional<FaceAdvances> ReadFaceAdvances(const std::string& path, const InstalledFace& face) {
  if (path.empty()) return std::nullopt;
  const std::optional<std::string> whole = VQReadFileInFull(path, kLargestTable);
  if (!whole) return std::nullopt;
  const std::string& text = *whole;
  std::string_view rest(text);
  // Only lines ended by '\n' are returned, so a file cut inside its last line never yields "E" and
  // is refused.
  const auto nextLine = [&rest](std::string_view& line) {
    const size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line) || line != kMagic) return std::nullopt;
  if (!nextLine(line) || line != faceLine(face)) return std::nullopt;
  // "M" and the six metrics' bits in hexadecimal, "T" and the five traits.
  std::array<uint64_t, 6> metricBits{};
  if (!nextLine(line) || line.substr(0, 2) != "M\t") return std::nullopt;
  line.remove_prefix(2);
  for (size_t k = 0; k < metricBits.size(); ++k) {
    // The first five fields end at a tab and the sixth runs to the end of the line; each is the
    // hexadecimal bit pattern of a double.
    const size_t end = k + 1 < metricBits.size() ? line.find('\t') : line.size();
    if (end == std::string_view::npos) return std::nullopt;
    const auto m = std::from_chars(line.data(), line.data() + end, metricBits[k], 16);
    if (m.ec != std::errc() || m.ptr != line.data() + end || !std::isfinite(std::bit_cast<double>(metricBits[k])))
      return std::nullopt;
    // The min keeps the sixth field, whose end equals the line size, from removing past the end.
    line.remove_prefix(std::min(line.size(), end + 1));
  }
  const FontMetrics metrics{std::bit_cast<double>(metricBits[0]), std::bit_cast<double>(metricBits[1]),
                            std::bit_cast<double>(metricBits[2]), std::bit_cast<double>(metricBits[3]),
                            std::bit_cast<double>(metricBits[4]), std::bit_cast<double>(metricBits[5])};
  // The line must be exactly "T\t" followed by five 0/1 digits, in the order written: bold,
  // italic, monospace, serif, script.
  if (!nextLine(line) || line.size() != 7 || line.substr(0, 2) != "T\t" ||
      line.find_first_not_of("01", 2) != std::string_view::npos)
    return std::nullopt;
  const FontTraits traits{line[2] == '1', line[3] == '1', line[4] == '1', line[5] == '1', line[6] == '1'};
  std::vector<std::pair<uint32_t, double>> advances;
  // The remaining newlines bound the number of entries, the "E" line included.
  advances.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')));
  while (nextLine(line)) {
    if (line == "E") {
      // Written in character order; anything else is no table of ours.
      if (!rest.empty()) return std::nullopt;
      // The check for strictly rising characters also rejects duplicates, which advance's
      // lower_bound would otherwise resolve arbitrarily.
      for (size_t k = 1; k < advances.size(); ++k)
        if (!(advances[k - 1].first < advances[k].first)) return std::nullopt;
      return FaceAdvances(std::move(advances), metrics, traits);
    }
    // "<character>\t<the advance's bits>", both in hexadecimal.
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    uint32_t character = 0;
    uint64_t bits = 0;
    const char* end = line.data() + line.size();
    const auto c = std::from_chars(line.data(), line.data() + tab, character, 16);
    const auto b = std::from_chars(line.data() + tab + 1, end, bits, 16);
    // Both numbers must use their whole field: "41\t3fe0000000000000" passes, while "41x\t…"
    // fails.
    if (c.ec != std::errc() || c.ptr != line.data() + tab || b.ec != std::errc() || b.ptr != end) return std::nullopt;
    // Only the advances of glyphs are written, each finite and not below
    // nought: any other would measure text as no width, or as none at all.
    const double advance = std::bit_cast<double>(bits);
    // Written as !(advance >= 0) so that NaN is rejected as well.
    if (!(advance >= 0) || !std::isfinite(advance)) return std::nullopt;
    advances.emplace_back(character, advance);
  }
  return std::nullopt;  // no end line: cut short
}

bool WriteFaceAdvances(const std::string& path, const InstalledFace& face, const FaceAdvances& table) {
  if (path.empty() || !holdable(face.file)) return false;
  std::string out;
  // About 32 bytes per entry: up to 8 character digits, a tab, up to 16 bit digits and a newline
  // make at most 26.
  out.reserve(32 * table.advances().size() + 256);
  out.append(kMagic);
  out += '\n';
  out += faceLine(face);
  out += '\n';
  char buffer[40];
  const FontMetrics& m = table.metrics();
  out += "M";
  for (const double v : {m.ascender, m.descender, m.leading, m.capHeight, m.xHeight, m.italicAngle}) {
    out += '\t';
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<uint64_t>(v), 16).ptr);
  }
  out += "\nT\t";
  const FontTraits& t = table.traits();
  for (const bool v : {t.bold, t.italic, t.monospace, t.serif, t.script}) out += v ? '1' : '0';
  out += '\n';
  for (const auto& [character, advance] : table.advances()) {
    // A uint32_t takes at most 8 hex digits. The remaining 24 of the 40 bytes hold the tab, 16
    // digits and the newline.
    char* at = std::to_chars(buffer, buffer + 16, character, 16).ptr;
    *at++ = '\t';
    at = std::to_chars(at, buffer + sizeof buffer, std::bit_cast<uint64_t>(advance), 16).ptr;
    *at++ = '\n';
    out.append(buffer, at);
  }
  out += "E\n";
  std::error_code ec;
  // A failure here is ignored; creating the temporary file then fails and returns false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  int fd = -1;
  std::optional<VQTemporarySibling> temporary = VQTemporarySibling::file(path, &fd);
  if (!temporary) return false;
  const bool written =
      VQMoveInFull(out.size(), [&](size_t done) { return ::write(fd, out.data() + done, out.size() - done); });
  const bool closed = ::close(fd) == 0;
  // The table replaces the file at path only if every byte was written and the close succeeded.
  return written && closed && temporary->renameTo(path);
}

std::shared_ptr<const FaceAdvances> InstalledFaceAdvances(const InstalledFace& face) {
  static std::mutex mutex;
  static auto* const tables = new std::map<std::pair<std::string, int>, std::shared_ptr<const FaceAdvances>>;
  static unsigned tablesGeneration = 0;
  const auto key = std::make_pair(face.file, face.index);
  // The generation is read before the lock. A table built while the fonts changed is returned but
  // not kept.
  const unsigned generation = InstalledFonts::generation();
  {
    std::lock_guard lock(mutex);
    if (generation != tablesGeneration) {
      tables->clear();
      tablesGeneration = generation;
    }
    if (auto it = tables->find(key); it != tables->end()) return it->second;
  }
  const std::string path = FaceAdvancesPath(face);
  std::shared_ptr<const FaceAdvances> table;
  // A null result, for a face that is not Type 1 or cannot load, is kept too, so the face is not
  // probed again until the generation changes.
  if (auto read = ReadFaceAdvances(path, face)) {
    table = std::make_shared<const FaceAdvances>(std::move(*read));
  } else if (const auto loaded = InstalledFonts::load(face); loaded && loaded->isType1()) {
    table = std::make_shared<const FaceAdvances>(loaded->characterAdvances(), loaded->metrics(), loaded->traits());
    // A failed write is ignored: the table still serves this process and is built again in the
    // next one.
    WriteFaceAdvances(path, face, *table);
  }
  std::lock_guard lock(mutex);
  if (generation != tablesGeneration) return table;
  return tables->emplace(key, table).first->second;
}

std::optional<FontMetrics> InstalledFaceMetrics(const InstalledFace& face) {
  // A face with no table, such as one that is not Type 1, is loaded here to give its metrics.
  if (const auto table = InstalledFaceAdvances(face)) return table->metrics();
  if (const auto loaded = InstalledFonts::load(face)) return loaded->metrics();
  return std::nullopt;
}

std::optional<FontTraits> InstalledFaceTraits(const InstalledFace& face) {
  if (const auto table = InstalledFaceAdvances(face)) return table->traits();
  if (const auto loaded = InstalledFonts::load(face)) return loaded->traits();
  return std::nullopt;
}

}  // namespace vq::text
