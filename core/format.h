#pragma once
// Number and date patterns of the windows, '.' as the point in every locale.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/number_scan.h"  // lead_num
#include "core/rounding.h"     // round32, round16: halves to even

namespace meter {

// "######0.00", "######0.000###", "##0.##", "00:", "000:", "##", "0%"...; value taken as a
// single (7 significant digits), halves away from zero; NaN/Inf as "NaN", "Inf", "-Inf".
QString fmt(double v, const QString& pattern);
// Date patterns: "MM-DD HH:mm:ss", "(YYMMDDhhmmss)", "hh:mm:ss".
QString fmt_date(const QDateTime& t, const QString& pattern);

}  // namespace meter
