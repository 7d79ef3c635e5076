// A whole file read at its size: a regular file within the size asked, and
// nothing for one too large, a folder or a pipe, which is not waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/files/VQInFull.h"
#include "support/TestSupport.h"

namespace {

TEST(VQReadFileInFull, RegularFilesWithinTheirSizeOnly) {
  vqtest::ScratchDir dir;
  const std::string file = (dir.path() / "file").string();
  std::ofstream(file, std::ios::binary) << std::string("line\n\0end", 9);
  EXPECT_EQ(vq::VQReadFileInFull(file, 9), std::string("line\n\0end", 9));
  EXPECT_FALSE(vq::VQReadFileInFull(file, 8));
  EXPECT_FALSE(vq::VQReadFileInFull((dir.path() / "none").string(), 100));
  EXPECT_FALSE(vq::VQReadFileInFull(dir.path().string(), 1 << 20));
  // A pipe with no writer: opening it for reading alone would wait for one.
  const std::string pipe = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(vq::VQReadFileInFull(pipe, 1 << 20));
}

}  // namespace
