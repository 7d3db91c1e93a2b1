#pragma once
// The settings workbook para.vts: where it lies (the program folder, else the configuration
// folder) and what its settings cells mean. No widgets.
#include <QString>
#include <array>
#include <cstdint>

#include "core/workbook/workbook.h"

namespace meter::para {

constexpr int row_title = 10;
constexpr int row_com_set = 20;  // rows 20 to 25: com_set(0) .. com_set(5)
constexpr int row_xls_path = 30;

// Where the file is kept when the program folder is not writable; empty restores the user's
// configuration folder of the program.
void set_config_folder(const QString& folder);
QString config_folder();

// The file to read at start: the configuration folder's copy when there is one (it exists only
// while the program folder refuses the file), else the program folder's; empty when neither.
QString read_path();
// Writes the whole workbook into the program folder, else into the configuration folder.
IoResult write(const Workbook& book);

struct Values {
  std::array<int32_t, 6> com_set{};  // rows 20 to 25
  QString xls_path;                  // row 30
};
// Settings cells of sheet 1, column 1: numbers as the number at the start of the text (0 when
// none or out of range), halves to even.
Values read_values(const Workbook& book);

}  // namespace meter::para
