// The record of installed faces kept between processes: read back while its
// key and stamps hold, refused otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "platform/text/InstalledFacesCache.h"
#include "support/TestSupport.h"

namespace {

using vq::text::InstalledFace;
using vq::text::InstalledFontsRecord;
using vq::text::ReadInstalledFacesCache;
using vq::text::StampSources;
using vq::text::WriteInstalledFacesCache;
namespace fs = std::filesystem;

std::vector<InstalledFace> Faces() {
  return {{"Liberation Sans", "Bold", "Liberation Sans Bold", "LiberationSans-Bold", "/f/LiberationSans-Bold.ttf", 0},
          {"Noto Sans CJK", "Regular", "Noto Sans CJK JP", "NotoSansCJKjp-Regular", "/f/NotoSansCJK.ttc", 3},
          {"Font", "", "Font", "Font", "/f/font.otf", 0},
          {"Latin Modern Roman", "12 Regular", "LM Roman 12 Regular", "LMRoman12-Regular", "/f/lmroman12.otf", 0,
           "LM Roman 12"}};
}

// The faces, two families fontconfig showed names in (and a name it had
// none for), the sources stamped as they are now, and the faces standing in
// for two characters (and a character no face has).
InstalledFontsRecord Record(const std::vector<std::string>& sources = {}) {
  InstalledFontsRecord record;
  record.faces = std::make_shared<const std::vector<InstalledFace>>(Faces());
  record.substitutes = {
      {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Nothing", std::nullopt}};
  record.stamps = StampSources(sources);
  record.covering = {{0x652F, Faces()[1]}, {0x27E8, Faces()[2]}, {0x10FFFD, std::nullopt}};
  return record;
}

std::string Text(const InstalledFontsRecord& record) {
  std::string out;
  for (const auto& f : *record.faces)
    out += f.family + "|" + f.style + "|" + f.fullName + "|" + f.postScriptName + "|" + f.file + "|" +
           std::to_string(f.index) + "|" + f.wordFamily + "\n";
  for (const auto& [name, family] : record.substitutes) out += name + " -> " + family.value_or("(none)") + "\n";
  for (const auto& [character, face] : vq::text::AllCoveringAnswers(record))
    out += std::to_string(character) + " in " +
           (face ? face->postScriptName + "|" + face->file + "|" + std::to_string(face->index) : "(none)") + "\n";
  return out;
}

TEST(InstalledFacesCache, ReadBackWhileKeyAndStampsHold) {
  vqtest::ScratchDir dir;
  const std::string record = (dir / "cache" / "installed-faces").string();
  const fs::path conf = dir / "fonts.conf";
  const fs::path fonts = dir / "fonts";
  std::ofstream(conf) << "<fontconfig/>";
  fs::create_directories(fonts);
  const std::vector<std::string> sources = {conf.string(), fonts.string(), (dir / "not-there").string()};

  ASSERT_TRUE(WriteInstalledFacesCache(record, "key 1", Record(sources)));
  auto read = ReadInstalledFacesCache(record, "key 1");
  ASSERT_TRUE(read);
  EXPECT_EQ(Text(*read), Text(Record()));
  EXPECT_EQ(read->stamps, Record(sources).stamps);
  EXPECT_FALSE(ReadInstalledFacesCache(record, "key 2")) << "another configuration";
  // Written anew under a name made for it: a link standing beside the
  // record, at a name a writer could foresee (the record's own with this
  // process's number), is not written through.
  std::ofstream(dir / "victim") << "untouched\n";
  const fs::path foreseen = record + ".tmp" + std::to_string(::getpid());
  fs::create_symlink(dir / "victim", foreseen);
  ASSERT_TRUE(WriteInstalledFacesCache(record, "key 1", Record(sources)));
  EXPECT_EQ(vqtest::readFile(dir / "victim"), "untouched\n");
  EXPECT_TRUE(ReadInstalledFacesCache(record, "key 1"));
  fs::remove(foreseen);

  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a font added to a folder", [&] { std::ofstream(fonts / "new.ttf") << "x"; }},
      {"a configuration file edited", [&] { std::ofstream(conf, std::ios::app) << "<!-- more -->"; }},
      {"a named folder that appears", [&] { fs::create_directories(dir / "not-there"); }},
      {"a configuration file removed", [&] { fs::remove(conf); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    std::ofstream(conf) << "<fontconfig/>";
    fs::remove_all(dir / "not-there");
    fs::remove(fonts / "new.ttf");
    ASSERT_TRUE(WriteInstalledFacesCache(record, "key 1", Record(sources)));
    ASSERT_TRUE(ReadInstalledFacesCache(record, "key 1"));
    // Coarse file-system clocks: let the change land on a later tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.apply();
    EXPECT_FALSE(ReadInstalledFacesCache(record, "key 1"));
  }
}

// A record read back answers for its characters as they are asked for; an
// answer given in this process stands over the record's, and written again
// the record holds both.
TEST(InstalledFacesCache, CharactersAnswerAsAsked) {
  using vq::text::CoveringAnswer;
  vqtest::ScratchDir dir;
  const std::string record = (dir / "installed-faces").string();
  ASSERT_TRUE(WriteInstalledFacesCache(record, "k", Record()));
  auto read = ReadInstalledFacesCache(record, "k");
  ASSERT_TRUE(read);
  const auto* cjk = CoveringAnswer(*read, 0x652F);
  ASSERT_TRUE(cjk && *cjk);
  EXPECT_EQ((*cjk)->postScriptName, "NotoSansCJKjp-Regular");
  EXPECT_EQ((*cjk)->index, 3);
  const auto* none = CoveringAnswer(*read, 0x10FFFD);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(CoveringAnswer(*read, 'A'), nullptr);

  read->covering[0x27E8] = std::nullopt;
  read->covering['A'] = Faces()[0];
  ASSERT_TRUE(WriteInstalledFacesCache(record, "k", *read));
  auto again = ReadInstalledFacesCache(record, "k");
  ASSERT_TRUE(again);
  auto expected = Record();
  expected.covering[0x27E8] = std::nullopt;
  expected.covering['A'] = Faces()[0];
  EXPECT_EQ(Text(*again), Text(expected));

  // Lines for characters out of order, one character twice: the later
  // line stands, as it did read in turn.
  std::string whole = vqtest::readFile(record);
  whole.insert(whole.rfind("E\n"), "U\t65\nC\t25903\tFont\t\tFont\tFont\t/f/font.otf\t0\t\n");
  std::ofstream(record, std::ios::binary | std::ios::trunc) << whole;
  auto reordered = ReadInstalledFacesCache(record, "k");
  ASSERT_TRUE(reordered);
  const auto* a = CoveringAnswer(*reordered, 'A');
  ASSERT_TRUE(a);
  EXPECT_FALSE(*a);
  cjk = CoveringAnswer(*reordered, 0x652F);
  ASSERT_TRUE(cjk && *cjk);
  EXPECT_EQ((*cjk)->file, "/f/font.otf");
  EXPECT_EQ(vq::text::AllCoveringAnswers(*reordered).size(), 4u);
}

TEST(InstalledFacesCache, DamagedOrUnholdableRecordsAreRefused) {
  vqtest::ScratchDir dir;
  const std::string record = (dir / "installed-faces").string();
  EXPECT_FALSE(ReadInstalledFacesCache(record, "k")) << "no record";

  ASSERT_TRUE(WriteInstalledFacesCache(record, "k", Record()));
  std::string whole;
  {
    std::ifstream in(record, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::pair<const char*, std::string> damaged[] = {
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"no end mark", whole.substr(0, whole.rfind("E\n"))},
      {"another format", "something else\n" + whole.substr(whole.find('\n') + 1)},
      {"a bad index", std::string(whole).replace(whole.find("\t3\t"), 3, "\tx\t")},
      {"a character's face with a bad index", std::string(whole).replace(whole.rfind("\t3\t"), 3, "\tx\t")},
      {"an unknown line", std::string(whole).insert(whole.find("F\t"), "Q\tx\n")},
      {"a character that is none", std::string(whole).replace(whole.find("C\t"), 2, "C\t1114112")},
      {"a character's face cut short", std::string(whole).insert(whole.find("C\t"), "C\t65\tFamily\n")},
  };
  for (const auto& [name, text] : damaged) {
    SCOPED_TRACE(name);
    std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(ReadInstalledFacesCache(record, "k"));
  }
  // A whole record followed by far more than any record holds (a sparse
  // file here) is refused without being read into memory.
  std::ofstream(record, std::ios::binary | std::ios::trunc) << whole;
  fs::resize_file(record, uintmax_t{1} << 40);
  EXPECT_FALSE(ReadInstalledFacesCache(record, "k"));

  auto tab = Record();
  auto faces = Faces();
  faces[1].family = "Tab\tFamily";
  tab.faces = std::make_shared<const std::vector<InstalledFace>>(faces);
  EXPECT_FALSE(WriteInstalledFacesCache(record, "k", tab));
  auto lineBreak = Record();
  lineBreak.substitutes["Two\nLines"] = "Family";
  EXPECT_FALSE(WriteInstalledFacesCache(record, "k", lineBreak));
  EXPECT_FALSE(WriteInstalledFacesCache("", "k", Record()));
}

}  // namespace
