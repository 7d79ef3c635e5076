// A host program's view of libvqpapyrant.so: it links the shared library
// alone, so every name used here must be part of what the library exports,
// and the host's delegate and diagnostics handler must work across it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "vqpapyrant/VQDiagnostics.h"
#include "vqpapyrant/VQMainQueue.h"
#include "vqpapyrant/VQPapyrant.h"
#include "vqpapyrant/VQVersion.h"

namespace {

using vq::VQDiagnosticCategory;

// A delegate that only records what the library tells it: whether the conversion started and
// ended, the error the end carried, and the latest page counts. The tests read these fields once
// the queue has been drained.
struct HostDelegate : vq::VQPapyrantDelegate {
  bool started = false, ended = false;
  std::optional<vq::VQError> endError;
  uint64_t pagesDone = 0, pagesTotal = 0;
  void didStartConversion(vq::VQPapyrant*, const std::optional<vq::VQError>&) override { started = true; }
  void didEndConversion(vq::VQPapyrant*, const std::optional<vq::VQError>& error) override {
    ended = true;
    endError = error;
  }
  // Each progress report overwrites the one before, so after the end the fields hold the last
  // report, which is 1 of 1 for the one-page file.
  void toPageIndexToTotalPages(vq::VQPapyrant*, uint64_t done, uint64_t total) override {
    pagesDone = done;
    pagesTotal = total;
  }
};

// Runs one conversion of page 1 to `type` at `dest` and returns a copy of the delegate once the
// conversion has ended. Both the converter and the delegate are locals here, so the queue must be
// drained to the end report before either goes out of scope.
HostDelegate convert(const std::string& type, const std::filesystem::path& dest,
                     const std::filesystem::path& source = vqtest::corpusFile("minimal-jspdf.pdf")) {
  vq::VQPapyrant papyrant;
  HostDelegate host;
  papyrant.setDelegate(&host);
  papyrant.convertPDFAtPath(source.string(), "", {1}, type, dest.string(), vq::VQPDFOptions());
  // Reports arrive through the main queue, which runs here until didEndConversion has set `ended`.
  vq::MainQueue::shared().drainUntil([&] { return host.ended; });
  // Once its end has been reported, the converter must no longer count itself as converting.
  EXPECT_FALSE(papyrant.isConverting());
  return host;
}

// Reads the whole file as bytes so that the source can be compared before and after.
std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LibraryFace, HostDelegateAndDiagnosticsHandlerWorkAcrossTheLibrary) {
  vqtest::ScratchDir scratch;
  std::vector<std::pair<VQDiagnosticCategory, std::string>> diagnostics;
  // The handler keeps every diagnostic line with its category, and the checks below expect none,
  // whether the conversion succeeds or is refused.
  vq::VQSetDiagnosticHandler(
      [&](VQDiagnosticCategory category, std::string_view line) { diagnostics.emplace_back(category, line); });
  // Capturing standard error shows that nothing reached the process's own error stream either. The
  // capture is read only after the handler is removed.
  testing::internal::CaptureStderr();

  HostDelegate done = convert("txt", scratch / "out.txt");
  EXPECT_TRUE(done.started);
  EXPECT_FALSE(done.endError.has_value());
  EXPECT_EQ(done.pagesDone, 1u);
  EXPECT_EQ(done.pagesTotal, 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "out.txt"));
  EXPECT_TRUE(diagnostics.empty());

  // Why a conversion failed is its own end report's, not the process's.
  HostDelegate refused = convert("xyz", scratch / "out.xyz");
  // An unknown type does not fail the call itself. The conversion ends with an error whose message
  // joins the generic reason to the detail.
  ASSERT_TRUE(refused.endError.has_value());
  EXPECT_EQ(refused.endError->code, vq::VQPapyrantErrorUnknown);
  EXPECT_EQ(refused.endError->message(), "Unknow error while converting. No exporter for the destination type \"xyz\"");
  EXPECT_TRUE(diagnostics.empty());

  // The handler captures `diagnostics` by reference, so it is unset before that vector goes out of
  // scope.
  vq::VQSetDiagnosticHandler(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Whatever names the source as the destination, every format is refused
// before anything is read or written, and the PDF stays as it was.
TEST(LibraryFace, ConvertingOntoTheSourceIsRefused) {
  namespace fs = std::filesystem;
  vqtest::ScratchDir scratch;
  const fs::path source = scratch / "doc.pdf";
  fs::copy_file(vqtest::corpusFile("minimal-jspdf.pdf"), source);
  const std::string bytes = bytesOf(source);
  fs::create_symlink(source, scratch / "link.pdf");
  fs::create_hard_link(source, scratch / "hard.pdf");
  // There are six spellings of the one file: the plain path, a path through ".", a relative path,
  // a path with a trailing slash, a symbolic link and a hard link. Every one must be recognised as
  // the source.
  const fs::path destinations[] = {source,
                                   scratch.path() / "." / "doc.pdf",
                                   fs::relative(source),
                                   source.string() + "/",
                                   scratch / "link.pdf",
                                   scratch / "hard.pdf"};
  for (const char* type : {"txt", "html", "rtf", "docx", "xlsx", "csv", "pptx", "png", "jpg"}) {
    for (const fs::path& destination : destinations) {
      SCOPED_TRACE(std::string(type) + " onto " + destination.string());
      HostDelegate host = convert(type, destination, source);
      ASSERT_TRUE(host.endError.has_value());
      EXPECT_EQ(host.endError->code, vq::VQPapyrantErrorDestinationIsSource);
      EXPECT_EQ(host.endError->reason, "The destination is the source PDF file.");
      // No page was done, so the refusal came before the PDF was read.
      EXPECT_EQ(host.pagesDone, 0u);
    }
    // The link spelling counts too when the source is the link.
    HostDelegate viaLink = convert(type, source, scratch / "link.pdf");
    ASSERT_TRUE(viaLink.endError.has_value());
    EXPECT_EQ(viaLink.endError->code, vq::VQPapyrantErrorDestinationIsSource);
  }
  // The bytes, the link and the hard link count of two (doc.pdf and hard.pdf) are unchanged, and
  // the folder holds only those three entries.
  EXPECT_EQ(bytesOf(source), bytes);
  EXPECT_TRUE(fs::is_symlink(scratch / "link.pdf"));
  EXPECT_EQ(fs::hard_link_count(source), 2u);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path())) ++entries;
  EXPECT_EQ(entries, 3u) << "nothing was written beside the source";
}

// Conversions that fail at the same time each end with their own reason,
// which the description carries after the code's text.
TEST(LibraryFace, EachFailedConversionCarriesItsOwnReason) {
  namespace fs = std::filesystem;
  vqtest::ScratchDir scratch;
  // Word's templates are missing from the resources the host names.
  fs::create_directories(scratch / "resources/VQVellumate");
  // The resources point at a folder with an empty VQVellumate inside, so the docx case lacks its
  // template.
  vqtest::EnvVar resources("VQPAPYRANT_RESOURCES", (scratch / "resources").string());
  // A handler that drops every line, so whatever these failures emit as diagnostics goes nowhere.
  vq::VQSetDiagnosticHandler([](VQDiagnosticCategory, std::string_view) {});
  struct Case {
    std::string type;
    fs::path destination;
    std::string detail;
  };
  const Case cases[] = {
      {"xyz", scratch / "out.xyz", "No exporter for the destination type \"xyz\""},
      {"txt", scratch / "missing/out.txt",
       "The output folder \"" + (scratch / "missing").string() + "\" cannot be written: No such file or directory"},
      {"docx", scratch / "out.docx", "The DOCX template \"docx-template-styles-2006.xml\" is missing"},
  };
  // All three conversions start before any draining, so they run at the same time. `hosts` is
  // sized in advance so that the addresses handed to setDelegate never move through a
  // reallocation.
  std::vector<std::unique_ptr<vq::VQPapyrant>> fronts;
  std::vector<HostDelegate> hosts(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    fronts.push_back(std::make_unique<vq::VQPapyrant>());
    fronts[i]->setDelegate(&hosts[i]);
    fronts[i]->convertPDFAtPath(vqtest::corpusFile("minimal-jspdf.pdf").string(), "", {1}, cases[i].type,
                                cases[i].destination.string(), vq::VQPDFOptions());
  }
  // The queue is drained until every delegate has seen its end.
  vq::MainQueue::shared().drainUntil([&] {
    for (const auto& host : hosts)
      if (!host.ended) return false;
    return true;
  });
  vq::VQSetDiagnosticHandler(nullptr);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].type);
    ASSERT_TRUE(hosts[i].endError.has_value());
    EXPECT_EQ(hosts[i].endError->code, vq::VQPapyrantErrorUnknown);
    // All three cases share the generic reason, and only the detail tells them apart.
    // description() puts the domain and code 400 before the reason and the detail.
    EXPECT_EQ(hosts[i].endError->reason, "Unknow error while converting.");
    EXPECT_EQ(hosts[i].endError->detail, cases[i].detail);
    EXPECT_EQ(hosts[i].endError->description(),
              "Error Domain=com.vqpapyrant.error Code=400 \"Unknow error while "
              "converting. " +
                  cases[i].detail + "\"");
    // A failed conversion leaves nothing at its destination.
    EXPECT_FALSE(fs::exists(cases[i].destination));
  }
}

// The headers and the loaded library name one version, the build's own.
TEST(LibraryFace, VersionOfTheHeadersAndOfTheLibrary) {
  // The library's run-time version must equal the header's string, that string must be
  // major.minor, and it must match the project version the build was given.
  EXPECT_STREQ(vq::VQPapyrantVersion(), VQPAPYRANT_VERSION);
  EXPECT_EQ(std::string(VQPAPYRANT_VERSION),
            std::to_string(VQPAPYRANT_VERSION_MAJOR) + "." + std::to_string(VQPAPYRANT_VERSION_MINOR));
  EXPECT_STREQ(VQPAPYRANT_VERSION, VQ_PROJECT_VERSION);
}

}  // namespace
