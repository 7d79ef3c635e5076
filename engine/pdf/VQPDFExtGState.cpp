/*
 * Reads an /ExtGState resource dictionary into a value object whose optional fields are set only
 * for the entries that are present and readable, and collects one such object per dictionary entry
 * of the resource dictionary, keyed by its resource name. Blend mode names map to numbers through
 * a fixed table. The dash entry splits into finite lengths and a rounded phase. A soft mask is
 * kept either as a name or as an XObject built from its stream or its group. Later lookups go
 * through objectNamed, which yields null for a name that was not collected.
 */
#include "pdf/VQPDFExtGState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "pdf/VQPDFObjectValues.h"
#include "pdf/VQPDFXObject.h"

namespace vq {

using pdf::Object;
using vqpdf_detail::ReadNumber;

// A linear, case-sensitive search of 17 names, where Normal and Compatible both give 0: "Screen"
// gives 2, while "screen" gives nullopt.
std::optional<int> VQPDFBlendModeForName(const std::string& name) {
  static const std::array<std::pair<const char*, int>, 17> kVQPDFBlendModeNames = {{
      {"Normal", 0},
      {"Compatible", 0},
      {"Multiply", 1},
      {"Screen", 2},
      {"Overlay", 3},
      {"Darken", 4},
      {"Lighten", 5},
      {"ColorDodge", 6},
      {"ColorBurn", 7},
      {"HardLight", 8},
      {"SoftLight", 9},
      {"Difference", 10},
      {"Exclusion", 11},
      {"Hue", 12},
      {"Saturation", 13},
      {"Color", 14},
      {"Luminosity", 15},
  }};
  for (const auto& [n, v] : kVQPDFBlendModeNames) {
    if (name == n) return v;
  }
  return std::nullopt;
}

bool VQPDFExtGState::parseBlendMode(const Object& object, int* mode) {
  if (auto name = object.name()) {
    auto v = VQPDFBlendModeForName(*name);
    if (!v) return false;
    *mode = *v;
    return true;
  }
  // Any non-name element rejects the whole array, but the first known name wins, so [/Foo
  // /Multiply /Screen] gives 1, and [/Foo] gives 0 and still returns true.
  if (object.isArray()) {
    std::optional<int> found;
    for (const auto& element : object.elements()) {
      auto name = element.name();
      if (!name) return false;
      if (!found) found = VQPDFBlendModeForName(*name);
    }
    *mode = found.value_or(0);
    return true;
  }
  return false;
}

std::vector<double> VQPDFDashLengths(const Object& array) {
  std::vector<double> lengths;
  for (const auto& e : array.elements()) {
    if (auto v = e.number(); v && std::isfinite(*v)) lengths.push_back(*v);
  }
  return lengths;
}

// A phase that is not finite becomes 0. A finite phase is rounded half away from zero and clamped
// to ±1e15 so that the cast to int64_t cannot overflow: 2.5 gives 3 and -2.5 gives -3.
int64_t VQPDFDashPhase(double phase) {
  return std::isfinite(phase) ? static_cast<int64_t>(std::clamp(std::round(phase), -1e15, 1e15)) : 0;
}

// The value is narrowed through float, so 0.1 is stored as the float nearest 0.1, widened back to
// double.
static std::optional<double> SingleNumber(const Object& dict, const char* key) {
  double v = 0;
  if (!ReadNumber(dict.get(key), &v)) return std::nullopt;
  return static_cast<double>(static_cast<float>(v));
}

static std::optional<int> Integer(const Object& dict, const char* key) {
  auto v = dict.get(key).integer();
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

VQPDFExtGState::VQPDFExtGState(const Object& dict, const std::string& key) : objectKey(key) {
  LW = SingleNumber(dict, "LW");
  LC = Integer(dict, "LC");
  LJ = Integer(dict, "LJ");
  ML = SingleNumber(dict, "ML");
  Object dash = dict.get("D");
  // /D is taken only as [array phase] with a numeric phase; otherwise hasDash stays false and the
  // dash fields keep their defaults.
  if (dash.isArray() && dash.size() >= 2 && dash.at(0).isArray()) {
    if (auto phase = dash.at(1).number()) {
      hasDash = true;
      dashPhase = VQPDFDashPhase(*phase);
      dashArray = VQPDFDashLengths(dash.at(0));
    }
  }
  if (auto ri = dict.get("RI").name()) RI = *ri;
  if (dict.has("BM")) {
    int mode = 0;
    if (parseBlendMode(dict.get("BM"), &mode)) BM = mode;
  }
  CA = SingleNumber(dict, "CA");
  ca = SingleNumber(dict, "ca");
  AIS = dict.get("AIS").boolean();
  op = dict.get("op").boolean();
  OP = dict.get("OP").boolean();
  OPM = Integer(dict, "OPM");
  SA = dict.get("SA").boolean();
  // With no /SMask, smaskHaveSoftMask stays unset. A name (such as /None) or a value that is
  // neither stream nor dictionary sets it false. A dictionary sets it true even when its /G is not
  // a stream, and then smaskXObject stays null.
  if (dict.has("SMask")) {
    Object smask = dict.get("SMask");
    if (auto name = smask.name()) {
      smaskName = *name;
      smaskHaveSoftMask = false;
    } else if (smask.isStream()) {
      smaskXObject = VQPDFXObject::XObjectWithObject(smask, "SMask-XObject-" + key);
      smaskHaveSoftMask = true;
    } else if (smask.isDictionary()) {
      Object group = smask.get("G");
      if (group.isStream()) smaskXObject = VQPDFXObject::XObjectWithObject(group, "SMask-XObject-" + key);
      if (auto s = smask.get("S").name()) smaskS = *s;
      Object bc = smask.get("BC");
      if (bc.isArray()) {
        for (const auto& e : bc.elements()) {
          double v = 0;
          if (ReadNumber(e, &v)) smaskBC.push_back(v);
        }
      }
      smaskHaveSoftMask = true;
    } else {
      smaskHaveSoftMask = false;
    }
  }
  // The size is narrowed through float like the other numbers, and the name is kept only when the
  // first element reads as a name.
  Object font = dict.get("Font");
  if (font.isArray()) {
    double size = 0;
    if (ReadNumber(font.at(1), &size)) fontSize = static_cast<double>(static_cast<float>(size));
    if (auto name = font.at(0).name()) fontName = *name;
  }
}

VQPDFExtGStateCollection::VQPDFExtGStateCollection(const Object& dictionary) {
  if (!dictionary.isDictionary()) return;
  for (const auto& key : dictionary.keys()) {
    Object value = dictionary.get(key);
    // Entries whose value is not a dictionary are skipped, so objectNamed returns null for them.
    if (value.type() != pdf::ObjectType::Dictionary) continue;
    collectObjects[key] = std::make_shared<VQPDFExtGState>(value, key);
  }
}

std::shared_ptr<VQPDFExtGState> VQPDFExtGStateCollection::objectNamed(const std::string& name) const {
  auto it = collectObjects.find(name);
  return it == collectObjects.end() ? nullptr : it->second;
}

}  // namespace vq
