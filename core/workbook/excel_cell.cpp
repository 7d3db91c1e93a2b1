#include "core/workbook/excel_cell.h"

#include "core/number_scan.h"

namespace meter {

namespace {

constexpr int kExcelDigits = 15;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<ExcelNumber> excel_number(std::string_view text) {
  const std::optional<double> v = number_text_value(text);
  if (!v) return std::nullopt;
  // The grammar is settled, so only the shape is read here: digits before and after the point.
  size_t i = text.find_first_not_of(" \t\r\n+-");
  const size_t int_begin = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  const size_t int_digits = i - int_begin;
  const bool point = i < text.size() && text[i] == '.';
  size_t frac_digits = 0;
  if (point)
    while (++i < text.size() && is_digit(text[i])) ++frac_digits;
  const bool exponent = i < text.size();

  // Zeros at either end are shown by the format; the digits between them Excel must keep.
  const std::string_view digits = text.substr(int_begin, int_digits + point + frac_digits);
  const size_t first = digits.find_first_not_of("0.");
  if (first != std::string_view::npos) {
    const size_t last = digits.find_last_not_of("0.");
    const std::string_view kept = digits.substr(first, last - first + 1);
    if (kept.size() - (kept.find('.') != std::string_view::npos) > size_t(kExcelDigits)) return std::nullopt;
  }

  ExcelNumber out{*v, {}};
  if (exponent) return out;
  // Leading zeros the grid showed ("007") stay; no integer digits (".5") show none.
  if (int_digits == 0)
    out.format = "#";
  else if (int_digits > 1 && text[int_begin] == '0')
    out.format.assign(int_digits, '0');
  else
    out.format = "0";
  if (point) out.format += '.' + std::string(frac_digits, '0');
  return out;
}

}  // namespace meter
