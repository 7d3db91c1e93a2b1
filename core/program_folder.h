#pragma once
// The folder the program's files lie in (para.vts, data.vts): the executable's unless set.
#include <QString>

namespace meter {

// Empty restores the executable's folder (tests set their own).
void set_program_folder(const QString& folder);
QString program_folder();

}  // namespace meter
