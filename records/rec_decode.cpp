/*
 * Decodes one record of a block reply into grid cell writes. The record is sliced at its offset,
 * and its checksum word is compared with the byte sum. Column 1 gets a label, or "?" on the last
 * row when the sum differs. Each run's words go to columns 2 onward, and the mode code goes to
 * column 137.
 */
#include "records/rec_decode.h"

#include "core/format.h"
#include "link/frames.h"

namespace meter {

int64_t rec_byte_sum(QByteArrayView rec, int len) {
  int64_t sum = 0;
  // Sums all bytes but the trailing four-byte checksum word: for a 112-byte record, bytes 0 to
  // 107.
  for (int k = 0; k < len - 4; ++k) sum += uint8_t(rec[k]);
  return sum;
}

std::optional<RecRecord> rec_decode(const RecModel& m, const RecLayout& l, QByteArrayView reply,
                                    int j) {
  const int off = rec_offset(l, j);
  // A reply too short to hold the whole record yields nothing, and the caller then writes no cells
  // for it.
  if (off + l.length > reply.size()) return std::nullopt;
  const QByteArrayView rec = reply.sliced(off, l.length);
  // The last word is the checksum, so a 112-byte record has 28 words and its checksum at word 27.
  const int words = l.length / 4;

  RecRecord out;
  out.sum_ok = rec_byte_sum(rec, l.length) == *get_long(rec, words - 1, 0);

  for (int row = 0; row < m.rows; ++row) {
    const bool last = row == m.rows - 1;
    if (last && !out.sum_ok)
      out.cells.push_back({row, 1, QStringLiteral("?")});
    else if (row < int(m.row_labels.size()))
      out.cells.push_back({row, 1, m.row_labels[row]});
  }
  const QString pattern = QString::fromLatin1(l.pattern);
  for (const RecRun& run : l.runs) {
    for (int w = 0; w < run.count; ++w) {
      const int word = run.first + w;
      // Only the run's int_word offset is read as an integer; all other words are read as floats.
      // The value -1 matches no offset.
      const double v = w == run.int_word ? double(*get_long(rec, word, 0))
                                         : double(*get_float(rec, word, 0));
      out.cells.push_back({run.row, w + 2, fmt(v, pattern)});
    }
  }
  out.cells.push_back({l.mode_row, kModeCol, QString::number(*get_long(rec, l.mode_word, 0))});
  return out;
}

}  // namespace meter
