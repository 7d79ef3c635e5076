#pragma once
// Recognises a cell text as a plain number, a number with thousands
// separators, a currency amount or a percentage, in the chosen decimal
// convention, and gives the value to store and the number format to show it.
#include <string>
#include <string_view>

namespace vq {

enum VQExcelNumberType : int {
  VQExcelNumberGeneralDot = 0,
  VQExcelNumberGeneralComma = 1,
  VQExcelNumberThousandComma = 2,
  VQExcelNumberThousandDot = 3,
  VQExcelNumberCurrencyBeforeComma = 4,
  VQExcelNumberCurrencyBeforeDot = 5,
  VQExcelNumberCurrencyAfterComma = 6,
  VQExcelNumberCurrencyAfterDot = 7,
  VQExcelNumberPercentComma = 8,
  VQExcelNumberPercentDot = 9,
};

class VQExcelNumber {
 public:
  // `thousandSepartor` names the convention the text is read in: ","
  // (decimal point) or "." (decimal comma). `amountsAround` says the text
  // stands in a column of amounts (a table of figures), where a number in
  // parentheses or after an en dash is negative and blanks between digits
  // group them; elsewhere "(2)" is a list or equation number and stays text.
  // A minus sign (U+2212) is one anywhere.
  VQExcelNumber(std::string_view text, std::string_view thousandSepartor, bool amountsAround = false);

  // Whether the number shows what only an amount shows: thousands
  // separators, a currency symbol, a per cent sign, two decimals, or one
  // outside parentheses. Equation and list numbers, "(2)", "(2.1)", show none.
  bool looksLikeAmount() const;

  bool isNumber = false;
  int numID = -1;  // a built-in number-format id, or -1: use formatCode
  int type = 0;
  std::string formatCode;
  std::string thousandSepartor = ",";
  std::string decimalSepartor = ".";
  std::string currencySymbol;
  std::string readNumber;  // the value written into the cell
  int decimals = 0;        // decimals the text shows, which the number format keeps
  // How the text marks the number negative when not with a hyphen: "(" for
  // parentheses, else the sign itself (U+2212, U+2013); the number format
  // shows it so.
  std::string negativeMark;

  static bool isGeneralNumber(int t) { return t == 0 || t == 1; }
  static bool isThousandSepartorNumber(int t) { return t == 2 || t == 3; }
  static bool isCurrency(int t) { return t >= 4 && t <= 7; }
  static bool isPercentNumber(int t) { return t == 8 || t == 9; }

 private:
  bool valideNumbersWithThousandSepartorComma(const std::string& text);
  bool valideNumbersWithThousandSepartorDot(const std::string& text);
  std::string realNumber(const std::string& text, int forType);
  std::string realNumberFromPercent(const std::string& text, const std::string& decimalSep);
};

}  // namespace vq
