/*
 * Builds a Type 1 font program as PFA text. A clear header defines the font and an encoding that
 * maps codes 0, 1, 2 … to the given glyph names. The private part holds one charstring per glyph
 * plus .notdef, each encrypted with the charstring key 4330. That whole part is then encrypted
 * with the eexec key 55665, hex-encoded and followed by the zero trailer.
 */
#include "support/Type1Program.h"

#include <cstdint>

namespace vqtest {

namespace {

// Writes v in the charstring number forms; a value beyond ±1131 adds nothing. Example: 1000 gives
// 892, so the bytes are 3 + 247 = 250 and 892 & 0xFF = 124.
void number(std::string& out, int v) {
  if (v >= -107 && v <= 107) {
    out += static_cast<char>(v + 139);
  } else if (v >= 108 && v <= 1131) {
    out += static_cast<char>(((v - 108) >> 8) + 247);
    out += static_cast<char>((v - 108) & 0xFF);
  } else if (v >= -1131 && v <= -108) {
    out += static_cast<char>(((-v - 108) >> 8) + 251);
    out += static_cast<char>((-v - 108) & 0xFF);
  }
}

// The cipher of Type 1 programs, with four leading bytes.
std::string encrypt(const std::string& plain, uint16_t r) {
  std::string out;
  // The four zero bytes prefixed to the plain text match /lenIV 4 set in the private dictionary.
  for (const char p : std::string(4, '\0') + plain) {
    const auto c = static_cast<uint8_t>(static_cast<uint8_t>(p) ^ (r >> 8));
    // The key is advanced with the cipher byte just written, not the plain one.
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out += static_cast<char>(c);
  }
  return out;
}

// A polygon of `sides` sides around a 500-unit square, 1000 units wide.
std::string charString(int sides) {
  constexpr char kHsbw = 13, kRmoveto = 21, kRlineto = 5, kClosepath = 9, kEndchar = 14;
  std::string s;
  number(s, 0), number(s, 1000), s += kHsbw;
  number(s, 100), number(s, 100), s += kRmoveto;
  // Up and right in small steps, then back to the start.
  for (int k = 0; k + 1 < sides; ++k) number(s, k % 2 ? 0 : 1), number(s, k % 2 ? 1 : 0), s += kRlineto;
  s += kClosepath;
  s += kEndchar;
  return s;
}

}  // namespace

std::string Type1Program(const std::string& fontName, const std::vector<std::pair<std::string, int>>& glyphs) {
  std::string clear = "%!PS-AdobeFont-1.0: " + fontName + " 001\n12 dict begin\n/FontName /" + fontName +
                      " def\n/PaintType 0 def\n/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                      "/FontBBox {0 0 1000 1000} readonly def\n"
                      "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for\n";
  for (size_t k = 0; k < glyphs.size(); ++k) clear += "dup " + std::to_string(k) + " /" + glyphs[k].first + " put\n";
  clear += "readonly def\ncurrentdict end\ncurrentfile eexec\n";
  std::string priv =
      "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
      "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
      "/password 5839 def\n/MinFeature{16 16}def\n/BlueValues [] def\n/Subrs 0 array\nND\n2 index /CharStrings " +
      std::to_string(glyphs.size() + 1) + " dict dup begin\n";
  const auto glyph = [&priv](const std::string& name, int sides) {
    const std::string program = encrypt(charString(sides), 4330);
    priv += "/" + name + " " + std::to_string(program.size()) + " RD " + program + " ND\n";
  };
  glyph(".notdef", 3);
  for (const auto& [name, sides] : glyphs) glyph(name, sides);
  priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  std::string hex;
  for (const char c : encrypt(priv, 55665)) {
    hex += "0123456789abcdef"[static_cast<uint8_t>(c) >> 4];
    hex += "0123456789abcdef"[static_cast<uint8_t>(c) & 0xF];
    // Breaks the hex text after every 64 digits; 64 % 65 and 129 % 65 both give 64.
    if (hex.size() % 65 == 64) hex += '\n';
  }
  std::string out = clear + hex + "\n";
  // Eight lines of 64 zeros make the 512 zeros that precede cleartomark.
  for (int line = 0; line < 8; ++line) out += std::string(64, '0') + "\n";
  return out + "cleartomark\n";
}

}  // namespace vqtest
