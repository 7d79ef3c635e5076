// Outputs written beside their destination: what they are, how they take
// the destination's place, and how a later run removes those that a killed
// run left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/VQTemporarySibling.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using vq::VQTemporarySibling;

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool isSiblingName(const std::string& name) {
  return name.starts_with(".vqpapyrant-") && name.ends_with(".tmp") && name.size() == 12 + 36 + 4;
}

TEST(VQTemporarySibling, IsNewEmptyOrdinaryAndHidden) {
  vqtest::ScratchDir dir;
  const std::string dest = (dir / "out.docx").string();
  const auto a = VQTemporarySibling::file(dest);
  const auto b = VQTemporarySibling::file(dest);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path(), b->path());
  EXPECT_EQ(fs::path(a->path()).parent_path(), dir.path());
  EXPECT_TRUE(isSiblingName(fs::path(a->path()).filename().string())) << a->path();
  EXPECT_EQ(fs::file_size(a->path()), 0u);
  // Same permissions as any other file the process makes: it becomes the output.
  std::ofstream(dir / "plain") << "x";
  EXPECT_EQ(fs::status(a->path()).permissions(), fs::status(dir / "plain").permissions());
  EXPECT_FALSE(VQTemporarySibling::file((dir / "missing/out.docx").string()));
  const auto folder = VQTemporarySibling::folder(dest);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(fs::is_directory(folder->path()));
}

// A name as long as a file name may be still gets a file beside it.
TEST(VQTemporarySibling, OfTheLongestNameFits) {
  vqtest::ScratchDir dir;
  const std::string dest = (dir / (std::string(250, 'n') + ".txt")).string();
  EXPECT_TRUE(VQTemporarySibling::file(dest));
}

TEST(VQTemporarySibling, TakesThePlaceOfItsDestinationOrGoes) {
  vqtest::ScratchDir dir;
  const fs::path dest = dir / "out.xlsx";
  std::ofstream(dest) << "old";
  {
    int fd = -1;
    auto sibling = VQTemporarySibling::file(dest.string(), &fd);
    ASSERT_TRUE(sibling);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    ASSERT_TRUE(sibling->renameTo(dest.string()));
  }
  EXPECT_EQ(vqtest::readFile(dest), "new");
  {
    auto file = VQTemporarySibling::file(dest.string());
    auto folder = VQTemporarySibling::folder(dest.string());
    ASSERT_TRUE(file && folder);
    std::ofstream(fs::path(folder->path()) / "inside") << "x";
    // Neither put in place: both go with their owners.
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.xlsx"});
  EXPECT_EQ(vqtest::readFile(dest), "new");
}

// A run killed while writing leaves its sibling behind; the next run in the
// folder removes it, but never one that a live run holds, nor a file that
// merely looks like one.
TEST(VQTemporarySibling, ReclaimTakesWhatDeadRunsLeft) {
  vqtest::ScratchDir dir;
  const std::string dest = (dir / "out.pptx").string();
  // Left by runs that are gone: a file and a folder with contents.
  const std::string leftFile = VQTemporarySibling::nameBeside(dest);
  std::ofstream(leftFile) << "partial archive";
  const std::string leftFolder = VQTemporarySibling::nameBeside(dest);
  fs::create_directories(fs::path(leftFolder) / "nested");
  std::ofstream(fs::path(leftFolder) / "nested" / "IMG_00001.png") << "x";
  // The user's own files, and names that only look alike.
  for (const char* name : {"out.pptx", ".vqpapyrant-notes.txt", "vqpapyrant-1.tmp"})
    std::ofstream(dir / name) << "keep";

  // Held by a live run in another process, which ends when told.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto held = VQTemporarySibling::file(dest);
    const std::string name = held ? fs::path(held->path()).filename().string() : "";
    (void)!::write(fromChild[1], name.c_str(), name.size() + 1);
    char go = 0;
    (void)!::read(toChild[0], &go, 1);
    ::_exit(0);  // the sibling stays on disk: a killed run
  }
  char name[256] = {};
  ASSERT_GT(::read(fromChild[0], name, sizeof name), 1);
  // Held in this process too.
  const auto ours = VQTemporarySibling::file(dest);
  ASSERT_TRUE(ours);

  VQTemporarySibling::reclaim(dir.path().string());
  std::vector<std::string> expected = {".vqpapyrant-notes.txt", "out.pptx", "vqpapyrant-1.tmp", name,
                                       fs::path(ours->path()).filename().string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(dir.path()), expected);

  // Once its run has ended, the other process's sibling goes too.
  ASSERT_EQ(::write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  VQTemporarySibling::reclaim(dir.path().string());
  EXPECT_FALSE(fs::exists(dir / name));
  EXPECT_TRUE(fs::exists(ours->path()));
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
}

}  // namespace
