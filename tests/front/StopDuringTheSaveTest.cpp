// A stop that comes while the output is saved leaves one of two states: the
// old destination untouched with nothing beside it, or the new output whole
// with its success reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "common/VQPDFPathUtilities.h"
#include "front/VQPDFExporterChoice.h"
#include "platform/files/VQSaveStop.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// `pages` pages that all draw one content stream of a few lines of text and
// numbers: quick to convert, and as many parts to write as pages.
std::string ManyPagesPDF(int pages) {
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += fmt::format("{} 0 R ", 5 + i);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>", pages, kids),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      vqtest::PDFStream("BT /F1 12 Tf 72 720 Td (Quarterly report) Tj 0 -20 Td (Alpha 12.50 Beta 3,400) Tj "
                        "0 -20 Td (Gamma 7 Delta 99) Tj ET"),
  };
  for (int i = 0; i < pages; ++i)
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R "
        ">>");
  return vqtest::BuildPDF(objects);
}

// The temporary folder's work files that are left, once removals handed to
// a process of their own (a long document's work folder) have had time.
std::vector<std::string> workLeftIn(const fs::path& temporary) {
  std::vector<std::string> left;
  const auto deadline = std::chrono::steady_clock::now() + vqtest::kHangLimit;
  for (;;) {
    left.clear();
    // What is listed may go while it is looked at (the removal goes on):
    // such a listing is made again.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(temporary, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const bool folder = it->is_directory(ec);
      if (!ec && !(folder && fs::is_empty(it->path(), ec)) && !ec) left.push_back(it->path().string());
      if (ec) break;
    }
    if ((left.empty() && !ec) || std::chrono::steady_clock::now() > deadline) return left;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Every built-in writer hears a stop before its output takes its place,
// removes what it wrote and leaves the destination as it was.
TEST(VQExportersStopDuringTheSave, EveryFormatLeavesTheDestinationAsItWas) {
  vqtest::ScratchDir scratch;
  fs::create_directories(scratch / "tmp");
  vqtest::EnvVar privateTemporary("TMPDIR", (scratch / "tmp").string());
  const fs::path pdf = scratch / "doc.pdf";
  std::ofstream(pdf, std::ios::binary) << ManyPagesPDF(2);
  auto document = vq::pdf::Document::open(pdf.string(), "");
  ASSERT_TRUE(document);
  const std::string root = vq::VQPDFPathUtilities::temporaryRoot();
  const std::vector<std::string> workBefore = namesIn(root);
  // A regular file at the destination, which the output would replace (page
  // images and tables replace it with a folder).
  for (const char* type : {"docx", "xlsx", "csv", "pptx", "txt", "html", "rtf", "png"}) {
    SCOPED_TRACE(type);
    const fs::path out = scratch / fmt::format("out.{}", type);
    std::ofstream(out) << "previous";
    auto exporter = vq::VQNewExporter(type, out.string(), vq::VQPDFOptions());
    ASSERT_TRUE(exporter);
    exporter->toTotalPages = 2;
    exporter->convertPDFBegin(out.string(), document);
    for (int page = 1; page <= 2; ++page) {
      exporter->pageIndex = static_cast<uint64_t>(page - 1);
      ASSERT_TRUE(exporter->convertPDFPage(document->page(page), page, 2));
    }
    exporter->writePagesInOrderIfReadyTemp();
    std::atomic<bool> stop{true};
    {
      const vq::VQSaveStop saving(stop);
      try {
        exporter->convertPDFEnd(document);
      } catch (const std::exception&) {
        // How a writer gives way is its own: what is left is what counts.
      }
      EXPECT_TRUE(saving.gaveWay());
    }
    EXPECT_EQ(vqtest::readFile(out), "previous");
    exporter.reset();
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"doc.pdf", out.filename().string(), "tmp"}));
    fs::remove(out);
  }
  EXPECT_EQ(namesIn(root), workBefore);
}

// The command line started with `arguments`, its standard output read line
// by line.
class Host {
 public:
  Host(const std::vector<std::string>& arguments, const fs::path& temporary) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string program = (vqtest::binaryDir() / "cli" / "vqpapyrant").string();
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"TMPDIR=" + temporary.string()};
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("TMPDIR=", 0) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = ::fdopen(out[0], "r");
  }
  ~Host() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (output_) std::fclose(output_);
  }
  bool started() const { return pid_ > 0 && output_; }
  // Reads lines until one holds `text`; false at the end of the output.
  bool readUntil(const std::string& text) {
    for (std::string line; readLine(line);)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string rest() {
    std::string all;
    for (std::string line; readLine(line);) all += line + "\n";
    return all;
  }
  void signal(int number) const { ::kill(pid_, number); }
  // The exit status, or -1 when it did not exit.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  bool readLine(std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(output_)) != EOF;) {
      if (c == '\n') return true;
      line.push_back(static_cast<char>(c));
    }
    return !line.empty();
  }
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

// Long spreadsheets and presentations stopped with SIGINT while they are
// saved, once and twice (the second signal past the moment in which a
// signal counts as the same stop), with one page thread and with several.
TEST(VQAppMainCLIHostEndToEnd, AStopDuringTheSaveLeavesOneOfTwoStates) {
  vqtest::ScratchDir scratch;
  const fs::path pdf = scratch / "long.pdf";
  // Enough pages for a save that lasts a good part of a second.
  std::ofstream(pdf, std::ios::binary) << ManyPagesPDF(6000);
  struct Case {
    const char* format;
    const char* threads;
    double delay;        // seconds after the save began
    double secondDelay;  // seconds after the first signal; 0 for none
  };
  const Case cases[] = {
      {"xlsx", "0", 0, 0}, {"xlsx", "0", 0.25, 0}, {"xlsx", "0", 0, 1.1},
      {"pptx", "0", 0, 0}, {"pptx", "0", 0.25, 0}, {"pptx", "2", 0, 1.1},
  };
  int rolledBack = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} with -t {}, stopped {} s into the save{}", c.format, c.threads, c.delay,
                             c.secondDelay > 0 ? " and again" : ""));
    const fs::path folder = scratch / fmt::format("{}-{}-{}-{}", c.format, c.threads, c.delay, c.secondDelay);
    const fs::path temporary = folder / "tmp";
    fs::create_directories(temporary);
    const fs::path out = folder / fmt::format("out.{}", c.format);
    std::ofstream(out) << "previous";
    Host host({"-i", pdf.string(), "-f", c.format, "-t", c.threads, "-o", out.string()}, temporary);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.readUntil("Conversion willSaveDoc to:"));
    std::this_thread::sleep_for(std::chrono::duration<double>(c.delay));
    host.signal(SIGINT);
    if (c.secondDelay > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(c.secondDelay));
      host.signal(SIGINT);
    }
    const std::string said = host.rest();
    const int status = host.wait();
    if (status == 130) {
      ++rolledBack;
      EXPECT_EQ(vqtest::readFile(out), "previous");
      EXPECT_EQ(said.find("Success"), std::string::npos) << said;
    } else {
      // Stopped too late to matter: the output is whole and says so.
      EXPECT_EQ(status, 0) << said;
      EXPECT_NE(said.find("Conversion end Success"), std::string::npos) << said;
      const auto parts = vqtest::ZipParts(out);
      const std::string last =
          std::string(c.format) == "xlsx" ? "xl/worksheets/sheet6000.xml" : "ppt/slides/slide6000.xml";
      EXPECT_TRUE(parts.count(last)) << parts.size() << " parts";
    }
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{out.filename().string(), "tmp"}));
    EXPECT_EQ(workLeftIn(temporary), std::vector<std::string>{});
  }
  // As the save begins, a stop is heard before the output is in place.
  EXPECT_GE(rolledBack, 1);
}

}  // namespace
