// Replies still on their way when the link would send again: late, abandoned, split, stray and
// lost ones, over a pty at 9600 and 115200 baud and over TCP. Every read that is not abandoned
// gets its own registers; the next request goes out once no earlier reply is due on its channel,
// and no later. Times come from the meter's request log; the tests wait for the link's
// transactions and the meter's log, never for a time of their own.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/frames.h"
#include "link/link.h"
#include "sim/meter_sim.h"
#include "tests/support/link_use.h"
#include "tests/support/sim_fixture.h"

using namespace meter;
using testsupport::connect_socket;
using testsupport::fault;
using testsupport::use;

namespace {

constexpr int kCount = 54;  // registers a read: 113-byte replies
constexpr int kReply = rd_reply_len(kCount);
constexpr int kRequest = 8;
constexpr int kInterval = 1000;
constexpr int kBases[] = {0x100, 0x200, 0x300};

uint16_t word(int base, int k) { return uint16_t(base << 4 | k); }

// On the monotonic clock of the meter's log.
qint64 now_ms() {
  QElapsedTimer t;
  t.start();
  return t.msecsSinceReference();
}

// Time that `bytes` take on a line at `baud`, 10 bits a byte; none at full speed.
double wire_ms(int bytes, int baud) { return baud > 0 ? bytes * 10000.0 / baud : 0.0; }

std::string hex(int v) { return "0x" + QString::number(v, 16).toStdString(); }

std::string words_at(int base) { return "the words at " + hex(base); }

const char* status_name(Status s) {
  switch (s) {
    case Status::ok: return "ok";
    case Status::bad_reply: return "bad reply";
    case Status::no_reply: return "no reply";
    case Status::busy: return "busy";
    case Status::aborted: return "aborted";
    case Status::error: return "error";
  }
  return "?";
}

// What a read brought: the words of one of the bases (the reply's expected length, as the link
// decodes it), other words, or its failure.
std::string brought(const SetResult& r) {
  if (!r.ok) return status_name(r.status) + std::string(" ") + r.error.toStdString();
  if (r.reply.size() < kReply) return std::to_string(r.reply.size()) + " bytes";
  for (int base : kBases) {
    bool all = true;
    for (int k = 0; k < kCount && all; ++k) all = uint16_t(*get_int(r.reply, k, 3)) == word(base, k);
    if (all) return words_at(base);
  }
  return "other words";
}

// The reply to the next `count` reads from `start` (-1: any) `ms` after the request came.
sim::Fault late(int start, int ms, int count = 1) {
  sim::Fault f = fault(sim::Fault::delay, 3, count, ms);
  f.start = start;
  f.from_request = true;
  return f;
}

sim::Fault on_read(sim::Fault::Kind kind, int start, int delay_ms = 0) {
  sim::Fault f = fault(kind, 3, 1, delay_ms);
  f.start = start;
  return f;
}

// Aborts the transaction under way once the meter has had `nth` more requests and `ms` have
// passed since the first of them came.
std::unique_ptr<QTimer> abort_after(sim::MeterSim& s, size_t nth, int ms) {
  const size_t before = s.requests().size();
  auto poll = std::make_unique<QTimer>();
  QObject::connect(poll.get(), &QTimer::timeout, poll.get(), [&s, before, nth, ms, timer = poll.get()] {
    const std::vector<sim::Request> r = s.requests();
    if (r.size() < before + nth || now_ms() < r[before].t_ms + ms) return;
    timer->stop();
    MeterLink::instance().abort();
  });
  poll->start(2);
  return poll;
}

class LateReplies : public ::testing::Test {
 protected:
  void TearDown() override {
    link.set_hold_port(false);
    link.net_disconnect();
  }
  // A meter of the test's own, so that what it leaves on its way meets no other test, paced
  // at `pace` baud (0: full speed); each base's registers hold words of their own.
  sim::MeterSim& add_meter(int pace) {
    sim::Options o = testsupport::sim_options();
    o.baud = pace;
    meters_.push_back(std::make_unique<sim::MeterSim>(o));
    sim::MeterSim& s = *meters_.back();
    QString err;
    EXPECT_TRUE(s.start(&err)) << err.toStdString();
    for (int base : kBases)
      for (int k = 0; k < kCount; ++k) s.set_reg(base + k, word(base, k));
    return s;
  }
  SetResult read(int base, int interval = kInterval) { return link.TX2(1, base, kCount, Profile{interval}); }
  // A read from `base` whose wait is abandoned `ms` after its request came to the meter.
  void abandon(sim::MeterSim& s, int base, int interval, int ms) {
    const auto watch = abort_after(s, 1, ms);
    EXPECT_EQ(read(base, interval).status, Status::aborted);
  }

  MeterLink& link = MeterLink::instance();
  std::vector<std::unique_ptr<sim::MeterSim>> meters_;
};

struct Channel {
  const char* name;
  LinkMode mode;
  int baud;  // serial: the port's rate, at which the meter paces its replies; network: full speed
};

void PrintTo(const Channel& c, std::ostream* os) { *os << c.name; }

const Channel kChannels[] = {
    {"serial_9600", LinkMode::serial, 9600},
    {"serial_115200", LinkMode::serial, 115200},
    {"network", LinkMode::network, 0},
};

class LateOnChannel : public LateReplies, public ::testing::WithParamInterface<Channel> {
 protected:
  void SetUp() override {
    meter_ = &add_meter(baud());
    use(*meter_, GetParam().mode, serial() ? baud() : 9600);
  }
  bool serial() const { return GetParam().mode == LinkMode::serial; }
  int baud() const { return GetParam().baud; }
  sim::MeterSim& meter() { return *meter_; }

  sim::MeterSim* meter_ = nullptr;
};

// Every reply 1.3 s after its request, past each first attempt's time-out: a retry takes its
// first attempt's reply, and the next read is not answered by the retry's own.
TEST_P(LateOnChannel, EveryReplyLateEachReadGetsItsOwn) {
  meter().push_fault(late(-1, 1300, 100));
  for (int base : kBases) EXPECT_EQ(brought(read(base)), words_at(base));
}

// A read abandoned 100 ms after its send, its reply 1.3 s after its request, after the
// abandoned wait's own time: the next read gets its own.
TEST_P(LateOnChannel, AbandonedReadsLateReplyIsNotTheNextOnes) {
  meter().push_fault(late(0x100, 1300));
  meter().push_fault(on_read(sim::Fault::delay, 0x200, 30));  // keeps the two replies apart
  abandon(meter(), 0x100, kInterval, 100);
  EXPECT_EQ(brought(read(0x200)), words_at(0x200));
}

// A first reply at 1.3 s, the retry abandoned at 1.2 s and its reply at 1.6 s (from the first
// send): the first reply's end is no reason to send, the retry's is still to come.
TEST_P(LateOnChannel, AbandonedRetryAfterALateFirstReply) {
  meter().push_fault(late(0x100, 1300));
  // Counted from the end of the first reply, which goes out before it.
  meter().push_fault(fault(sim::Fault::delay, 3, 1, 1600 - 1300 - int(wire_ms(kReply, baud()))));
  const auto watch = abort_after(meter(), 2, 1200);
  EXPECT_EQ(read(0x100).status, Status::aborted);
  EXPECT_EQ(meter().requests().size(), 2u) << "the retry was the one abandoned";
  EXPECT_EQ(brought(read(0x200)), words_at(0x200));
}

// The cost of a lost request: the retry's reply, answered at once, settles the first attempt's,
// and the retry's own stays due for its whole time, which the next request waits out (serial:
// from the retry's send, twice the interval and the wire time; network: twice the interval from
// the reply's last byte, which a full-speed meter sends as the request comes).
TEST_P(LateOnChannel, AfterALostRequestTheNextWaitsOutTheRetrysTime) {
  meter().push_fault(on_read(sim::Fault::silence, 0x100));
  EXPECT_EQ(brought(read(0x100)), words_at(0x100));
  EXPECT_EQ(brought(read(0x200)), words_at(0x200));
  const std::vector<sim::Request> r = meter().requests();
  ASSERT_EQ(r.size(), 3u);
  const double due = r[1].t_ms + 2 * kInterval + (serial() ? wire_ms(kRequest + kReply, baud()) : 0.0);
  EXPECT_GE(r[2].t_ms - due, -50) << "sent while the retry's reply was due";
  EXPECT_LE(r[2].t_ms - due, 100) << "waited longer than that reply was due";
}

INSTANTIATE_TEST_SUITE_P(Channels, LateOnChannel, ::testing::ValuesIn(kChannels),
                         [](const auto& info) { return std::string(info.param.name); });

// Held at 9600 baud with nothing late: each request follows the reply's last byte before it
// after the frame gap of 3.5 characters (3.65 ms), and no more than 10 ms after it. A loaded
// machine delays a send now and then; the link's own wait shows in the least of the gaps.
TEST_F(LateReplies, NextRequestFollowsTheFrameGap) {
  sim::MeterSim& s = add_meter(9600);
  use(s, LinkMode::serial, 9600);
  link.set_hold_port(true);
  constexpr size_t kReads = 6;
  for (size_t k = 0; k < kReads; ++k) {
    const int base = kBases[k % std::size(kBases)];
    EXPECT_EQ(brought(read(base)), words_at(base));
  }
  const std::vector<sim::Request> r = s.requests();
  ASSERT_EQ(r.size(), kReads);
  double least = 1e9;
  for (size_t k = 1; k < kReads; ++k) {
    const double after_last_byte = r[k].t_ms - r[k - 1].t_ms - wire_ms(kReply, 9600);
    EXPECT_GE(after_last_byte, 3.65 - 1) << "request " << k << " before the frame gap (the log counts whole milliseconds)";
    least = std::min(least, after_last_byte);
  }
  EXPECT_LE(least, 10);
}

// An abandoned serial read's reply is due at 2 s (interval 3000 ms) while a read goes over the
// network: the serial port stays open for it, and the serial read after it gets its own.
TEST_F(LateReplies, SerialReplyDueThroughANetworkRead) {
  sim::MeterSim& s = add_meter(9600);
  use(s, LinkMode::serial, 9600);
  s.push_fault(late(0x100, 2000));
  abandon(s, 0x100, 3000, 100);
  link.link_mode = LinkMode::network;
  ASSERT_TRUE(connect_socket(s.tcp_port()));
  EXPECT_EQ(brought(read(0x200)), words_at(0x200));
  EXPECT_TRUE(link.port_open()) << "closed while its reply was due";
  link.link_mode = LinkMode::serial;
  EXPECT_EQ(brought(read(0x300)), words_at(0x300));
}

// Over TCP an abandoned read's reply (interval 3000 ms) comes in two parts, 60 bytes at 1.5 s
// and the rest 2.5 s later: the write after it is not judged on that rest.
TEST_F(LateReplies, SplitAbandonedReplyBeforeAWrite) {
  sim::MeterSim& s = add_meter(0);
  use(s, LinkMode::network);
  sim::Fault split = on_read(sim::Fault::split, 0x100);
  split.first_delay_ms = 1500;
  split.split_at = 60;
  split.delay_ms = 2500;
  split.from_request = true;
  s.push_fault(split);
  abandon(s, 0x100, 3000, 100);
  const SetResult w = link.TX_set(2, 0, 0x80, 4.5, Profile{kInterval});
  EXPECT_TRUE(w) << status_name(w.status);
  EXPECT_FLOAT_EQ(s.page0_float(0x80), 4.5f);
}

// A read abandoned on port 1 leaves its reply due there; a read on port 2 does not wait for it
// and returns within its wire time (126 ms at 9600 baud) and 100 ms.
TEST_F(LateReplies, AnotherPortDoesNotWaitForTheFirstOnesReply) {
  sim::MeterSim& one = add_meter(9600);
  sim::MeterSim& two = add_meter(9600);
  use(one, LinkMode::serial, 9600);
  link.set_port_resolver([a = one.link_path(), b = two.link_path()](int n) {
    return n == 1 ? a : n == 2 ? b : QString();
  });
  one.push_fault(late(0x100, 2000));
  abandon(one, 0x100, 3000, 100);
  link.com_set[1] = 2;
  QElapsedTimer t;
  t.start();
  const SetResult r = read(0x200);
  const qint64 ms = t.elapsed();
  EXPECT_EQ(brought(r), words_at(0x200));
  EXPECT_LE(ms, wire_ms(kRequest + kReply, 9600) + 100) << "waited for port 1's reply";
  EXPECT_EQ(two.requests().size(), 1u);
}

// At 9600 baud one stray byte before a reply, paced like it: that reply is bad, and the retry,
// sent once the stray's rest has passed, gets its own.
TEST_F(LateReplies, StrayByteBeforeAReadsReply) {
  sim::MeterSim& s = add_meter(9600);
  use(s, LinkMode::serial, 9600);
  s.push_fault(on_read(sim::Fault::stray, 0x100));
  EXPECT_EQ(brought(read(0x100)), words_at(0x100));
  EXPECT_EQ(s.requests().size(), 2u);
}

// On a held port a stray byte before a write's echo spoils that write, and that write alone.
TEST_F(LateReplies, StrayByteBeforeAnEchoSpoilsOneWrite) {
  sim::MeterSim& s = add_meter(9600);
  use(s, LinkMode::serial, 9600);
  link.set_hold_port(true);
  s.push_fault(fault(sim::Fault::stray, 16));
  EXPECT_FALSE(link.TX_set(2, 0, 0x80, 1.5, Profile{kInterval}));
  for (int k = 1; k <= 4; ++k) {
    const SetResult w = link.TX_set(2, 0, uint8_t(0x80 + 2 * k), 1.5 + k, Profile{kInterval});
    EXPECT_TRUE(w) << "write " << k << ": " << status_name(w.status);
    EXPECT_FLOAT_EQ(s.page0_float(0x80 + 2 * k), 1.5f + k) << k;
  }
}

// A new connection to the same peer keeps the old one's reply due: its first read still waits
// for the reply abandoned on the old connection.
TEST_F(LateReplies, NewConnectionToTheSamePeerWaitsForTheOldOnesReply) {
  sim::MeterSim& s = add_meter(0);
  use(s, LinkMode::network);
  s.push_fault(late(0x100, 1300));
  abandon(s, 0x100, kInterval, 100);
  link.net_disconnect();
  ASSERT_TRUE(connect_socket(s.tcp_port()));
  EXPECT_EQ(brought(read(0x200)), words_at(0x200));
}

}  // namespace
