#pragma once
// The record fetch's checks and texts that need no window: page information, the time
// estimate and its question, the result text, the fixed messages.
#include <QString>
#include <cstdint>
#include <optional>

#include "link/link.h"
#include "records/rec_model.h"

namespace meter {

namespace rec_text {
inline const QString op_title = QStringLiteral("召测数据记录:");
inline const QString fetch = QStringLiteral("召测数据");
inline const QString stop = QStringLiteral("停止");
inline const QString page1_failed = QStringLiteral("锁定1页数据失败！");
inline const QString page_failed = QStringLiteral("锁定数据失败，请重试！");
inline const QString block_failed = QStringLiteral("召测数据记录，失败！");  // Retry/Cancel
inline const QString block_title = QStringLiteral("提示");
inline const QString one_curve = QStringLiteral("至少应选择一条曲线！");
}  // namespace rec_text

// `page_info`: the page presented, N records stored, L bytes a record.
struct PageInfo {
  int32_t page = 0;
  int32_t n = 0;
  int32_t len = 0;
};
// Nothing when the read of the three values failed; the page check (link/page_check.h) tells why.
std::optional<PageInfo> page_info(const TxResult& r);

struct RecEstimate {
  double seconds = 0;  // N x L x 10 / baud rate
  QString text;        // "1小时35.13分钟"
  bool ask = false;    // the OK/Cancel question is shown
  QString question() const;
};
// Only with a serial port number above 0 and a baud rate above 0. The question comes when
// t > 60 s on the serial link, or on either link where the model asks on the network too.
std::optional<RecEstimate> rec_estimate(const RecModel& m, int32_t n, int32_t len, int port,
                                        int baud, bool serial);

// "召测数据：" N ",耗时:" and the seconds as the shortest text of a single (7 digits at most).
QString rec_done_text(int32_t n, double seconds);

}  // namespace meter
