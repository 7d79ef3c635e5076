#include "platform/text/SpellingDictionaries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/SpellingWordIndex.h"
#include "platform/text/Utf8.h"
#include "support/TestSupport.h"

namespace {

using vq::text::SpellingDictionaries;
using vq::text::utf8ToCodePoints;

// A dictionary of a few words, in UTF-8 unless another encoding is named.
void WriteDictionary(const std::filesystem::path& folder, const std::string& name,
                     const std::vector<std::string>& words, const std::string& encoding = "UTF-8") {
  std::ofstream(folder / (name + ".aff")) << "SET " << encoding << "\n";
  std::ofstream dic(folder / (name + ".dic"));
  dic << words.size() << "\n";
  for (const auto& w : words) dic << w << "\n";
}

std::vector<std::u32string> Words(std::initializer_list<const char*> words) {
  std::vector<std::u32string> out;
  for (const char* w : words) out.push_back(utf8ToCodePoints(w));
  return out;
}

// Dictionaries of English, German, French and Russian, and a Greek one in
// an encoding of its own.
class SpellingDictionariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDictionary(dir_.path(), "en_XX", {"the", "die", "of", "document", "medium", "textured", "Paris"});
    WriteDictionary(dir_.path(), "de_XX", {"der", "die", "und", "Dokument"});
    WriteDictionary(dir_.path(), "fr_XX", {"le", "la", "peut-\xC3\xAAtre", "Paris"});
    WriteDictionary(dir_.path(), "ru_XX", {"\xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82"});
    WriteDictionary(dir_.path(), "el_XX", {"\xEB\xE5\xEE\xE7"}, "ISO8859-7");
    // A second name for the English dictionary is the same dictionary.
    std::filesystem::create_symlink("en_XX.aff", dir_ / "en_YY.aff");
    std::filesystem::create_symlink("en_XX.dic", dir_ / "en_YY.dic");
  }
  // The name of the dictionary chosen for the words, "" for none.
  static std::string Chosen(SpellingDictionaries& set, char32_t letter, std::initializer_list<const char*> words) {
    const auto* d = set.dictionaryFor(letter, Words(words));
    return d ? d->name() : "";
  }

  vqtest::ScratchDir dir_;
};

// The language is the one of the words' script whose dictionary knows most
// of them: English first, a dictionary that knows half of them at least,
// and none when no dictionary of the script is in UTF-8.
TEST_F(SpellingDictionariesTest, TheDictionaryOfTheWordsLanguage) {
  const struct {
    char32_t letter;
    std::initializer_list<const char*> words;
    const char* chosen;
  } cases[] = {
      {U'a', {"the", "document", "of"}, "en_XX"},
      {U'a', {"der", "Dokument", "und", "the"}, "de_XX"},
      {U'a', {"Dokument", "Paris"}, "en_XX"},  // English is tried first
      {U'a', {"le", "la", "xyz"}, "fr_XX"},
      {U'a', {"xyz", "uvw", "the"}, ""},  // no dictionary knows half of them
      {U'\u0434', {"\xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82"}, "ru_XX"},
      {U'\u03BB', {}, ""},       // Greek: only a dictionary of another encoding
      {U'\u05D0', {}, ""},       // Hebrew: none installed
      {U'\u4E2D', {"the"}, ""},  // no dictionary for Han
  };
  for (const auto& c : cases) {
    SpellingDictionaries set(dir_.path());
    SCOPED_TRACE(static_cast<uint32_t>(c.letter));
    EXPECT_EQ(Chosen(set, c.letter, c.words), c.chosen);
  }
  SpellingDictionaries missing(dir_ / "none");
  EXPECT_EQ(Chosen(missing, U'a', {"the"}), "");
  // Words read ahead for the questions that follow tell nothing of the
  // language: counted, English would know three of five.
  SpellingDictionaries ahead(dir_.path());
  const auto* d = ahead.dictionaryFor(U'a', Words({"der", "und"}), Words({"the", "of", "document"}));
  EXPECT_EQ(d ? d->name() : "", "de_XX");
}

// A word read ahead that only the whole list can answer (longer than any
// entry) is left to the dictionary chosen: each dictionary tried and not
// chosen keeps reading its list in parts, instead of all of them being read
// whole for a question none of them is asked.
TEST_F(SpellingDictionariesTest, ALongWordReadAheadLeavesTheOthersInParts) {
  SpellingDictionaries set(dir_.path());
  const std::u32string longWord(150, U'a');
  EXPECT_EQ(set.dictionaryFor(U'a', Words({"xyz", "uvw", "qrs"}), {longWord, longWord + U"b"}), nullptr);
  for (const auto& words : {Words({"the", "document", "of"}), Words({"der", "und", "Dokument"})}) {
    const auto* d = set.dictionaryFor(U'a', words);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->readInParts()) << d->name();
  }
}

// A document keeps to its language: words that two languages share are
// read in the one chosen last for their script. A dictionary not read yet
// is read only while none read so far knows a third of the words.
TEST_F(SpellingDictionariesTest, TheLanguageChosenLastGoesOn) {
  SpellingDictionaries set(dir_.path());
  EXPECT_EQ(Chosen(set, U'a', {"die"}), "en_XX");
  EXPECT_EQ(Chosen(set, U'a', {"die", "und", "der"}), "de_XX");
  EXPECT_EQ(Chosen(set, U'a', {"die"}), "de_XX");
  EXPECT_EQ(Chosen(set, U'a', {}), "de_XX");
  EXPECT_EQ(Chosen(set, U'a', {"the", "of"}), "en_XX");
  // English knows half of these and German more, which is asked once read.
  const auto mixed = {"the", "of", "die", "der", "und", "Dokument"};
  SpellingDictionaries fresh(dir_.path());
  EXPECT_EQ(Chosen(fresh, U'a', mixed), "en_XX");
  EXPECT_EQ(Chosen(set, U'a', mixed), "de_XX");
}

// A word is accepted in its forms (a capital first letter, words joined by
// hyphens), and listed only as the dictionary has it.
TEST_F(SpellingDictionariesTest, AcceptedAndListedWords) {
  SpellingDictionaries set(dir_.path());
  const auto* en = set.dictionaryFor(U'a', Words({"the"}));
  const auto* fr = set.dictionaryFor(U'a', Words({"le", "la"}));
  ASSERT_TRUE(en && fr);
  const struct {
    const SpellingDictionaries::Dictionary* dictionary;
    const char* word;
    bool accepted, listed;
  } cases[] = {
      {en, "document", true, true},          {en, "Document", true, true},         {en, "docu", false, false},
      {en, "medium-textured", true, false},  {en, "mediumtextured", false, false}, {fr, "peut-\xC3\xAAtre", true, true},
      {fr, "peut\xC3\xAAtre", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dictionary->name()) + " " + c.word);
    EXPECT_EQ(c.dictionary->accepts(utf8ToCodePoints(c.word)), c.accepted);
    EXPECT_EQ(c.dictionary->lists(utf8ToCodePoints(c.word)), c.listed);
  }
}

}  // namespace

// A word list read in parts, as questions reach its entries, answers every
// question as the whole list does: affixes that strip letters, prefixes,
// compounds of numbers, case forms (hidden capitalised forms of mixed-case
// and all-capital entries, homonyms), entries outside ASCII and the input
// conversion. Asked one word to a fresh set (a word must reach all it
// needs by itself) and all in one set (parts pile up and are read again as
// one).
class SpellingWordPartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteDictionary(dir_.path(), "en_XX",
                    {"0/nm",         "1/n1",   "1th/tc", "fly/S",  "city/SM",  "happy/U",  "tie/SDU",
                     "OpenOffice/M", "NASA/M", "Nasa",   "bar",    "bar/S",    "Bar/M",    "caf\xC3\xA9/S",
                     "na\xC3\xAFve", "a",      "I",      "e-mail", "y/S",      "play/SDU", "key/S",
                     "BABY/S",       "Baby/M", "lady/S", "Lady",   "enable/RD"});
    std::ofstream(dir_ / "en_XX.aff") << "SET UTF-8\nTRY esianrtolcdugmfphbyvkw\nICONV 1\nICONV \xE2\x80\x99 '\n"
                                         "COMPOUNDMIN 1\nONLYINCOMPOUND c\nCOMPOUNDRULE 1\nCOMPOUNDRULE n*1t\n"
                                         "PFX U Y 1\nPFX U 0 un .\nPFX R Y 1\nPFX R e dis e\n"
                                         "SFX S Y 3\nSFX S y ies [^aeiou]y\nSFX S 0 s [aeiou]y\nSFX S 0 s [^y]\n"
                                         "SFX D Y 2\nSFX D e ed e\nSFX D 0 ed [^e]\n"
                                         "SFX M N 1\nSFX M 0 's .\n";
  }
  static const SpellingDictionaries::Dictionary* English(SpellingDictionaries& set) {
    // No word asked: the entries read are those of the questions alone.
    return set.dictionaryFor(U'a', {});
  }
  vqtest::ScratchDir dir_;
};

TEST_F(SpellingWordPartsTest, AnswersAsTheWholeList) {
  const char* const words[] = {"fly",
                               "flies",
                               "flys",
                               "Flies",
                               "FLIES",
                               "fly-city",
                               "flycity",
                               "cities",
                               "city's",
                               "cities's",
                               "unhappy",
                               "happy",
                               "unhappily",
                               "Unhappy",
                               "tied",
                               "ties",
                               "untied",
                               "untie",
                               "tieed",
                               "OpenOffice",
                               "OPENOFFICE",
                               "Openoffice",
                               "openoffice",
                               "OpenOffice's",
                               "OPENOFFICE'S",
                               "NASA",
                               "Nasa",
                               "NASA's",
                               "nasa",
                               "NASA'S",
                               "bar",
                               "bars",
                               "Bar",
                               "BAR",
                               "Bar's",
                               "bar's",
                               "caf\xC3\xA9",
                               "caf\xC3\xA9s",
                               "CAF\xC3\x89",
                               "Caf\xC3\xA9",
                               "CAF\xC3\x89S",
                               "na\xC3\xAFve",
                               "NA\xC3\x8FVE",
                               "e-mail",
                               "email",
                               "E-mail",
                               "E-MAIL",
                               "a",
                               "I",
                               "i",
                               "A",
                               "x",
                               "unfly",
                               "ies",
                               "ys",
                               "played",
                               "unplayed",
                               "plays",
                               "keys",
                               "kies",
                               "\xC4\xB0",
                               "fl\xC4\xB0"
                               "es",
                               "city\xE2\x80\x99s",
                               "Babies",
                               "BABIES",
                               "babies",
                               "Baby's",
                               "BABY'S",
                               "baby",
                               "Ladies",
                               "LADIES",
                               "ladies",
                               "Lady's",
                               "disnable",
                               "Disnable",
                               "disnabled",
                               "enabled",
                               "nable"};
  SpellingDictionaries whole(dir_.path(), true), piled(dir_.path());
  const auto* reference = English(whole);
  const auto* inParts = English(piled);
  ASSERT_TRUE(reference && inParts);
  EXPECT_FALSE(reference->readInParts());
  EXPECT_TRUE(inParts->readInParts());
  for (const char* word : words) {
    SCOPED_TRACE(word);
    const std::u32string w = utf8ToCodePoints(word);
    SpellingDictionaries fresh(dir_.path());
    const auto* alone = English(fresh);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->accepts(w), reference->accepts(w));
    EXPECT_EQ(alone->lists(w), reference->lists(w));
    // Read ahead with the choice of the dictionary, as a caller that knows
    // its questions does.
    SpellingDictionaries early(dir_.path());
    const auto* readAhead = early.dictionaryFor(U'a', {}, {w});
    ASSERT_TRUE(readAhead);
    EXPECT_EQ(readAhead->accepts(w), reference->accepts(w));
    EXPECT_EQ(readAhead->lists(w), reference->lists(w));
    EXPECT_EQ(inParts->accepts(w), reference->accepts(w));
    EXPECT_EQ(inParts->lists(w), reference->lists(w));
  }
  // A few answers that show the features at work.
  EXPECT_TRUE(reference->accepts(U"flies"));
  EXPECT_TRUE(reference->accepts(U"unhappy"));
  EXPECT_TRUE(reference->accepts(U"OPENOFFICE"));
  EXPECT_FALSE(reference->accepts(U"flys"));
}

// A dictionary using what the index does not follow (flags of two
// characters here) is read whole, with the same answers.
TEST_F(SpellingWordPartsTest, OtherDictionariesAreReadWhole) {
  WriteDictionary(dir_.path(), "en_XX", {"fly/Aa", "city"});
  std::ofstream(dir_ / "en_XX.aff") << "SET UTF-8\nFLAG long\nSFX Aa Y 1\nSFX Aa y ies [^aeiou]y\n";
  SpellingDictionaries set(dir_.path());
  const auto* english = English(set);
  ASSERT_TRUE(english);
  EXPECT_FALSE(english->readInParts());
  EXPECT_TRUE(english->accepts(U"flies"));
  EXPECT_FALSE(english->accepts(U"cities"));
}

// The installed English dictionary, where there is one: words made from
// its entries (affixed, in other cases, joined, hyphenated, cut short) are
// answered alike read in parts and whole.
TEST_F(SpellingWordPartsTest, TheInstalledEnglishDictionary) {
  const std::filesystem::path installed = "/usr/share/hunspell";
  if (!std::filesystem::exists(installed / "en_US.dic")) GTEST_SKIP() << "no English dictionary installed";
  for (const char* ext : {".aff", ".dic"})
    std::filesystem::create_symlink(installed / (std::string("en_US") + ext), dir_ / (std::string("en_ZZ") + ext));
  std::filesystem::remove(dir_ / "en_XX.aff");
  std::filesystem::remove(dir_ / "en_XX.dic");
  std::vector<std::string> stems;
  {
    std::ifstream dic(installed / "en_US.dic");
    std::string line;
    std::getline(dic, line);
    for (size_t n = 0; std::getline(dic, line); ++n)
      if (n % 149 == 0) stems.push_back(line.substr(0, line.find('/')));
  }
  ASSERT_GT(stems.size(), 100u);
  std::vector<std::string> words;
  for (size_t i = 0; i < stems.size(); ++i) {
    const std::string& s = stems[i];
    const std::string& next = stems[(i * 7 + 3) % stems.size()];
    std::string upper = s, lower = s;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string w : {s, s + "s", s + "es", s + "ed", s + "ing", s + "ly", s + "ness", "un" + s, "re" + s, upper,
                          lower, s + next, s + "-" + next, s.substr(0, s.size() / 2), s.substr(s.size() / 2)})
      words.push_back(w);
    if (s.size() > 2 && s.back() == 'y') words.push_back(s.substr(0, s.size() - 1) + "ies");
  }
  SpellingDictionaries whole(dir_.path(), true);
  const auto* reference = English(whole);
  ASSERT_TRUE(reference);
  // Forty words to a set: each set reads its own parts.
  for (size_t start = 0; start < words.size(); start += 40) {
    SpellingDictionaries set(dir_.path());
    const auto* inParts = English(set);
    ASSERT_TRUE(inParts && inParts->readInParts());
    for (size_t k = start; k < std::min(words.size(), start + 40); ++k) {
      const std::u32string w = utf8ToCodePoints(words[k]);
      ASSERT_EQ(inParts->accepts(w), reference->accepts(w)) << words[k];
      ASSERT_EQ(inParts->lists(w), reference->lists(w)) << words[k];
    }
  }
}

namespace {

using vq::text::SpellingWordIndex;

// The entries each word reaches, and those every question reaches.
std::vector<std::string> Reached(SpellingWordIndex& index, const std::vector<std::string>& words) {
  std::vector<std::string> out{index.always().text};
  for (const auto& word : words) {
    SpellingWordIndex::Lines lines;
    out.push_back(index.reach({word}, lines) ? lines.text : "(whole)");
  }
  return out;
}

ino_t InodeOf(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A long list's index is kept in the cache folder and read back: it
// answers as an index made anew, a damaged one is made anew, and a list
// changed since is indexed anew.
TEST(SpellingWordIndexKeptTest, KeptIndexAnswersAsANewOne) {
  vqtest::ScratchDir dir;
  std::ofstream(dir / "en_XX.aff") << "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n";
  std::vector<std::string> entries;
  for (int i = 0; i < 20000; ++i) entries.push_back("w" + std::to_string(i) + "ord/S");
  entries.push_back("caf\xC3\xA9");
  WriteDictionary(dir.path(), "en_XX", entries);
  std::filesystem::create_symlink("en_XX.aff", dir / "en_YY.aff");
  std::filesystem::create_symlink("en_XX.dic", dir / "en_YY.dic");
  const std::filesystem::path cache = dir / "cache";
  const std::filesystem::path kept = SpellingWordIndex::CachePath(cache, std::filesystem::canonical(dir / "en_XX.dic"));
  const std::vector<std::string> words = {"w17ords", "W42ORD", "w99999ord", "caf\xC3\xA9", "x"};
  const auto open = [&](const char* name, const std::filesystem::path& folder) {
    auto index =
        SpellingWordIndex::open(dir / (std::string(name) + ".aff"), dir / (std::string(name) + ".dic"), folder);
    EXPECT_TRUE(index);
    return index;
  };
  const std::vector<std::string> expected = Reached(*open("en_XX", {}), words);
  ASSERT_NE(expected[1], "");

  EXPECT_EQ(Reached(*open("en_XX", cache), words), expected);
  ASSERT_TRUE(std::filesystem::exists(kept));
  const ino_t first = InodeOf(kept);
  // Read back, under the list's other name too: not made and written again.
  EXPECT_EQ(Reached(*open("en_XX", cache), words), expected);
  EXPECT_EQ(Reached(*open("en_YY", cache), words), expected);
  EXPECT_EQ(InodeOf(kept), first);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);
  // A cache folder that cannot be made (a file stands where its parent
  // would) keeps nothing, and the list is indexed as without one.
  std::ofstream(dir / "taken") << "a file\n";
  EXPECT_EQ(Reached(*open("en_XX", dir / "taken" / "cache"), words), expected);
  EXPECT_FALSE(std::filesystem::exists(dir / "taken" / "cache"));

  // Damaged: cut short, or lines beyond the list.
  const auto size = std::filesystem::file_size(kept);
  std::filesystem::resize_file(kept, size / 2);
  EXPECT_EQ(Reached(*open("en_XX", cache), words), expected);
  EXPECT_EQ(std::filesystem::file_size(kept), size);
  {
    std::fstream f(kept, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size - 4));
    f.write("\xff\xff\xff\x7f", 4);
  }
  EXPECT_EQ(Reached(*open("en_XX", cache), words), expected);

  // Written anew under a name made for it: a link standing beside the kept
  // file, at a name a writer could foresee (the file's own with this
  // process's number), is not written through, and nothing is left beside
  // the kept file.
  std::filesystem::remove(kept);
  std::ofstream(dir / "victim") << "untouched\n";
  const std::filesystem::path foreseen = kept.string() + ".tmp" + std::to_string(::getpid());
  std::filesystem::create_symlink(dir / "victim", foreseen);
  EXPECT_EQ(Reached(*open("en_XX", cache), words), expected);
  EXPECT_EQ(Reached(*open("en_XX", cache), words), expected);
  EXPECT_TRUE(vqtest::readFile(dir / "victim") == "untouched\n") << "written through the link";
  std::filesystem::remove(foreseen);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), {}), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(kept)));

  // Changed: the new entry is reached.
  entries.push_back("x");
  WriteDictionary(dir.path(), "en_XX", entries);
  std::vector<std::string> changed = Reached(*open("en_XX", {}), words);
  EXPECT_EQ(changed.back(), "x\n");
  EXPECT_EQ(Reached(*open("en_XX", cache), words), changed);
}

}  // namespace
