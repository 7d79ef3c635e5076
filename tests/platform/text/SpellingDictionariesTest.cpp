#include "platform/text/SpellingDictionaries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
