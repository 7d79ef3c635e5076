// The kept table of an installed Type 1 face's advances, metrics and traits:
// it answers as the face itself does, is read back by the next process, and
// is made again when the font file changes or the table is damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/text/FaceAdvances.h"
#include "platform/text/FontFace.h"
#include "platform/text/InstalledFonts.h"
#include "support/TestSupport.h"

namespace {

using vq::text::FaceAdvances;
using vq::text::InstalledFonts;
namespace fs = std::filesystem;

constexpr const char* kType1Font = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";
constexpr const char* kTrueTypeFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Fonts copied into a folder of the test's own, listed through fontconfig,
// with the user's cache folder in the scratch folder too.
class FaceAdvancesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kType1Font) || !fs::exists(kTrueTypeFont)) GTEST_SKIP() << "the test fonts are not installed";
    fs::create_directories(dir_ / "fonts");
    fs::copy_file(kType1Font, dir_ / "fonts" / "type1.pfb");
    fs::copy_file(kTrueTypeFont, dir_ / "fonts" / "truetype.ttf");
    std::ofstream conf(dir_ / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>"
         << (dir_ / "fonts").string() << "</dir><cachedir>" << (dir_ / "fccache").string()
         << "</cachedir></fontconfig>\n";
    conf.close();
    const char* previous = std::getenv("XDG_CACHE_HOME");
    if (previous) previousCache_ = previous;
    setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
    restart();
  }
  void TearDown() override {
    InstalledFonts::setProvider(nullptr);
    if (previousCache_) setenv("XDG_CACHE_HOME", previousCache_->c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
  }
  // As a new process finds things: nothing kept in memory.
  void restart() {
    InstalledFonts::setProvider(std::make_shared<vq::text::FontconfigProvider>((dir_ / "fonts.conf").string()));
  }
  // The Type 1 face as a record of the installed fonts names it: the list
  // leaves such faces out, as nothing a document is read in shows them.
  vq::text::InstalledFace type1() const {
    return {"Nimbus Roman",
            "Regular",
            "Nimbus Roman Regular",
            "NimbusRoman-Regular",
            (dir_ / "fonts" / "type1.pfb").string(),
            0};
  }
  vqtest::ScratchDir dir_;
  std::optional<std::string> previousCache_;
};

// Every character's answer as the face gives it, read back alike.
void expectAnswersAsTheFace(const FaceAdvances& table, const vq::text::FontFace& face) {
  size_t glyphs = 0;
  for (uint32_t c = 0; c <= vq::text::FontFace::kLastOfFirstPlane; ++c) {
    const std::optional<double> advance = table.advance(c);
    ASSERT_TRUE(advance) << std::hex << c;
    if (face.glyphForChar(c)) {
      ++glyphs;
      EXPECT_EQ(*advance, face.advanceOfChar(c)) << std::hex << c;
    } else {
      EXPECT_EQ(*advance, FaceAdvances::kNoGlyph) << std::hex << c;
    }
  }
  EXPECT_GT(glyphs, 200u);
  EXPECT_FALSE(table.advance(0x1F600));  // beyond the plane: the face must tell
  const auto m = face.metrics();
  EXPECT_EQ(table.metrics().ascender, m.ascender);
  EXPECT_EQ(table.metrics().descender, m.descender);
  EXPECT_EQ(table.metrics().leading, m.leading);
  EXPECT_EQ(table.traits().bold, face.traits().bold);
  EXPECT_EQ(table.traits().monospace, face.traits().monospace);
}

TEST_F(FaceAdvancesTest, KeptForTheNextProcessAsTheFaceAnswers) {
  const auto face = type1();
  const auto loaded = InstalledFonts::load(face);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(loaded->isType1());
  const auto made = vq::text::InstalledFaceAdvances(face);
  ASSERT_TRUE(made);
  expectAnswersAsTheFace(*made, *loaded);
  const std::string path = vq::text::FaceAdvancesPath(face);
  ASSERT_EQ(fs::path(path).parent_path(), dir_ / "cache" / "vqpapyrant");
  ASSERT_TRUE(fs::exists(path));

  restart();
  const auto read = vq::text::ReadFaceAdvances(path, face);
  ASSERT_TRUE(read);
  expectAnswersAsTheFace(*read, *loaded);
  EXPECT_EQ(read->advances(), made->advances());
  EXPECT_TRUE(vq::text::InstalledFaceMetrics(face));
  EXPECT_FALSE(vq::text::InstalledFaceTraits(face)->monospace);
}

TEST_F(FaceAdvancesTest, AChangedFontOrADamagedTableIsNotRead) {
  const auto face = type1();
  ASSERT_TRUE(vq::text::InstalledFaceAdvances(face));
  const std::string path = vq::text::FaceAdvancesPath(face);
  const std::string kept = vqtest::readFile(path);
  ASSERT_TRUE(vq::text::ReadFaceAdvances(path, face));
  const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };
  // The space's advance, or the ascender, made a number no face gives.
  ASSERT_NE(kept.find("\n20\t"), std::string::npos);
  ASSERT_NE(kept.find("\nM\t"), std::string::npos);
  const size_t spaceAt = kept.find("\n20\t") + 4, ascenderAt = kept.find("\nM\t") + 3;
  const auto withSpace = [&](const std::string& bits) {
    return kept.substr(0, spaceAt) + bits + kept.substr(kept.find('\n', spaceAt));
  };
  const auto withAscender = [&](const std::string& bits) {
    return kept.substr(0, ascenderAt) + bits + kept.substr(kept.find('\t', ascenderAt));
  };
  for (const std::string& damaged :
       {kept.substr(0, kept.size() / 2), kept.substr(0, kept.size() - 2), kept + "20\t0\n",
        std::string("vqpapyrant face advances 0\n"), withSpace("7ff8000000000000"), withSpace("7ff0000000000000"),
        withSpace("bff0000000000000"), withAscender("7ff8000000000000"), withAscender("fff0000000000000")}) {
    write(damaged);
    EXPECT_FALSE(vq::text::ReadFaceAdvances(path, face)) << damaged.substr(0, 200);
  }

  // Made again and kept in place of the damaged one.
  restart();
  ASSERT_TRUE(vq::text::InstalledFaceAdvances(face));
  EXPECT_EQ(vqtest::readFile(path), kept);

  // Another face index of the file, or the file changed since, is another face.
  vq::text::InstalledFace other = face;
  other.index = 1;
  EXPECT_FALSE(vq::text::ReadFaceAdvances(path, other));
  fs::last_write_time(face.file, fs::last_write_time(face.file) + std::chrono::seconds(5));
  EXPECT_FALSE(vq::text::ReadFaceAdvances(path, face));
}

TEST_F(FaceAdvancesTest, FacesThatOpenCheaplyKeepNoTable) {
  const auto face = InstalledFonts::findExact("LiberationSans");
  ASSERT_TRUE(face);
  EXPECT_FALSE(vq::text::InstalledFaceAdvances(*face));
  EXPECT_FALSE(fs::exists(vq::text::FaceAdvancesPath(*face)));
  // Its metrics and traits come from the face.
  const auto traits = vq::text::InstalledFaceTraits(*face);
  ASSERT_TRUE(traits);
  EXPECT_FALSE(traits->monospace);
  EXPECT_EQ(vq::text::InstalledFaceMetrics(*face)->ascender, InstalledFonts::load(*face)->metrics().ascender);
}

}  // namespace
