#pragma once
// The fonts installed on this machine. The list comes from a FontProvider:
// fontconfig by default (FcFontList only: a name either exists exactly or not,
// never a best-match substitute), or one a test sets. The list is read once
// per provider and shared by every thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text/FontFace.h"

namespace vq::text {

struct InstalledFontsRecord;

struct InstalledFace {
  std::string family;
  std::string style;  // the face name (Regular, Bold Italic ...)
  std::string fullName;
  std::string postScriptName;
  std::string file;
  int index = 0;  // face index inside the file
  // The family a word processor finds this face in, with bold and italic
  // as flags (empty: `family`). A font may give a family of its own beside
  // the one that gathers all its widths, weights and optical sizes (LM
  // Roman 12 beside Latin Modern Roman, DejaVu Sans Condensed beside DejaVu
  // Sans): asked for by the larger family, a reader shows its regular
  // member, another cut that sets the text wider or narrower.
  std::string wordFamily = {};
  const std::string& writtenFamily() const { return wordFamily.empty() ? family : wordFamily; }
};

class FontProvider {
 public:
  virtual ~FontProvider() = default;
  virtual std::vector<InstalledFace> faces() const = 0;
  // The same list, shared: a provider that keeps one hands it over without
  // copying it; this one copies faces().
  virtual std::shared_ptr<const std::vector<InstalledFace>> sharedFaces() const;
  // The faces that have a glyph for a Unicode character. This one loads
  // every face of faces() and asks it, which suits a short list; a provider
  // that knows the coverage of its faces answers without loading them.
  virtual std::vector<InstalledFace> facesWithCharacter(uint32_t character) const;
  // The family the system shows text in when it asks for a font of this
  // name that is not installed (its configured alias); none by default.
  virtual std::optional<std::string> substituteFamily(const std::string& name) const;
  // The face that stands in for a font lacking the character: of the faces
  // that have it (facesWithCharacter), the regular (or else first) face of
  // the first family in name order; nullopt when no face has it.
  virtual std::optional<InstalledFace> coveringFace(uint32_t character) const;
  // Keeps the answers given so far for the processes that follow, where the
  // provider keeps any; nothing by default.
  virtual void keepAnswers() const {}
};

// Lists fonts through fontconfig; with a configuration file, only the fonts
// that file names (tests point it at a fixed set of folders).
class FontconfigProvider : public FontProvider {
 public:
  explicit FontconfigProvider(std::string configFile = "");
  std::vector<InstalledFace> faces() const override;
  // The system's record's own list, when there is one.
  std::shared_ptr<const std::vector<InstalledFace>> sharedFaces() const override;
  // From fontconfig's own record of each font's characters.
  std::vector<InstalledFace> facesWithCharacter(uint32_t character) const override;
  // fontconfig's best match for the name, as programs that show documents
  // on this machine get it.
  std::optional<std::string> substituteFamily(const std::string& name) const override;
  // Kept with the system's record: a conversion whose fonts lack a few
  // characters loads fontconfig's configuration to answer them (some 5 ms
  // and more), the next one reads the answers.
  std::optional<InstalledFace> coveringFace(uint32_t character) const override;
  // Writes the record when it took new answers for characters.
  void keepAnswers() const override;

 private:
  // The system's record kept between processes (nullptr with a configuration
  // file of one's own, or without a cache folder); called with recordMutex_
  // held.
  struct InstalledFontsRecord* systemRecord() const;

  std::string configFile_;
  mutable std::mutex recordMutex_;
  mutable bool recordTried_ = false;
  mutable std::string recordPath_, recordKey_;
  mutable std::shared_ptr<struct InstalledFontsRecord> record_;
  // The record holds answers for characters not written yet: they are
  // written together (keepAnswers), not once each, as a text of ideographs
  // may ask for hundreds.
  mutable bool recordChanged_ = false;
  // The configuration every question is asked of, loaded at the first one
  // and kept: loading it parses the configuration files and reads every
  // font's record, which costs more than most questions.
  mutable std::mutex configMutex_;
  mutable std::shared_ptr<void> config_;
  // Every font with its record of characters, listed once a text has asked
  // for a few characters and kept with the configuration: listing the fonts that
  // have one character walks every font's record all the same, and a text
  // of CJK ideographs asks for hundreds of characters.
  struct Coverage;
  mutable std::shared_ptr<Coverage> coverage_;
  mutable unsigned characterQuestions_ = 0;
  // Runs `ask` with the configuration held; false when it cannot be loaded.
  template <class Ask>
  bool withConfig(Ask&& ask) const;
};

class InstalledFonts {
 public:
  // The faces of the current provider, sorted by family then PostScript name.
  static std::shared_ptr<const std::vector<InstalledFace>> faces();
  // Replaces the provider (nullptr restores fontconfig) and drops every cache.
  static void setProvider(std::shared_ptr<FontProvider> provider);
  // Increases whenever the provider changes, so callers can drop their caches.
  static unsigned generation();

  // The face whose PostScript name, full name or family equals `name`,
  // ignoring case (for a family: its regular member when it has one).
  static std::optional<InstalledFace> findExact(const std::string& name);
  // Whether findExact finds a face, without copying it out.
  static bool hasExact(const std::string& name);
  // The face findExact finds, loaded for measuring (nullptr when there is
  // none or it cannot be read): kept per thread by name, as the layouts
  // measure the text of every run in its font.
  static std::shared_ptr<FontFace> loadExact(const std::string& name);
  // The regular (or else first) member of a family, ignoring case.
  static std::optional<InstalledFace> findFamily(const std::string& family);
  // A face that has a glyph for the character, to stand in for a font that
  // lacks it: the regular (or else first) face of the first family in name
  // order that has one; nullopt when no face has it. Cached per character.
  static std::optional<InstalledFace> findCovering(uint32_t character);
  // Has the provider keep its answers for the processes that follow (a
  // conversion calls it as it ends).
  static void keepAnswers();
  // The face text asked for in `name` is shown in: the installed face of
  // that name, else the regular face of the family the system substitutes
  // for it; nullopt when there is neither. Cached per name.
  static std::optional<InstalledFace> findShownFace(const std::string& name);
  // The face loaded for measuring; cached per face.
  static std::shared_ptr<FontFace> load(const InstalledFace& face);

 private:
  // findShownFace and load without their per-thread caches.
  static std::optional<InstalledFace> shownFace(const std::string& name);
  static std::shared_ptr<FontFace> loadShared(const InstalledFace& face);
};

// Answers by name kept per thread: the layouts ask for the same few names
// for every run of every page, on every page thread, and a lock shared by
// all of them would make the threads queue. Names are matched by their
// text; a new generation of the installed fonts empties the answers. An
// answer stays where it is until then.
template <class T>
class PerThreadFontAnswers {
 public:
  template <class Compute>
  const T& get(const std::string& name, Compute&& compute) {
    const unsigned now = InstalledFonts::generation();
    if (now != generation_) {
      answers_.clear();
      generation_ = now;
    }
    if (auto it = answers_.find(name); it != answers_.end()) return it->second;
    T found = compute();
    return answers_.emplace(name, std::move(found)).first->second;
  }

 private:
  std::unordered_map<std::string, T> answers_;
  unsigned generation_ = 0;
};

}  // namespace vq::text
