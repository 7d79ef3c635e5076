/*
 * Tests a PDF content-stream scanner by feeding it text, split into one or more buffers, and
 * checking what reaches callbacks registered by operator name in an OperatorTable. Most tests go
 * through a Recorder, which turns each listed operator and its operands into one line, so an
 * expected line such as "Td 1 2" checks both the lexing and which operands reach the operator.
 * Other tests register their own callbacks, which pop typed operands, read arrays element by
 * element or stop the scan. The resources given to a ContentStream, and its parent stream, decide
 * what a resource name resolves to.
 */
#include <gtest/gtest.h>

#include <random>

#include "platform/pdf/PdfContentScanner.h"
#include "platform/pdf/PdfObjectImpl.h"
#include "platform/pdf/PdfTestHelpers.h"

using vq::pdf::ContentStream;
using vq::pdf::Object;
using vq::pdf::OperatorTable;
using vq::pdf::Scanner;

namespace {

// Operators the Recorder turns into lines; operands given to any other operator, such as Tf in one
// case below, reach no later line.
const std::vector<std::string> kRecorded = {"Td", "Tj", "TJ", "cm", "BDC", "Do", "EI", "Q", "gs", "d"};

// Scans the buffers as one stream, with no resources unless given, and returns the recorded lines;
// scan() must report a full run, so a case that stops fails here.
std::vector<std::string> scanAll(const std::vector<std::string>& buffers, Object resources = Object()) {
  vqtest::Recorder recorder(kRecorded);
  auto stream = std::make_shared<ContentStream>(buffers, resources);
  Scanner scanner(stream, recorder.table);
  EXPECT_TRUE(scanner.scan());
  return recorder.lines;
}

// A content text and the lines the Recorder must produce from it, in order; an empty list means no
// recorded operator ran.
struct LexCase {
  const char* content;
  std::vector<std::string> expected;
};

}  // namespace

TEST(ContentScanner, LexesEveryKindOfToken) {
  // In the expected lines reals carry an "r" suffix and integers none, so "4." reads as a real 4
  // and "007" as the integer 7. An unknown word such as "unknown" drops the operands before it,
  // and stray closers like ")" or "]" are skipped.
  const LexCase cases[] = {
      {"1 -2 +3 .5 -.5 4. 007 cm", {"cm 1 -2 3 0.5r -0.5r 4r 7"}},
      {"123456789012345678901 0.000001 1.2.3 --5 - cm", {"cm 1.2345678901234568e+20r 1e-06r 1.2r -5 0"}},
      {"/A#20B /#41 /a#2 / /x#zz Td", {"Td /A B /A /a#2 / /x#zz"}},
      {"(a\\(b\\)c) (n (x) y) (\\101\\60\\0618) Tj", {"Tj (a(b)c) (n (x) y) (A018)"}},
      {"(line\\\ncont) (a\r\nb\rc) (\\q\\n\\t\\\\) Tj", {"Tj (linecont) (a\\x0ab\\x0ac) (q\\x0a\\x09\\)"}},
      {"<41 42 4> <> <zz4 1> Tj", {"Tj (AB@) () (A)"}},
      {"[1 [2 3] /N (s) <</A 1 /B [true false null]>>] TJ", {"TJ [1 [2 3] /N (s) <</A 1 /B [true false null]>>]"}},
      {"<</A 1 /A 2 3 4 /C>> BDC", {"BDC <</A 2>>"}},
      {"1 % comment ) Td\n2 Td", {"Td 1 2"}},
      {"1 2 unknown 3 4 Td", {"Td 3 4"}},
      {") ] >> { } 1 Td", {"Td 1"}},
      {"[1 2 Td 5 Td", {"Td", "Td 5"}},
      {"[(a) -1e30 (b) junk <</K true x>> (c)] TJ", {"TJ [(a) -1 (b) <</K true>> (c)]"}},
      {"<</A [1 Q", {"Q"}},
      {"(unterminated Td", {}},
      {"/F1 12 Tf 1 0 0 1 5 5 cm", {"cm 1 0 0 1 5 5"}},
      {"[/a/b(c)<64>]TJ", {"TJ [/a /b (c) (d)]"}},
      // A shorter array after a longer one has only its own elements.
      {"[(a) 1 (b) 2 (c)] TJ [(d)] TJ [] TJ", {"TJ [(a) 1 (b) 2 (c)]", "TJ [(d)]", "TJ []"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanAll({c.content}), c.expected) << c.content;
  }
}

// An array's elements read one by one are the elements of the array read as
// an object, whether it holds plain values only or arrays and dictionaries
// too; a plain array still reads whole as an object, also inside another.
TEST(ContentScanner, ArrayElementsReadAsTheArrayObjectHas) {
  // Each content holds one array, read twice in one scan: whole by operator A, then element by
  // element by operator E.
  const char* const contents[] = {
      "[(a) -120 (b) 3.5 /N true (c)]",
      "[]",
      "[(a) [1 (x)] <</K 2>> -7 (b)]",
      "[[1 2] [(y) 3.25]]",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    std::vector<std::string> asObject, asElements;
    OperatorTable table;
    table.setCallback("A", [&](Scanner& s, void*) {
      Object array;
      ASSERT_TRUE(s.popArray(&array));
      for (const Object& e : array.elements()) asObject.push_back(vqtest::describe(e));
    });
    table.setCallback("E", [&](Scanner& s, void*) {
      ASSERT_TRUE(s.popArrayElements([&](const Scanner::ArrayElement& e) {
        switch (e.type) {
          case vq::pdf::ObjectType::Integer:
            asElements.push_back(std::to_string(e.integer));
            break;
          case vq::pdf::ObjectType::Real:
            // Reals and strings go through Object::Impl and describe, so their text can match the
            // described element of the whole array.
            asElements.push_back(vqtest::describe(Object::Impl::makeReal(e.real)));
            break;
          case vq::pdf::ObjectType::String:
            asElements.push_back(vqtest::describe(Object::Impl::makeString(*e.text)));
            break;
          case vq::pdf::ObjectType::Name:
            asElements.push_back("/" + *e.text);
            break;
          // Nested arrays and dictionaries have no flat form here: they are logged as "other" and
          // skipped below, but still count toward the total.
          default:
            asElements.push_back("other");
        }
      }));
    });
    const std::string text = std::string(content) + " A " + content + " E";
    Scanner scanner(std::make_shared<ContentStream>(std::vector<std::string>{text}, Object()), table);
    ASSERT_TRUE(scanner.scan());
    // Equal sizes show one callback per top-level element, a nested array or dictionary counted
    // once, not once per value inside it.
    ASSERT_EQ(asElements.size(), asObject.size());
    for (size_t i = 0; i < asObject.size(); ++i)
      if (asElements[i] != "other") {
        EXPECT_EQ(asElements[i], asObject[i]) << i;
      }
  }
  // Only TJ is recorded, so both arrays before it reach it as operands, each with its nested array
  // intact.
  EXPECT_EQ(scanAll({"[(a) [1 (x)] 2] [3 [4]] TJ"}), (std::vector<std::string>{"TJ [(a) [1 (x)] 2] [3 [4]]"}));
  // Arrays read one after another, each shorter than the one before.
  std::vector<std::string> read;
  OperatorTable table;
  // Each call logs its elements, then a bar, so any element left over from a longer earlier array
  // would appear before the bar of a shorter one.
  table.setCallback("E", [&](Scanner& s, void*) {
    ASSERT_TRUE(s.popArrayElements([&](const Scanner::ArrayElement& e) {
      read.push_back(e.type == vq::pdf::ObjectType::String ? *e.text : std::to_string(e.integer));
    }));
    read.push_back("|");
  });
  Scanner scanner(std::make_shared<ContentStream>(std::vector<std::string>{"[(a) 1 (b) 2] E [(c)] E [] E"}, Object()),
                  table);
  ASSERT_TRUE(scanner.scan());
  EXPECT_EQ(read, (std::vector<std::string>{"a", "1", "b", "2", "|", "c", "|", "|"}));
}

// "2" at the end of one buffer and "Td" at the start of the next stay two tokens, as do "5" and
// "6", which would otherwise read as 56; the array opened by "[3" is closed in the next buffer.
TEST(ContentScanner, OperandsCarryAcrossBuffersAndBufferEndsSeparateTokens) {
  EXPECT_EQ(scanAll({"1 2", "Td", "[3", "4] TJ 5", "6 Td"}),
            (std::vector<std::string>{"Td 1 2", "TJ [3 4]", "Td 5 6"}));
}

TEST(ContentScanner, WrongTypedPopConsumesTheOperand) {
  OperatorTable table;
  std::vector<std::string> log;
  // The operands are 1, (s), /N, 2.5, 2.5, the last on top. Each pop takes the top operand
  // whatever its type, so a failed pop leaves its output as it was (i stays 0, d keeps 2.5, name
  // stays empty) and still removes the operand.
  table.setCallback("x", [&](Scanner& s, void* info) {
    EXPECT_EQ(info, &log);
    double d = 0;
    int64_t i = 0;
    std::string name;
    log.push_back(fmt::format("{} {}", s.popNumber(&d), d));      // 2.5
    log.push_back(fmt::format("{} {}", s.popInteger(&i), i));     // 2.5 is not an integer
    log.push_back(fmt::format("{} {}", s.popNumber(&d), d));      // /N is not a number
    log.push_back(fmt::format("{} {}", s.popName(&name), name));  // (s) is not a name
    log.push_back(fmt::format("{} {}", s.popInteger(&i), i));     // 1
    log.push_back(fmt::format("{}", s.popNumber(&d)));            // empty
  });
  // By the time y runs, x has taken all five operands, so y finds none.
  table.setCallback("y", [&](Scanner& s, void*) { log.push_back(fmt::format("y {}", s.operandCount())); });
  auto stream = std::make_shared<ContentStream>(std::vector<std::string>{"1 (s) /N 2.5 2.5 x y"}, Object());
  // The third argument reaches every callback as its void* parameter, checked against &log inside
  // x.
  Scanner scanner(stream, table, &log);
  EXPECT_TRUE(scanner.scan());
  EXPECT_EQ(log, (std::vector<std::string>{"true 2.5", "false 0", "false 2.5", "false ", "true 1", "false", "y 0"}));
}

TEST(ContentScanner, StopEndsTheScanEarly) {
  OperatorTable table;
  int calls = 0;
  table.setCallback("a", [&](Scanner& s, void*) {
    // stop() in the second call ends the scan before the third "a" in this buffer and the one in
    // the next, and scan() then returns false.
    if (++calls == 2) s.stop();
  });
  auto stream = std::make_shared<ContentStream>(std::vector<std::string>{"a a a", "a"}, Object());
  Scanner scanner(stream, table);
  EXPECT_FALSE(scanner.scan());
  EXPECT_EQ(calls, 2);
}

TEST(ContentScanner, InlineImages) {
  using Impl = Object::Impl;
  // CS0 names DeviceCMYK, four components, so the 1 by 1 image of 8-bit samples that uses /CS0
  // needs 4 bytes: "abcd".
  Object resources =
      Impl::makeDictionary({{"ColorSpace", Impl::makeDictionary({{"CS0", Impl::makeName("DeviceCMYK")}})}});
  // Abbreviated keys and values come out expanded, and the number after # is the byte length of
  // the data. For example, 9 mask pixels at 1 bit round up to 2 bytes a row, and 2 rows give #4; 8
  // pixels at 1 bit give #1.
  const LexCase cases[] = {
      // Unfiltered: the computed length wins over an "EI" inside the data.
      {"BI /W 2 /H 2 /BPC 8 /CS /G ID a EI EI Q",
       {"EI stream<</Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray>>#4", "Q"}},
      {"BI /IM true /W 9 /H 2 /D [1 0] ID \x01\x02\x03\x04\nEI",
       {"EI stream<</ImageMask true /Width 9 /Height 2 /Decode [1 0]>>#4"}},
      {"BI /W 8 /H 1 /BPC 1 /CS [/I /RGB 1 <000000ffffff>] ID \xff EI",
       {"EI stream<</Width 8 /Height 1 /BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 "
        "(\\x00\\x00\\x00\\xff\\xff\\xff)]>>#1"}},
      // A colour space named in the resources.
      {"BI /W 1 /H 1 /BPC 8 /CS /CS0 ID abcd EI",
       {"EI stream<</Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /CS0>>#4"}},
      // Filtered: the data ends at the white space before a lone EI.
      {"BI /W 1 /H 1 /BPC 8 /CS /RGB /F [/AHx] /DP null ID 414243>EIx EI Q",
       {"EI stream<</Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/ASCIIHexDecode] "
        "/DecodeParms null>>#10",
        "Q"}},
      // Too little data for the computed length: the EI rule takes over.
      {"BI /W 4 /H 4 /BPC 8 /CS /G ID ab EI Q",
       {"EI stream<</Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceGray>>#2", "Q"}},
      // A stated length wins over an " EI " inside filtered data.
      {"BI /W 1 /H 1 /F /Fl /L 5 ID a EI  EI Q",
       {"EI stream<</Width 1 /Height 1 /Filter /FlateDecode /Length 5>>#5", "Q"}},
      // No EI: the image is dropped.
      {"BI /W 4 /H 4 ID abc", {}},
      {"BI /W 4 /H 4 Q", {"Q"}},
  };
  // Each case is scanned with the resources above, so /CS0 can be looked up.
  for (const auto& c : cases) {
    EXPECT_EQ(scanAll({c.content}, resources), c.expected) << c.content;
  }
}

TEST(ContentScanner, InlineImageDataDecodes) {
  OperatorTable table;
  std::optional<std::string> decoded;
  table.setCallback("EI", [&](Scanner& s, void*) {
    Object image;
    ASSERT_TRUE(s.popStream(&image));
    // decodedData applies the filter abbreviated as /AHx, turning "41 42 43>" into "ABC" with the
    // spaces between the digits ignored.
    decoded = image.decodedData();
  });
  auto stream = std::make_shared<ContentStream>(
      std::vector<std::string>{"BI /W 3 /H 1 /BPC 8 /CS /G /F /AHx ID 41 42 43> EI"}, Object());
  Scanner scanner(stream, table);
  scanner.scan();
  EXPECT_EQ(decoded, "ABC");
}

// The three streams chain through their parent argument: formWith to formWithout to page.
TEST(ContentScanner, ResourcesResolveThroughTheParentChain) {
  using Impl = Object::Impl;
  auto fonts = [](const char* name) {
    return Impl::makeDictionary({{"Font", Impl::makeDictionary({{name, Impl::makeName(name)}})}});
  };
  auto page = std::make_shared<ContentStream>(std::vector<std::string>{}, fonts("F1"));
  auto formWithout = std::make_shared<ContentStream>(std::vector<std::string>{}, Object(), page);
  auto formWith = std::make_shared<ContentStream>(std::vector<std::string>{}, fonts("F2"), formWithout);
  EXPECT_EQ(vqtest::describe(formWithout->lookupResource("Font", "F1")), "/F1");
  EXPECT_EQ(vqtest::describe(formWith->lookupResource("Font", "F2")), "/F2");
  EXPECT_EQ(vqtest::describe(formWith->lookupResource("Font", "F1")), "/F1");
  // Lookups only go up the chain, so the page cannot see F2, and a category found nowhere gives
  // null.
  EXPECT_TRUE(page->lookupResource("Font", "F2").isNull());
  EXPECT_TRUE(formWith->lookupResource("XObject", "F2").isNull());
  // resourceDictionary gives the nearest stream's own dictionary for the category, unmerged:
  // formWith's Font dictionary lacks F1, though lookupResource found F1 through its parent.
  EXPECT_EQ(vqtest::describe(formWithout->resourceDictionary("Font")), "<</F1 /F1>>");
  EXPECT_EQ(vqtest::describe(formWith->resourceDictionary("Font")), "<</F2 /F2>>");
}

TEST(ContentScanner, DeepNestingIsCappedAndTheRestReads) {
  vqtest::Recorder recorder(kRecorded);
  // 100,000 opening brackets, as many closers, then 100,000 '<' that pair into dictionaries never
  // closed; the nesting must be capped and the Tj after it still read.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']') + std::string(100000, '<');
  auto stream = std::make_shared<ContentStream>(std::vector<std::string>{deep + " (A) Tj"}, Object());
  Scanner scanner(stream, recorder.table);
  EXPECT_TRUE(scanner.scan());
  ASSERT_FALSE(recorder.lines.empty());
  // rfind from position 0 checks that the last line starts with "Tj".
  EXPECT_EQ(recorder.lines.back().rfind("Tj", 0), 0u) << recorder.lines.back();
}

// Random bytes, and random splices of real syntax, must never crash or hang.
TEST(ContentScanner, SurvivesGarbage) {
  // The alphabet favours delimiters, escapes, number characters and the letters of BI, ID, EI, Tj
  // and TJ, so random picks often form real tokens.
  const std::string alphabet = "()<>[]{}/%\\#0123456789.+-eEIBDTjJ \n\r\tabcxyz";
  const std::string pieces[] = {"BI ", " ID ", " EI ",       "(",  ")",    "<<",  ">>", "[",
                                "]",   "\\",   "/W 9 /H 9 ", "<4", "1.5 ", "Tj ", "%",  "\r\n"};
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::string content;
    // n counts pieces of at least one byte each, so content is at least n bytes long and substr(n
    // / 2) below stays in range.
    size_t n = rng() % 4000;
    for (size_t i = 0; i < n; ++i) {
      // Each piece is, with equal odds, a raw byte of any value, one alphabet character or a whole
      // syntax fragment.
      switch (rng() % 3) {
        case 0:
          content += static_cast<char>(rng() % 256);
          break;
        case 1:
          content += alphabet[rng() % alphabet.size()];
          break;
        default:
          content += pieces[rng() % std::size(pieces)];
          break;
      }
    }
    vqtest::Recorder recorder(kRecorded);
    // The second buffer repeats the tail of the first, so whatever is left open at the end of one
    // buffer runs on into more text.
    auto stream = std::make_shared<ContentStream>(std::vector<std::string>{content, content.substr(n / 2)}, Object());
    Scanner scanner(stream, recorder.table);
    // The result is ignored: the test passes as long as each of the 300 rounds returns, and the
    // fixed seed makes a failing round repeatable.
    scanner.scan();
  }
}
