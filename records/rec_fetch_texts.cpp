/*
 * Supplies the fetch's window-free pieces. It turns the page transaction's first three values into
 * page information and estimates the wire time from the record count, length and baud rate. It
 * also formats the question and the closing result text.
 */
#include "records/rec_fetch_texts.h"

#include <charconv>

#include "core/format.h"
#include "core/rounding.h"

namespace meter {

std::optional<PageInfo> page_info(const TxResult& r) {
  // A failed transaction, or one with fewer than three values, gives no page information.
  if (!r.ok || r.v.size() < 3) return std::nullopt;
  return PageInfo{int32_t(r.v[0]), int32_t(r.v[1]), int32_t(r.v[2])};
}

QString RecEstimate::question() const {
  return QStringLiteral("通讯将耗时：约") + text + QStringLiteral(",确定吗？");
}

std::optional<RecEstimate> rec_estimate(const RecModel& m, int32_t n, int32_t len, int port,
                                        int baud, bool serial) {
  if (port <= 0 || baud <= 0) return std::nullopt;
  RecEstimate e;
  // Example: 1000 records of 112 bytes at 9600 baud take 116.67 s. That rounds to 117, giving no
  // hours and "1.95分钟". The question is asked because 116.67 > 60.
  e.seconds = double(n) * len * 10 / baud;
  // Hours and minutes of the whole seconds, so that 3599.5 s is an hour, not 0 minutes.
  const int64_t whole = round_even<int64_t>(e.seconds).value_or(0);
  if (whole >= 3600) e.text = fmt(double(whole / 3600), QStringLiteral("##")) + QStringLiteral("小时");
  e.text += fmt(double(whole % 3600) / 60, QStringLiteral("##0.##")) + QStringLiteral("分钟");
  e.ask = e.seconds > 60 && (serial || m.ask_on_network);
  return e;
}

QString rec_done_text(int32_t n, double seconds) {
  char buf[32];
  // The cast to float and back prints the single-precision value, at most 7 significant digits.
  const auto w = std::to_chars(buf, buf + sizeof buf, double(float(seconds)),
                               std::chars_format::general, 7);
  return QStringLiteral("召测数据：%1,耗时:").arg(n) + QString::fromLatin1(buf, int(w.ptr - buf));
}

}  // namespace meter
