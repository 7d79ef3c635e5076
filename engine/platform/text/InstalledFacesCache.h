#pragma once
// A record of the installed fonts kept between processes. Listing the
// installed fonts through fontconfig parses every configuration file first,
// which costs a short conversion more than the conversion itself; the list,
// the families fontconfig shows the names asked so far in, and the faces
// that stood in for the characters asked so far are written to the user's
// cache folder with a stamp (modification time and size) of
// every file and folder they came from, and read back while every stamp
// still holds and the key (what selects the configuration: the environment
// and the library's version) is the same.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/InstalledFonts.h"

namespace vq::text {

struct InstalledFontsRecord {
  // Shared with the list of installed faces the process makes of them,
  // which then copies none of them.
  std::shared_ptr<const std::vector<InstalledFace>> faces;
  // A font name -> the family fontconfig shows it in (nullopt: none).
  std::map<std::string, std::optional<std::string>> substitutes;
  // The files and folders the record came from, each with its stamp.
  std::vector<std::pair<std::string, std::string>> stamps;
  // A character -> the face that stands in for a font lacking it (nullopt:
  // none has it), as answered in this process or taken from `kept`.
  std::map<uint32_t, std::optional<InstalledFace>> covering;
  // The answers for characters a record file held, each taken apart only
  // when it is asked for (CoveringAnswer): a record keeps every character
  // asked on the machine, hundreds after a text of ideographs, and a
  // conversion asks for few. An answer in `covering` stands over one here.
  struct KeptAnswer {
    uint32_t character = 0;
    // The face's fields in `keptText`; none when no face has the character.
    size_t offset = 0, length = 0;
    bool none = false;
  };
  std::string keptText;
  std::vector<KeptAnswer> kept;  // by character, each once
};

// The record's answer for a character, taken into `covering` from `kept`
// when it is there; nullptr when the record holds none.
const std::optional<InstalledFace>* CoveringAnswer(InstalledFontsRecord& record, uint32_t character);

// Every answer for a character the record holds, from `covering` and `kept`.
std::map<uint32_t, std::optional<InstalledFace>> AllCoveringAnswers(const InstalledFontsRecord& record);

// The program's folder in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache); empty when there is no such folder to use.
std::string UserCacheFolder();

// The record's file in that folder; empty when there is none.
std::string InstalledFacesCachePath();

// Stamps files and folders (present or not) as they are now.
std::vector<std::pair<std::string, std::string>> StampSources(const std::vector<std::string>& paths);

// The record at `path`, when it was written under `key` and none of its
// stamped paths has changed (appeared, gone, modified); nullopt otherwise,
// or when the file is unreadable or malformed.
std::optional<InstalledFontsRecord> ReadInstalledFacesCache(const std::string& path, const std::string& key);

// Writes the record with the stamps it holds. Written to a temporary name
// and renamed, so readers see a whole record or the previous one; false when
// it cannot be written or a name cannot be held (a tab or a line break).
bool WriteInstalledFacesCache(const std::string& path, const std::string& key, const InstalledFontsRecord& record);

}  // namespace vq::text
