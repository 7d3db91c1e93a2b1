// The record, harmonics and settings windows' transaction routines and their base, against the
// simulated meter over its pty and over TCP: frames on the wire, the settings window's values and
// failure count with its question, closes that arrive while a routine waits.
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "harmonics/frm_xb.h"
#include "link/frames.h"
#include "records/frm_data.h"
#include "settings/frm_qt.h"
#include "tests/support/link_watch.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/dialogs/script_seam.h"

using namespace meter;
using testsupport::fault;

namespace {

class WindowRoutines : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<LinkMode> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    if (network()) ASSERT_TRUE(connect_network());
    meter().clear_requests();
  }
  void TearDown() override {
    for (QWidget* w : {static_cast<QWidget*>(frm_data::loaded()), static_cast<QWidget*>(frm_xb::loaded()),
                       static_cast<QWidget*>(frm_qt::loaded())})
      if (w) w->close();
    MainWindowFixture::TearDown();
  }
  bool network() const { return GetParam() == LinkMode::network; }

  int writes() const {
    int n = 0;
    for (const sim::Request& r : meter_->requests()) n += r.function == 16;
    return n;
  }
};

TEST_P(WindowRoutines, RecordWindowBlockRead) {
  frm_data& data = frm_data::get(w_->model());
  const SetResult block = data.TX2(1, 6, 1680);
  ASSERT_TRUE(block) << block.error.toStdString();
  ASSERT_EQ(meter().requests().size(), 1u);
  EXPECT_EQ(meter().requests()[0].frame.first(6).toHex(), "010300060690");
  const QByteArray& reply = MeterLink::instance().rx_buf();
  EXPECT_EQ(reply.size(), 3365) << "the block stays in rx_buf";
  EXPECT_EQ(block.reply, reply) << "and comes in the result";
  EXPECT_TRUE(reply_ok(reply));
  EXPECT_EQ(get_int(reply, 0, 3), int16_t(meter().reg(6)));

  EXPECT_TRUE(data.TX2(1, -32768, 2));
  EXPECT_EQ(meter().requests().back().frame.first(6).toHex(), "010380000002");
}

// The record window's failed reads leave `run_flag` as the fetch set it.
TEST_P(WindowRoutines, RecordWindowFailedReadKeepsTheRunFlag) {
  frm_data& data = frm_data::get(w_->model());
  for (const bool flag : {true, false}) {
    data.run_flag = flag;
    meter().push_fault(fault(sim::Fault::bad_crc, 3, 6));
    EXPECT_FALSE(data.TX(0x100, tp_float, 2).ok);
    EXPECT_FALSE(data.TX2(1, 6, 2));
    EXPECT_EQ(data.run_flag, flag);
  }
  EXPECT_EQ(meter().requests().size(), 12u) << "three attempts each";
}

TEST_P(WindowRoutines, RecordAndHarmonicsWindowsReadAndWrite) {
  meter().set_float(0x100, 229.5f);
  frm_data& data = frm_data::get(w_->model());
  frm_xb& xb = frm_xb::get(w_->model());
  EXPECT_EQ(data.TX(0x100, tp_float, 2).v, std::vector<double>{229.5});
  EXPECT_EQ(xb.TX(0x100, tp_float, 2).v, std::vector<double>{229.5});
  EXPECT_TRUE(data.lock_set(3));
  EXPECT_TRUE(xb.lock_set(0x80000000LL));
  EXPECT_TRUE(xb.TX_set(1, 0, 92, 2));
  const auto reqs = meter().requests();
  ASSERT_EQ(reqs.size(), 5u);
  EXPECT_EQ(reqs[2].frame, *wr_frame(1, 0, 0, put_long(3)));
  EXPECT_EQ(reqs[3].frame, *wr_frame(1, 0, 0, put_long(INT32_MIN)));
  EXPECT_EQ(reqs[4].frame, *wr_frame(1, 0, 92, put_long(2)));
}

TEST_P(WindowRoutines, SettingsWindowReadGivesOneValue) {
  frm_qt& qt = frm_qt::get(w_->model());
  struct Case {
    float stored;
    QString text;
  };
  for (const Case& c : {Case{1.25f, "1.25"}, Case{100.0f, "100.0"}, Case{0.004f, "0.0"}, Case{-2.5f, "-2.5"}}) {
    meter().set_float(128, c.stored);
    const QtValue v = qt.TX(128, tp_float);
    EXPECT_TRUE(v.ok);
    EXPECT_TRUE(v.is_text());
    EXPECT_EQ(v.text(), c.text) << c.stored;
  }
  meter().set_long(130, -70000);
  const QtValue i = qt.TX(130, tp_int32);
  EXPECT_FALSE(i.is_text());
  EXPECT_EQ(std::get<int32_t>(i.v), -70000);
  EXPECT_EQ(qt.err_count, 0);
  EXPECT_EQ(meter().requests().back().frame.first(6).toHex(), "010300820002");

  meter().push_fault(fault(sim::Fault::bad_crc, 3, 3));
  const QtValue failed = qt.TX(128, tp_float);
  EXPECT_FALSE(failed.ok);
  EXPECT_FALSE(failed.is_text()) << "a failed read is the integer 0";
  EXPECT_EQ(failed.text(), "0");
  EXPECT_EQ(qt.err_count, 1);
}

// After five failed transactions each write first asks whether to go on; Cancel ends the run's
// writes, and nothing the run does later revives them.
TEST_P(WindowRoutines, SettingsWindowAsksAfterFiveFailures) {
  frm_qt& qt = frm_qt::get(w_->model());
  meter().push_fault(fault(sim::Fault::bad_crc, 16, 5));
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(qt.TX_set(2, 0, 0x80, k));
  EXPECT_EQ(qt.err_count, 5);
  EXPECT_TRUE(seam_->asked().empty());

  seam_->answer(true);
  EXPECT_TRUE(qt.TX_set(2, 0, 0x80, 7.5));
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::ok_cancel);
  EXPECT_EQ(seam_->asked()[0].text, "通讯失败：5次,继续吗？");
  EXPECT_EQ(writes(), 6) << "OK sends the write";
  EXPECT_EQ(qt.err_count, 5);

  seam_->answer(false);
  EXPECT_FALSE(qt.TX_set(2, 0, 0x80, 8));
  EXPECT_EQ(qt.err_count, -1);
  EXPECT_EQ(seam_->asked().size(), 2u);
  meter().push_fault(fault(sim::Fault::bad_crc, 3, 3));
  EXPECT_FALSE(qt.TX(128, tp_float).ok);
  EXPECT_EQ(qt.err_count, -1);
  EXPECT_FALSE(qt.TX_set(1, 0, 0, 0));
  EXPECT_EQ(writes(), 6) << "Cancel sends nothing more";
  EXPECT_EQ(seam_->asked().size(), 2u) << "and asks no more";
}

// A write that cannot be sent is an error for the caller; tessra's harmonics window takes it as
// a reply that never came.
TEST_P(WindowRoutines, HarmonicsWriteErrorsPerModel) {
  QSerialPort holder(meter().link_path());
  if (network())
    MeterLink::instance().net_disconnect();
  else
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
  const SetResult shared = frm_xb::get(w_->model()).TX_set(1, 0, 0, 0);
  EXPECT_FALSE(shared);
  EXPECT_FALSE(shared.error.isEmpty());
  frm_xb::loaded()->close();

  const SetResult tessra = frm_xb::get(kTessra).lock_set(0);
  EXPECT_FALSE(tessra);
  EXPECT_TRUE(tessra.error.isEmpty());
  EXPECT_TRUE(meter().requests().empty());
}

// A close while a routine waits: the harmonics window refuses it and its read goes on; the
// record window abandons the wait and goes once the routine has returned, never before.
TEST_P(WindowRoutines, CloseDuringAWait) {
  meter().set_float(0x100, 12.5f);
  frm_xb& xb = frm_xb::get(w_->model());
  xb.show();
  meter().push_fault(fault(sim::Fault::silence, 3, 1));
  bool refused = false;
  auto watch = testsupport::in_reply_wait([&] { refused = !xb.close(); });
  TxResult r;
  EXPECT_TRUE(xb.run_operation([&] { r = xb.TX(0x100, tp_float, 2); }));
  EXPECT_TRUE(refused);
  EXPECT_EQ(r.v, std::vector<double>{12.5}) << "the second attempt answered";
  EXPECT_EQ(frm_xb::loaded(), &xb);
  EXPECT_TRUE(xb.isVisible());
  EXPECT_FALSE(xb.closing());
  // A read after them, which also takes the wait for a quiet line that the time-out left due.
  EXPECT_EQ(testsupport::requests_so_far(meter()).size(), 2u) << "two attempts";

  frm_data& data = frm_data::get(w_->model());
  data.show();
  const QPointer<frm_data> alive(&data);
  meter().clear_requests();
  meter().push_fault(fault(sim::Fault::silence, 3, 3));
  // Once the meter has the request: the silence is its, and no late reply follows the close.
  watch = testsupport::in_reply_wait([&] { data.close(); }, [&] { return !meter().requests().empty(); });
  bool loaded_after_wait = false;
  testsupport::WaitingAt time_out(3000);  // the record window's; the attempt's falls due after it
  EXPECT_TRUE(data.run_operation([&] {
    r = data.TX(0x100, tp_float, 2);
    loaded_after_wait = alive && frm_data::loaded() == &data && data.closing();
  }));
  EXPECT_FALSE(time_out.waiting()) << "the wait was abandoned";
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(loaded_after_wait);
  EXPECT_TRUE(QTest::qWaitFor([] { return frm_data::loaded() == nullptr; }, 5000))
      << "closed once the routine returned";
  EXPECT_EQ(testsupport::requests_so_far(meter()).size(), 1u) << "no further attempt";
}

TEST_P(WindowRoutines, OneWindowsOperationAtATime) {
  frm_data& data = frm_data::get(w_->model());
  frm_xb& xb = frm_xb::get(w_->model());
  bool inner_ran = false;
  EXPECT_TRUE(data.run_operation([&] {
    EXPECT_FALSE(xb.run_operation([&] { inner_ran = true; }));
    EXPECT_EQ(xb.TX(0x100, tp_float, 2).error, link_error::busy);
    EXPECT_FALSE(data.run_operation([&] { inner_ran = true; })) << "nor a second one of its own";
    EXPECT_TRUE(data.TX(0x100, tp_float, 2).ok);
  }));
  EXPECT_FALSE(inner_ran);
  EXPECT_EQ(meter().requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Transports, WindowRoutines, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

}  // namespace
