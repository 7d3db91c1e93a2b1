#include "link/result.h"

namespace meter {

QString fail_text(const QString& fixed, Status status, const QString& description) {
  if (status != Status::error || description.isEmpty()) return fixed;
  // Some fixed texts already end in a line break.
  const bool broken = fixed.endsWith(QLatin1Char('\n')) || fixed.endsWith(QLatin1Char('\r'));
  return fixed + (broken ? QString() : QStringLiteral("\n")) + description;
}

}  // namespace meter
