#pragma once
// One record of a block reply turned into the texts of its grid rows.
#include <QByteArrayView>
#include <optional>
#include <vector>

#include "core/cell_write.h"
#include "records/rec_model.h"

namespace meter {

struct RecRecord {
  bool sum_ok = false;          // the checksum word equals the byte sum before it
  std::vector<CellWrite> cells;  // rows counted from 0 within the record; in the order to write
};

// Arithmetic sum of the bytes before the checksum word, each 0 to 255.
int64_t rec_byte_sum(QByteArrayView rec, int len);

// Record j of a block reply (`rx_buf`, values from byte 3): column 1 labels, "?" on the last
// row when the checksum differs, the words, then the mode code in column 137 as decimal
// digits. Nothing when the reply does not hold the whole record.
std::optional<RecRecord> rec_decode(const RecModel& m, const RecLayout& l, QByteArrayView reply,
                                    int j);

}  // namespace meter
