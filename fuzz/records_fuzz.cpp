// Record blocks of any content through the decoders of `rec112`, `rec548`, `rec424` and
// `rec1732`, on into the detail panel; and page information of any value through the page
// arithmetic and the time estimate.
#include <fuzzer/FuzzedDataProvider.h>

#include <map>

#include "fuzz/fuzz_check.h"
#include "link/frames.h"
#include "link/page_check.h"
#include "models/tessra/rec_format_tessra.h"
#include "records/rec_decode.h"
#include "records/rec_fetch_texts.h"
#include "records/rec_view.h"

using namespace meter;

namespace {

void put_word(QByteArray& b, int pos, uint32_t u) {
  for (int k = 0; k < 4; ++k) b[pos + k] = char(u >> (24 - 8 * k));
}

// A decoded record's cells: inside its rows and the list's columns, "?" exactly when the
// checksum differs; then the panel reads the record's first row as the list holds it.
void check_record(const RecModel& m, const RecLayout& l, const RecRecord& r, bool sum_expected) {
  FUZZ_CHECK(r.sum_ok == sum_expected);
  std::map<std::pair<int, int>, QString> cells;
  bool marked = false;
  for (const CellWrite& c : r.cells) {
    FUZZ_CHECK(c.row >= 0 && c.row < m.rows && c.col >= 1 && c.col <= kModeCol);
    FUZZ_CHECK(!c.text.isEmpty());
    if (c.col == 1 && c.text == QStringLiteral("?")) marked = true;
    cells[{c.row, c.col}] = c.text;
  }
  FUZZ_CHECK(marked == !sum_expected);
  FUZZ_CHECK(cells.count({l.mode_row, kModeCol}) == 1);
  for (const RecRun& run : l.runs)
    for (int w = 0; w < run.count; ++w) FUZZ_CHECK(cells.count({run.row, w + 2}) == 1);

  const auto list = [&](int col) {
    const auto it = cells.find({0, col});
    return it == cells.end() ? QString() : it->second;
  };
  for (const CellWrite& c : rec_panel_texts(m, list)) FUZZ_CHECK(c.row >= 1 && c.col >= 1);
  (void)rec_mode_name(list(kModeCol));
}

void page_arithmetic(const RecModel& m, FuzzedDataProvider& in) {
  const auto n = in.ConsumeIntegral<int32_t>();
  const auto len = in.ConsumeIntegral<int32_t>();
  FUZZ_CHECK(rec_pages(m, n, len) >= 0);
  const RecLayout& l = rec_layout(m, len);
  FUZZ_CHECK(&l == &m.small || &l == &m.large);
  const int port = in.ConsumeIntegral<int>();
  const int baud = in.ConsumeIntegral<int>();
  const bool serial = in.ConsumeBool();
  if (const auto e = rec_estimate(m, n, len, port, baud, serial)) FUZZ_CHECK(!e->text.isEmpty());
  (void)rec_done_text(n, in.ConsumeFloatingPoint<double>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const RecModel& m = in.ConsumeBool() ? rec_tessra() : rec_single();
  const RecLayout& l = in.ConsumeBool() ? m.large : m.small;
  const int j = in.ConsumeIntegralInRange<int>(0, l.per_request);
  const bool make_sum = in.ConsumeBool();
  page_arithmetic(m, in);
  const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
  QByteArray reply(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));

  // The page information of the same bytes, taken as the fetch takes it.
  if (const auto v = rd_values(reply, tp_int32, 6)) {
    TxResult r;
    r.ok = true;
    r.v = *v;
    (void)check_page(page_rows::records, r, int32_t((*v)[0]));
  }

  // A block holds all of its records within its reply, in front of the CRC.
  const RecRequest req = rec_request(l, rec_requests(l) - 1);
  FUZZ_CHECK(req.start + req.count <= 0x10000);
  FUZZ_CHECK(rec_offset(l, l.per_request - 1) + l.length == rd_reply_len(req.count) - 2);

  const int off = rec_offset(l, j);
  const bool whole = off + l.length <= reply.size();
  if (whole && make_sum) {
    // A record whose checksum word is right is never marked.
    put_word(reply, off + l.length - 4,
             uint32_t(rec_byte_sum(QByteArrayView(reply).sliced(off, l.length), l.length)));
  }
  const auto r = rec_decode(m, l, reply, j);
  FUZZ_CHECK(r.has_value() == whole);
  if (!r) return 0;
  const QByteArrayView rec = QByteArrayView(reply).sliced(off, l.length);
  const auto stored = get_long(rec, l.length / 4 - 1, 0);
  check_record(m, l, *r, rec_byte_sum(rec, l.length) == *stored);
  return 0;
}
