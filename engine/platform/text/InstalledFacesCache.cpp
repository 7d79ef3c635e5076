#include "platform/text/InstalledFacesCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/files/VQInFull.h"
#include "platform/files/VQTemporarySibling.h"

namespace vq::text {

namespace {

// The record's form: a reader of another form would take a record of this
// one for damaged and make its own in its place, so each form has a file of
// its own (kFileName).
constexpr const char* kMagic = "vqpapyrant installed faces 3";
constexpr const char* kFileName = "installed-faces-3";
// A record of every face of a large font collection is some megabytes: a
// file far larger is none of ours, and is not read into memory.
constexpr off_t kLargestRecord = off_t{256} << 20;

// "<mtime ns> <size>" of a path as it is now; "absent" when it is not there.
std::string stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "absent";
  const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return std::to_string(ns) + " " + std::to_string(static_cast<long long>(st.st_size));
}

bool holdable(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

// Splits a line at its tabs into at most `most` fields; answers how many it
// has (more than `most` when there are more).
size_t splitTabs(std::string_view line, std::string_view* fields, size_t most) {
  size_t count = 0;
  for (;;) {
    const size_t tab = line.find('\t');
    if (count < most) fields[count] = line.substr(0, tab);
    ++count;
    if (tab == std::string_view::npos) return count;
    line.remove_prefix(tab + 1);
  }
}

// A face index; false when the field is not one.
bool indexFromField(std::string_view number, int& index) {
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
  return !number.empty() && error == std::errc() && end == number.data() + number.size() && index >= 0 &&
         index <= 0xFFFF;
}

// How many fields a face is written in.
constexpr size_t kFaceFields = 7;

// A face's fields (family, style, full name, PostScript name, file, index,
// word processors' family); false when its index is not one.
bool faceFromFields(const std::string_view* fields, InstalledFace& f) {
  int index = 0;
  if (!indexFromField(fields[5], index)) return false;
  f.family = fields[0];
  f.style = fields[1];
  f.fullName = fields[2];
  f.postScriptName = fields[3];
  f.file = fields[4];
  f.index = index;
  f.wordFamily = fields[6];
  return true;
}

// A kept answer's face, taken apart from the record's text.
std::optional<InstalledFace> keptFace(const InstalledFontsRecord& record, const InstalledFontsRecord::KeptAnswer& k) {
  if (k.none) return std::nullopt;
  std::string_view fields[kFaceFields];
  InstalledFace f;
  // Its fields were counted and its index read as the record was.
  splitTabs(std::string_view(record.keptText).substr(k.offset, k.length), fields, kFaceFields);
  faceFromFields(fields, f);
  return f;
}

}  // namespace

const std::optional<InstalledFace>* CoveringAnswer(InstalledFontsRecord& record, uint32_t character) {
  if (auto it = record.covering.find(character); it != record.covering.end()) return &it->second;
  const auto k = std::lower_bound(record.kept.begin(), record.kept.end(), character,
                                  [](const auto& kept, uint32_t c) { return kept.character < c; });
  if (k == record.kept.end() || k->character != character) return nullptr;
  return &record.covering.emplace(character, keptFace(record, *k)).first->second;
}

std::map<uint32_t, std::optional<InstalledFace>> AllCoveringAnswers(const InstalledFontsRecord& record) {
  std::map<uint32_t, std::optional<InstalledFace>> all = record.covering;
  for (const auto& k : record.kept)
    if (!all.count(k.character)) all.emplace(k.character, keptFace(record, k));
  return all;
}

std::string UserCacheFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home == '/') base = std::string(home) + "/.cache";
  if (base.empty()) return "";
  return base + "/vqpapyrant";
}

std::string InstalledFacesCachePath() {
  const std::string folder = UserCacheFolder();
  if (folder.empty()) return "";
  return folder + "/" + kFileName;
}

std::vector<std::pair<std::string, std::string>> StampSources(const std::vector<std::string>& paths) {
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(paths.size());
  for (const auto& path : paths) out.emplace_back(path, stampOf(path));
  return out;
}

std::optional<InstalledFontsRecord> ReadInstalledFacesCache(const std::string& path, const std::string& key) {
  // Read whole and taken apart in place: every conversion that names a font
  // reads this record, and it grows with the fonts installed.
  std::optional<std::string> whole = VQReadFileInFull(path, kLargestRecord);
  if (!whole) return std::nullopt;
  const std::string& text = *whole;
  std::string_view rest(text);
  auto nextLine = [&rest](std::string_view& line) {
    if (rest.empty()) return false;
    const size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line) || line != kMagic) return std::nullopt;
  if (!nextLine(line) || line.substr(0, 2) != "K\t" || line.substr(2) != key) return std::nullopt;
  InstalledFontsRecord record;
  size_t lines = 0;
  for (const char *at = rest.data(), *end = at + rest.size();
       (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) != nullptr; ++at)
    ++lines;
  std::vector<InstalledFace> faces;
  faces.reserve(lines);
  bool ended = false;
  std::string_view fields[kFaceFields + 2];
  // A character's code point; false when the field is not one.
  const auto characterAt = [&fields](uint32_t& character) {
    const std::string_view number = fields[1];
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), character);
    return !number.empty() && error == std::errc() && end == number.data() + number.size() && character <= 0x10FFFF;
  };
  while (nextLine(line)) {
    const size_t count = splitTabs(line, fields, kFaceFields + 2);
    const std::string_view kind = fields[0];
    if (kind == "S" && count == 3) {
      const std::string source(fields[2]);
      if (stampOf(source) != fields[1]) return std::nullopt;
      record.stamps.emplace_back(source, std::string(fields[1]));
    } else if (kind == "F" && count == kFaceFields + 1) {
      InstalledFace f;
      if (!faceFromFields(fields + 1, f)) return std::nullopt;
      faces.push_back(std::move(f));
    } else if (kind == "C" && count == kFaceFields + 2) {
      // Checked whole now, taken apart when asked for.
      uint32_t character = 0;
      int index = 0;
      if (!characterAt(character) || !indexFromField(fields[7], index)) return std::nullopt;
      const size_t offset = static_cast<size_t>(fields[2].data() - text.data());
      record.kept.push_back({character, offset, static_cast<size_t>(line.data() + line.size() - fields[2].data())});
    } else if (kind == "U" && count == 2) {
      uint32_t character = 0;
      if (!characterAt(character)) return std::nullopt;
      record.kept.push_back({character, 0, 0, true});
    } else if (kind == "A" && count == 3) {
      record.substitutes[std::string(fields[1])] = std::string(fields[2]);
    } else if (kind == "N" && count == 2) {
      record.substitutes[std::string(fields[1])] = std::nullopt;
    } else if (kind == "E" && count == 1) {
      ended = true;
      break;
    } else {
      return std::nullopt;
    }
  }
  // A record cut short (a full disk) is no record.
  if (!ended) return std::nullopt;
  // Written in order, each once; a record written otherwise keeps the last
  // answer for a character, as it stood read in turn.
  auto& kept = record.kept;
  const auto byCharacter = [](const auto& a, const auto& b) { return a.character < b.character; };
  if (std::adjacent_find(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.character >= b.character; }) != kept.end()) {
    std::stable_sort(kept.begin(), kept.end(), byCharacter);
    std::vector<InstalledFontsRecord::KeptAnswer> once;
    for (const auto& k : kept) {
      if (!once.empty() && once.back().character == k.character) once.back() = k;
      else once.push_back(k);
    }
    kept = std::move(once);
  }
  record.faces = std::make_shared<const std::vector<InstalledFace>>(std::move(faces));
  record.keptText = std::move(*whole);
  return record;
}

bool WriteInstalledFacesCache(const std::string& path, const std::string& key, const InstalledFontsRecord& record) {
  if (path.empty() || !holdable(key)) return false;
  std::ostringstream out;
  out << kMagic << '\n' << "K\t" << key << '\n';
  for (const auto& [source, stamp] : record.stamps) {
    if (!holdable(source) || !holdable(stamp)) return false;
    out << "S\t" << stamp << '\t' << source << '\n';
  }
  const auto writeFace = [&out](const InstalledFace& f) {
    for (const std::string* s : {&f.family, &f.style, &f.fullName, &f.postScriptName, &f.file, &f.wordFamily})
      if (!holdable(*s)) return false;
    out << f.family << '\t' << f.style << '\t' << f.fullName << '\t' << f.postScriptName << '\t' << f.file << '\t'
        << f.index << '\t' << f.wordFamily << '\n';
    return true;
  };
  for (const auto& f : record.faces ? *record.faces : std::vector<InstalledFace>()) {
    out << "F\t";
    if (!writeFace(f)) return false;
  }
  for (const auto& [name, family] : record.substitutes) {
    if (!holdable(name) || (family && !holdable(*family))) return false;
    if (family) out << "A\t" << name << '\t' << *family << '\n';
    else out << "N\t" << name << '\n';
  }
  for (const auto& [character, face] : AllCoveringAnswers(record)) {
    if (!face) {
      out << "U\t" << character << '\n';
      continue;
    }
    out << "C\t" << character << '\t';
    if (!writeFace(*face)) return false;
  }
  out << "E\n";
  std::error_code ec;
  const std::filesystem::path target(path);
  std::filesystem::create_directories(target.parent_path(), ec);
  // Written under a new name of its own and renamed: a reader sees the
  // whole record or none, and a link standing where a foreseeable name
  // would be is never written through.
  int fd = -1;
  std::optional<VQTemporarySibling> temporary = VQTemporarySibling::file(path, &fd);
  if (!temporary) return false;
  const std::string text = out.str();
  const bool written =
      VQMoveInFull(text.size(), [&](size_t done) { return ::write(fd, text.data() + done, text.size() - done); });
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || !temporary->renameTo(path)) return false;
  return true;
}

}  // namespace vq::text
