// The link against the simulated meter, over a pty and over TCP.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <map>
#include <memory>

#include "link/frames.h"
#include "link/link.h"
#include "sim/meter_sim.h"
#include "tests/support/cost.h"
#include "tests/support/link_use.h"
#include "tests/support/link_watch.h"
#include "tests/support/sim_fixture.h"

using namespace meter;
using testsupport::connect_socket;
using testsupport::fault;
using testsupport::requests_so_far;
using testsupport::thread_cpu_ms;
using testsupport::use;
using testsupport::WaitingAt;

namespace {

// Lets events run for ms without a transaction (late replies arrive meanwhile).
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

std::vector<QByteArray> frames_on_wire(const sim::MeterSim& s) {
  std::vector<QByteArray> out;
  for (const auto& r : s.requests()) out.push_back(r.frame);
  return out;
}

const Profile fast{200, false, nullptr};  // short time-out where the length does not matter
const int32_t kPage = 0x1000;             // two registers the keep-alive reads

// One simulator per baud rate (0: full speed), shared by the tests, reached by pty and by TCP.
class Meter {
 public:
  static sim::MeterSim& at(int baud) {
    auto& slot = meters_[baud];
    if (!slot) {
      sim::Options o = testsupport::sim_options();
      o.baud = baud;
      slot = std::make_unique<sim::MeterSim>(o);
      QString err;
      if (!slot->start(&err)) ADD_FAILURE() << err.toStdString();
    }
    return *slot;
  }
  static void stop_all() { meters_.clear(); }

 private:
  static inline std::map<int, std::unique_ptr<sim::MeterSim>> meters_;
};

// The simulators stop while the application still runs.
class StopMeters : public ::testing::Environment {
  void TearDown() override { Meter::stop_all(); }
};
const auto* const stop_meters = ::testing::AddGlobalTestEnvironment(new StopMeters);

class LinkTest : public ::testing::TestWithParam<LinkMode> {
 protected:
  void SetUp() override {
    sim_ = &Meter::at(0);
    use(*sim_, GetParam());
    sim_->set_long(0, 0);  // page 0, whatever page word an earlier test's write left
    sim_->set_reg(kPage, 0);
    sim_->set_reg(kPage + 1, 3);
  }
  void TearDown() override { MeterLink::instance().set_hold_port(false); }
  bool serial() const { return GetParam() == LinkMode::serial; }
  // A reply that never came may still come until one interval after its wait ended: the serial
  // port stays open to see it, and closes then.
  void expect_open_until_the_replies_time_is_over(int interval) {
    EXPECT_EQ(link.port_open(), serial());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.port_open(); }, 20 * interval));
  }

  MeterLink& link = MeterLink::instance();
  sim::MeterSim* sim_ = nullptr;
};

TEST_P(LinkTest, RequestFramesOnTheWire) {
  for (int k = 0; k < 27; ++k) sim_->set_float(0x100 + 2 * k, 1.5f * k);
  const TxResult page = link.TX(kPage, tp_int16, 2, fast);
  const TxResult live = link.TX(0x100, tp_float, 54, fast);
  EXPECT_TRUE(link.lock_set(0, fast));
  EXPECT_TRUE(link.lock_set(0x80000000LL, fast));
  EXPECT_TRUE(link.TX_set(2, 0x00, 0x80, 1.25, fast));

  ASSERT_TRUE(page.ok) << page.error.toStdString();
  EXPECT_EQ(page.status, Status::ok);
  EXPECT_EQ(page.v, (std::vector<double>{0, 3}));  // low byte of register 1: page 3
  ASSERT_TRUE(live.ok);
  ASSERT_EQ(live.upper(), 26);
  for (int k = 0; k < 27; ++k) EXPECT_EQ(live.v[k], 1.5 * k);
  const std::vector<QByteArray> expected{
      hex("010310000002c0cb"),
      hex("010301000036c420"),
      hex("0110000000020400000000f3af"),
      hex("0110000000020480000000da6f"),
      *wr_frame(1, 0x00, 0x80, put_float(1.25f)),
  };
  EXPECT_EQ(frames_on_wire(*sim_), expected);
  EXPECT_FALSE(link.port_open());
}

TEST_P(LinkTest, TypedReadsDecodeBigEndianValues) {
  sim_->set_long(0x200, -2);
  sim_->set_long(0x202, 70000);
  sim_->set_reg(0x204, 0xFFFF);
  const TxResult l = link.TX(0x200, tp_int32, 4, fast);
  const TxResult i = link.TX(0x202, tp_int16, 3, fast);
  ASSERT_TRUE(l.ok && i.ok);
  EXPECT_EQ(l.v, (std::vector<double>{-2, 70000}));
  EXPECT_EQ(i.v, (std::vector<double>{1, 4464, -1}));
}

TEST_P(LinkTest, TwoBadRepliesThenGoodTakesTheThird) {
  sim_->set_float(0x100, 42.5f);
  sim_->push_fault(fault(sim::Fault::bad_crc, 0, 2));
  const TxResult r = link.TX(0x100, tp_float, 2, fast);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.v, std::vector<double>{42.5});
  EXPECT_EQ(sim_->requests().size(), 3u);
  EXPECT_EQ(link.rx_flag(), rx_ok);
  EXPECT_FALSE(link.port_open());
}

TEST_P(LinkTest, ThreeTimeOutsFail) {
  sim_->push_fault(fault(sim::Fault::silence, 0, 3));
  QElapsedTimer t;
  t.start();
  const TxResult r = link.TX(kPage, tp_int16, 2, fast);
  const qint64 ms = t.elapsed();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, Status::no_reply);
  EXPECT_EQ(r.upper(), 0);
  EXPECT_EQ(r.v[0], 0.0);
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_EQ(link.rx_flag(), rx_none);
  EXPECT_EQ(link.rx_len(), 0);
  EXPECT_GE(ms, 3 * 200);
  EXPECT_LT(ms, 2 * 3 * 200);
  expect_open_until_the_replies_time_is_over(200);
  EXPECT_FALSE(link.in_transaction());
  EXPECT_EQ(requests_so_far(*sim_).size(), 3u);
}

TEST_P(LinkTest, PartialReplyAtTheTimeOut) {
  sim::Fault f = fault(sim::Fault::truncate, 0, 3);
  f.bytes = 5;
  sim_->push_fault(f);
  const TxResult r = link.TX(kPage, tp_int16, 2, fast);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(sim_->requests().size(), 3u);
  // Serial takes the part that came; the network waits for the whole and times out empty.
  EXPECT_EQ(r.status, serial() ? Status::bad_reply : Status::no_reply);
  EXPECT_EQ(link.rx_flag(), serial() ? rx_bad : rx_none);
  EXPECT_EQ(link.rx_buf().size(), serial() ? 5 : 0);
  EXPECT_EQ(r.reply, link.rx_buf());
  EXPECT_EQ(link.rx_len(), 0);
}

// A result holds the bytes its transaction took: a later transaction does not change them.
TEST_P(LinkTest, ResultsHoldTheirReply) {
  sim_->set_reg(0x300, 0x1234);
  const TxResult read = link.TX(0x300, tp_int16, 1, fast);
  const SetResult block = link.TX2(1, 0x300, 1, fast);
  const SetResult write = link.lock_set(0, fast);
  ASSERT_TRUE(read.ok && block.ok && write.ok);
  QByteArray expected = hex("0103021234");
  append_crc(expected);
  EXPECT_EQ(read.reply, expected);
  EXPECT_EQ(block.reply, expected);
  EXPECT_EQ(write.reply.size(), 8);
  EXPECT_TRUE(reply_ok(write.reply));
  EXPECT_EQ(write.reply.first(6), hex("011000000002"));
}

// The attempts are the caller's: a read in one attempt sends once, the length comes from the
// request, and a request whose reply length is unknown is refused before anything is sent.
TEST_P(LinkTest, TransactMakesTheAttemptsAsked) {
  sim_->push_fault(fault(sim::Fault::silence, 0, 2));
  const SetResult once = link.transact(*rd_frame(1, kPage, 2), 1, fast);
  EXPECT_EQ(once.status, Status::no_reply);
  EXPECT_EQ(sim_->requests().size(), 1u);
  const SetResult again = link.transact(*rd_frame(1, kPage, 2), 3, fast);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(sim_->requests().size(), 3u);
  EXPECT_EQ(again.reply.size(), rd_reply_len(2));

  QByteArray unknown = hex("010600800012");
  append_crc(unknown);
  const SetResult refused = link.transact(unknown, 1, fast);
  EXPECT_EQ(refused.status, Status::error);
  EXPECT_EQ(refused.error, link_error::bad_argument);
  EXPECT_FALSE(link.transact(*rd_frame(1, kPage, 2), 0, fast));
  EXPECT_EQ(sim_->requests().size(), 3u);
}

TEST_P(LinkTest, ExceptionReplyFailsReadAndWrite) {
  sim_->push_fault(fault(sim::Fault::exception, 0, 4));
  const TxResult r = link.TX(kPage, tp_int16, 2, fast);
  const SetResult w = link.lock_set(0, fast);  // five bytes are no good echo
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(w);
  // Serial takes the five bytes at the time-out; the network waits for the whole reply.
  const Status short_reply = serial() ? Status::bad_reply : Status::no_reply;
  EXPECT_EQ(r.status, short_reply);
  EXPECT_EQ(w.status, short_reply);
  EXPECT_EQ(sim_->requests().size(), 4u);
}

TEST_P(LinkTest, SplitReplyIsJoined) {
  sim::Fault f = fault(sim::Fault::split, 0, 2, 60);
  f.split_at = 4;
  sim_->push_fault(f);
  sim_->set_float(0x100, -7.25f);
  const TxResult r = link.TX(0x100, tp_float, 2, fast);
  const SetResult w = link.lock_set(0, fast);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.v, std::vector<double>{-7.25});
  EXPECT_TRUE(w);
  EXPECT_EQ(sim_->requests().size(), 2u);
}

TEST_P(LinkTest, ExtraBytesPerProfile) {
  struct Case {
    bool check_all;
    bool good_first;  // the first reply, 3 bytes too long, counts
  };
  // Serial: bytes beyond the expected length at the threshold spoil the reply.
  const std::vector<Case> cases = serial() ? std::vector<Case>{{false, false}, {true, false}}
                                           : std::vector<Case>{{false, true}, {true, false}};
  for (const Case& c : cases) {
    sim_->clear_requests();
    sim::Fault f = fault(sim::Fault::extra_bytes, 0, 1);
    f.bytes = 3;
    sim_->push_fault(f);
    Profile p = fast;
    p.check_all = c.check_all;
    const TxResult r = link.TX(kPage, tp_int16, 2, p);
    EXPECT_TRUE(r.ok) << c.check_all;
    EXPECT_EQ(sim_->requests().size(), c.good_first ? 1u : 2u) << c.check_all;
    settle(20);
  }
}

TEST_P(LinkTest, WriteIsNeverRetried) {
  sim_->push_fault(fault(sim::Fault::silence, 0, 1));
  const Profile p{400, false, nullptr};
  WaitingAt second_interval(2 * 400);  // a second attempt would wait another interval
  const SetResult w = link.TX_set(1, 0, 0, 5, p);
  EXPECT_FALSE(w);
  EXPECT_EQ(w.status, Status::no_reply);
  EXPECT_TRUE(w.error.isEmpty());
  EXPECT_FALSE(second_interval.waiting());
  expect_open_until_the_replies_time_is_over(400);
  EXPECT_EQ(requests_so_far(*sim_).size(), 1u);
}

TEST_P(LinkTest, ReadWithoutSerialPortNumber) {
  link.com_set[1] = 0;
  const TxResult r = link.TX(kPage, tp_int16, 2, fast);
  // Over the network the port number does not matter; on the serial link nothing is sent.
  EXPECT_EQ(r.ok, !serial());
  EXPECT_EQ(sim_->requests().size(), serial() ? 0u : 1u);
  EXPECT_EQ(r.status, serial() ? Status::error : Status::ok);
  if (serial()) EXPECT_EQ(r.error, link_error::no_port);
}

TEST_P(LinkTest, ErrorsComeBackAsResults) {
  const SetResult big = link.TX_set(1, 0, 0, 3e9, fast);
  EXPECT_FALSE(big);
  EXPECT_EQ(big.status, Status::error);
  EXPECT_EQ(big.error, link_error::overflow);
  EXPECT_EQ(link.TX(0x10000, tp_int16, 2, fast).status, Status::error);
  EXPECT_EQ(link.TX(-1, tp_int16, 2, fast).error, link_error::overflow);
  EXPECT_EQ(link.TX(kPage, tp_float, 3, fast).status, Status::error);  // odd count of a 32-bit type
  link.com_set[0] = 256;
  const SetResult slave = link.lock_set(0, fast);
  EXPECT_EQ(slave.status, Status::error);
  EXPECT_EQ(slave.error, link_error::overflow);
  EXPECT_TRUE(sim_->requests().empty());
  link.com_set[0] = 1;
  EXPECT_TRUE(link.lock_set(0, fast));  // nothing was left behind
}

TEST_P(LinkTest, StaleEchoNeverCompletesALaterWrite) {
  // The first echo comes after its write gave up; the second write gets no echo of its own.
  link.set_hold_port(true);  // serial: the late bytes reach an open port
  sim_->push_fault(fault(sim::Fault::delay, 0, 1, 350));
  EXPECT_FALSE(link.lock_set(0, fast));
  settle(400);
  sim_->push_fault(fault(sim::Fault::silence, 0, 1));
  EXPECT_FALSE(link.lock_set(0, fast));
  EXPECT_EQ(link.rx_flag(), rx_none);
  EXPECT_EQ(sim_->requests().size(), 2u);
}

TEST_P(LinkTest, LateEchoDuringAReadGivesNoWrongValues) {
  sim_->push_fault(fault(sim::Fault::delay, 0, 1, 300));
  EXPECT_FALSE(link.lock_set(0, fast));
  const TxResult r = link.TX(kPage, tp_int16, 2, fast);  // the echo lands inside this wait
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.v, (std::vector<double>{0, 3}));
  settle(50);
}

TEST_P(LinkTest, RetryAfterSilenceWaitsItsWholeTimeOut) {
  sim_->push_fault(fault(sim::Fault::silence, 0, 1));
  sim_->push_fault(fault(sim::Fault::delay, 0, 1, 250));
  const TxResult r = link.TX(kPage, tp_int16, 2, Profile{400, false, nullptr});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(sim_->requests().size(), 2u);
}

TEST_P(LinkTest, SecondTransactionDuringAWaitIsRefused) {
  // The reply comes well after the inner call and well within the outer time-out, however slow.
  sim_->push_fault(fault(sim::Fault::delay, 0, 1, 400));
  TxResult inner;
  bool refused_inside_the_wait = false;
  const auto watch = testsupport::in_reply_wait([&] {
    inner = link.TX(0x100, tp_float, 2, fast);
    refused_inside_the_wait = link.in_transaction();
  });
  const TxResult outer = link.TX(kPage, tp_int16, 2, Profile{3000, false, nullptr});
  EXPECT_TRUE(outer.ok);
  EXPECT_EQ(outer.v, (std::vector<double>{0, 3}));
  EXPECT_FALSE(inner.ok);
  EXPECT_EQ(inner.status, Status::busy);
  EXPECT_TRUE(refused_inside_the_wait) << "the refusal came before the outer reply, not after a wait";
  EXPECT_EQ(sim_->requests().size(), 1u);
}

TEST_P(LinkTest, AbortEndsTheWaitAtOnce) {
  constexpr int kInterval = 4000;
  sim_->push_fault(fault(sim::Fault::silence, 0, 3));
  // The abort comes once the meter has the request: the wait for its reply is under way.
  QElapsedTimer since_abort;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
    if (sim_->requests().empty()) return;
    watch.stop();
    since_abort.start();
    link.abort();
  });
  watch.start(5);
  const TxResult r = link.TX(kPage, tp_int16, 2, Profile{kInterval, false, nullptr});
  const qint64 ms = since_abort.isValid() ? since_abort.elapsed() : -1;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, Status::aborted);
  ASSERT_GE(ms, 0) << "aborted";
  EXPECT_LT(ms, kInterval / 2) << "the wait ran to its time-out";
  // The port stays open to see the abandoned reply come, no longer than its wait would have run.
  if (serial()) EXPECT_TRUE(QTest::qWaitFor([&] { return !link.port_open(); }, 4 * kInterval));
  EXPECT_EQ(requests_so_far(*sim_).size(), 1u);
}

// A busy program can take the time-out that ends an attempt and an abort in one pass of the
// event loop: the abort comes after the wait has ended and before the next attempt begins.
TEST_P(LinkTest, AbortBetweenTwoAttemptsEndsTheTransaction) {
  // A stall from before the time-out falls due until after the abort does. A loaded machine
  // may run it only once the time-out is due: then the case is set up again.
  bool set_up = false;
  for (int tries = 0; tries < 5 && !set_up; ++tries) {
    if (tries > 0) use(*sim_, GetParam());
    sim_->push_fault(fault(sim::Fault::silence, 0, 3));
    QElapsedTimer t;
    t.start();
    QTimer::singleShot(50, [&] {
      set_up = t.elapsed() < fast.interval_ms;  // the time-out, armed after t began, is not due yet
      QThread::msleep(600);
    });
    QTimer::singleShot(400, Qt::PreciseTimer, [&] { link.abort(); });
    const TxResult r = link.TX(kPage, tp_int16, 2, fast);
    if (!set_up) continue;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, Status::aborted);
    EXPECT_EQ(requests_so_far(*sim_).size(), 1u) << "no further attempt";
  }
  EXPECT_TRUE(set_up) << "the stall never began before the time-out fell due";
}

TEST_P(LinkTest, WaitingCostsNoProcessor) {
  sim_->push_fault(fault(sim::Fault::silence, 0, 1));
  const double cpu0 = thread_cpu_ms();
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(link.lock_set(0, Profile{500, false, nullptr}));
  EXPECT_LT(thread_cpu_ms() - cpu0, 0.05 * double(t.elapsed()));
}

TEST_P(LinkTest, PrebuiltSingleRegisterWrite) {
  QByteArray frame = hex("01100080000102" "1234");
  append_crc(frame);
  ASSERT_EQ(frame.size(), 11);
  EXPECT_TRUE(link.transact(frame, 1, fast));
  EXPECT_EQ(frames_on_wire(*sim_), std::vector<QByteArray>{frame});
  EXPECT_EQ(sim_->reg(0x80), 0x1234);
}

TEST_P(LinkTest, BlockReadStartsAndCounts) {
  const SetResult r = link.TX2(1, -32768, 2, fast);
  (void)r;  // the meter may refuse the register; the frame is what counts
  ASSERT_FALSE(sim_->requests().empty());
  EXPECT_EQ(sim_->requests()[0].frame.first(6).toHex(), "010380000002");
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkTest, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = &Meter::at(0);
    use(*sim_, LinkMode::serial);
  }
  void TearDown() override { MeterLink::instance().set_hold_port(false); }
  MeterLink& link = MeterLink::instance();
  sim::MeterSim* sim_ = nullptr;
};

TEST_F(SerialLinkTest, PortIsSetUpFromTheLinkSettings) {
  link.com_set[2] = 4800;
  EXPECT_EQ(link.settings_string(), "4800,n,8,1");
  EXPECT_TRUE(link.TX(kPage, tp_int16, 2, fast).ok);
  EXPECT_EQ(link.wire_settings(), "4800,n,8,1");
  EXPECT_FALSE(link.port_open());
}

TEST_F(SerialLinkTest, HeldPortStaysOpenUntilReleased) {
  link.set_hold_port(true);
  EXPECT_TRUE(link.TX(kPage, tp_int16, 2, fast).ok);
  EXPECT_TRUE(link.port_open());
  sim_->push_fault(fault(sim::Fault::silence, 0, 3));
  EXPECT_FALSE(link.TX(kPage, tp_int16, 2, fast).ok);
  EXPECT_TRUE(link.port_open());
  EXPECT_TRUE(link.lock_set(0, fast));
  link.set_hold_port(false);
  EXPECT_FALSE(link.port_open());
}

TEST_F(SerialLinkTest, PortMissingOrBusy) {
  link.set_port_resolver([](int) { return QString("/nonexistent/tty-meter"); });
  const SetResult missing = link.lock_set(0, fast);
  const TxResult missing_read = link.TX(kPage, tp_int16, 2, fast);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.status, Status::error);
  EXPECT_FALSE(missing.error.isEmpty());
  EXPECT_FALSE(missing_read.ok);
  EXPECT_EQ(missing_read.status, Status::error);
  EXPECT_FALSE(missing_read.error.isEmpty());

  const QString device = sim_->link_path();
  link.set_port_resolver([device](int) { return device; });
  QSerialPort other(device);
  ASSERT_TRUE(other.open(QIODevice::ReadWrite));
  const SetResult busy = link.TX_set(2, 0, 0x80, 1, fast);
  EXPECT_FALSE(busy);
  EXPECT_EQ(busy.status, Status::error);
  EXPECT_FALSE(busy.error.isEmpty());
  EXPECT_EQ(link.TX(kPage, tp_int16, 2, fast).status, Status::error);
  other.close();

  EXPECT_TRUE(sim_->requests().empty());
  EXPECT_FALSE(link.port_open());
  EXPECT_TRUE(link.TX(kPage, tp_int16, 2, fast).ok);  // timer and port were left reset
}

TEST_F(SerialLinkTest, NoPortNumberFailsWritesToo) {
  link.com_set[1] = 0;
  const SetResult w = link.lock_set(0, fast);
  EXPECT_EQ(w.status, Status::error);
  EXPECT_EQ(w.error, link_error::no_port);
  EXPECT_TRUE(sim_->requests().empty());
}

TEST(NetworkLink, NotConnectedIsAnError) {
  MeterLink& link = MeterLink::instance();
  link.net_disconnect();
  link.link_mode = LinkMode::network;
  const SetResult w = link.lock_set(0, fast);
  const TxResult r = link.TX(kPage, tp_int16, 2, fast);
  EXPECT_FALSE(w);
  EXPECT_EQ(w.status, Status::error);
  EXPECT_FALSE(w.error.isEmpty());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, Status::error);
  EXPECT_FALSE(r.error.isEmpty());
  EXPECT_FALSE(link.in_transaction());
}

TEST(PacedLink, LongBlockAtLowBaudRateSucceeds) {
  // 3365 bytes at 19200 baud take about 1.75 s, longer than the 1000 ms interval: the serial
  // time-out adds their wire time, the network wait runs on while they keep coming.
  for (LinkMode mode : {LinkMode::serial, LinkMode::network}) {
    SCOPED_TRACE(mode == LinkMode::serial ? "serial" : "network");
    sim::MeterSim& s = Meter::at(19200);
    use(s, mode, 19200);
    MeterLink& link = MeterLink::instance();
    QElapsedTimer t;
    t.start();
    const SetResult r = link.TX2(1, 6, 1680, Profile{1000, false, nullptr});
    const qint64 ms = t.elapsed();
    ASSERT_TRUE(r) << r.error.toStdString();
    EXPECT_EQ(link.rx_buf().size(), 3365);
    EXPECT_TRUE(reply_ok(link.rx_buf()));
    EXPECT_EQ(s.requests().size(), 1u);
    EXPECT_EQ(s.requests()[0].frame.mid(4, 2).toHex(), "0690");
    EXPECT_GE(ms, 1700);
    EXPECT_EQ(get_int(link.rx_buf(), 0, 3), int16_t(s.reg(6)));
  }
}

// The connection's signals tell how it ended: the link's own close is not reported.
TEST(NetworkConnection, SignalsTellHowItEnded) {
  MeterLink& link = MeterLink::instance();
  link.net_disconnect();
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  QSignalSpy connected(&link, &MeterLink::net_connected);
  QSignalSpy closed(&link, &MeterLink::net_closed);
  QSignalSpy failed(&link, &MeterLink::net_failed);
  // Connects; the server's side of the connection.
  auto open = [&]() -> QTcpSocket* {
    link.net_connect("127.0.0.1", server.serverPort());
    if (!QTest::qWaitFor([&] { return link.net_state() == QAbstractSocket::ConnectedState; }, 3000)) return nullptr;
    if (!server.hasPendingConnections() && !server.waitForNewConnection(3000)) return nullptr;
    return server.nextPendingConnection();
  };

  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(connected.size(), 1);
  link.net_disconnect();
  EXPECT_EQ(link.net_state(), QAbstractSocket::UnconnectedState);

  QTcpSocket* peer = open();
  ASSERT_NE(peer, nullptr);
  peer->close();  // the meter side
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed.size() == 1; }, 3000));
  EXPECT_EQ(link.net_state(), QAbstractSocket::UnconnectedState);

  const quint16 dead = server.serverPort();
  server.close();
  link.net_connect("127.0.0.1", dead);
  ASSERT_TRUE(QTest::qWaitFor([&] { return failed.size() == 1; }, 3000));
  EXPECT_EQ(failed[0][0].value<QAbstractSocket::SocketError>(), QAbstractSocket::ConnectionRefusedError);
  EXPECT_FALSE(failed[0][1].toString().isEmpty());
  EXPECT_EQ(link.net_state(), QAbstractSocket::UnconnectedState);
  EXPECT_EQ(connected.size(), 2);
  EXPECT_EQ(closed.size(), 1);
}

// Over the network the baud combo is hidden and says nothing of the adapter's pace: the wait
// ends the interval after the last bytes came.
TEST(NetworkWait, SilentMeterFailsAfterTheInterval) {
  for (int baud : {96, 9600, 115200}) {
    SCOPED_TRACE(baud);
    sim::MeterSim& s = Meter::at(0);
    use(s, LinkMode::network, baud);
    // On the write alone: a retry of the set-up read that a loaded machine sent late takes none.
    s.push_fault(fault(sim::Fault::silence, 16, 1));
    QElapsedTimer t;
    t.start();
    WaitingAt twice(2 * 400);
    const SetResult w = MeterLink::instance().lock_set(0, Profile{400, false, nullptr});
    const qint64 ms = t.elapsed();
    EXPECT_EQ(w.status, Status::no_reply);
    EXPECT_GE(ms, 400);
    EXPECT_FALSE(twice.waiting()) << "still waiting at twice the interval";
  }
}

TEST(NetworkWait, LongReplyThatKeepsComingCompletes) {
  // The combo says 115200 baud, the adapter sends at 19200: 1.75 s for the block, more than
  // the interval and its wire time at the combo's rate. A long interval rides out a busy machine.
  sim::MeterSim& s = Meter::at(19200);
  use(s, LinkMode::network, 115200);
  MeterLink& link = MeterLink::instance();
  const SetResult r = link.TX2(1, 6, 1680, Profile{1000, false, nullptr});
  ASSERT_TRUE(r) << r.error.toStdString();
  EXPECT_EQ(link.rx_buf().size(), 3365);
  EXPECT_EQ(s.requests().size(), 1u);
}

TEST(NetworkWait, TricklingPeerCannotHoldTheWait) {
  // A peer that sends a byte every 40 ms never lets the line fall idle for the interval; the
  // wait ends at ten intervals all the same.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  MeterLink& link = MeterLink::instance();
  link.link_mode = LinkMode::network;
  ASSERT_TRUE(connect_socket(server.serverPort()));
  ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(3000));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_NE(peer, nullptr);
  int sent = 0;
  QTimer trickle;
  QObject::connect(&trickle, &QTimer::timeout, [&] { sent += int(peer->write("\x01", 1)); });
  trickle.start(40);

  const Profile p{200, false, nullptr};
  QElapsedTimer t;
  t.start();
  const SetResult r = link.transact(*rd_frame(1, 0x100, 54), 1, p);
  const qint64 ms = t.elapsed();
  trickle.stop();
  EXPECT_EQ(r.status, Status::no_reply);
  EXPECT_GE(ms, 10 * 200);
  EXPECT_LT(ms, 10 * 200 + 1000);
  EXPECT_LT(sent, rd_reply_len(54));
  EXPECT_GT(sent, 10);
  link.net_disconnect();
}

// A read that a trickling meter keeps alive, a byte every 40 ms and never the whole reply,
// ends as no reply ten intervals after its first wait began, retries included; nothing is
// sent after that. The next read finds the line still trickling: its wait for that reply meets
// the bound and it ends without sending.
TEST(NetworkWait, TransactionEndsTenIntervalsAfterItsFirstWait) {
  struct Case {
    const char* name;
    std::vector<sim::Fault> faults;
    size_t requests;
  };
  sim::Fault trickle = fault(sim::Fault::trickle, 3, 1, 40);  // 254 bytes: about 10 s
  const Case cases[] = {
      {"trickle from the first attempt", {trickle}, 1},
      {"silence, then a trickle", {fault(sim::Fault::silence, 3), trickle}, 2},
  };
  constexpr int kInterval = 200, kBound = 10 * kInterval, kMargin = 500;
  const Profile p{kInterval, false, nullptr};
  MeterLink& link = MeterLink::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A meter of its own: the trickle outlasts the test.
    sim::MeterSim s(testsupport::sim_options());
    QString err;
    ASSERT_TRUE(s.start(&err)) << err.toStdString();
    use(s, LinkMode::network);
    for (const sim::Fault& f : c.faults) s.push_fault(f);

    QElapsedTimer t;
    t.start();
    const qint64 t0 = t.msecsSinceReference();
    const TxResult r = link.TX(0x100, tp_int16, 125, p);
    qint64 ms = t.elapsed();
    EXPECT_EQ(r.status, Status::no_reply);
    EXPECT_GE(ms, kBound);
    EXPECT_LT(ms, kBound + kMargin);
    const std::vector<sim::Request> sent = s.requests();
    EXPECT_EQ(sent.size(), c.requests);
    for (const sim::Request& q : sent) EXPECT_LT(q.t_ms - t0, kBound);

    s.clear_requests();
    t.restart();
    const TxResult next = link.TX(kPage, tp_int16, 2, p);
    ms = t.elapsed();
    EXPECT_EQ(next.status, Status::no_reply);
    EXPECT_EQ(link.rx_flag(), rx_none);
    EXPECT_GE(ms, kBound);
    EXPECT_LT(ms, kBound + kMargin);
    EXPECT_TRUE(s.requests().empty()) << "sent past the bound";
    link.net_disconnect();
  }
}

// korvin's main window keeps its port open at the set-up made after its page check; a baud
// rate chosen in the combo meanwhile does not reach the port, nor the times its reads wait.
class KeptPort : public ::testing::Test {
 protected:
  void keep(sim::MeterSim& s, int kept_baud, int combo_baud) {
    use(s, LinkMode::serial, kept_baud);
    link.set_port_keeper(&keeper);
    link.set_up_kept_port();
    link.com_set[2] = combo_baud;
  }
  void TearDown() override {
    link.set_port_keeper(nullptr);
    link.close_kept_port();
  }
  MeterLink& link = MeterLink::instance();
  QObject keeper;
};

TEST_F(KeptPort, ReplyTimeOutAtTheKeptRate) {
  // 515 bytes take about 540 ms at 9600 baud: more than the interval and their wire time at
  // 115200 baud, less than the interval and their wire time at 9600.
  sim::MeterSim& s = Meter::at(9600);
  keep(s, 9600, 115200);
  const TxResult r = link.TX(0x100, tp_int16, 255, Profile{200, false, &keeper});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.upper(), 254);
  EXPECT_EQ(s.requests().size(), 1u);
  EXPECT_EQ(link.wire_settings(), "9600,n,8,1");
  EXPECT_TRUE(link.port_open());
}

TEST_F(KeptPort, EarlierReplysTimeAtTheKeptRate) {
  // The keeper's read of 255 bytes timed out; its reply may still come until one interval after
  // its wait would have ended: its send, twice the interval and the wire time at the port's 9600
  // baud (274 ms), not at the combo's 115200 (23 ms). The keeper's next request waits that long.
  sim::MeterSim& s = Meter::at(0);
  keep(s, 9600, 115200);
  s.push_fault(fault(sim::Fault::silence, 3));
  const Profile p{200, false, &keeper};
  EXPECT_FALSE(link.transact(*rd_frame(1, kPage, 125), 1, p));
  ASSERT_TRUE(link.TX(kPage, tp_int16, 2, p).ok);
  const std::vector<sim::Request> r = s.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_GE(r[1].t_ms - r[0].t_ms, 2 * 200 + (8 + 255) * 10 * 1000 / 9600 - 5);
}

// A reply that comes after its attempt timed out must not pass for the reply to the next
// request of the same length: the next transaction waits until it can no longer come.
class LateReply : public ::testing::TestWithParam<LinkMode> {
 protected:
  static constexpr int kA = 0x3000, kB = 0x3100, kCount = 100;
  // The meter at 19200 baud, its registers from A holding A000 hex on and from B B000 hex on.
  sim::MeterSim& meter_with_a_and_b() {
    sim::MeterSim& s = Meter::at(19200);
    use(s, GetParam(), 19200);
    for (int k = 0; k < kCount; ++k) {
      s.set_reg(kA + k, uint16_t(0xA000 + k));
      s.set_reg(kB + k, uint16_t(0xB000 + k));
    }
    return s;
  }
};

TEST_P(LateReply, NextBlockGetsItsOwnValues) {
  const bool serial = GetParam() == LinkMode::serial;
  sim::MeterSim& s = meter_with_a_and_b();
  MeterLink& link = MeterLink::instance();
  // Long enough that a busy machine's delays stay well inside half an interval.
  constexpr int kInterval = 1000;
  const Profile p{kInterval, false, nullptr};
  // The first attempt at A is answered half an interval after it timed out, inside the retry's
  // wait; the reply to the retry follows shortly after, when the next request has gone out.
  const int first_timeout = serial ? kInterval + (8 + rd_reply_len(kCount)) * 10 * 1000 / 19200 : kInterval;
  s.push_fault(fault(sim::Fault::delay, 3, 1, first_timeout + kInterval / 2));
  s.push_fault(fault(sim::Fault::delay, 3, 1, 30));  // a gap that keeps the two replies apart

  auto words = [&] {
    std::vector<int> w;
    for (int k = 0; k < kCount; ++k) w.push_back(uint16_t(*get_int(link.rx_buf(), k, 3)));
    return w;
  };
  auto expected = [&](int base) {
    std::vector<int> w;
    for (int k = 0; k < kCount; ++k) w.push_back(int(s.reg(base + k)));
    return w;
  };
  ASSERT_TRUE(link.TX2(1, kA, kCount, p));
  EXPECT_EQ(words(), expected(kA));
  ASSERT_TRUE(link.TX2(1, kB, kCount, p));
  EXPECT_EQ(words(), expected(kB));
  ASSERT_EQ(s.requests().size(), 3u);
  EXPECT_EQ(s.requests()[2].start, kB);
}

// An abandoned wait leaves its reply on its way, as a time-out does: the next transaction waits
// until it has come before it sends, so that reply is not taken for its own.
TEST_P(LateReply, AbortedReadsReplyIsNotTheNextOnes) {
  sim::MeterSim& s = meter_with_a_and_b();
  MeterLink& link = MeterLink::instance();
  const Profile p{1000, false, nullptr};
  s.push_fault(fault(sim::Fault::delay, 3, 1, 300));
  QTimer watch;  // the abort comes once the meter has the request
  QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
    if (s.requests().empty()) return;
    watch.stop();
    link.abort();
  });
  watch.start(5);
  EXPECT_EQ(link.TX2(1, kA, kCount, p).status, Status::aborted);
  const SetResult b = link.TX2(1, kB, kCount, p);
  ASSERT_TRUE(b);
  for (int k = 0; k < kCount; ++k) EXPECT_EQ(uint16_t(*get_int(b.reply, k, 3)), 0xB000 + k) << k;
}

INSTANTIATE_TEST_SUITE_P(Transports, LateReply, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

// An abandoned wait (its window closed) leaves its reply on its way: the next request goes out
// once that reply has come whole or the abandoned wait's own time is over, and no later.
class AbandonedReply : public ::testing::TestWithParam<LinkMode> {
 protected:
  static constexpr int kA = 0x3000, kB = 0x3100, kCount = 100;
  static constexpr int kBaud = 9600;
  static constexpr int kLong = 1680;  // 3365 bytes, 3.5 s at 9600 baud
  void SetUp() override {
    s_ = &Meter::at(kBaud);
    use(*s_, GetParam(), kBaud);
    for (int k = 0; k < kCount; ++k) {
      s_->set_reg(kA + k, uint16_t(0xA000 + k));
      s_->set_reg(kB + k, uint16_t(0xB000 + k));
    }
  }
  bool serial() const { return GetParam() == LinkMode::serial; }
  static int wire_ms(int bytes) { return bytes * 10 * 1000 / kBaud; }
  // A read of `cnt` registers at `start` whose wait is abandoned `ms` after it began.
  void abandon_read(int start, int cnt, int interval, int ms) {
    const auto watch = testsupport::in_reply_wait(
        [ms] { QTimer::singleShot(ms, Qt::PreciseTimer, [] { MeterLink::instance().abort(); }); });
    EXPECT_EQ(link.TX2(1, start, cnt, Profile{interval}).status, Status::aborted);
  }
  void expect_b(const SetResult& r) {
    ASSERT_TRUE(r) << r.error.toStdString();
    for (int k = 0; k < kCount; ++k) ASSERT_EQ(uint16_t(*get_int(r.reply, k, 3)), 0xB000 + k) << k;
  }
  MeterLink& link = MeterLink::instance();
  sim::MeterSim* s_ = nullptr;
};

// Its reply comes later than the next read's interval would allow, within its own.
TEST_P(AbandonedReply, LaterThanTheNextIntervalIsNotTheNextOnes) {
  s_->push_fault(fault(sim::Fault::delay, 3, 1, 2000));
  abandon_read(kA, kCount, 3000, 100);
  expect_b(link.TX2(1, kB, kCount, Profile{1000}));
  EXPECT_EQ(s_->requests().size(), 2u);
}

// A long reply abandoned a second into its wire time: the next request follows its last byte,
// whether it starts at once or a while after the abort.
TEST_P(AbandonedReply, NextRequestFollowsTheLastByte) {
  for (int later : {0, 1000}) {
    SCOPED_TRACE(later);
    s_->clear_requests();
    abandon_read(6, kLong, 3000, 1000);
    if (later > 0) settle(later);
    ASSERT_TRUE(link.TX(kPage, tp_int16, 2, Profile{1000}).ok);
    const std::vector<sim::Request> r = s_->requests();
    ASSERT_EQ(r.size(), 2u);
    const qint64 after_last_byte = r[1].t_ms - r[0].t_ms - wire_ms(rd_reply_len(kLong));
    EXPECT_GT(after_last_byte, -100) << "sent while the late reply came";
    EXPECT_LT(after_last_byte, 1000);
  }
}

// A meter that never answers: the next request waits until the abandoned reply's time is over,
// and no longer: its send, twice its interval and its wire time (network: twice its interval).
TEST_P(AbandonedReply, NothingToWaitForOnceItsTimeIsOver) {
  s_->push_fault(fault(sim::Fault::silence, 3));
  constexpr int kInterval = 1000;
  abandon_read(6, kLong, kInterval, 0);
  ASSERT_TRUE(link.TX(kPage, tp_int16, 2, Profile{kInterval}).ok);
  const std::vector<sim::Request> r = s_->requests();
  ASSERT_EQ(r.size(), 2u);
  const qint64 over = 2 * kInterval + (serial() ? wire_ms(8 + rd_reply_len(kLong)) : 0);
  EXPECT_GE(r[1].t_ms - r[0].t_ms, over - 50) << "sent while the reply might still come";
  EXPECT_LT(r[1].t_ms - r[0].t_ms, over + 500) << "waited past its time";
}

// The next read aborted while it waits for the late reply sends nothing and leaves that
// reply's figures as they were: the read after it still waits for it.
TEST_P(AbandonedReply, AbortBeforeAnythingWasSentKeepsWhatWasLeft) {
  s_->push_fault(fault(sim::Fault::delay, 3, 1, 2000));
  abandon_read(kA, kCount, 3000, 0);
  QTimer::singleShot(200, Qt::PreciseTimer, [&] { link.abort(); });
  EXPECT_EQ(link.TX(kPage, tp_int16, 2, Profile{1000}).status, Status::aborted);
  EXPECT_EQ(s_->requests().size(), 1u);
  expect_b(link.TX2(1, kB, kCount, Profile{1000}));
}

INSTANTIATE_TEST_SUITE_P(Transports, AbandonedReply, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

// A pulled adapter: the simulator's pty goes, and comes back at the same path.
class PulledAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    o_ = testsupport::sim_options();
    o_.tcp_port = -1;
    o_.link_path = dir_.filePath("ttyPulled");
  }
  void TearDown() override { let_go(); }
  void let_go() {  // no keeper, no hold
    link.set_port_keeper(nullptr);
    link.set_hold_port(false);
    link.close_kept_port();
  }
  void plug_in() {
    meter_ = std::make_unique<sim::MeterSim>(o_);
    ASSERT_TRUE(meter_->start());
  }
  // The port is closed, not polled: the thread idles over the next second.
  void expect_closed_and_idle() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !link.port_open(); }, 5000)) << "left open on a dead descriptor";
    const double cpu0 = thread_cpu_ms();
    QElapsedTimer t;
    t.start();
    settle(1000);
    EXPECT_LT(thread_cpu_ms() - cpu0, 0.05 * double(t.elapsed()));
  }
  MeterLink& link = MeterLink::instance();
  QTemporaryDir dir_;
  sim::Options o_;
  std::unique_ptr<sim::MeterSim> meter_;
  QObject keeper_;
};

// Pulled while its port stays open between transactions (the keeper's, or a held one): the
// port is closed at once; the next read ends with the port's description, and with the adapter
// back at its path a read reads.
TEST_F(PulledAdapter, PortOpenBetweenTransactions) {
  for (bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "kept" : "held");
    plug_in();
    use(*meter_, LinkMode::serial);
    const Profile p{1000, false, kept ? &keeper_ : nullptr};
    if (kept) {
      link.set_port_keeper(&keeper_);
      link.set_up_kept_port();
    } else {
      link.set_hold_port(true);
    }
    ASSERT_TRUE(link.TX(kPage, tp_int16, 2, p).ok);
    ASSERT_TRUE(link.port_open());

    meter_.reset();
    expect_closed_and_idle();
    const TxResult gone = link.TX(kPage, tp_int16, 2, p);
    EXPECT_EQ(gone.status, Status::error);
    EXPECT_FALSE(gone.error.isEmpty());
    EXPECT_NE(gone.error, link_error::no_port);

    plug_in();
    const TxResult back = link.TX(kPage, tp_int16, 2, p);
    EXPECT_TRUE(back.ok) << back.error.toStdString();
    let_go();
  }
}

// Pulled while the keeper's read waits for its reply: the read fails, and its port, kept open
// after a failed read too, is closed rather than polled.
TEST_F(PulledAdapter, DuringAReplyWait) {
  plug_in();
  use(*meter_, LinkMode::serial);
  link.set_port_keeper(&keeper_);
  link.set_up_kept_port();
  meter_->push_fault(fault(sim::Fault::delay, 3, 1, 3000));
  const auto pull = testsupport::in_reply_wait([&] { meter_.reset(); });
  const TxResult r = link.TX(kPage, tp_int16, 2, Profile{5000, false, &keeper_});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.status, Status::no_reply) << "waited out its time-out";
  expect_closed_and_idle();
}

TEST(OperationGuard, OneOwnerAtATime) {
  MeterLink& link = MeterLink::instance();
  QObject a, b;
  ASSERT_TRUE(link.begin_operation(&a));
  EXPECT_FALSE(link.begin_operation(&b));
  EXPECT_TRUE(link.begin_operation(&a));  // nested by the same owner
  EXPECT_EQ(link.TX(kPage, tp_int16, 2, Profile{200, false, &b}).status, Status::busy);
  link.end_operation(&a);
  EXPECT_EQ(link.operation_owner(), &a);
  link.end_operation(&b);  // not the owner: no effect
  EXPECT_TRUE(link.operation_running());
  link.end_operation(&a);
  EXPECT_FALSE(link.operation_running());
  {
    Operation op(&b);
    EXPECT_TRUE(op);
    EXPECT_FALSE(Operation(&a));
  }
  EXPECT_FALSE(link.operation_running());
  auto* gone = new QObject;
  ASSERT_TRUE(link.begin_operation(gone));
  delete gone;
  EXPECT_FALSE(link.operation_running());
}

}  // namespace
