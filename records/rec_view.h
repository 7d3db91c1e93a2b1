#pragma once
// What the detail panel and the record chart read from the record list.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/cell_write.h"
#include "records/rec_model.h"

namespace meter {

// Mode name of the text of list column 137: "0" "RMS", "1" "AC", "2" "DC", "3" "V-MEAN",
// any other text empty.
QString rec_mode_name(const QString& text);
// Standard name of the text of list column 28; nothing: the panel cell keeps its text.
std::optional<QString> rec_standard_name(StandardRule rule, const QString& text);
// Panel cell of the harmonic of order i + 1 (i = 0..49), channel 0 voltage or 1 current.
CellPos rec_panel_harmonic(int channel, int i);
// The panel texts for one list row, `list(col)` giving that row's cell texts: the linked
// cells, the standard name, the mode name, then the 100 harmonics, voltage and current
// alternating, each its order as "00:" and the list text with two decimals when it is a number.
std::vector<CellWrite> rec_panel_texts(const RecModel& m, const std::function<QString(int)>& list);

// Chart points of a list of row_count rows: one a record.
int32_t rec_points(const RecModel& m, int32_t row_count);
// List cell whose leading number is point p of series s.
CellPos rec_point_cell(const RecModel& m, int s, int32_t p);
// List row that a click on point p selects (column 1): the record's first row.
int32_t rec_click_row(const RecModel& m, int32_t p);

}  // namespace meter
