#include "platform/text/InstalledFonts.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include <fontconfig/fontconfig.h>

#include "platform/text/InstalledFacesCache.h"

namespace vq::text {

namespace {

struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

std::string patternString(FcPattern* p, const char* object) {
  FcChar8* v = nullptr;
  if (FcPatternGetString(p, object, 0, &v) != FcResultMatch || !v) return "";
  return reinterpret_cast<const char*>(v);
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isRegularStyle(const std::string& style) {
  for (const char* s : {"Regular", "Roman", "Book", "Normal", "Medium"})
    if (equalsIgnoringCase(style, s)) return true;
  return false;
}

// A fontconfig record as a face; nullopt for one without a family or file.
std::optional<InstalledFace> faceOf(FcPattern* p) {
  InstalledFace f;
  f.family = patternString(p, FC_FAMILY);
  f.style = patternString(p, FC_STYLE);
  f.fullName = patternString(p, FC_FULLNAME);
  f.postScriptName = patternString(p, FC_POSTSCRIPT_NAME);
  f.file = patternString(p, FC_FILE);
  // Some OpenType fonts give their PostScript name as their first full name
  // too ("NimbusRoman-Bold", then "Nimbus Roman Bold"): the full name is the
  // one a reader sees, which their Type 1 twins give alone.
  for (int i = 1; f.fullName == f.postScriptName; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(p, FC_FULLNAME, i, &name) != FcResultMatch || !name) break;
    f.fullName = reinterpret_cast<const char*>(name);
  }
  // fontconfig gives the larger family first and the font's own family of
  // up to four styles last; a name in another language is no name a
  // document is written with.
  for (int i = 1;; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, i, &name) != FcResultMatch || !name) break;
    FcChar8* language = nullptr;
    const bool english = FcPatternGetString(p, FC_FAMILYLANG, i, &language) != FcResultMatch || !language ||
                         std::string_view(reinterpret_cast<const char*>(language)).starts_with("en");
    if (english) f.wordFamily = reinterpret_cast<const char*>(name);
  }
  if (f.wordFamily == f.family) f.wordFamily.clear();
  int index = 0;
  if (FcPatternGetInteger(p, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
  if (f.family.empty() || f.file.empty()) return std::nullopt;
  if (f.fullName.empty()) f.fullName = isRegularStyle(f.style) || f.style.empty() ? f.family : f.family + " " + f.style;
  if (f.postScriptName.empty()) f.postScriptName = f.fullName;
  return f;
}

std::vector<InstalledFace> facesOf(const FcFontSet* set) {
  std::vector<InstalledFace> out;
  for (int i = 0; set && i < set->nfont; ++i)
    if (auto f = faceOf(set->fonts[i])) out.push_back(std::move(*f));
  return out;
}

bool faceOrder(const InstalledFace& a, const InstalledFace& b) {
  return std::tie(a.family, a.postScriptName, a.file, a.index) < std::tie(b.family, b.postScriptName, b.file, b.index);
}

// One record per PostScript name within a family (fontconfig lists a font
// once per file, and the same face may be installed twice).
bool sameFace(const InstalledFace& a, const InstalledFace& b) {
  return a.family == b.family && a.postScriptName == b.postScriptName;
}

// Whether a list of faces is in faceOrder with each face once, as the list
// of installed faces has them.
bool listedInOrder(const std::vector<InstalledFace>& faces) {
  return std::is_sorted(faces.begin(), faces.end(), faceOrder) &&
         std::adjacent_find(faces.begin(), faces.end(), sameFace) == faces.end();
}

// The faces in faceOrder, each once.
std::shared_ptr<const std::vector<InstalledFace>> inOrder(std::vector<InstalledFace> faces) {
  if (!std::is_sorted(faces.begin(), faces.end(), faceOrder)) std::sort(faces.begin(), faces.end(), faceOrder);
  faces.erase(std::unique(faces.begin(), faces.end(), sameFace), faces.end());
  return std::make_shared<const std::vector<InstalledFace>>(std::move(faces));
}

// Only outline fonts in TrueType or OpenType files count as installed. The
// output names the faces it finds here and fits its text to their widths,
// and word processors, presentation programs and browsers show neither
// Type 1 programs (TeX's Utopia and Charter are installed as nothing else)
// nor bitmap fonts: a document named in such a face is shown in some other,
// every line set wider or narrower than it was measured. Every other font
// is left out of the lists, the matches and the stand-ins for characters,
// so that a face only these files hold is not installed, and its text
// takes the stand-in a machine without it would give it.
constexpr const char* kOfficeFormatsOnly =
    "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><selectfont>"
    "<acceptfont><pattern><patelt name=\"fontformat\"><string>TrueType</string></patelt></pattern>"
    "<pattern><patelt name=\"fontformat\"><string>CFF</string></patelt></pattern></acceptfont>"
    "<rejectfont><pattern/></rejectfont></selectfont></fontconfig>";

// A configuration of our own: the one in configFile, or the system's files.
// It is released after use, rather than fontconfig's process-wide one that
// lives forever.
std::unique_ptr<FcConfig, ConfigDeleter> loadConfig(const std::string& configFile) {
  std::unique_ptr<FcConfig, ConfigDeleter> config(configFile.empty() ? FcInitLoadConfig() : FcConfigCreate());
  if (!config ||
      (!configFile.empty() &&
       !FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(configFile.c_str()), FcTrue)) ||
      !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(kOfficeFormatsOnly), FcTrue) ||
      !FcConfigBuildFonts(config.get()))
    config.reset();
  return config;
}

// The fonts that match a pattern.
std::vector<InstalledFace> listFonts(FcConfig* config, FcPattern* pattern) {
  if (!config) return {};
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(
      FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr));
  if (!pattern || !objects) return {};
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontList(config, pattern, objects.get()));
  return facesOf(set.get());
}

// Every font the configuration lists.
std::vector<InstalledFace> allFonts(FcConfig* config) {
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  return listFonts(config, pattern.get());
}

// What selects the system's configuration and how it is read: the
// variables fontconfig consults and its version.
std::string facesCacheKey() {
  std::string key = "fontconfig " + std::to_string(FcGetVersion());
  for (const char* name :
       {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    key += std::string(" ") + name + "=" + (value ? value : "");
  }
  return key;
}

// The files and folders a configuration was read from: its configuration
// files and their folders (a file added to conf.d changes its folder), the
// folders it names for fonts (present or not) and those it scanned.
std::vector<std::string> configurationSources(FcConfig* config) {
  std::set<std::string> out;
  auto take = [&](FcStrList* list, bool withFolder) {
    if (!list) return;
    while (FcChar8* item = FcStrListNext(list)) {
      const std::string path(reinterpret_cast<const char*>(item));
      out.insert(path);
      if (withFolder) {
        if (const auto slash = path.rfind('/'); slash != std::string::npos && slash > 0)
          out.insert(path.substr(0, slash));
      }
    }
    FcStrListDone(list);
  };
  take(FcConfigGetConfigFiles(config), true);
  take(FcConfigGetConfigDirs(config), false);
  take(FcConfigGetFontDirs(config), false);
  return {out.begin(), out.end()};
}

struct State {
  std::mutex mutex;
  std::shared_ptr<FontProvider> provider;
  std::shared_ptr<const std::vector<InstalledFace>> faces;
  std::map<uint32_t, std::optional<InstalledFace>> covering;
  std::map<std::string, std::optional<InstalledFace>> shown;
  std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> loaded;
  // Read without the lock by the per-thread caches; changed under it.
  std::atomic<unsigned> generation = 1;
};

State& state() {
  // Never destroyed: taking apart fontconfig's lists and configuration and
  // every loaded face costs the end of each conversion a millisecond or more
  // for memory the process gives back as it ends, and page threads may
  // still measure while it does.
  static State* const s = new State;
  return *s;
}

// The provider's answer for `key`, kept in one of the state's maps. It is
// asked outside the lock (the provider may read fontconfig's files or load
// fonts, and other threads measure meanwhile) and kept only if the provider
// was not swapped meanwhile: a stale answer is given, not kept.
template <class Key, class Ask>
std::optional<InstalledFace> cachedAnswer(std::map<Key, std::optional<InstalledFace>> State::*cache, const Key& key,
                                          Ask&& ask) {
  State& s = state();
  std::shared_ptr<FontProvider> provider;
  unsigned generation = 0;
  {
    std::lock_guard lock(s.mutex);
    if (auto it = (s.*cache).find(key); it != (s.*cache).end()) return it->second;
    if (!s.provider) s.provider = std::make_shared<FontconfigProvider>();
    provider = s.provider;
    generation = s.generation;
  }
  std::optional<InstalledFace> found = ask(*provider);
  std::lock_guard lock(s.mutex);
  if (generation == s.generation) (s.*cache).emplace(key, found);
  return found;
}

}  // namespace

// How many characters are listed alone before every font is listed with its
// character set.
constexpr unsigned kCharactersListedAlone = 4;

// The listed fonts as faces, each beside its character set (which belongs to
// the list); records without a family or file are left out.
struct FontconfigProvider::Coverage {
  std::unique_ptr<FcFontSet, FontSetDeleter> set;
  std::vector<std::pair<InstalledFace, const FcCharSet*>> faces;
};

FontconfigProvider::FontconfigProvider(std::string configFile) : configFile_(std::move(configFile)) {}

template <class Ask>
bool FontconfigProvider::withConfig(Ask&& ask) const {
  std::lock_guard lock(configMutex_);
  if (!config_) {
    auto loaded = loadConfig(configFile_);
    if (!loaded) return false;
    config_ = std::shared_ptr<void>(loaded.release(), [](void* c) { FcConfigDestroy(static_cast<FcConfig*>(c)); });
  }
  ask(static_cast<FcConfig*>(config_.get()));
  return true;
}

InstalledFontsRecord* FontconfigProvider::systemRecord() const {
  if (recordTried_) return record_.get();
  recordTried_ = true;
  if (!configFile_.empty()) return nullptr;
  recordPath_ = InstalledFacesCachePath();
  if (recordPath_.empty()) return nullptr;
  recordKey_ = facesCacheKey();
  if (auto cached = ReadInstalledFacesCache(recordPath_, recordKey_)) {
    record_ = std::make_shared<InstalledFontsRecord>(std::move(*cached));
    // Kept as faces() lists them (in order, each face once), which then
    // takes the record's list as it is; a record of another order is put
    // in it and kept so at the end.
    if (!listedInOrder(*record_->faces)) {
      record_->faces = inOrder(*record_->faces);
      recordChanged_ = true;
    }
    return record_.get();
  }
  auto record = std::make_shared<InstalledFontsRecord>();
  std::vector<std::string> sources;
  std::vector<InstalledFace> faces;
  const bool loaded = withConfig([&](FcConfig* config) {
    faces = allFonts(config);
    sources = configurationSources(config);
  });
  if (!loaded || faces.empty()) return nullptr;
  record->faces = inOrder(std::move(faces));
  record->stamps = StampSources(sources);
  WriteInstalledFacesCache(recordPath_, recordKey_, *record);
  record_ = std::move(record);
  return record_.get();
}

std::vector<InstalledFace> FontconfigProvider::faces() const { return *sharedFaces(); }

std::shared_ptr<const std::vector<InstalledFace>> FontconfigProvider::sharedFaces() const {
  // The system's list is kept between processes (see InstalledFacesCache.h):
  // a conversion that needs no more of fontconfig than the list and the
  // families asked before never loads its configuration.
  {
    std::lock_guard lock(recordMutex_);
    if (const InstalledFontsRecord* record = systemRecord()) return record->faces;
  }
  std::vector<InstalledFace> faces;
  withConfig([&](FcConfig* config) { faces = allFonts(config); });
  return std::make_shared<const std::vector<InstalledFace>>(std::move(faces));
}

std::shared_ptr<const std::vector<InstalledFace>> FontProvider::sharedFaces() const {
  return std::make_shared<const std::vector<InstalledFace>>(faces());
}

std::vector<InstalledFace> FontconfigProvider::facesWithCharacter(uint32_t character) const {
  std::vector<InstalledFace> faces;
  withConfig([&](FcConfig* config) {
    // The first few characters are listed one by one, which costs less than
    // listing every font once: most text asks for none or a couple.
    if (!coverage_ && ++characterQuestions_ <= kCharactersListedAlone) {
      std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
      FcCharSet* chars = FcCharSetCreate();
      // A character set in the pattern lists the fonts whose own set holds it.
      if (pattern && chars && FcCharSetAddChar(chars, character) &&
          FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars))
        faces = listFonts(config, pattern.get());
      if (chars) FcCharSetDestroy(chars);  // the pattern holds its own reference
      return;
    }
    if (!coverage_) {
      auto coverage = std::make_shared<Coverage>();
      std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
      std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(
          FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, FC_CHARSET, nullptr));
      if (pattern && objects) coverage->set.reset(FcFontList(config, pattern.get(), objects.get()));
      const FcFontSet* set = coverage->set.get();
      for (int i = 0; set && i < set->nfont; ++i) {
        auto face = faceOf(set->fonts[i]);
        FcCharSet* chars = nullptr;
        if (face && FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch && chars)
          coverage->faces.emplace_back(std::move(*face), chars);
      }
      coverage_ = std::move(coverage);
    }
    for (const auto& [face, chars] : coverage_->faces)
      if (FcCharSetHasChar(chars, character)) faces.push_back(face);
  });
  return faces;
}

std::optional<std::string> FontconfigProvider::substituteFamily(const std::string& name) const {
  std::lock_guard lock(recordMutex_);
  InstalledFontsRecord* record = systemRecord();
  if (record) {
    if (auto it = record->substitutes.find(name); it != record->substitutes.end()) return it->second;
  }
  std::optional<std::string> found;
  const bool loaded = withConfig([&](FcConfig* config) {
    std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern || !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str())))
      return;
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, PatternDeleter> match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* family = nullptr;
    if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &family) == FcResultMatch && family)
      found = std::string(reinterpret_cast<const char*>(family));
  });
  // Kept with the record for the processes that follow; a configuration
  // that could not be loaded answers nothing worth keeping.
  if (record && loaded) {
    record->substitutes[name] = found;
    WriteInstalledFacesCache(recordPath_, recordKey_, *record);
  }
  return found;
}

std::optional<InstalledFace> FontconfigProvider::coveringFace(uint32_t character) const {
  std::lock_guard lock(recordMutex_);
  InstalledFontsRecord* record = systemRecord();
  if (record) {
    if (const std::optional<InstalledFace>* answer = CoveringAnswer(*record, character)) return *answer;
  }
  std::optional<InstalledFace> found = FontProvider::coveringFace(character);
  if (record) {
    record->covering[character] = found;
    recordChanged_ = true;
  }
  return found;
}

void FontconfigProvider::keepAnswers() const {
  std::lock_guard lock(recordMutex_);
  if (!recordChanged_ || !record_) return;
  WriteInstalledFacesCache(recordPath_, recordKey_, *record_);
  recordChanged_ = false;
}

std::optional<std::string> FontProvider::substituteFamily(const std::string&) const { return std::nullopt; }

std::optional<InstalledFace> FontProvider::coveringFace(uint32_t character) const {
  auto list = facesWithCharacter(character);
  std::sort(list.begin(), list.end(), faceOrder);
  std::optional<InstalledFace> found;
  for (const auto& f : list) {
    if (found && f.family != found->family) break;
    if (!found) found = f;
    if (isRegularStyle(f.style)) {
      found = f;
      break;
    }
  }
  return found;
}

std::vector<InstalledFace> FontProvider::facesWithCharacter(uint32_t character) const {
  std::vector<InstalledFace> out;
  for (auto& f : faces()) {
    auto loaded = FontFace::fromFile(f.file, f.index);
    if (loaded && loaded->glyphForChar(character)) out.push_back(std::move(f));
  }
  return out;
}

std::shared_ptr<const std::vector<InstalledFace>> InstalledFonts::faces() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.faces) {
    if (!s.provider) s.provider = std::make_shared<FontconfigProvider>();
    std::shared_ptr<const std::vector<InstalledFace>> shared = s.provider->sharedFaces();
    // A list in order and each face once, as the system's record keeps it,
    // is taken as it is.
    if (!shared) shared = inOrder({});
    else if (!listedInOrder(*shared)) shared = inOrder(*shared);
    s.faces = std::move(shared);
  }
  return s.faces;
}

void InstalledFonts::setProvider(std::shared_ptr<FontProvider> provider) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.provider = std::move(provider);
  s.faces.reset();
  s.covering.clear();
  s.shown.clear();
  s.loaded.clear();
  ++s.generation;
}

unsigned InstalledFonts::generation() { return state().generation.load(std::memory_order_acquire); }

namespace {

// findExact's answer for a non-empty name, as this thread keeps it.
const std::optional<InstalledFace>& exactAnswer(const std::string& name) {
  thread_local PerThreadFontAnswers<std::optional<InstalledFace>> answers;
  return answers.get(name, [&]() -> std::optional<InstalledFace> {
    auto list = InstalledFonts::faces();
    for (const auto& f : *list)
      if (equalsIgnoringCase(f.postScriptName, name)) return f;
    for (const auto& f : *list)
      if (equalsIgnoringCase(f.fullName, name)) return f;
    return InstalledFonts::findFamily(name);
  });
}

}  // namespace

std::optional<InstalledFace> InstalledFonts::findExact(const std::string& name) {
  if (name.empty()) return std::nullopt;
  return exactAnswer(name);
}

bool InstalledFonts::hasExact(const std::string& name) { return !name.empty() && exactAnswer(name).has_value(); }

std::shared_ptr<FontFace> InstalledFonts::loadExact(const std::string& name) {
  if (name.empty()) return nullptr;
  thread_local PerThreadFontAnswers<std::shared_ptr<FontFace>> answers;
  return answers.get(name, [&]() -> std::shared_ptr<FontFace> {
    const std::optional<InstalledFace>& face = exactAnswer(name);
    return face ? load(*face) : nullptr;
  });
}

std::optional<InstalledFace> InstalledFonts::findFamily(const std::string& family) {
  if (family.empty()) return std::nullopt;
  auto list = faces();
  const InstalledFace* first = nullptr;
  for (const auto& f : *list) {
    if (!equalsIgnoringCase(f.family, family)) continue;
    if (isRegularStyle(f.style)) return f;
    if (!first) first = &f;
  }
  if (first) return *first;
  return std::nullopt;
}

std::optional<InstalledFace> InstalledFonts::findCovering(uint32_t character) {
  return cachedAnswer(&State::covering, character,
                      [&](const FontProvider& provider) { return provider.coveringFace(character); });
}

void InstalledFonts::keepAnswers() {
  State& s = state();
  std::shared_ptr<FontProvider> provider;
  {
    std::lock_guard lock(s.mutex);
    provider = s.provider;
  }
  if (provider) provider->keepAnswers();
}

std::optional<InstalledFace> InstalledFonts::shownFace(const std::string& name) {
  if (auto exact = findExact(name)) return exact;
  return cachedAnswer(&State::shown, name, [&](const FontProvider& provider) -> std::optional<InstalledFace> {
    if (const auto family = provider.substituteFamily(name)) return findFamily(*family);
    return std::nullopt;
  });
}

std::optional<InstalledFace> InstalledFonts::findShownFace(const std::string& name) {
  thread_local PerThreadFontAnswers<std::optional<InstalledFace>> answers;
  return answers.get(name, [&] { return shownFace(name); });
}

std::shared_ptr<FontFace> InstalledFonts::loadShared(const InstalledFace& face) {
  State& s = state();
  auto key = std::make_pair(face.file, face.index);
  {
    std::lock_guard lock(s.mutex);
    if (auto it = s.loaded.find(key); it != s.loaded.end()) return it->second;
  }
  auto loaded = FontFace::fromFile(face.file, face.index);
  std::lock_guard lock(s.mutex);
  return s.loaded.emplace(key, loaded).first->second;
}

std::shared_ptr<FontFace> InstalledFonts::load(const InstalledFace& face) {
  // Kept per thread as well, for the same reason as the answers by name.
  thread_local std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>> cache;
  thread_local unsigned cachedGeneration = 0;
  const unsigned now = generation();
  if (now != cachedGeneration) {
    cache.clear();
    cachedGeneration = now;
  }
  const auto key = std::make_pair(face.file, face.index);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto loaded = loadShared(face);
  cache.emplace(key, loaded);
  return loaded;
}

}  // namespace vq::text
