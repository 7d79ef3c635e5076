#pragma once
// The spelling dictionaries installed on the system (hunspell's, one .aff and
// one .dic for each language), to tell whether a string of letters is a word
// of a language. Nothing is read until a word is asked: the dictionary
// library is opened then (platform/loader), and each dictionary is loaded the
// first time a text of its script asks for it, once for the life of the set.
// A dictionary whose word list can be indexed (SpellingWordIndex) reads only
// the entries the words asked can reach, as they are asked, with the answers
// of the whole list. The set and its dictionaries may be asked from any
// thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vq::text {

class SpellingWordIndex;

class SpellingDictionaries {
 public:
  // One language's dictionary.
  class Dictionary {
   public:
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // The dictionary's name ("en_US").
    const std::string& name() const { return name_; }
    // The word is one of the language's: listed, or made from listed words
    // by the language's affixes, compounding and case (a capital first
    // letter, all capitals). Words joined by hyphens are accepted where
    // each is.
    bool accepts(std::u32string_view word) const;
    // The word is listed as a word of its own (or an affixed form of one),
    // not only accepted as words joined by its hyphens: "peut-être" in
    // French, where "medium-textured" is two words.
    bool lists(std::u32string_view word) const;
    // Its word list is read in parts, as questions reach them.
    bool readInParts() const;

   private:
    friend class SpellingDictionaries;
    Dictionary(std::string name, std::filesystem::path aff, std::filesystem::path dic, int script, std::mutex& lock,
               bool readWhole);
    // Loads it, once; false when it cannot be. Called under `lock_`.
    bool load();
    // Reads the entries `words` (UTF-8) can reach, where the word list is
    // read in parts; the list is read whole for one of the first `needed`
    // that only the whole list answers, and a later such word is left out.
    // Called under `lock_`.
    void reach(const std::vector<std::string>& words, size_t needed = SIZE_MAX) const;
    // The library's dictionary of the whole word list, in place of the
    // parts read so far.
    void readWhole() const;
    // Adds entries read in a part of their own; false when it cannot.
    bool addPart(const std::string& text, size_t count) const;

    std::string name_;
    std::filesystem::path aff_, dic_;
    int script_ = -1;  // ICU's UScriptCode of its language's writing
    std::mutex& lock_;
    bool readWhole_ = false;
    mutable void* handle_ = nullptr;
    bool tried_ = false;
    // While the list is read in parts: its index, the entries read so far
    // (one list), and how many parts the library holds them in.
    mutable std::unique_ptr<SpellingWordIndex> index_;
    mutable std::string read_;
    mutable size_t readCount_ = 0;
    mutable int parts_ = 0;
  };

  // The dictionaries of `folder`: each NAME.dic beside its NAME.aff, NAME
  // starting with the language's code ("en_US", "fr", "de_DE_frami"); a
  // file that another name links to is read once. Only dictionaries in UTF-8
  // are read. `readWhole` reads every word list whole, as when none can be
  // indexed.
  explicit SpellingDictionaries(std::filesystem::path folder, bool readWhole = false);
  ~SpellingDictionaries();
  SpellingDictionaries(const SpellingDictionaries&) = delete;
  SpellingDictionaries& operator=(const SpellingDictionaries&) = delete;

  // The system's (Debian's dictionary packages), made on first use and kept
  // for the life of the process.
  static SpellingDictionaries& installed();

  // The dictionary of the language `words` are written in, of those for the
  // script of `letter`: the one chosen last for that script while it knows
  // nearly all of them (a document keeps to its language), else the one that
  // knows most; one not loaded yet is tried (English first) only while none
  // read so far knows a third of them. nullptr when the best knows fewer
  // than half of them, or no dictionary of that script is installed.
  // `next` are the words the caller asks of the chosen dictionary next: where
  // word lists are read in parts, theirs are read with those of `words`, in
  // one part (the library reads the affix file again for each part).
  const Dictionary* dictionaryFor(char32_t letter, const std::vector<std::u32string>& words,
                                  const std::vector<std::u32string>& next = {});

 private:
  // Lists the folder's dictionaries, once. Called under `lock_`.
  void list();

  std::filesystem::path folder_;
  bool readWhole_ = false;
  // Every call into the dictionary library: a dictionary is not safe to ask
  // from two threads at once.
  std::mutex lock_;
  bool listed_ = false;
  // English first (the language of most documents, and the first a text of
  // Latin letters is tried in), then by name.
  std::vector<std::unique_ptr<Dictionary>> dictionaries_;
  // The dictionary chosen last for each script, by script.
  std::vector<std::pair<int, Dictionary*>> chosen_;
};

}  // namespace vq::text
