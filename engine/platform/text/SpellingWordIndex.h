#pragma once
// A spelling dictionary's word list (its .dic), indexed so that a question
// about a word reads only the entries it can reach. The dictionary library
// spends its whole load on the word list: tens of thousands of entries, each
// turned into a table entry, where a document's few questions about line-end
// hyphens reach a few hundred. The library finds a word by looking up exact
// strings: the word's parts (around its hyphens, its compounds' pieces), in
// its case forms, and those with an affix taken off and the entry's
// stripped letters put back. Each such string is a piece of the word with
// at most the entry's longest stripped prefix in front and its longest
// stripped suffix behind, so an entry is reached only when the rest of it
// (its core) is a piece of the word, case aside. Entries whose strings
// differ only in case are read together, as the library relates them
// (hidden capitalised forms, homonyms), and each entry whenever its core is
// empty or holds a letter outside ASCII, whose case forms are the library's
// own. Every answer is then the whole list's.
//
// Indexing a long list costs a few milliseconds, every process again: the
// index is kept in a folder of the user's cache, one file for each list,
// with the stamps (device, inode, size, times) of the list and of its affix
// file, and read back while both stamps hold.
//
// The index follows only what it knows the reach of: an affix file of
// settings for suggestions, input conversion, number compounds and affixes
// without continuation classes, with one-character flags, and a word list of
// plain lines. Any other dictionary is read whole, as is any word the index
// cannot answer for (too long, or holding what the input conversion turns
// into other letters).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq::text {

class SpellingWordIndex {
 public:
  // The index of a dictionary's word list; nullptr when the dictionary must
  // be read whole. With a cache folder, the index of a long list kept there
  // is read when it was made of these very files, and one made here is kept
  // there.
  static std::unique_ptr<SpellingWordIndex> open(const std::filesystem::path& aff, const std::filesystem::path& dic,
                                                 const std::filesystem::path& cacheFolder = {});
  // The file in `cacheFolder` that keeps the index of `dic` (an absolute
  // path, links resolved).
  static std::filesystem::path CachePath(const std::filesystem::path& cacheFolder, const std::filesystem::path& dic);

  // Entries of the word list, as lines of one: read together, in the order
  // the list has them.
  struct Lines {
    std::string text;
    size_t count = 0;
  };
  // The entries every question may reach.
  Lines always();
  // The entries `words` (UTF-8) may reach that were not taken before, added
  // to `out`. False when one of the first `needed` words is one to ask of
  // the whole list; such a word after them is left out.
  bool reach(const std::vector<std::string>& words, Lines& out, size_t needed = SIZE_MAX);
  // How many entries were taken so far, of how many.
  size_t taken() const { return takenCount_; }
  size_t total() const { return lineStart_.size(); }

 private:
  SpellingWordIndex() = default;
  bool mapList(const std::filesystem::path& dic);
  bool build();
  bool readAffixes(const std::filesystem::path& aff);
  // The index kept under `key` at `path`, or false; written there.
  bool readKept(const std::filesystem::path& path, const std::string& key);
  void keep(const std::filesystem::path& path, const std::string& key) const;
  // Takes the entry, not taken yet, into `taken`.
  void take(uint32_t line, std::vector<uint32_t>& taken);
  // Takes the entry's group (the entries whose stems differ from its in
  // case only), unless taken, into `taken`.
  void takeGroup(uint32_t line, std::vector<uint32_t>& taken);
  std::string_view stemOf(uint32_t line) const;
  // Visits the entries (maybe more than once, and maybe a few more) whose
  // core is a piece of `text`, caseless, starting at `fromAtMost` or before
  // and ending at `toAtLeast` or after.
  template <class Visit>
  void linesOfCoresIn(std::u32string_view text, size_t fromAtMost, size_t toAtLeast, Visit&& visit) const;
  // The lines taken, in the list's order.
  void emit(std::vector<uint32_t>& taken, Lines& out) const;

  struct Mapping {
    ~Mapping();
    const char* data = nullptr;
    size_t size = 0;
  };
  Mapping list_;
  // Where each entry's line starts in the list, and whether it was taken.
  std::vector<uint32_t> lineStart_;
  std::vector<uint8_t> taken_;
  size_t takenCount_ = 0;
  // Entries whose core is empty or holds a character outside ASCII.
  std::vector<uint32_t> always_;
  // The longest strip of each flag's prefixes and suffixes, in characters.
  uint8_t prefixStrip_[256] = {}, suffixStrip_[256] = {};
  uint8_t longestPrefixStrip_ = 0, longestSuffixStrip_ = 0;
  // First characters of the input conversion's patterns.
  std::u32string converted_;
  // Core hash and line, by the hash's high bits: those of bucket b are
  // cores_[bucketStart_[b] .. bucketStart_[b + 1]).
  static constexpr unsigned kBucketShift = 20;
  static constexpr size_t kBuckets = size_t{1} << (32 - kBucketShift);
  // Kept as they are in memory: the record is this machine's own.
  struct Core {
    uint32_t hash, line;
  };
  static_assert(sizeof(Core) == 8);
  std::vector<Core> cores_;
  std::vector<uint32_t> bucketStart_;
};

}  // namespace vq::text
