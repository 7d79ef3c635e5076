// The library as a developer elsewhere gets it: the public headers each
// compile alone and reach nothing outside their folder, and an installed tree
// under a scratch prefix builds and runs the example host by pkg-config and by
// CMake, and runs its own command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

const fs::path kSource = VQ_TEST_SOURCE_DIR;

// A host of a sanitizer build's library is built with the same sanitizer,
// whose runtime the library needs loaded first.
const std::string kSanitizerFlags = VQ_SANITIZER_FLAGS;

// Builds examples/host against the installed library in `libdir`, by
// pkg-config, into `program`, which finds the library there.
void buildExampleHostByPkgConfig(const fs::path& libdir, const fs::path& program) {
  std::string output;
  ASSERT_EQ(
      vqtest::runCommand("PKG_CONFIG_PATH=" + quoted(libdir / "pkgconfig") + " sh -c '" + std::string(VQ_CXX_COMPILER) +
                             " -std=c++20 -Wall -Wextra -Werror " + kSanitizerFlags + " " +
                             (kSource / "examples/host/convert.cpp").string() + " -o " + program.string() +
                             " $(pkg-config --cflags --libs vqpapyrant) -Wl,-rpath," + libdir.string() + "' 2>&1",
                         &output),
      0)
      << output;
}

// The compiler sees only the public folder, so an include of any engine
// header fails; -Werror makes a warning in a header fail as well.
TEST(PublicHeaders, EachCompilesAloneWithinItsFolder) {
  int headers = 0;
  for (const auto& entry : fs::directory_iterator(kSource / "include/vqpapyrant")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++headers;
    std::string output;
    EXPECT_EQ(vqtest::runCommand("echo '#include <vqpapyrant/" + name + ">' | " + std::string(VQ_CXX_COMPILER) +
                                     " -x c++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I " +
                                     quoted(kSource / "include") + " - 2>&1",
                                 &output),
              0)
        << output;
    std::ifstream in(entry.path());
    const std::regex include("^\\s*#\\s*include\\s*\"([^\"]+)\"");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, include)) {
        EXPECT_EQ(m[1].str().rfind("vqpapyrant/", 0), 0u) << line;
      }
    }
  }
  EXPECT_GT(headers, 0);
}

class InstalledPackageEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string output;
    ASSERT_EQ(vqtest::runCommand(std::string(VQ_CMAKE_COMMAND) + " --install " + quoted(VQ_TEST_BINARY_DIR) +
                                     " --prefix " + quoted(prefix.path()) + " 2>&1",
                                 &output),
              0)
        << output;
  }

  // Runs the example host built at `program` on the sample PDF and checks
  // that it printed the delegate's reports and wrote the text.
  void expectHostConverts(const fs::path& program) {
    const fs::path out = prefix / (program.filename().string() + ".txt");
    std::string output;
    ASSERT_EQ(
        vqtest::runCommand(
            quoted(program) + " " + quoted(kSource / "examples/sample.pdf") + " txt " + quoted(out) + " 2>&1", &output),
        0)
        << output;
    EXPECT_NE(output.find("started: "), std::string::npos) << output;
    EXPECT_NE(output.find("page 1 of "), std::string::npos) << output;
    EXPECT_NE(output.find("written: "), std::string::npos) << output;
    ASSERT_TRUE(fs::is_regular_file(out));
    EXPECT_GT(fs::file_size(out), 0u);
  }

  vqtest::ScratchDir prefix;
  const fs::path libdir = prefix / VQ_INSTALL_LIBDIR;
};

TEST_F(InstalledPackageEndToEndTest, InstallsTheLibraryHeadersAndPrograms) {
  EXPECT_TRUE(fs::is_regular_file(prefix / "include/vqpapyrant/VQPapyrant.h"));
  EXPECT_TRUE(fs::is_symlink(libdir / "libvqpapyrant.so"));
  EXPECT_TRUE(fs::is_symlink(libdir / "libvqpapyrant.so.0"));
  EXPECT_TRUE(fs::is_regular_file(libdir / "pkgconfig/vqpapyrant.pc"));
  EXPECT_TRUE(fs::is_regular_file(libdir / "cmake/VQPapyrant/VQPapyrantConfig.cmake"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "libexec/vqpapyrant/vqpapyrant-render"));

  // The installed command line finds the library and the renderer of its own
  // tree: a page image is drawn whole by the renderer program.
  std::string output;
  const std::string cli =
      "env -u LD_LIBRARY_PATH " + quoted(prefix / "bin/vqpapyrant") + " -i " + quoted(kSource / "examples/sample.pdf");
  ASSERT_EQ(vqtest::runCommand(cli + " -f html -o " + quoted(prefix / "sample.html") + " 2>&1", &output), 0) << output;
  EXPECT_GT(fs::file_size(prefix / "sample.html"), 0u);
  ASSERT_EQ(vqtest::runCommand(cli + " -f png -p 1 -o " + quoted(prefix / "pages") + " 2>&1", &output), 0) << output;
  EXPECT_FALSE(fs::is_empty(prefix / "pages"));
}

TEST_F(InstalledPackageEndToEndTest, ExampleHostBuildsByPkgConfig) {
  const fs::path program = prefix / "host-pkgconfig";
  buildExampleHostByPkgConfig(libdir, program);
  expectHostConverts(program);
}

TEST_F(InstalledPackageEndToEndTest, ExampleHostBuildsByCMakePackage) {
  const fs::path build = prefix / "host-build";
  std::string output;
  ASSERT_EQ(
      vqtest::runCommand(std::string(VQ_CMAKE_COMMAND) + " -S " + quoted(kSource / "examples/host") + " -B " +
                             quoted(build) + " -DCMAKE_PREFIX_PATH=" + quoted(prefix.path()) +
                             " -DCMAKE_CXX_COMPILER=" + VQ_CXX_COMPILER + " '-DCMAKE_CXX_FLAGS=" + kSanitizerFlags +
                             "' 2>&1 && " + VQ_CMAKE_COMMAND + " --build " + quoted(build) + " 2>&1",
                         &output),
      0)
      << output;
  expectHostConverts(build / "convert");
}

// A tree installed under one prefix and moved to another runs the example host
// in every format from its new place, with the source and build trees out of
// its reach where the system lets a test hide them (a mount namespace of its
// own); and it reads its own resources, not the source tree's: with one of
// its templates gone, its Word conversion fails and says which.
TEST(InstalledPackageMovedEndToEndTest, ConvertsEveryFormatFromTheNewPlaceWithItsOwnResources) {
  vqtest::ScratchDir scratch;
  const fs::path first = scratch / "first", moved = scratch / "moved";
  std::string output;
  ASSERT_EQ(vqtest::runCommand(std::string(VQ_CMAKE_COMMAND) + " --install " + quoted(VQ_TEST_BINARY_DIR) +
                                   " --prefix " + quoted(first) + " 2>&1",
                               &output),
            0)
      << output;
  fs::rename(first, moved);
  // The host lies outside the tree, as a host's program would: the engine
  // finds its files from the library's place, not the program's.
  const fs::path host = scratch / "convert";
  ASSERT_NO_FATAL_FAILURE(buildExampleHostByPkgConfig(moved / VQ_INSTALL_LIBDIR, host));
  fs::copy_file(kSource / "examples/sample.pdf", scratch / "sample.pdf");

  // Mounts over the trees last what the command runs: the namespace ends with it.
  std::string hide;
  if (vqtest::runCommand("unshare -rm true 2>/dev/null") == 0) {
    hide = std::string("unshare -rm sh -c 'mount -t tmpfs none \"") + VQ_TEST_BINARY_DIR +
           "\" && mount -t tmpfs none \"" + kSource.string() + "\" && exec \"$0\" \"$@\"' ";
  } else {
    std::printf("No mount namespace here: the moved tree runs with the source tree in reach\n");
  }
  // A sanitizer build's leak check reads its suppressions from a copy out
  // of the hidden trees.
  std::string leaks;
  if (!kSanitizerFlags.empty()) {
    fs::copy_file(kSource / "tests/lsan.supp", scratch / "lsan.supp");
    leaks = "LSAN_OPTIONS=suppressions=" + quoted(scratch / "lsan.supp") + " ";
  }
  auto convert = [&](const std::string& format, const fs::path& out) {
    return vqtest::runCommand("env -u VQPAPYRANT_RESOURCES -u LD_LIBRARY_PATH " + leaks + hide + quoted(host) + " " +
                                  quoted(scratch / "sample.pdf") + " " + format + " " + quoted(out) + " 2>&1",
                              &output);
  };
  for (const char* format :
       {"txt", "html", "rtf", "docx", "xlsx", "csv", "pptx", "png", "jpg", "bmp", "gif", "tiff", "tga", "jp2"}) {
    SCOPED_TRACE(format);
    const fs::path out = scratch / (std::string("out.") + format);
    ASSERT_EQ(convert(format, out), 0) << output;
    EXPECT_NE(output.find("written: "), std::string::npos) << output;
    if (fs::is_directory(out)) EXPECT_FALSE(fs::is_empty(out));
    else EXPECT_GT(fs::file_size(out), 0u);
  }

  const fs::path styles = moved / "share/vqpapyrant/VQVellumate/Docx XML Templates/docx-template-styles-2006.xml";
  ASSERT_TRUE(fs::remove(styles));
  EXPECT_EQ(convert("docx", scratch / "spoilt.docx"), 1) << output;
  EXPECT_NE(output.find("The DOCX template \"docx-template-styles-2006.xml\" is missing"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(scratch / "spoilt.docx"));
}

}  // namespace
