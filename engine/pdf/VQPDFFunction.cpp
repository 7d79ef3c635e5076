/*
 * Builds PDF functions from function objects and evaluates them. FuntionWithObject reads
 * FunctionType, makes the matching subclass and calls its parse; each parse reads Domain and Range
 * through parseBase and then its own keys, setting `ok` only once all of them are read. Each
 * transformInput first zero-fills 32 output slots, so callers must pass arrays of at least 32. Two
 * thread-local counters bound how deep nested functions go and how many functions one outermost
 * call builds.
 */
#include "pdf/VQPDFFunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pdf/VQPDFObjectValues.h"

namespace vq {

using vq::pdf::Object;
using vqpdf_detail::ReadNumber;

namespace {

// Stitching functions nest functions; a file whose function refers back to
// itself must not recurse without end, and one whose functions each list the
// same function many times must not fan out without end either: nesting is
// bounded, and so is the number of functions one outermost call may build.
constexpr int kMaxFunctionDepth = 16;
// Counts every function built under one outermost call, nested ones included; the count is reset
// only when that outermost call starts.
constexpr int kMaxFunctionsPerObject = 4096;
// Thread-local, so pages parsed on different threads never add to each other's depth or count.
thread_local int gFunctionDepth = 0;
thread_local int gFunctionsBuilt = 0;

// The depth drops on every return path, including a nested parse's early returns.
struct DepthGuard {
  DepthGuard() { ++gFunctionDepth; }
  ~DepthGuard() { --gFunctionDepth; }
};

// Reads `count` numbers of an array into `out`; false at the first non-number.
bool ReadNumbers(const Object& array, size_t count, double* out) {
  for (size_t i = 0; i < count; ++i) {
    if (!ReadNumber(array.at(i), &out[i])) return false;
  }
  return true;
}

// NaN maps to `lo`: every comparison with NaN is false, so without this check NaN would pass
// through. For example, Clip(1.5, 0, 1) is 1.
double Clip(double v, double lo, double hi) {
  if (std::isnan(v)) return lo;
  return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

std::shared_ptr<VQPDFFunction> VQPDFFunction::FuntionWithObject(const Object& object) {
  if (object.isName()) {
    if (object.isName("Identity")) return std::make_shared<VQPDFIdentityFunction>();
    return nullptr;
  }
  if (!object.isDictionary()) return nullptr;
  // Depth 0 means no enclosing call, so nested calls from a stitching function share their
  // parent's budget.
  if (gFunctionDepth == 0) gFunctionsBuilt = 0;
  // The count grows before any check of the object, so a function that later fails still uses up
  // budget.
  if (gFunctionDepth >= kMaxFunctionDepth || ++gFunctionsBuilt > kMaxFunctionsPerObject) return nullptr;
  DepthGuard guard;
  // A stream's keys are in its dictionary; the stream itself is passed on as well, since a sampled
  // function reads its samples from it.
  Object dict = object.isStream() ? object.streamDictionary() : object;
  Object typeObject = dict.get("FunctionType");
  int64_t functionType = 0;
  // A real FunctionType is truncated, so 2.0 selects the exponential type.
  if (auto i = typeObject.integer()) {
    functionType = *i;
  } else if (auto r = typeObject.number()) {
    functionType = vqpdf_detail::SafeTrunc(*r);
  } else {
    return nullptr;
  }
  std::shared_ptr<VQPDFFunction> function;
  switch (functionType) {
    case 0:
      function = std::make_shared<VQPDFSampledFunction>();
      break;
    case 2:
      function = std::make_shared<VQPDFExponentialFunction>();
      break;
    case 3:
      function = std::make_shared<VQPDFStitchingFunction>();
      break;
    case 4:
      function = std::make_shared<VQPDFPostScriptFunction>();
      break;
    default:
      return nullptr;
  }
  function->type = static_cast<int>(functionType);
  // The function is returned whatever parse answers; callers and transformInput go by `ok`.
  function->parse(object, dict);
  return function;
}

bool VQPDFFunction::parse(const Object&, const Object& funcDict) { return parseBase(funcDict); }

bool VQPDFFunction::parseBase(const Object& funcDict) {
  Object domainArray = funcDict.get("Domain");
  if (!domainArray.isArray()) return false;
  size_t count = domainArray.size();
  // At most 65 entries gives at most 32 inputs, the size of the fixed arrays; an odd trailing
  // value is ignored.
  if (count >= 66) return false;
  m_input = static_cast<int>(count / 2);
  if (!ReadNumbers(domainArray, static_cast<size_t>(m_input) * 2, domain)) return false;
  hasRange = false;
  n_output = 0;
  Object rangeArray = funcDict.get("Range");
  // Without Range there are no outputs yet; each subclass then sets the count from its own keys.
  if (rangeArray.isNull()) return true;
  hasRange = true;
  // A Range that is not an array still sets hasRange, with zero outputs.
  count = rangeArray.isArray() ? rangeArray.size() : 0;
  if (count > 65) return false;
  n_output = static_cast<int>(count / 2);
  return ReadNumbers(rangeArray, static_cast<size_t>(n_output) * 2, range);
}

void VQPDFFunction::clipToRange(double* output, int count) const {
  if (!hasRange) return;
  // Only the first 32 outputs have range slots.
  for (int i = 0; i < count && i < 32; ++i) output[i] = Clip(output[i], range[2 * i], range[2 * i + 1]);
}

void VQPDFFunction::transformInput(const double*, double* output) { std::fill(output, output + 32, 0.0); }

// ---- Exponential (type 2)

bool VQPDFExponentialFunction::parse(const Object&, const Object& funcDict) {
  // Exponential and stitching functions take exactly one input.
  if (!parseBase(funcDict) || m_input != 1) return false;
  Object c0Array = funcDict.get("C0");
  if (c0Array.isArray()) {
    size_t count = c0Array.size();
    // With a Range, C0 must give exactly the number of outputs the Range gives.
    if (hasRange && count != static_cast<size_t>(n_output)) return false;
    if (count > 32) return false;
    n_output = static_cast<int>(count);
    if (!ReadNumbers(c0Array, count, c0)) return false;
  } else {
    // Without C0 the function has one output starting at 0, and without C1 that output ends at 1,
    // so a missing C1 needs one output.
    if (hasRange && n_output != 1) return false;
    n_output = 1;
    c0[0] = 0;
  }
  Object c1Array = funcDict.get("C1");
  if (c1Array.isArray()) {
    if (c1Array.size() != static_cast<size_t>(n_output)) return false;
    if (!ReadNumbers(c1Array, c1Array.size(), c1)) return false;
  } else {
    if (n_output != 1) return false;
    c1[0] = 1.0;
  }
  double exponent = 0;
  if (!ReadNumber(funcDict.get("N"), &exponent)) return false;
  e = exponent;
  // An exponent within 1e-10 of 1 skips pow.
  isLinear = std::fabs(e - 1.0) < 1e-10;
  ok = true;
  return true;
}

void VQPDFExponentialFunction::transformInput(const double* input, double* output) {
  std::fill(output, output + 32, 0.0);
  // A negative x with a fractional exponent gives NaN, which becomes 0 below. For example, C0 0,
  // C1 1, N 2 and x 0.5 give 0.25.
  double x = Clip(input[0], domain[0], domain[1]);
  double t = isLinear ? x : std::pow(x, e);
  if (!std::isfinite(t)) t = 0;
  int n = std::clamp(n_output, 0, 32);
  for (int i = 0; i < n; ++i) output[i] = c0[i] + t * (c1[i] - c0[i]);
  clipToRange(output, n);
}

// ---- Stitching (type 3)

std::shared_ptr<VQPDFFunction> VQPDFStitchingFunction::copy() const {
  auto result = std::make_shared<VQPDFStitchingFunction>(*this);
  // Copies the child functions too, so the copy shares no child with the original.
  for (auto& f : result->funcs) f = f ? f->copy() : nullptr;
  return result;
}

bool VQPDFStitchingFunction::parse(const Object&, const Object& funcDict) {
  if (!parseBase(funcDict) || m_input != 1) return false;
  Object functions = funcDict.get("Functions");
  if (!functions.isArray()) return false;
  size_t k = functions.size();
  if (k == 0) return false;
  std::vector<std::shared_ptr<VQPDFFunction>> parsed;
  for (size_t i = 0; i < k; ++i) {
    auto f = FuntionWithObject(functions.at(i));
    // Every child must take one input and give as many outputs as the first child.
    if (!f || f->m_input != 1) return false;
    if (!parsed.empty() && f->n_output != parsed.front()->n_output) return false;
    parsed.push_back(std::move(f));
  }
  Object boundsArray = funcDict.get("Bounds");
  if (!boundsArray.isArray() || boundsArray.size() != k - 1) return false;
  // The domain ends surround Bounds: Domain [0 1] and Bounds [0.5] give [0 0.5 1].
  std::vector<double> newBounds(k + 1);
  newBounds[0] = domain[0];
  if (!ReadNumbers(boundsArray, k - 1, newBounds.data() + 1)) return false;
  newBounds[k] = domain[1];
  Object encodeArray = funcDict.get("Encode");
  if (!encodeArray.isArray() || encodeArray.size() != 2 * k) return false;
  std::vector<double> newEncode(2 * k);
  if (!ReadNumbers(encodeArray, 2 * k, newEncode.data())) return false;
  std::vector<double> newScale(k);
  for (size_t i = 0; i < k; ++i) {
    // Maps each subdomain onto its Encode pair; a zero-width subdomain gets scale 0, so every x
    // there maps to the start of its Encode pair.
    newScale[i] = newBounds[i] != newBounds[i + 1]
                      ? (newEncode[2 * i + 1] - newEncode[2 * i]) / (newBounds[i + 1] - newBounds[i])
                      : 0;
  }
  // Members change only after every key has been read, so a failed parse leaves the earlier values
  // in place.
  funcs = std::move(parsed);
  bounds = std::move(newBounds);
  encode = std::move(newEncode);
  scale = std::move(newScale);
  numFuncs = static_cast<int>(k);
  n_output = funcs.front()->n_output;
  ok = true;
  return true;
}

void VQPDFStitchingFunction::transformInput(const double* input, double* output) {
  std::fill(output, output + 32, 0.0);
  if (!ok || funcs.empty()) return;
  double x = Clip(input[0], domain[0], domain[1]);
  size_t k = funcs.size();
  size_t i = 0;
  while (i + 1 < k && !(x < bounds[i + 1])) ++i;
  double t = (x - bounds[i]) * scale[i] + encode[2 * i];
  funcs[i]->transformInput(&t, output);
}

// ---- Sampled (type 0)

bool VQPDFSampledFunction::parse(const Object& object, const Object& funcDict) {
  // A sampled function needs Range, which gives its output count.
  if (!parseBase(funcDict) || !hasRange) return false;
  // The 16-input cap matches the 16-slot index arrays used in transformInput.
  if (m_input > 16 || m_input < 1 || n_output < 1) return false;
  if (!object.isStream()) return false;
  Object sizeArray = funcDict.get("Size");
  if (!sizeArray.isArray() || sizeArray.size() != static_cast<size_t>(m_input)) return false;
  // Every dimension needs at least one sample, and no more than a sample
  // index (an int) can count; the total is bounded so that a forged Size
  // cannot make the index arithmetic overflow.
  constexpr int64_t kMaxSamples = INT64_C(1) << 31;
  int64_t total = n_output;
  for (int i = 0; i < m_input; ++i) {
    auto s = sizeArray.at(static_cast<size_t>(i)).integer();
    if (!s || *s < 1 || *s > std::numeric_limits<int>::max()) return false;
    sampleSize[i] = static_cast<int>(*s);
    // Strides of the sample grid, with each point's outputs side by side. For 3 outputs and Size
    // [4 5], the strides are 3 and 12 and the total is 60.
    idxMul[i] = i == 0 ? n_output : idxMul[i - 1] * sampleSize[i - 1];
    total *= *s;
    if (total > kMaxSamples) return false;
  }
  auto bitsObject = funcDict.get("BitsPerSample").integer();
  if (!bitsObject || *bitsObject < 1 || *bitsObject > 32) return false;
  int bits = static_cast<int>(*bitsObject);
  Object encodeArray = funcDict.get("Encode");
  // Without a matching Encode, each input spans its whole grid, 0 to Size-1.
  if (encodeArray.isArray() && encodeArray.size() == static_cast<size_t>(2 * m_input)) {
    if (!ReadNumbers(encodeArray, encodeArray.size(), encode)) return false;
  } else {
    for (int i = 0; i < m_input; ++i) {
      encode[2 * i] = 0;
      encode[2 * i + 1] = sampleSize[i] - 1;
    }
  }
  for (int i = 0; i < m_input; ++i) {
    double width = domain[2 * i + 1] - domain[2 * i];
    // A zero-width Domain maps every input to the Encode start.
    inputMul[i] = width != 0 ? (encode[2 * i + 1] - encode[2 * i]) / width : 0;
    // A huge Encode over a tiny width can overflow to infinity.
    if (!std::isfinite(inputMul[i])) inputMul[i] = 0;
  }
  Object decodeArray = funcDict.get("Decode");
  if (decodeArray.isArray() && decodeArray.size() == static_cast<size_t>(2 * n_output)) {
    if (!ReadNumbers(decodeArray, decodeArray.size(), decode)) return false;
  } else {
    // Without a matching Decode, samples are scaled onto Range.
    std::copy(range, range + 64, decode);
  }
  nSamples = total;
  // One slot per corner of the cell around the input: 2 to the power of the input count.
  sBuf.assign(static_cast<size_t>(1) << m_input, 0.0);
  auto data = object.decodedData();
  if (!data) return false;
  // Only the values the data really holds are stored; the rest read as 0.
  int64_t available = static_cast<int64_t>(data->size()) * 8 / bits;
  // With fewer bytes than Size needs, only the samples present are kept.
  samples.assign(static_cast<size_t>(std::min(available, nSamples)), 0.0);
  // Samples are normalised to 0..1; at 8 bits, byte 255 reads as 1.0.
  const double maxValue = std::ldexp(1.0, bits) - 1.0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data->data());
  size_t pos = 0;
  uint64_t buffer = 0;
  int bufferBits = 0;
  for (auto& sample : samples) {
    uint64_t w = 0;
    if (bits == 8) {
      w = bytes[pos++];
    } else if (bits == 16) {
      w = (uint64_t{bytes[pos]} << 8) | bytes[pos + 1];
      pos += 2;
    } else if (bits == 32) {
      w = (uint64_t{bytes[pos]} << 24) | (uint64_t{bytes[pos + 1]} << 16) | (uint64_t{bytes[pos + 2]} << 8) |
          bytes[pos + 3];
      pos += 4;
    } else {
      // Other widths are read most significant bit first through a buffer. At 4 bits, byte 0xA7
      // gives 0xA and then 0x7.
      while (bufferBits < bits) {
        buffer = (buffer << 8) | bytes[pos++];
        bufferBits += 8;
      }
      // The mask drops older bits still left above the ones taken.
      w = (buffer >> (bufferBits - bits)) & ((uint64_t{1} << bits) - 1);
      bufferBits -= bits;
    }
    sample = static_cast<double>(w) / maxValue;
  }
  ok = true;
  return true;
}

void VQPDFSampledFunction::transformInput(const double* input, double* output) {
  std::fill(output, output + 32, 0.0);
  if (!ok || sBuf.size() != (static_cast<size_t>(1) << m_input)) return;
  int64_t e0[16];
  int64_t e1[16];
  double frac[16];
  for (int i = 0; i < m_input; ++i) {
    double e = (input[i] - domain[2 * i]) * inputMul[i] + encode[2 * i];
    if (!std::isfinite(e)) e = 0;
    // Clamped onto the grid so every index is a real grid point.
    e = std::clamp(e, 0.0, static_cast<double>(sampleSize[i] - 1));
    e0[i] = static_cast<int64_t>(e);
    // At the last grid point the upper neighbour is the point itself.
    e1[i] = e0[i] + 1 < sampleSize[i] ? e0[i] + 1 : e0[i];
    frac[i] = e - static_cast<double>(e0[i]);
  }
  const int64_t stored = static_cast<int64_t>(samples.size());
  const size_t corners = sBuf.size();
  for (int j = 0; j < n_output && j < 32; ++j) {
    for (size_t corner = 0; corner < corners; ++corner) {
      int64_t index = j;
      // Bit i of the corner picks the upper or lower neighbour in dimension i.
      for (int i = 0; i < m_input; ++i) index += ((corner >> i) & 1 ? e1[i] : e0[i]) * idxMul[i];
      // Points past the stored samples read as 0.
      sBuf[corner] = index < stored ? samples[static_cast<size_t>(index)] : 0.0;
    }
    size_t count = corners;
    for (int i = 0; i < m_input; ++i) {
      count /= 2;
      // Each pass folds neighbouring corners along one dimension, first along dimension 0; with
      // one input, sBuf[0] becomes s0*(1-f)+s1*f.
      for (size_t p = 0; p < count; ++p) sBuf[p] = sBuf[2 * p] * (1 - frac[i]) + sBuf[2 * p + 1] * frac[i];
    }
    // The interpolated value is mapped through Decode, then clipped to Range.
    output[j] = Clip(decode[2 * j] + sBuf[0] * (decode[2 * j + 1] - decode[2 * j]), range[2 * j], range[2 * j + 1]);
  }
}

// ---- Identity

VQPDFIdentityFunction::VQPDFIdentityFunction() {
  // -1 matches no FunctionType.
  type = -1;
  // 32 inputs and outputs, each with domain 0 to 1.
  m_input = 32;
  n_output = 32;
  for (int i = 0; i < 32; ++i) {
    domain[2 * i] = 0;
    domain[2 * i + 1] = 1;
  }
}

void VQPDFIdentityFunction::transformInput(const double* input, double* output) {
  // Copies 32 values, so the input array must hold 32.
  std::copy(input, input + 32, output);
}

}  // namespace vq
