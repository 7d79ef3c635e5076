/*
 * Checks that VQPDFFunction::FuntionWithObject turns a PDF function object into an evaluator,
 * building each case in a fresh vqtest::PdfFixture and running it through transformInput. One
 * table runs the exponential, stitching, sampled and calculator types to known numbers. A second
 * table checks which objects the factory builds and what getType reports. The later tests feed it
 * malformed sampled functions, a stitching function that lists itself, and calculator programs
 * nested up to and past vq::pdf::kMostPostScriptNesting. In all of these the function is still
 * built, and the failure shows as a false ok flag or as zero outputs.
 */
#include "pdf/VQPDFFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PdfFixture.h"
#include "platform/pdf/PdfRenderSafety.h"

using vq::VQPDFFunction;

namespace {

// One evaluation case: the object text, whether it becomes a stream, the inputs, and the leading
// outputs to compare. Outputs past the size of expected are never checked.
struct FunctionCase {
  const char* name;
  const char* dict;
  std::string data;  // stream data; empty string and `stream` false for a dictionary
  bool stream;
  std::vector<double> input;
  std::vector<double> expected;
};

// The object lives in the given fixture, so the fixture must outlive any use of the returned
// function. Stream cases pair the dictionary with data, and the others parse the dictionary alone.
std::shared_ptr<VQPDFFunction> Make(vqtest::PdfFixture& fx, const FunctionCase& c) {
  auto object = c.stream ? fx.stream(c.dict, c.data) : fx.object(c.dict);
  return VQPDFFunction::FuntionWithObject(object);
}

// Inputs are copied into zeroed 32-slot buffers, so any input a function needs but the case leaves
// out reads as 0. All 32 output slots come back, and callers look only at the first few.
std::vector<double> Eval(VQPDFFunction& f, const std::vector<double>& in) {
  double input[32] = {};
  double output[32] = {};
  for (size_t i = 0; i < in.size(); ++i) input[i] = in[i];
  f.transformInput(input, output);
  return std::vector<double>(output, output + 32);
}

}  // namespace

TEST(VQPDFFunction, EvaluatesEachType) {
  // Two linear pieces split at 0.5, each encoded back onto [0 1]. The first maps 0..1 to 0..1 and
  // the second maps 0..1 to 10..20.
  const std::string stitch =
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [10] /C1 [20] /N 1 >> ] >>";
  // Worked cases: "exp square" gives 0 + 0.5^2 × (1 − 0) = 0.25. In "stitch first half", 0.25 is
  // encoded from [0 0.5] to 0.5, and the first piece gives 0.5. At 0.5 itself the bound selects
  // the second piece, encoded to 0, giving 10. "calculator arithmetic" takes 0.5 0.25 through 2
  // copy (0.5 0.25 0.5 0.25), add (0.5 0.25 0.75), 3 1 roll (0.75 0.5 0.25) and mul, leaving 0.75
  // and 0.125. In "exp defaults" the missing C0 and C1 act as 0 and 1, so 0.5^3 = 0.125.
  const FunctionCase cases[] = {
      {"exp square", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>", "", false, {0.5}, {0.25}},
      {"exp clamps to domain", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 2 >>", "", false, {2}, {1}},
      {"exp defaults", "<< /FunctionType 2 /Domain [0 1] /N 3 >>", "", false, {0.5}, {0.125}},
      {"exp range clips", "<< /FunctionType 2 /Domain [0 1] /Range [0 0.5] /N 1 >>", "", false, {0.9}, {0.5}},
      {"exp real type",
       "<< /FunctionType 2.0 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 0] /N 1 >>",
       "",
       false,
       {0.25},
       {0.75, 0.75, 0.75}},
      {"stitch first half", stitch.c_str(), "", false, {0.25}, {0.5}},
      {"stitch at bound", stitch.c_str(), "", false, {0.5}, {10}},
      {"stitch at end", stitch.c_str(), "", false, {1}, {20}},
      {"sampled 1-in 3-out",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [2] /BitsPerSample 8 >>",
       std::string("\x00\x00\x00\xFF\xFF\xFF", 6),
       true,
       {0.5},
       {0.5, 0.5, 0.5}},
      {"sampled 4-bit",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 4 >>",
       "\xAB",
       true,
       {1},
       {11.0 / 15}},
      {"sampled 2-in bilinear",
       "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
       std::string("\x00\xFF\xFF\x00", 4),
       true,
       {0.5, 0.5},
       {0.5}},
      {"sampled short data reads zeros",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4] /BitsPerSample 8 >>",
       "\xFF",
       true,
       {1},
       {0}},
      // As many samples as an index counts: the data holds one.
      {"sampled largest size",
       "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2147483647] /BitsPerSample 8 >>",
       "\xFF",
       true,
       {0},
       {1}},
      {"sampled zero-width domain",
       "<< /FunctionType 0 /Domain [0.5 0.5] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
       std::string("\x33\xFF", 2),
       true,
       {0.5},
       {0.2}},
      {"calculator arithmetic",
       "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 10 0 10] >>",
       "{ 2 copy add 3 1 roll mul }",
       true,
       {0.5, 0.25},
       {0.75, 0.125}},
      {"calculator ifelse",
       "<< /FunctionType 4 /Domain [0 1] /Range [0 10] >>",
       "{ dup 0.5 gt { pop 7 } { 2 mul } ifelse }",
       true,
       {0.75},
       {7}},
      {"calculator if false branch",
       "<< /FunctionType 4 /Domain [0 1] /Range [0 10] >>",
       "{ dup 0.5 gt { pop 7 } if }",
       true,
       {0.25},
       {0.25}},
      {"calculator range clip and trig",
       "<< /FunctionType 4 /Domain [0 360] /Range [0 0.5] >>",
       "{ sin }",
       true,
       {90},
       {0.5}},
      {"calculator bad program is zero",
       "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
       "{ 1 foo }",
       true,
       {0.5},
       {0}},
      {"calculator stack underflow is zero",
       "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>",
       "{ add add }",
       true,
       {0.5},
       {0}},
  };
  // Each case gets its own fixture, so objects from one case cannot reach the next, and
  // SCOPED_TRACE names the case that fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::PdfFixture fx;
    auto f = Make(fx, c);
    ASSERT_NE(f, nullptr);
    auto out = Eval(*f, c.input);
    // Values are compared within 1e-9 because interpolated and encoded results such as 11/15 are
    // not exact in binary.
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-9) << "output " << i;
  }
}

// made says whether the factory returns a function at all. type is the getType value expected when
// it does, with -1 for the /Identity name.
TEST(VQPDFFunction, FactoryAndParseResults) {
  struct Case {
    const char* name;
    const char* dict;
    std::string data;
    bool stream;
    bool made;
    int type;
  };
  // Types 1 and 5, and a dictionary without /FunctionType, all give null, as does a name other
  // than /Identity. A sampled function with 17 input pairs in /Domain is still built and reports
  // type 0.
  const Case cases[] = {
      {"type 1 unsupported", "<< /FunctionType 1 /Domain [0 1] >>", "", false, false, 0},
      {"type 5 unknown", "<< /FunctionType 5 /Domain [0 1] >>", "", false, false, 0},
      {"missing type", "<< /Domain [0 1] >>", "", false, false, 0},
      {"identity name", "/Identity", "", false, true, -1},
      {"other name", "/Foo", "", false, false, 0},
      {"sampled m 17 still made",
       "<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 "
       "0 1 0 1 0 1 0 1 0 1] /Range [0 1] /Size [2] /BitsPerSample 8 >>",
       "x", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::PdfFixture fx;
    auto f = VQPDFFunction::FuntionWithObject(c.stream ? fx.stream(c.dict, c.data) : fx.object(c.dict));
    ASSERT_EQ(f != nullptr, c.made);
    if (f) {
      EXPECT_EQ(f->getType(), c.type);
    }
  }
  // An /N only 1e-11 from 1 still sets isLinear, but 1.0001 does not. The casts rely on the
  // factory returning an exponential function for type 2.
  vqtest::PdfFixture fx;
  auto near1 = VQPDFFunction::FuntionWithObject(fx.object("<< /FunctionType 2 /Domain [0 1] /N 1.00000000001 >>"));
  auto far1 = VQPDFFunction::FuntionWithObject(fx.object("<< /FunctionType 2 /Domain [0 1] /N 1.0001 >>"));
  EXPECT_TRUE(static_cast<vq::VQPDFExponentialFunction&>(*near1).isLinear);
  EXPECT_FALSE(static_cast<vq::VQPDFExponentialFunction&>(*far1).isLinear);
}

// Malformed sampled functions must be refused (or evaluate to zero) without
// allocating what the dictionary claims or reading past the data.
TEST(VQPDFFunction, MalformedSampledFunctionsAreSafe) {
  // The cases in order: zero and negative /Size, and a /Size whose product, 2000000 cubed, is far
  // larger than any buffer. Then /BitsPerSample 0 and 33, two sizes for a one-input /Domain, and
  // no /Range. Last come single dimensions of 2147483648 and 4294967296, and a second dimension of
  // 2147483648.
  const char* dicts[] = {
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [-3] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [2000000 2000000 2000000] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 0 >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 33 >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>",
      // More samples in one dimension than a sample index counts.
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2147483648] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [4294967296] /BitsPerSample 8 >>",
      "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [1 2147483648] /BitsPerSample 8 >>",
  };
  for (const char* dict : dicts) {
    SCOPED_TRACE(dict);
    vqtest::PdfFixture fx;
    // Each stream carries one byte of data, so samples may hold at most that byte, whatever /Size
    // claims.
    auto f = VQPDFFunction::FuntionWithObject(fx.stream(dict, "\xFF"));
    ASSERT_NE(f, nullptr);
    auto& sampled = static_cast<vq::VQPDFSampledFunction&>(*f);
    EXPECT_FALSE(sampled.ok);
    EXPECT_LE(sampled.samples.size(), 1u);
    // Three copies of each input cover the three-input dictionary. Every input, the far
    // out-of-domain 1e300 included, must give 0.
    for (double x : {-1.0, 0.0, 0.5, 1.0, 1e300}) EXPECT_EQ(Eval(*f, {x, x, x})[0], 0.0);
  }
}

// The factory must finish building a stitching function that lists itself among its own pieces,
// and evaluating the result gives 0.
TEST(VQPDFFunction, StitchingThatContainsItselfEnds) {
  vqtest::PdfFixture fx;
  QPDFObjectHandle self = fx.streamHandle("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] >>", "");
  // Listed 50 times: without a bound on the total this would build 50^16 functions.
  self.getDict().replaceKey("/Functions", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>(50, self)));
  auto f = VQPDFFunction::FuntionWithObject(fx.wrap(self));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Eval(*f, {0.5})[0], 0.0);
}

// The evaluator takes the deepest nesting the page renderer is allowed to
// see and refuses one more, whatever the program's length: the two agree,
// so that no output draws what another refuses.
TEST(VQPDFFunction, CalculatorNestingHasOneBound) {
  // nested(n) gives n levels of braces: nested(2) is "{ true { 0.5 } if }". Each extra level wraps
  // another "true { … } if" around 0.5, so every accepted program leaves 0.5 on the stack.
  const auto nested = [](int levels) {
    // Each inner procedure is run by `if` on a true condition.
    std::string text;
    for (int i = 1; i < levels; ++i) text += "true { ";
    text = "{ " + text + "0.5";
    for (int i = 1; i < levels; ++i) text += " } if";
    return text + " }";
  };
  const int most = vq::pdf::kMostPostScriptNesting;
  for (int levels : {2, most, most + 1, 100000}) {
    SCOPED_TRACE(levels);
    const std::string text = nested(levels);
    // PostScriptNesting stops counting one level past the bound, so 100000 levels report most + 1.
    EXPECT_EQ(vq::pdf::PostScriptNesting(text), std::min(levels, most + 1));
    vqtest::PdfFixture fx;
    auto f = VQPDFFunction::FuntionWithObject(fx.stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", text));
    ASSERT_NE(f, nullptr);
    // Only programs at or under the bound set ok, and those evaluate to 0.5 from input 0.
    const bool accepted = levels <= most;
    EXPECT_EQ(static_cast<vq::VQPDFPostScriptFunction&>(*f).ok, accepted);
    if (accepted) {
      EXPECT_DOUBLE_EQ(Eval(*f, {0})[0], 0.5);
    }
  }
}
