#include "xlsx/VQExcelNumber.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "common/VQNumberUtils.h"
#include "common/VQRegex.h"

namespace vq {

namespace {
std::string removeAll(std::string s, std::string_view what) {
  if (what.empty()) return s;
  for (size_t p; (p = s.find(what)) != std::string::npos;) s.erase(p, what.size());
  return s;
}
std::string replaceAll(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

// Stands for a space that only groups digits (no-break, thin and narrow
// no-break spaces): typesetters set those inside one number.
constexpr char kGroupingSpace = '\x1F';

// Full-width digits (U+FF10..U+FF19), Arabic-Indic (U+0660..U+0669) and
// Eastern Arabic-Indic ones (U+06F0..U+06F9) read as the digits they show;
// the Arabic decimal and thousands separators (U+066B, U+066C) as the
// convention's own (`thousandMark` and the other), since they say which
// they are whatever the convention; grouping spaces read as kGroupingSpace.
std::string asciiDigits(std::string_view text, char thousandMark) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (i + 2 < text.size() && b(0) == 0xEF && b(1) == 0xBC && b(2) >= 0x90 && b(2) <= 0x99) {
      out += static_cast<char>('0' + (b(2) - 0x90));
      i += 2;
    } else if (i + 1 < text.size() &&
               ((b(0) == 0xD9 && b(1) >= 0xA0 && b(1) <= 0xA9) || (b(0) == 0xDB && b(1) >= 0xB0 && b(1) <= 0xB9))) {
      out += static_cast<char>('0' + (b(1) - (b(0) == 0xD9 ? 0xA0 : 0xB0)));
      i += 1;
    } else if (i + 1 < text.size() && b(0) == 0xD9 && (b(1) == 0xAB || b(1) == 0xAC)) {
      out += b(1) == 0xAC ? thousandMark : (thousandMark == ',' ? '.' : ',');
      i += 1;
    } else if (i + 1 < text.size() && b(0) == 0xC2 && b(1) == 0xA0) {
      out += kGroupingSpace;
      i += 1;
    } else if (i + 2 < text.size() && b(0) == 0xE2 && b(1) == 0x80 && (b(2) == 0x89 || b(2) == 0xAF)) {
      out += kGroupingSpace;
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// U+2212 MINUS SIGN and U+2013 EN DASH.
constexpr std::string_view kMinusSign = "\xE2\x88\x92";
constexpr std::string_view kEnDash = "\xE2\x80\x93";

// A cell holds a double: more significant digits than it keeps would be lost.
constexpr int kMostSignificantDigits = 15;

// The value written into a numeric cell must be a plain number with no more
// digits than a cell keeps.
bool isStorableNumber(std::string_view v) {
  size_t i = v.empty() || v.front() != '-' ? 0 : 1;
  int significant = 0, digits = 0, dots = 0;
  for (; i < v.size(); ++i) {
    if (v[i] == '.') {
      ++dots;
      continue;
    }
    if (v[i] < '0' || v[i] > '9') return false;
    ++digits;
    if (significant > 0 || v[i] != '0') ++significant;
  }
  return digits > 0 && dots <= 1 && significant <= kMostSignificantDigits;
}

// Blanks inside a number only group its digits in threes ("1 234 567") or
// set a sign, symbol or parenthesis apart ("$ 12", "12 %"). A blank beside a
// separator or between other digits parts two numbers: "128, 139" is a list
// and "12 34" two values, never one number. An ordinary blank between
// digits is a word gap, which groups digits only among amounts: on an index
// page "133 135" and "134 132 140" are page numbers side by side.
bool blanksCanGo(std::string_view t, bool amountsAround) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto blank = [](char c) { return c == ' ' || c == kGroupingSpace; };
  auto letter = [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (!blank(t[i])) continue;
    size_t j = i;
    bool grouping = true;
    for (; j < t.size() && blank(t[j]); ++j) grouping = grouping && t[j] == kGroupingSpace;
    const char before = i > 0 ? t[i - 1] : '\0', after = j < t.size() ? t[j] : '\0';
    // The full stop of a sign written short ("Rs. 12", "kr. 5") ends the
    // sign's letters, not a number.
    const bool abbreviation = before == '.' && i > 1 && letter(t[i - 2]);
    if ((before == ',' || before == '.') && !abbreviation) return false;
    if (after == ',' || after == '.') return false;
    if (digit(before) && digit(after)) {
      if (!grouping && !amountsAround) return false;
      size_t k = j;
      while (k < t.size() && digit(t[k])) ++k;
      if (k - j != 3) return false;
    }
    i = j;
  }
  return true;
}

// A number written with a leading zero ("007", "0123") is a code: postal,
// account or part numbers keep their zeros as text.
bool hasLeadingZero(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  return i + 1 < t.size() && t[i] == '0' && t[i + 1] >= '0' && t[i + 1] <= '9';
}

// Currency signs users meet beside amounts besides the four the validators
// know by themselves ("$", "\u20AC", "\u00A5", "\uFFE5"): symbols, and the
// letters some currencies are written with, before or after the amount.
// Longer ones first, so that "US$" is read whole and not as "$".
const std::vector<std::string>& otherCurrencySigns() {
  static const std::vector<std::string> signs = [] {
    std::vector<std::string> all = {"\u00A3",
                                    "\u20B9",
                                    "\u20BD",
                                    "\u20A9",
                                    "\u20AA",
                                    "\u20BA",
                                    "\u20B4",
                                    "\u20A6",
                                    "\u20B1",
                                    "\u0E3F",
                                    "\u20AB",
                                    "\u20A1",
                                    "\u20B8",
                                    "\u20BC",
                                    "\u20BE",
                                    "\u20A8",
                                    "\u00A2",
                                    "\u5186",
                                    "\u5143",
                                    "\uC6D0",
                                    "CHF",
                                    "kr.",
                                    "kr",
                                    "Kr",
                                    "z\u0142",
                                    "K\u010D",
                                    "Ft",
                                    "lei",
                                    "Rs.",
                                    "Rs",
                                    "Rp",
                                    "RM",
                                    "R$",
                                    "US$",
                                    "A$",
                                    "C$",
                                    "HK$",
                                    "NZ$",
                                    "S$",
                                    "EUR",
                                    "USD",
                                    "GBP",
                                    "JPY",
                                    "\u0440\u0443\u0431.",
                                    "\u0440\u0443\u0431",
                                    "\u0433\u0440\u043D",
                                    "\u043B\u0432"};
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return all;
  }();
  return signs;
}

// Where a sign of otherCurrencySigns() stands at the start of `t` (after a
// minus) or at its end, with at most blanks between it and the digits: the
// sign and its place. A sign glued to letters ("kr" in "12 kroner") is
// none.
struct SignAt {
  std::string sign;
  bool before = false;
};
SignAt otherCurrencySign(std::string_view t) {
  const auto letter = [](std::string_view s, size_t i) {
    return i < s.size() && (static_cast<unsigned char>(s[i]) >= 0x80 || std::isalpha(static_cast<unsigned char>(s[i])));
  };
  const size_t start = !t.empty() && t.front() == '-' ? 1 : 0;
  for (const std::string& sign : otherCurrencySigns()) {
    if (t.size() <= sign.size() + start) continue;
    if (t.compare(start, sign.size(), sign) == 0 && !letter(t, start + sign.size())) return {sign, true};
    const size_t end = t.size() - sign.size();
    if (t.compare(end, sign.size(), sign) == 0 && !letter(t, end - 1)) return {sign, false};
  }
  return {};
}

// A currency sign as a number format writes it: quoted, unless it is one of
// the signs a format has always shown bare.
std::string signInFormat(const std::string& sign) {
  for (const std::string& bare : VQNumberUtils::supportCurrencySymbols())
    if (sign == bare) return sign;
  return "\"" + sign + "\"";
}

// `a` then `b` in a number format, a text quoted at the end of `a` and one
// at the start of `b` as one quoted text ("\u2212kr", not "\u2212""kr",
// which a reader may take for a quote mark between them).
std::string joinedCode(const std::string& a, const std::string& b) {
  if (a.size() > 1 && a.back() == '"' && !b.empty() && b.front() == '"') return a.substr(0, a.size() - 1) + b.substr(1);
  return a + b;
}

// The format of an amount with `sign` before it or `after` it, set apart
// from the digits by a blank where the page sets it so.
// `minus` (none for a positive amount) stands between a sign before the
// amount and its digits.
std::string currencyFormat(std::string_view text, const std::string& sign, const std::string& code, bool after,
                           const std::string& minus = "") {
  const auto blank = [&](size_t i) { return i < text.size() && (text[i] == ' ' || text[i] == kGroupingSpace); };
  const size_t at = after ? text.rfind(sign) : text.find(sign);
  const bool spaced = at != std::string_view::npos && (after ? at > 0 && blank(at - 1) : blank(at + sign.size()));
  const std::string gap = spaced ? " " : "";
  return after ? code + gap + signInFormat(sign) : joinedCode(signInFormat(sign) + gap, minus) + code;
}

// Rewrites the first number of `t` from the grouping India writes (a group
// of three, then groups of two: "1,23,456.78", "12,34,567") to groups of
// three, which the validators read; false, leaving `t` alone, where it
// has no such number.
bool regroupedFromLakhs(std::string& t) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const size_t from = t.find_first_of("0123456789");
  if (from == std::string::npos) return false;
  size_t to = from;
  while (to < t.size() && (digit(t[to]) || t[to] == ',')) ++to;
  std::vector<size_t> groups;  // their lengths
  std::string bare;
  size_t length = 0;
  for (size_t i = from; i < to; ++i) {
    if (t[i] == ',') {
      groups.push_back(length);
      length = 0;
    } else {
      bare += t[i];
      ++length;
    }
  }
  groups.push_back(length);
  if (groups.size() < 3 || groups.front() < 1 || groups.front() > 2 || groups.back() != 3) return false;
  for (size_t k = 1; k + 1 < groups.size(); ++k)
    if (groups[k] != 2) return false;
  std::string regrouped;
  for (size_t i = 0; i < bare.size(); ++i) {
    if (i > 0 && (bare.size() - i) % 3 == 0) regrouped += ',';
    regrouped += bare[i];
  }
  t.replace(from, to - from, regrouped);
  return true;
}

// `code`, whose digits are grouped by threes ("#,##0.00"), grouped as India
// writes `value` instead: a group of three, then groups of two, for the
// value's size and its negative. A number format groups only by threes, so
// the groups are literal commas between digit places, in sections that
// hold as many digits as the value has or one or two fewer; smaller values
// take the code as it was, which groups them alike.
std::string lakhCode(const std::string& code, std::string_view value) {
  const size_t sign = !value.empty() && value.front() == '-' ? 1 : 0;
  const size_t whole = std::min(value.find('.'), value.size()) - sign;
  if (whole < 6) return code;
  const size_t pairs = (whole - 2) / 2;
  std::string places;
  for (size_t k = 0; k < pairs; ++k) places += "##\\,";
  places += "##0";
  const std::string least = "1" + std::string(2 * pairs + 1, '0');
  const size_t split = code.find(';');
  const std::string positive = code.substr(0, split);
  const std::string negative = split == std::string::npos ? "-" + positive : code.substr(split + 1);
  const auto grouped = [&](std::string section) {
    const size_t at = section.find("#,##0");
    if (at != std::string::npos) section.replace(at, 5, places);
    return section;
  };
  return "[>=" + least + "]" + grouped(positive) + ";[<=-" + least + "]" + grouped(negative) + ";" + positive;
}

// "0", "0.0", "0.00", ...: a plain number showing `decimals` decimals
// (without the "0", a fraction shows no zero before its point).
std::string plainCode(int decimals, std::string_view suffix = "") {
  std::string code = "0";
  if (decimals > 0) code += "." + std::string(static_cast<size_t>(decimals), '0');
  return code + std::string(suffix);
}
}  // namespace

VQExcelNumber::VQExcelNumber(std::string_view text, std::string_view thousandChoice, bool amountsAround) {
  std::string digits = asciiDigits(text, thousandChoice == "," ? ',' : '.');
  // A text without a digit is no number: most cells are words, which are
  // never matched against the patterns.
  if (digits.find_first_of("0123456789") == std::string::npos) return;
  // Typesetters write the minus sign as such; an en dash before an amount
  // stands for one too, but only among amounts: elsewhere it is a dash.
  for (size_t p; (p = digits.find(kMinusSign)) != std::string::npos;) {
    digits.replace(p, kMinusSign.size(), "-");
    negativeMark = kMinusSign;
  }
  if (amountsAround && digits.rfind(kEnDash, 0) == 0) {
    digits.replace(0, kEnDash.size(), "-");
    negativeMark = kEnDash;
  }
  // Blanks that only group digits go. `grouped` keeps those between digits
  // as the convention's thousands separator instead, for a figure that
  // reads as no number without them.
  if (!blanksCanGo(digits, amountsAround)) return;
  const char thousandMark = thousandChoice == "," ? ',' : '.';
  const auto digit = [](char d) { return d >= '0' && d <= '9'; };
  std::string clean, grouped;
  bool groupedByBlanks = false;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (digits[i] != ' ' && digits[i] != kGroupingSpace) {
      clean += digits[i];
      grouped += digits[i];
      continue;
    }
    size_t j = i;
    while (j < digits.size() && (digits[j] == ' ' || digits[j] == kGroupingSpace)) ++j;
    if (i > 0 && j < digits.size() && digit(digits[i - 1]) && digit(digits[j])) {
      grouped += thousandMark;
      groupedByBlanks = true;
    }
    i = j - 1;
  }
  // An amount in parentheses, as accounts write losses, is negative; only
  // among amounts, though.
  if (clean.size() > 2 && clean.front() == '(' && clean.back() == ')') {
    if (!amountsAround || clean[1] == '-') return;
    clean = "-" + clean.substr(1, clean.size() - 2);
    grouped = "-" + grouped.substr(1, grouped.size() - 2);
    negativeMark = "(";
  }
  if (clean.find_first_of("()") != std::string::npos) return;
  if (hasLeadingZero(clean)) return;
  // A fraction written without its zero (".01", as tables set cents below
  // dollars) is read with it, and shown without it.
  const char decimalMark = thousandChoice == "," ? '.' : ',';
  const size_t sign = !clean.empty() && clean.front() == '-' ? 1 : 0;
  const bool bareFraction =
      clean.size() > sign + 1 && clean[sign] == decimalMark && clean[sign + 1] >= '0' && clean[sign + 1] <= '9';
  if (bareFraction) clean.insert(sign, 1, '0');
  // "CHF \u2212420.75", "$-12": a sign before the minus is read as one
  // after it, and the format writes the minus where the page does.
  bool minusAfterSign = false;
  for (const auto* signs : {&VQNumberUtils::supportCurrencySymbols(), &otherCurrencySigns()})
    for (const std::string& s : *signs)
      if (!minusAfterSign && clean.size() > s.size() + 1 && clean.compare(0, s.size(), s) == 0 &&
          clean[s.size()] == '-' && grouped.compare(0, s.size() + 1, clean, 0, s.size() + 1) == 0) {
        for (std::string* t : {&clean, &grouped}) t->erase(s.size(), 1).insert(0, 1, '-');
        minusAfterSign = true;
      }
  // A currency sign the validators do not know stands in for "$" while
  // they read the amount, and comes back in the format.
  const SignAt other = otherCurrencySign(clean);
  if (!other.sign.empty()) {
    const auto stand = [&](std::string& t) {
      t.replace(other.before ? (t.front() == '-' ? 1 : 0) : t.size() - other.sign.size(), other.sign.size(), "$");
    };
    stand(clean);
    stand(grouped);
  }
  // Digits grouped in lakhs and crores are an amount in the decimal-point
  // convention, whose format keeps the page's groups.
  bool lakhs = false;
  if (thousandChoice == ",") {
    std::string regrouped = grouped;
    lakhs = regroupedFromLakhs(clean);
    if (lakhs && regroupedFromLakhs(regrouped)) grouped = regrouped;
  }
  // A code behind a sign ("kr 007", "$0123") keeps its zeros as well.
  for (const std::string& s : VQNumberUtils::supportCurrencySymbols()) {
    const size_t start = !clean.empty() && clean.front() == '-' ? 1 : 0;
    if (clean.compare(start, s.size(), s) == 0 && hasLeadingZero(std::string_view(clean).substr(start + s.size())))
      return;
  }
  const auto valid = [&](const std::string& t) {
    return thousandChoice == "," ? valideNumbersWithThousandSepartorComma(t) : valideNumbersWithThousandSepartorDot(t);
  };
  isNumber = valid(clean);
  // "15 625,00 \u20AC": an amount with a currency sign takes its digits
  // grouped, or no more than three of them.
  if (!isNumber && !bareFraction && grouped != clean && valid(grouped)) {
    isNumber = true;
    clean = grouped;
  }
  // "$1234.50", "1250 kr": a currency sign beside digits the page does not
  // group, which its format does not group either.
  bool ungrouped = false;
  if (!isNumber && !bareFraction) {
    const bool dot = thousandChoice == ",";
    for (const std::string& s : VQNumberUtils::supportCurrencySymbols()) {
      const size_t start = !clean.empty() && clean.front() == '-' ? 1 : 0;
      const bool before = clean.compare(start, s.size(), s) == 0;
      const bool after = !before && clean.size() > s.size() && clean.compare(clean.size() - s.size(), s.size(), s) == 0;
      if (!before && !after) continue;
      std::string bare = clean;
      bare.erase(before ? start : clean.size() - s.size(), s.size());
      if (hasLeadingZero(bare) || (dot ? !VQRegex::validateGeneralNumbersDecimalSepartorByDot(bare)
                                       : !VQRegex::validateGeneralNumbersDecimalSepartorByComma(bare)))
        break;
      isNumber = ungrouped = true;
      type = before ? (dot ? 4 : 5) : (dot ? 6 : 7);
      thousandSepartor = dot ? "," : ".";
      decimalSepartor = dot ? "." : ",";
      break;
    }
  }
  if (!isNumber) return;
  if (bareFraction && !isGeneralNumber(type)) {
    isNumber = false;
    return;
  }
  if (!other.sign.empty() && !isCurrency(type)) {
    isNumber = false;
    return;
  }
  if (isCurrency(type)) currencySymbol = VQNumberUtils::getSymbol(clean);
  decimals = VQNumberUtils::getDecimalLength(isPercentNumber(type) ? removeAll(clean, "%") : clean, currencySymbol,
                                             decimalSepartor);
  // Digits the page groups with blanks ("1 250", "12 345,50") keep their
  // groups in the cell, in the reader's own separator.
  const std::string amountCode = ungrouped ? plainCode(decimals) : VQNumberUtils::numberCodeWithDecimalLength(decimals);
  if (isCurrency(type) && !currencySymbol.empty()) {
    if (!other.sign.empty()) currencySymbol = other.sign;
    numID = -1;
    formatCode = currencyFormat(digits, currencySymbol, amountCode, type == 6 || type == 7);
  } else if (isThousandSepartorNumber(type) || isCurrency(type) || (groupedByBlanks && isGeneralNumber(type))) {
    numID = -1;
    formatCode = VQNumberUtils::numberCodeWithDecimalLength(decimals);
  } else if (decimals > 0 && isGeneralNumber(type)) {
    // The cell shows the decimals the page shows: 92.50, not 92.5.
    numID = -1;
    formatCode = plainCode(decimals);
    if (bareFraction) formatCode.erase(0, 1);
  }
  readNumber = realNumber(clean, type);
  if (isPercentNumber(type)) {
    // The built-in per-cent formats show no decimals or two.
    numID = decimals == 0 ? 9 : decimals == 2 ? 10 : -1;
    if (numID == -1) formatCode = plainCode(decimals, "%");
  }
  // Anything else stays text, as written.
  if (!isStorableNumber(readNumber)) {
    isNumber = false;
    readNumber.clear();
    return;
  }
  // A negative number the page does not write with a hyphen is shown as the
  // page writes it: the format gets a section for negative values.
  if ((negativeMark.empty() && !minusAfterSign) || readNumber.front() != '-') {
    negativeMark.clear();
    if (lakhs && numID == -1) formatCode = lakhCode(formatCode, readNumber);
    return;
  }
  std::string base = formatCode;
  if (numID == 0) base = "0";
  if (numID == 9) base = "0%";
  if (numID == 10) base = "0.00%";
  numID = -1;
  const std::string minus = negativeMark.empty() ? "-" : "\"" + negativeMark + "\"";
  if (negativeMark == "(") formatCode = base + ";(" + base + ")";
  else if (minusAfterSign) formatCode = base + ";" + currencyFormat(digits, currencySymbol, amountCode, false, minus);
  else formatCode = base + ";" + joinedCode(minus, base);
  if (lakhs) formatCode = lakhCode(formatCode, readNumber);
}

bool VQExcelNumber::looksLikeAmount() const {
  if (!isNumber) return false;
  if (isThousandSepartorNumber(type) || isCurrency(type) || isPercentNumber(type)) return true;
  return decimals >= 2 || (decimals == 1 && negativeMark != "(");
}

bool VQExcelNumber::valideNumbersWithThousandSepartorComma(const std::string& t) {
  const auto& symbols = VQNumberUtils::supportCurrencySymbols();
  if (VQRegex::validateGeneralNumbersDecimalSepartorByDot(t)) {
    type = 0, numID = 0;
  } else if (VQRegex::validatePercentNumbersDecimalSepartorByDot(t)) {
    type = 9, numID = 9;
  } else if (VQRegex::validateNumbersWithThousandSepartorByComma(t)) {
    type = 2, thousandSepartor = ",";
  } else if (VQRegex::validateCurrencyNumberSBNSC(t, symbols)) {
    type = 4, thousandSepartor = ",";
  } else if (VQRegex::validateCurrencyNumberSANSC(t, symbols)) {
    type = 6, thousandSepartor = ",";
  } else {
    return false;
  }
  decimalSepartor = ".";
  return true;
}

bool VQExcelNumber::valideNumbersWithThousandSepartorDot(const std::string& t) {
  const auto& symbols = VQNumberUtils::supportCurrencySymbols();
  if (VQRegex::validateGeneralNumbersDecimalSepartorByComma(t)) {
    type = 1, numID = 0;
  } else if (VQRegex::validatePercentNumbersDecimalSepartorByComma(t)) {
    type = 8, numID = 9;
  } else if (VQRegex::validateNumbersWithThousandSepartorByDot(t)) {
    type = 3, thousandSepartor = ".";
  } else if (VQRegex::validateCurrencyNumberSBNSD(t, symbols)) {
    type = 5, thousandSepartor = ".";
  } else if (VQRegex::validateCurrencyNumberSANSD(t, symbols)) {
    type = 7, thousandSepartor = ".";
  } else {
    return false;
  }
  decimalSepartor = ",";
  return true;
}

std::string VQExcelNumber::realNumber(const std::string& text, int t) {
  if (t == 0) return text;
  if (t == 1) return replaceAll(text, ',', '.');
  if (isPercentNumber(t)) return realNumberFromPercent(text, VQNumberUtils::getDecimalSepartor(t));
  std::string s = text;
  if (isCurrency(t))
    for (const auto& sym : VQNumberUtils::supportCurrencySymbols()) s = removeAll(s, sym);
  s = removeAll(s, " ");
  const std::string sep = VQNumberUtils::getThousandSepartor(t);
  s = removeAll(s, sep);
  if (sep == ".") s = replaceAll(s, ',', '.');
  return s;
}

std::string VQExcelNumber::realNumberFromPercent(const std::string& text, const std::string& decimalSep) {
  std::string r = removeAll(text, "%");
  // One decimal point as written keeps the decimals visible (format 10).
  size_t dots = 0;
  for (char c : text) dots += c == '.';
  numID = dots == 1 ? 10 : 9;
  if (decimalSep == ",") r = replaceAll(r, ',', '.');
  // from_chars: the value must not depend on the process locale.
  if (!r.empty() && r.front() == '+') r.erase(0, 1);
  double parsed = 0;
  std::from_chars(r.data(), r.data() + r.size(), parsed);
  const double v = parsed * 0.01;
  std::string s = fmt::format("{:f}", v);
  const size_t p = s.find('.');
  if (p == std::string::npos) return s;
  std::string frac = s.substr(p + 1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return frac.empty() ? s.substr(0, p) : s.substr(0, p) + "." + frac;
}

}  // namespace vq
