#pragma once
// Whether a cell text is a number as a whole, the way the shared number parser reads one:
// leading blanks, sign, digits with at most one point, optional exponent; no NaN, Inf or hex.
#include <QString>
#include <optional>
#include <string_view>

namespace meter {

// The value when the whole UTF-8 text is a finite number, else nothing.
std::optional<double> number_text_value(std::string_view utf8);
bool is_number_text(const QString& text);

}  // namespace meter
