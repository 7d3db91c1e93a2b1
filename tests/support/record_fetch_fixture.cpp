#include "tests/support/record_fetch_fixture.h"

#include <QFile>

#include "harmonics/frm_xb.h"
#include "tests/support/record_wire.h"

namespace testsupport {

using namespace meter;

void RecordFetchFixture::SetUp() {
  MainWindowFixture::SetUp();
  if (HasFatalFailure()) return;
  own_main_window();
  ASSERT_TRUE(QFile::copy(QStringLiteral(METER_SOURCE_DIR "/apps/%1/data.vts").arg(app()), dir_.filePath("data.vts")));
  if (network()) ASSERT_TRUE(connect_network());
  MeterLink::instance().com_set[2] = 115200;  // small fetches: no estimate question
  w_->hide();
  meter().clear_requests();
}

void RecordFetchFixture::TearDown() {
  for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded())})
    if (w) w->close();
  MainWindowFixture::TearDown();
}

frm_data& RecordFetchFixture::window() {
  frm_data& w = frm_data::get(w_->model());
  w.show();
  return w;
}

std::vector<std::string> RecordFetchFixture::wire() const { return record_wire(*meter_); }

int RecordFetchFixture::blocks() const { return record_blocks(*meter_); }

QString done_prefix(int n) { return QStringLiteral("召测数据：%1,耗时:").arg(n); }

std::string transport_name(const ::testing::TestParamInfo<LinkMode>& info) {
  return info.param == LinkMode::serial ? "serial" : "network";
}

}  // namespace testsupport
