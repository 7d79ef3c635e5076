// Page images that would fill their file system: the conversion stops with
// a margin left free, says which pages it wrote, and removes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "front/VQImagePDFExporter.h"
#include "pdf/images/VQPDFImageFile.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(VQImagePDFExporter, FreeSpaceMarginIsAGigabyteOrATwentiethOfASmallDisk) {
  constexpr uint64_t MiB = uint64_t{1} << 20;
  EXPECT_EQ(vq::VQImagePDFExporter::FreeSpaceMargin(40 * MiB), 2 * MiB);
  EXPECT_EQ(vq::VQImagePDFExporter::FreeSpaceMargin(2048 * MiB), 2048 * MiB / 20);
  EXPECT_EQ(vq::VQImagePDFExporter::FreeSpaceMargin(20 * 1024 * MiB), 1024 * MiB);
  EXPECT_EQ(vq::VQImagePDFExporter::FreeSpaceMargin(uint64_t{4} << 40), 1024 * MiB);
}

TEST(VQImagePDFExporter, SizesAreGivenInTheUnitThatShowsThem) {
  const std::vector<std::pair<uint64_t, const char*>> cases = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.0 KiB"},
      {13107, "13 KiB"},
      {9000, "8.8 KiB"},
      {258048, "252 KiB"},
      {1048000, "1023 KiB"},
      {1048300, "1.0 MiB"},
      {7759872, "7.4 MiB"},
      {uint64_t{1} << 30, "1.0 GiB"},
      {uint64_t{40} << 30, "40 GiB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(vq::VQImagePDFExporter::SizeText(bytes), text) << bytes;
}

// A 40 MiB memory file system takes a handful of Letter pages as BMP (some
// 5.5 MiB each at 144 dpi). It is mounted in a mount namespace of the
// command's own, where a user namespace makes that possible without being
// root; where neither is allowed, the test is skipped.
TEST(VQAppMainCLIHostEndToEnd, PageImagesStopBeforeTheFileSystemIsFull) {
  vqtest::ScratchDir scratch;
  if (vqtest::runCommand("unshare -rm sh -c 'mount -t tmpfs -o size=1m none " + shellQuoted(scratch.path()) +
                         "' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no mount namespace with a memory file system can be made here";
  // Twelve pages, each drawn differently (a square at its own place).
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < 12; ++i) {
    kids += fmt::format("{} 0 R ", 3 + 2 * i);
    objects.push_back(
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {} 0 R >>", 4 + 2 * i));
    objects.push_back(vqtest::PDFStream(fmt::format("0 0 1 rg {} 600 40 40 re f", 40 + 40 * i)));
  }
  objects[1] = fmt::format("<< /Type /Pages /Count 12 /Kids [{}] >>", kids);
  const fs::path pdf = scratch / "twelve.pdf";
  std::ofstream(pdf, std::ios::binary) << vqtest::BuildPDF(objects);
  fs::create_directories(scratch / "tmp");
  fs::create_directories(scratch / "disk");
  fs::create_directories(scratch / "after");

  // The folder already holds the user's files: a note and the first page of
  // an earlier conversion. What the disk holds at the end is copied out
  // before the namespace (and its file system) goes.
  const fs::path disk = scratch / "disk";
  const std::string program = (vqtest::binaryDir() / "cli" / "vqpapyrant").string();
  const std::string script = fmt::format(
      "mount -t tmpfs -o size=40m none {disk} && mkdir {disk}/pages && echo mine > {disk}/pages/notes.txt && "
      "echo earlier > {disk}/pages/IMG_00001.bmp && "
      "TMPDIR={tmp} {program} -i {pdf} -f bmp -o {disk}/pages > {out} 2> /dev/null; echo $? > {status}; "
      "df -B1 --output=size,avail {disk} | tail -1 > {df}; cp -r {disk}/pages {after}/; "
      // A file system of 256 KiB takes no page at all, and says so in KiB.
      "mount -t tmpfs -o size=256k none {disk} && "
      "TMPDIR={tmp} {program} -i {pdf} -f png -o {disk}/small > {small} 2> /dev/null; echo $? >> {small}",
      fmt::arg("disk", shellQuoted(disk)), fmt::arg("tmp", shellQuoted(scratch / "tmp")),
      fmt::arg("program", shellQuoted(program)), fmt::arg("pdf", shellQuoted(pdf)),
      fmt::arg("out", shellQuoted(scratch / "out.txt")), fmt::arg("status", shellQuoted(scratch / "status.txt")),
      fmt::arg("df", shellQuoted(scratch / "df.txt")), fmt::arg("after", shellQuoted(scratch / "after")),
      fmt::arg("small", shellQuoted(scratch / "small.txt")));
  std::ofstream(scratch / "run.sh") << script << "\n";
  ASSERT_EQ(vqtest::runCommand("unshare -rm sh " + shellQuoted(scratch / "run.sh")), 0);

  EXPECT_EQ(vqtest::readFile(scratch / "status.txt"), "1\n");
  // The margin (a twentieth of 40 MiB) is still free.
  std::istringstream df(vqtest::readFile(scratch / "df.txt"));
  uint64_t size = 0, avail = 0;
  df >> size >> avail;
  EXPECT_GE(avail, vq::VQImagePDFExporter::FreeSpaceMargin(size));
  // The user's files are as they were; the images written are whole, named
  // apart from the earlier one, and as many as the message says.
  const fs::path pages = scratch / "after" / "pages";
  EXPECT_EQ(vqtest::readFile(pages / "notes.txt"), "mine\n");
  EXPECT_EQ(vqtest::readFile(pages / "IMG_00001.bmp"), "earlier\n");
  std::vector<std::string> images;
  for (const auto& e : fs::directory_iterator(pages))
    if (e.path().filename() != "notes.txt" && e.path().filename() != "IMG_00001.bmp")
      images.push_back(e.path().filename().string());
  std::sort(images.begin(), images.end());
  ASSERT_GE(images.size(), 2u);
  ASSERT_LT(images.size(), 12u);
  for (const auto& name : images) EXPECT_TRUE(vq::CGImageWithContentsOfFile((pages / name).string())) << name;
  const std::string said = vqtest::readFile(scratch / "out.txt");
  const size_t n = images.size();
  EXPECT_NE(said.find(fmt::format("Stopped before the image of page {}: the file system of", n + 1)), std::string::npos)
      << said;
  EXPECT_NE(said.find(fmt::format("the images of pages 1-{} are written (IMG_00001-2.bmp to IMG_{:05}.bmp)", n, n)),
            std::string::npos)
      << said;
  // The first page, some 5.5 MiB as pixels before any file says what a page
  // takes, does not fit beside the 13 KiB kept free.
  const std::string small = vqtest::readFile(scratch / "small.txt");
  EXPECT_TRUE(small.ends_with("\n1\n")) << small;
  EXPECT_NE(small.find("Stopped before the image of page 1: the file system of"), std::string::npos) << small;
  EXPECT_NE(small.find(" KiB free, and an image of about 5.5 MiB would leave less than the 13 KiB kept free; no "
                       "page image is written"),
            std::string::npos)
      << small;
}

}  // namespace
