// The simulated meter against libmodbus's own client and raw frames on its pty and its TCP port.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "sim/register_map.h"
#include "sim/reply.h"
#include "tests/support/sim_fixture.h"

using testsupport::fault;
using testsupport::SimFixture;
using testsupport::SimModelFixture;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

QByteArray with_crc(QByteArray f) {
  sim::append_crc(f);
  return f;
}

QByteArray read_frame(int slave, int start, int count) {
  QByteArray f;
  for (int b : {slave, 3, start >> 8, start & 0xFF, count >> 8, count & 0xFF}) f.append(char(b));
  return with_crc(f);
}

const QByteArray kRead = read_frame(1, 0x1000, 2);                       // answered by kGood
const QByteArray kGood = with_crc(hex("010304" "0012" "3456"));
const QByteArray kPageWrite3 = with_crc(hex("01100000000204" "00000003"));  // page word 3
const QByteArray kPageEcho = with_crc(hex("011000000002"));

float to_float(uint16_t hi, uint16_t lo) {
  const uint32_t bits = (uint32_t(hi) << 16) | lo;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

qint64 monotonic_ms() {
  QElapsedTimer t;
  t.start();
  return t.msecsSinceReference();
}

struct Arrival {
  qint64 ms;  // after the send
  QByteArray bytes;
};

QByteArray joined(const std::vector<Arrival>& a) {
  QByteArray out;
  for (const Arrival& x : a) out += x.bytes;
  return out;
}

// The master's end of the pty or of a TCP connection, read and written as plain bytes.
class Wire {
 public:
  enum Kind { pty, tcp };

  Wire(Kind kind, const sim::MeterSim& meter) {
    if (kind == pty) {
      fd_ = open(qPrintable(meter.link_path()), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      termios t{};
      if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
      }
    } else {
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(uint16_t(meter.tcp_port()));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd_);
        fd_ = -1;
      }
      if (fd_ >= 0) fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
  }
  ~Wire() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  void send(const QByteArray& frame) {
    collect(1 << 20, 0);  // drop anything stale
    sent_.start();
    ASSERT_EQ(write(fd_, frame.constData(), size_t(frame.size())), frame.size());
  }

  // What arrives after the send until want bytes came or limit_ms passed.
  std::vector<Arrival> collect(int want, int limit_ms) {
    std::vector<Arrival> out;
    int have = 0;
    QElapsedTimer t;
    t.start();
    while (have < want) {
      pollfd p{fd_, POLLIN, 0};
      const int left = limit_ms - int(t.elapsed());
      if (poll(&p, 1, std::max(left, 0)) <= 0) break;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      out.push_back({sent_.isValid() ? sent_.elapsed() : 0, QByteArray(buf, int(n))});
      have += int(n);
    }
    return out;
  }

  QByteArray exchange(const QByteArray& frame, int want, int limit_ms = 1000) {
    send(frame);
    return joined(collect(want, limit_ms));
  }

 private:
  int fd_ = -1;
  QElapsedTimer sent_;
};

// libmodbus's RTU client on the simulator's pty link.
class Client {
 public:
  explicit Client(const sim::MeterSim& meter, int slave = 1) {
    ctx_ = modbus_new_rtu(qPrintable(meter.link_path()), 115200, 'N', 8, 1);
    if (ctx_ && modbus_set_slave(ctx_, slave) == 0 && modbus_connect(ctx_) == 0) {
      connected_ = true;
      modbus_set_response_timeout(ctx_, 1, 0);
    }
  }
  ~Client() {
    if (connected_) modbus_close(ctx_);
    if (ctx_) modbus_free(ctx_);
  }
  bool ok() const { return connected_; }
  std::vector<uint16_t> read(int start, int count) {
    std::vector<uint16_t> r(static_cast<size_t>(count));
    if (modbus_read_registers(ctx_, start, count, r.data()) != count) return {};
    return r;
  }
  bool write(int start, std::vector<uint16_t> words) {
    return modbus_write_registers(ctx_, start, int(words.size()), words.data()) == int(words.size());
  }
  std::vector<float> floats(int start, int count) {
    const std::vector<uint16_t> w = read(start, 2 * count);
    std::vector<float> out;
    for (size_t k = 0; k + 1 < w.size(); k += 2) out.push_back(to_float(w[k], w[k + 1]));
    return out;
  }

 private:
  modbus_t* ctx_ = nullptr;
  bool connected_ = false;
};

// --- live values -------------------------------------------------------------------------

class LiveBlock : public SimModelFixture {};

TEST_P(LiveBlock, ReadsPlausibleMainsValues) {
  Client c(meter());
  ASSERT_TRUE(c.ok());
  const bool tessra = GetParam() == sim::Model::tessra;
  const std::vector<int> starts = tessra ? std::vector<int>{0x100, 0x160, 0x1C0, 0x220} : std::vector<int>{0x100};
  for (int start : starts) {
    const std::vector<float> v = c.floats(start, tessra ? 26 : 27);
    ASSERT_EQ(v.size(), tessra ? 26u : 27u) << start;
    EXPECT_NEAR(v[0], 230, 5) << "voltage";
    EXPECT_GT(v[1], 4) << "current";
    EXPECT_LT(v[1], 6);
    EXPECT_GT(v[5], 0.9) << "power factor";
    EXPECT_LE(v[5], 1.0);
    const double phases = start == 0x220 ? 3 : 1;  // the fourth block adds up its phases' powers
    EXPECT_NEAR(v[2], phases * v[0] * v[1] * v[5], 0.03 * v[2]) << "active power";
    EXPECT_NEAR(v[4], phases * v[0] * v[1], 0.03 * v[4]) << "apparent power";
    EXPECT_NEAR(v[7], 50, 0.1) << "frequency";
    EXPECT_NEAR(v[9], v[0] * std::sqrt(2.0), 5) << "voltage peak";
    EXPECT_GT(v[21], 1000) << "energy";
    EXPECT_NEAR(v[20], v[21] + v[22], 0.01) << "total energy";
  }
}

INSTANTIATE_TEST_SUITE_P(Models, LiveBlock, ::testing::ValuesIn(testsupport::all_models()),
                         testsupport::model_param_name);

class MovingMeter : public SimFixture {
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.live_motion = true;
    return o;
  }
};

TEST_F(MovingMeter, LiveValuesWanderAndEnergyRises) {
  Client c(meter());
  ASSERT_TRUE(c.ok());
  const std::vector<float> a = c.floats(0x100, 27);
  usleep(300 * 1000);
  const std::vector<float> b = c.floats(0x100, 27);
  ASSERT_EQ(a.size(), 27u);
  ASSERT_EQ(b.size(), 27u);
  EXPECT_NE(a[0], b[0]);
  EXPECT_NEAR(b[0], 230, 5);
  EXPECT_GT(b[21], a[21]) << "positive active energy";
  EXPECT_GT(b[19], a[19]) << "integration time";
}

// --- page word --------------------------------------------------------------------------

TEST_F(SimFixture, PageWordReadsBackItsPage) {
  Client c(meter());
  ASSERT_TRUE(c.ok());
  struct Case {
    uint32_t page_word;
    std::vector<uint16_t> read_back;
  };
  for (const Case& k : std::vector<Case>{{3, {0, 3}}, {0x80000000u, {0x8000, 0}}, {0x40000000u, {0x4000, 0}}, {0, {0, 0}}}) {
    ASSERT_TRUE(c.write(0, {uint16_t(k.page_word >> 16), uint16_t(k.page_word)})) << k.page_word;
    EXPECT_EQ(c.read(0, 2), k.read_back) << k.page_word;
    EXPECT_EQ(meter().page_word(), k.page_word);
  }
}

TEST_F(SimFixture, PageWordSelectsTheTablesShown) {
  sim::RegTable record;
  record.name = "page 3";
  record.base = 2;
  record.words = {0, 3, 0, 10};
  record.shown = [](uint32_t page) { return page == 3; };
  meter().add_table(record);
  meter().set_float(0x100, 231.5f);
  Client c(meter());
  ASSERT_TRUE(c.ok());

  EXPECT_EQ(c.floats(0x100, 1), std::vector<float>{231.5f}) << "live page";
  EXPECT_EQ(c.read(2, 4), (std::vector<uint16_t>{0, 0, 0, 0}));
  ASSERT_TRUE(c.write(0, {0, 3}));
  EXPECT_EQ(c.read(2, 4), record.words);
  EXPECT_EQ(c.read(0x100, 2), (std::vector<uint16_t>{0, 0})) << "the live block is hidden";
  ASSERT_TRUE(c.write(0, {0x8000, 0}));  // flag bits: page 0 again
  EXPECT_EQ(c.floats(0x100, 1), std::vector<float>{231.5f});
}

TEST_F(SimFixture, WritesLandInTheRegisters) {
  Client c(meter());
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(c.write(0x200, {0x4120, 0x0000}));
  EXPECT_EQ(meter().reg(0x200), 0x4120);
  EXPECT_EQ(c.floats(0x200, 1), std::vector<float>{10.0f});

  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  const QByteArray single = with_crc(hex("0110008000010212" "34"));  // one 16-bit register
  ASSERT_EQ(single.size(), 11);
  EXPECT_EQ(w.exchange(single, 8), with_crc(hex("011000800001")));
  EXPECT_EQ(meter().reg(0x80), 0x1234);
}

// --- faults on the wire -----------------------------------------------------------------

class Faults : public SimFixture, public ::testing::WithParamInterface<Wire::Kind> {
 protected:
  void SetUp() override {
    SimFixture::SetUp();
    meter().set_reg(0x1000, 0x0012);
    meter().set_reg(0x1001, 0x3456);
    wire = std::make_unique<Wire>(GetParam(), meter());
    ASSERT_TRUE(wire->ok());
  }
  // After a fault has had its turns the meter answers normally again.
  void expect_normal_answer(const std::string& what) {
    EXPECT_EQ(wire->exchange(kRead, 9), kGood) << what;
  }
  std::unique_ptr<Wire> wire;
};

TEST_P(Faults, EachKindShowsOnTheWire) {
  struct Case {
    std::string name;
    sim::Fault f;
    int want;  // bytes to wait for (within 250 ms)
    std::function<void(const std::vector<Arrival>&)> check;
  };
  sim::Fault trunc = fault(sim::Fault::truncate, 0);
  trunc.bytes = 5;
  sim::Fault extra = fault(sim::Fault::extra_bytes, 0);
  extra.bytes = 3;
  const sim::Fault late = fault(sim::Fault::delay, 0, 1, 150);
  sim::Fault split = fault(sim::Fault::split, 0, 1, 150);
  split.split_at = 4;
  sim::Fault exc = fault(sim::Fault::exception, 0);
  exc.exception_code = 2;
  const std::vector<Case> cases{
      {"none", {}, 9, [](const auto& a) { EXPECT_EQ(joined(a), kGood); }},
      {"silence", fault(sim::Fault::silence, 0), 1, [](const auto& a) { EXPECT_TRUE(a.empty()); }},
      {"bad crc", fault(sim::Fault::bad_crc, 0), 9,
       [](const auto& a) {
         const QByteArray r = joined(a);
         ASSERT_EQ(r.size(), 9);
         EXPECT_EQ(r.left(7), kGood.left(7));
         EXPECT_FALSE(sim::crc_ok(r));
       }},
      {"truncate", trunc, 9, [](const auto& a) { EXPECT_EQ(joined(a), kGood.left(5)); }},
      {"extra bytes", extra, 12,
       [](const auto& a) {
         const QByteArray r = joined(a);
         EXPECT_EQ(r.size(), 12);
         EXPECT_EQ(r.left(9), kGood);
         EXPECT_FALSE(sim::crc_ok(r)) << "whole length";
       }},
      {"delay", late, 9,
       [](const auto& a) {
         ASSERT_FALSE(a.empty());
         EXPECT_GE(a.front().ms, 140);
         EXPECT_EQ(joined(a), kGood);
       }},
      {"split", split, 9,
       [](const auto& a) {
         ASSERT_GE(a.size(), 2u);
         EXPECT_EQ(a.front().bytes, kGood.left(4));
         EXPECT_LT(a.front().ms, 100);
         EXPECT_GE(a[1].ms - a.front().ms, 100);
         EXPECT_EQ(joined(a), kGood);
       }},
      {"exception", exc, 5,
       [](const auto& a) { EXPECT_EQ(joined(a), with_crc(hex("018302"))); }},
  };
  for (const Case& c : cases) {
    if (c.f.kind != sim::Fault::none) meter().push_fault(c.f);
    wire->send(kRead);
    c.check(wire->collect(c.want, 250));
    expect_normal_answer(c.name);
  }
}

TEST_P(Faults, FailKTimesThenAnswer) {
  meter().push_fault(fault(sim::Fault::silence, 0, 2));
  meter().push_fault(fault(sim::Fault::bad_crc, 0, 1));
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(wire->exchange(kRead, 1, 150).isEmpty()) << k;
  EXPECT_FALSE(sim::crc_ok(wire->exchange(kRead, 9)));
  expect_normal_answer("after the faults");
}

TEST_P(Faults, FunctionFilterPassesOtherRequests) {
  meter().push_fault(fault(sim::Fault::silence, 16));
  expect_normal_answer("a read passes a write fault");
  EXPECT_TRUE(wire->exchange(kPageWrite3, 1, 150).isEmpty());
}

TEST_P(Faults, StuckPageEchoesButKeepsThePage) {
  meter().push_fault(fault(sim::Fault::stuck_page, 0));
  expect_normal_answer("reads are not page writes");
  EXPECT_EQ(wire->exchange(kPageWrite3, 8), kPageEcho);
  EXPECT_EQ(wire->exchange(read_frame(1, 0, 2), 9), with_crc(hex("010304" "0000" "0000")));
  EXPECT_EQ(wire->exchange(kPageWrite3, 8), kPageEcho);
  EXPECT_EQ(wire->exchange(read_frame(1, 0, 2), 9), with_crc(hex("010304" "0000" "0003")));
}

TEST_P(Faults, LongBlockReply) {
  meter().set_reg(6, 0xABCD);
  meter().set_reg(6 + 1679, 0x1357);
  const QByteArray r = wire->exchange(read_frame(1, 6, 1680), 3365, 3000);
  ASSERT_EQ(r.size(), 3365);
  EXPECT_EQ(r.left(3), hex("010320"));  // byte count: the low byte of 3360
  EXPECT_EQ(r.mid(3, 2), hex("abcd"));
  EXPECT_EQ(r.mid(3 + 2 * 1679, 2), hex("1357"));
  EXPECT_TRUE(sim::crc_ok(r));
}

TEST_P(Faults, OtherSlaveGetsNoAnswerAndTheNextRequestDoes) {
  EXPECT_TRUE(wire->exchange(read_frame(2, 0x1000, 2), 1, 150).isEmpty());
  expect_normal_answer("after a frame for slave 2");
  EXPECT_TRUE(wire->exchange(with_crc(hex("02100000000204" "00000003")), 1, 150).isEmpty());
  expect_normal_answer("after a write for slave 2");
  EXPECT_EQ(meter().page_word(), 0u);
}

TEST_P(Faults, BrokenRequestsGetNoAnswer) {
  QByteArray bad = kRead;
  bad[7] = char(bad[7] ^ 0x01);
  EXPECT_TRUE(wire->exchange(bad, 1, 150).isEmpty()) << "bad CRC";
  EXPECT_EQ(wire->exchange(with_crc(hex("010410000002")), 5), with_crc(hex("018401"))) << "function 4";
  EXPECT_EQ(wire->exchange(read_frame(1, 0xFFFF, 2), 5), with_crc(hex("018302"))) << "past the map";
  expect_normal_answer("after them");
}

INSTANTIATE_TEST_SUITE_P(Transports, Faults, ::testing::Values(Wire::pty, Wire::tcp),
                         [](const auto& info) { return info.param == Wire::pty ? "pty" : "tcp"; });

// --- pacing -----------------------------------------------------------------------------

class PacedMeter : public SimFixture {
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.baud = 115200;
    return o;
  }
};

TEST_F(PacedMeter, LongBlockTakesItsWireTime) {
  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  w.send(read_frame(1, 6, 1680));
  const std::vector<Arrival> a = w.collect(3365, 3000);
  const double wire_ms = 3365 * 10 * 1000.0 / 115200;  // 292 ms
  ASSERT_EQ(joined(a).size(), 3365);
  EXPECT_GE(a.back().ms, wire_ms - 5);
  EXPECT_LT(a.back().ms, wire_ms + 200);
  EXPECT_LT(a.front().ms, 100) << "bytes flow from the start";
}

// --- request log ------------------------------------------------------------------------

TEST_F(SimFixture, RequestLogHoldsEveryFrame) {
  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  const qint64 before = monotonic_ms();
  w.exchange(kRead, 9);
  w.exchange(kPageWrite3, 8);
  w.exchange(read_frame(2, 0x100, 54), 1, 100);
  const qint64 after = monotonic_ms();

  const std::vector<sim::Request> log = meter().requests();
  ASSERT_EQ(log.size(), 3u);
  struct Expected {
    QByteArray frame;
    int slave, function, start, count;
  };
  const std::vector<Expected> expected{{kRead, 1, 3, 0x1000, 2},
                                       {kPageWrite3, 1, 16, 0, 2},
                                       {read_frame(2, 0x100, 54), 2, 3, 0x100, 54}};
  for (size_t k = 0; k < log.size(); ++k) {
    EXPECT_EQ(log[k].frame, expected[k].frame) << k;
    EXPECT_EQ(log[k].slave, expected[k].slave) << k;
    EXPECT_EQ(log[k].function, expected[k].function) << k;
    EXPECT_EQ(log[k].start, expected[k].start) << k;
    EXPECT_EQ(log[k].count, expected[k].count) << k;
    EXPECT_GE(log[k].t_ms, k ? log[k - 1].t_ms : before) << k;
    EXPECT_LE(log[k].t_ms, after) << k;
  }
  meter().clear_requests();
  EXPECT_TRUE(meter().requests().empty());
}

// --- life cycle -------------------------------------------------------------------------

// socat processes whose parent is this test process.
int socat_children() {
  int n = 0;
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray s = stat.readAll();
    const qsizetype close_paren = s.lastIndexOf(')');
    if (close_paren < 0 || !s.mid(s.indexOf('(') + 1).startsWith("socat)")) continue;
    const QList<QByteArray> rest = s.mid(close_paren + 2).split(' ');
    if (rest.size() > 1 && rest[1].toInt() == getpid()) ++n;
  }
  return n;
}

int open_fds() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

TEST(SimLifeCycle, StartsQuicklyAndLeavesNothingBehind) {
  const int cycles = 8;
  const int fds = open_fds();
  QElapsedTimer t;
  qint64 total_ms = 0;
  for (int k = 0; k < cycles; ++k) {
    sim::MeterSim m(testsupport::sim_options());
    t.start();
    QString error;
    ASSERT_TRUE(m.start(&error)) << error.toStdString();
    total_ms += t.elapsed();
    Wire w(k % 2 ? Wire::tcp : Wire::pty, m);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.exchange(read_frame(1, 0, 2), 9).size(), 9) << k;
    const QString link = m.link_path();
    m.stop();
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << k;
    EXPECT_FALSE(QFileInfo(QFileInfo(link).path()).exists()) << "temporary folder removed";
  }
  EXPECT_LT(total_ms / cycles, 300);
  EXPECT_EQ(socat_children(), 0);
  EXPECT_EQ(open_fds(), fds);
}

TEST(SimLifeCycle, GivenLinkPathAndRestart) {
  const QString link = QDir::tempPath() + QString("/meter-sim-test-%1").arg(getpid());
  sim::Options o;
  o.link_path = link;
  sim::MeterSim m(o);
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(m.start());
    EXPECT_EQ(m.link_path(), link);
    EXPECT_EQ(m.tcp_port(), -1);
    Wire w(Wire::pty, m);
    EXPECT_EQ(w.exchange(read_frame(1, 0, 2), 9).size(), 9) << k;
    m.stop();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
  }
  o.link_path = link + ",exec=sh";
  sim::MeterSim odd(o);
  QString error;
  EXPECT_FALSE(odd.start(&error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(SimFixture, TcpClientsMayReconnect) {
  for (int k = 0; k < 5; ++k) {
    Wire w(Wire::tcp, meter());
    ASSERT_TRUE(w.ok()) << k;
    EXPECT_EQ(w.exchange(read_frame(1, 0, 2), 9).size(), 9) << k;
  }
}

}  // namespace
