#pragma once
// Failing expectations print texts as text, not as UTF-16 code units.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
