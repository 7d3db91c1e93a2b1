#pragma once
// How a cell text goes into an Excel workbook: a number with a number format that shows it as
// the grid showed it ("230.00" is 230 shown as "0.00"), so it can be computed with; anything
// else as the text itself.
#include <optional>
#include <string>
#include <string_view>

namespace meter {

struct ExcelNumber {
  double value = 0;
  std::string format;  // empty: Excel's General, for texts written with an exponent
};

// Nothing for a text that is not a number, and for one with more significant digits than Excel
// keeps (15), which would come back changed.
std::optional<ExcelNumber> excel_number(std::string_view text);

}  // namespace meter
