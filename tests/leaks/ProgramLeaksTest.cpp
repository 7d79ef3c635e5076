// The command-line program as a user runs it, each conversion of the corpus
// in every format checked for memory it loses: the leak check reports at
// exit, which the other tests' runs of the program see only by its status,
// and only where their cache folders happen to send the program through the
// code that keeps fontconfig's objects to the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include <fmt/format.h>

#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Conversion {
  const char* format;
  const char* options;
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.format << (*c.options ? " " : "") << c.options; }

class ProgramLeaksCorpus : public testing::TestWithParam<Conversion> {};

// Every file converted with a cache folder of its own, so that each run
// reads the installed fonts through fontconfig (whose lists the program
// keeps to its end) and writes its records anew, as a first run does.
TEST_P(ProgramLeaksCorpus, NoConversionLosesMemory) {
  const Conversion run = GetParam();
  vqtest::ScratchDir scratch;
  const std::string program = (vqtest::binaryDir() / "cli" / "vqpapyrant").string();
  for (const fs::path& file : vqtest::corpusFiles()) {
    SCOPED_TRACE(file.filename().string());
    const fs::path source = vqtest::readableCorpusFile(file, scratch.path());
    const fs::path cache = scratch / (file.stem().string() + "-cache");
    fs::create_directory(cache);
    const fs::path out = scratch / (file.stem().string() + "." + run.format);
    // What the sanitizers report, the program's and its page renderer's,
    // comes on standard error among the program's messages.
    std::string said;
    const int status = vqtest::runCommand(
        fmt::format("XDG_CACHE_HOME='{}' ASAN_OPTIONS=detect_leaks=1:exitcode=86 "
                    "LSAN_OPTIONS='suppressions={}:print_suppressions=0' '{}' -i '{}' -f {} {} -o '{}' 2>&1 >/dev/null",
                    cache.string(), VQ_LEAK_SUPPRESSIONS, program, source.string(), run.format, run.options,
                    out.string()),
        &said);
    EXPECT_NE(status, 86);
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said.substr(0, 4000);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ProgramLeaksCorpus,
                         testing::Values(Conversion{"txt", ""}, Conversion{"html", ""}, Conversion{"rtf", ""},
                                         Conversion{"docx", ""}, Conversion{"docx", "-t 4"}, Conversion{"xlsx", ""},
                                         Conversion{"csv", ""}, Conversion{"pptx", ""}, Conversion{"png", ""}),
                         [](const testing::TestParamInfo<Conversion>& info) {
                           return std::string(info.param.format) + (*info.param.options ? "_threads" : "");
                         });

}  // namespace
