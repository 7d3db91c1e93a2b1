/*
 * A read counts only with at least row.values values. The page is the chosen value masked, and the
 * failure and misplacement texts chain into one message that fail_text completes.
 */
#include "link/page_check.h"

namespace meter {

QString page_text::misplaced(int32_t page) {
  return QStringLiteral("页面位置为第%1页，请重新定位！").arg(page);
}

PageCheck check_page(const PageRow& row, const TxResult& r, int32_t locked) {
  PageCheck c;
  c.read = r.ok && int(r.v.size()) >= row.values;
  const int32_t page = c.read ? int32_t(r.v[size_t(row.value)]) & row.mask : 0;
  const int32_t expected = row.locked_page ? locked : 0;
  QString message;
  if (!c.read) message = page_text::info_failed + row.failed_end;
  if ((c.read || row.failed_page) && page != expected) message += page_text::misplaced(page);
  if (!message.isEmpty()) c.message = fail_text(message, r);
  return c;
}

}  // namespace meter
