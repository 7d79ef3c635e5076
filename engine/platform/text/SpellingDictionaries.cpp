#include "platform/text/SpellingDictionaries.h"

#include <fcntl.h>
#include <hunspell.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "platform/loader/VQSystemLibrary.h"
#include "platform/text/InstalledFacesCache.h"
#include "platform/text/SpellingWordIndex.h"
#include "platform/text/Utf8.h"
#include "platform/text/VQIcu.h"

namespace vq::text {

namespace {

// clang-format off
#define VQ_HUNSPELL_FUNCTIONS(F) \
  F(Hunspell_create) F(Hunspell_destroy) F(Hunspell_add_dic) F(Hunspell_spell) F(Hunspell_stem) F(Hunspell_free_list)
// clang-format on
VQ_SYSTEM_LIBRARY(HunspellLibrary, hunspell, VQ_HUNSPELL_SONAME, VQ_HUNSPELL_FUNCTIONS)

// Where Debian's dictionary packages put their dictionaries.
constexpr const char* kInstalledFolder = "/usr/share/hunspell";

// The words a dictionary must know of a text to be taken at once, without
// trying the others of its script: a language shares some words with its
// neighbours, seldom this many.
constexpr double kSureShare = 0.8;

// The encoding a dictionary's words are in: its affix file's SET line, ISO
// 8859-1 without one.
std::string encodingOf(const std::filesystem::path& aff) {
  std::ifstream in(aff);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("SET", 0) != 0 || line.size() < 4 || (line[3] != ' ' && line[3] != '\t')) continue;
    const size_t start = line.find_first_not_of(" \t", 3);
    if (start == std::string::npos) return "";
    const size_t end = line.find_first_of(" \t\r", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return "ISO8859-1";
}

// The script a language is written in (ICU's code of its usual one), or -1.
int scriptOfLanguage(const std::string& language) {
  UScriptCode codes[4];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = icu().uscript_getCode(language.c_str(), codes, 4, &status);
  if (U_FAILURE(status) || n < 1 || codes[0] == USCRIPT_COMMON || codes[0] == USCRIPT_INVALID_CODE) return -1;
  return codes[0];
}

std::string utf8Of(std::u32string_view word) {
  std::string out;
  for (const char32_t c : word) appendUTF8(out, c);
  return out;
}

// Parts read of a word list are handed to the library as files of their
// own, which it opens by name: files in memory, gone once closed.
class WordListFile {
 public:
  WordListFile(const std::string& text, size_t count) : fd_(memfd_create("spelling-words", MFD_CLOEXEC)) {
    if (fd_ < 0) return;
    const std::string all = std::to_string(count) + "\n" + text;
    for (size_t done = 0; done < all.size();) {
      const ssize_t n = ::write(fd_, all.data() + done, all.size() - done);
      if (n <= 0) {
        fail();
        return;
      }
      done += static_cast<size_t>(n);
    }
    // The library takes a list it cannot open for an empty one: the name
    // must open (where /proc is not mounted, it does not).
    const int check = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    if (check < 0) {
      fail();
      return;
    }
    ::close(check);
  }
  ~WordListFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  WordListFile(const WordListFile&) = delete;
  WordListFile& operator=(const WordListFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  void fail() {
    ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// The library's lookups go through every part it holds: past this many,
// the parts read so far are read again as one.
constexpr int kMostParts = 12;

// A list is read in parts for as long as they hold at most this many
// entries, or a quarter of it.
constexpr size_t kFewEntries = 4096;

}  // namespace

SpellingDictionaries::Dictionary::Dictionary(std::string name, std::filesystem::path aff, std::filesystem::path dic,
                                             int script, std::mutex& lock, bool readWhole)
    : name_(std::move(name)),
      aff_(std::move(aff)),
      dic_(std::move(dic)),
      script_(script),
      lock_(lock),
      readWhole_(readWhole) {}

SpellingDictionaries::Dictionary::~Dictionary() {
  if (handle_) hunspell().Hunspell_destroy(static_cast<Hunhandle*>(handle_));
}

bool SpellingDictionaries::Dictionary::load() {
  if (!tried_) {
    tried_ = true;
    // Reading the whole list costs tens of milliseconds; the index of it a
    // few, and each question then a fraction of one.
    if (!readWhole_) index_ = SpellingWordIndex::open(aff_, dic_, UserCacheFolder());
    if (index_) {
      const SpellingWordIndex::Lines always = index_->always();
      // A long list whose entries are mostly read always (a language
      // written outside ASCII) is read whole.
      if (always.count <= std::max<size_t>(index_->total() / 4, kFewEntries)) {
        const WordListFile file(always.text, always.count);
        if (file.ok()) handle_ = hunspell().Hunspell_create(aff_.c_str(), file.path().c_str());
      }
      if (handle_) {
        read_ = always.text;
        readCount_ = always.count;
        parts_ = 1;
      } else {
        index_.reset();
      }
    }
    if (!handle_) handle_ = hunspell().Hunspell_create(aff_.c_str(), dic_.c_str());
  }
  return handle_ != nullptr;
}

void SpellingDictionaries::Dictionary::readWhole() const {
  index_.reset();
  read_.clear();
  read_.shrink_to_fit();
  if (handle_) hunspell().Hunspell_destroy(static_cast<Hunhandle*>(handle_));
  handle_ = hunspell().Hunspell_create(aff_.c_str(), dic_.c_str());
}

bool SpellingDictionaries::Dictionary::addPart(const std::string& text, size_t count) const {
  if (count == 0) return true;
  read_ += text;
  readCount_ += count;
  if (parts_ < kMostParts) {
    const WordListFile file(text, count);
    if (!file.ok() || hunspell().Hunspell_add_dic(static_cast<Hunhandle*>(handle_), file.path().c_str()) != 0)
      return false;
    ++parts_;
    return true;
  }
  const WordListFile file(read_, readCount_);
  if (!file.ok()) return false;
  Hunhandle* again = hunspell().Hunspell_create(aff_.c_str(), file.path().c_str());
  if (!again) return false;
  hunspell().Hunspell_destroy(static_cast<Hunhandle*>(handle_));
  handle_ = again;
  parts_ = 1;
  return true;
}

void SpellingDictionaries::Dictionary::reach(const std::vector<std::string>& words, size_t needed) const {
  if (!index_ || !handle_) return;
  SpellingWordIndex::Lines lines;
  // Once a good part of a long list is read, the rest costs little more.
  if (!index_->reach(words, lines, needed) || index_->taken() > std::max<size_t>(index_->total() / 4, kFewEntries) ||
      !addPart(lines.text, lines.count))
    readWhole();
}

bool SpellingDictionaries::Dictionary::readInParts() const {
  const std::lock_guard<std::mutex> guard(lock_);
  return index_ != nullptr;
}

bool SpellingDictionaries::Dictionary::accepts(std::u32string_view word) const {
  const std::lock_guard<std::mutex> guard(lock_);
  const std::string utf8 = utf8Of(word);
  reach({utf8});
  return handle_ && hunspell().Hunspell_spell(static_cast<Hunhandle*>(handle_), utf8.c_str()) != 0;
}

bool SpellingDictionaries::Dictionary::lists(std::u32string_view word) const {
  const std::lock_guard<std::mutex> guard(lock_);
  const std::string utf8 = utf8Of(word);
  reach({utf8});
  if (!handle_) return false;
  // Words accepted only as parts joined by hyphens have no stem of their
  // own; a listed word (or its affixed form) has its entry's.
  auto* handle = static_cast<Hunhandle*>(handle_);
  char** stems = nullptr;
  const int n = hunspell().Hunspell_stem(handle, &stems, utf8.c_str());
  if (stems) hunspell().Hunspell_free_list(handle, &stems, n);
  return n > 0;
}

SpellingDictionaries::SpellingDictionaries(std::filesystem::path folder, bool readWhole)
    : folder_(std::move(folder)), readWhole_(readWhole) {}

SpellingDictionaries::~SpellingDictionaries() = default;

SpellingDictionaries& SpellingDictionaries::installed() {
  // Never destroyed: page threads may still ask while the process ends.
  static SpellingDictionaries* const set = new SpellingDictionaries(kInstalledFolder);
  return *set;
}

void SpellingDictionaries::list() {
  if (listed_) return;
  listed_ = true;
  std::error_code error;
  std::vector<std::filesystem::path> seen;
  // A name that links to another dictionary's files is that dictionary. The
  // folder is resolved once: a file in it is itself, and a link to a name
  // beside it is that name's. Resolving each name whole asked the system
  // about every folder above it (some 350 questions for Debian's forty
  // names, most of them links).
  const std::filesystem::path folder = std::filesystem::canonical(folder_, error);
  if (error) return;
  const auto real = [&folder, &error](const std::filesystem::path& path) {
    std::filesystem::path at = folder / path.filename();
    for (int hops = 0; hops < 40; ++hops) {
      const std::filesystem::file_status status = std::filesystem::symlink_status(at, error);
      if (!error && !std::filesystem::exists(status))
        error = std::make_error_code(std::errc::no_such_file_or_directory);
      if (error) return std::filesystem::path();
      if (!std::filesystem::is_symlink(status)) return at;
      const std::filesystem::path target = std::filesystem::read_symlink(at, error);
      if (error) return std::filesystem::path();
      if (target.has_parent_path() || target.filename() == "." || target.filename() == "..") break;
      at = folder / target;
    }
    return std::filesystem::canonical(at, error);
  };
  for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
    const std::filesystem::path& path = item.path();
    if (path.extension() != ".dic") continue;
    std::filesystem::path aff = path;
    aff.replace_extension(".aff");
    const std::filesystem::path dic = real(path);
    if (error) continue;
    aff = real(aff);
    if (error || std::find(seen.begin(), seen.end(), dic) != seen.end()) continue;
    seen.push_back(dic);
    // Words are asked in UTF-8; a dictionary of another encoding would take
    // them for other letters.
    if (encodingOf(aff) != "UTF-8") continue;
    std::string name = dic.stem().string();
    const int script = scriptOfLanguage(name.substr(0, name.find_first_of("_-")));
    if (script < 0) continue;
    dictionaries_.push_back(
        std::unique_ptr<Dictionary>(new Dictionary(std::move(name), aff, dic, script, lock_, readWhole_)));
  }
  const auto english = [](const Dictionary& d) { return d.name().substr(0, d.name().find_first_of("_-")) == "en"; };
  std::sort(dictionaries_.begin(), dictionaries_.end(), [&](const auto& a, const auto& b) {
    if (english(*a) != english(*b)) return english(*a);
    return a->name() < b->name();
  });
  // Without the library no dictionary can be read.
  if (!dictionaries_.empty()) {
    try {
      hunspell();
    } catch (const std::exception&) {
      dictionaries_.clear();
    }
  }
}

const SpellingDictionaries::Dictionary* SpellingDictionaries::dictionaryFor(char32_t letter,
                                                                            const std::vector<std::u32string>& words,
                                                                            const std::vector<std::u32string>& next) {
  UErrorCode status = U_ZERO_ERROR;
  const int script = icu().uscript_getScript(static_cast<UChar32>(letter), &status);
  if (U_FAILURE(status)) return nullptr;
  const std::lock_guard<std::mutex> guard(lock_);
  list();
  // The words counted first, then those only read: one of those that only
  // the whole list answers is left to the dictionary chosen, which reads it
  // whole when asked, not every dictionary tried.
  std::vector<std::string> asked;
  asked.reserve(words.size() + next.size());
  for (const auto& w : words) asked.push_back(utf8Of(w));
  for (const auto& w : next) asked.push_back(utf8Of(w));
  const auto known = [&](Dictionary& d) {
    d.reach(asked, words.size());
    size_t n = 0;
    if (!d.handle_) return n;
    for (size_t k = 0; k < words.size(); ++k)
      n += hunspell().Hunspell_spell(static_cast<Hunhandle*>(d.handle_), asked[k].c_str()) != 0 ? 1 : 0;
    return n;
  };
  const size_t half = (words.size() + 1) / 2;
  const auto sure = static_cast<size_t>(std::ceil(kSureShare * static_cast<double>(words.size())));
  auto chosen = std::find_if(chosen_.begin(), chosen_.end(), [&](const auto& c) { return c.first == script; });
  Dictionary* last = chosen == chosen_.end() ? nullptr : chosen->second;
  // The one chosen last, then those loaded already, then the others in
  // order, the first of equals winning. Loading one costs tens of
  // milliseconds and megabytes, so another is loaded only while none read
  // so far knows more than a third of the words: a text of its language
  // would share few words with theirs, where a text full of names, codes or
  // terms is merely one that no dictionary knows well.
  Dictionary* best = nullptr;
  size_t bestKnown = 0;
  const auto consider = [&](Dictionary& d) {
    const size_t n = known(d);
    if (!best || n > bestKnown) best = &d, bestKnown = n;
  };
  if (last) {
    consider(*last);
    if (bestKnown >= sure) return last;
  }
  for (const auto& d : dictionaries_)
    if (d->script_ == script && d.get() != last && d->handle_) consider(*d);
  for (const auto& d : dictionaries_) {
    if (d->script_ != script || d->tried_) continue;
    if (best && (bestKnown >= sure || bestKnown * 3 > words.size())) break;
    if (d->load()) consider(*d);
  }
  if (best && bestKnown < half) best = nullptr;
  if (!best) return nullptr;
  if (chosen == chosen_.end()) chosen_.emplace_back(script, best);
  else chosen->second = best;
  return best;
}

}  // namespace vq::text
