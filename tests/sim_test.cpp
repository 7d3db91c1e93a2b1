// The simulated meter against libmodbus's own client and raw frames on its pty and its TCP port.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "sim/register_map.h"
#include "sim/reply.h"
#include "sim/socat.h"
#include "tests/support/sim_fixture.h"

using testsupport::fault;
using testsupport::SimFixture;
using testsupport::SimModelFixture;

namespace {

// Decodes a hex literal into raw frame bytes; adjacent string literals are joined first, so
// "010304" "0012" "3456" is one frame.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// Takes the frame by value, so the caller's bytes stay as they were; the result is the frame with
// the two CRC bytes from sim::append_crc after it. For example, a 7-byte read reply becomes the
// 9-byte kGood.
QByteArray with_crc(QByteArray f) {
  sim::append_crc(f);
  return f;
}

// Builds a Modbus function-3 request as slave, 3, start high and low, count high and low, then the
// CRC, always 8 bytes. For example, read_frame(1, 0x1000, 2) gives 01 03 10 00 00 02 and the CRC.
// char(b) keeps only the low byte of each value.
QByteArray read_frame(int slave, int start, int count) {
  QByteArray f;
  for (int b : {slave, 3, start >> 8, start & 0xFF, count >> 8, count & 0xFF}) f.append(char(b));
  return with_crc(f);
}

// kRead asks for registers 0x1000 and 0x1001. The Faults fixture and SlowLine store 0x0012 and
// 0x3456 there, so the normal reply is kGood: slave 1, function 3, byte count 4, the two words and
// the CRC, 9 bytes.
const QByteArray kRead = read_frame(1, 0x1000, 2);                       // answered by kGood
const QByteArray kGood = with_crc(hex("010304" "0012" "3456"));
// A function-16 write of two registers at register 0 with byte count 4 and value 0x00000003.
// kPageEcho is the normal 8-byte answer to it: the request's first six bytes with a new CRC.
const QByteArray kPageWrite3 = with_crc(hex("01100000000204" "00000003"));  // page word 3
const QByteArray kPageEcho = with_crc(hex("011000000002"));

// Joins two registers high word first and reinterprets the 32 bits as an IEEE float through
// memcpy. For example, 0x4120 and 0x0000 give 10.0f.
float to_float(uint16_t hi, uint16_t lo) {
  const uint32_t bits = (uint32_t(hi) << 16) | lo;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// A freshly started timer's msecsSinceReference is the current monotonic clock reading in ms. That
// makes the value comparable with Wire::sent_at and with the t_ms times in the meter's request
// log.
qint64 monotonic_ms() {
  QElapsedTimer t;
  t.start();
  return t.msecsSinceReference();
}

// One chunk returned by a single read() of the master's end.
struct Arrival {
  qint64 ms;  // after the send
  QByteArray bytes;
};

// Concatenates the chunks in arrival order, giving the bytes as the master saw them.
QByteArray joined(const std::vector<Arrival>& a) {
  QByteArray out;
  for (const Arrival& x : a) out += x.bytes;
  return out;
}

// When the byte at `index` of what came arrived (-1: it did not).
qint64 arrival_of(const std::vector<Arrival>& a, qsizetype index) {
  // Walks the chunks and adds up their sizes until the running total passes index. For example,
  // with chunks of 4 and 5 bytes, index 4 falls in the second chunk and its ms is returned.
  qsizetype seen = 0;
  for (const Arrival& x : a) {
    seen += x.bytes.size();
    if (seen > index) return x.ms;
  }
  return -1;
}

// The master's end of the pty or of a TCP connection, read and written as plain bytes.
class Wire {
 public:
  // pty opens the simulator's serial link; tcp connects to its TCP port on the loopback address.
  enum Kind { pty, tcp };

  // The pty is opened non-blocking and without becoming a controlling terminal, then switched to
  // raw mode so that every byte value passes unchanged and nothing is echoed. If tcgetattr fails,
  // the modes stay untouched. The socket connects while blocking and only then turns non-blocking.
  // A failed open or connect leaves fd_ at -1, which ok() reports.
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
  // Closes only a descriptor that was actually obtained.
  ~Wire() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  // Reads the monotonic instant of the last send(). The timer is invalid until send() has been
  // called once.
  qint64 sent_at() const { return sent_.msecsSinceReference(); }  // monotonic, as the request log

  // First drains with a zero time limit. poll then returns at once when nothing is pending, so
  // only bytes already waiting are read, and the large want keeps the loop going while any remain.
  // Restarting sent_ afterwards makes every Arrival.ms count from this frame. The ASSERT leaves
  // only this method on a short write.
  void send(const QByteArray& frame) {
    collect(1 << 20, 0);  // drop anything stale
    sent_.start();
    ASSERT_EQ(write(fd_, frame.constData(), size_t(frame.size())), frame.size());
  }

  // A further request while replies may still be on their way: nothing is dropped.
  void send_more(const QByteArray& frame) {
    // Neither drains nor restarts sent_, so later arrivals keep counting from the previous send().
    ASSERT_EQ(write(fd_, frame.constData(), size_t(frame.size())), frame.size());
  }

  // What arrives after the send until want bytes came or limit_ms passed.
  std::vector<Arrival> collect(int want, int limit_ms) {
    // Each pass waits at most for the time left, then reads whatever is there, up to 4096 bytes.
    // The loop ends once want bytes have come, on timeout, or on a failed or empty read. The last
    // chunk can overshoot want.
    std::vector<Arrival> out;
    int have = 0;
    QElapsedTimer t;
    t.start();
    while (have < want) {
      pollfd p{fd_, POLLIN, 0};
      // Once the time limit has passed, left is negative and is clamped to 0, so poll only checks
      // for bytes already waiting.
      const int left = limit_ms - int(t.elapsed());
      if (poll(&p, 1, std::max(left, 0)) <= 0) break;
      char buf[4096];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      // The time stamp is taken when read() returns, so bytes that reached the buffer together
      // share one stamp. Without any send() it is 0.
      out.push_back({sent_.isValid() ? sent_.elapsed() : 0, QByteArray(buf, int(n))});
      have += int(n);
    }
    return out;
  }

  // send() followed by collect(), flattened to bytes. The default one-second limit covers a normal
  // reply.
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
  // Opens libmodbus's RTU context on the link path and addresses the given slave. The one-second
  // response timeout is set only after the connection succeeds. Any failed step leaves connected_
  // false, and ok() reports that.
  explicit Client(const sim::MeterSim& meter, int slave = 1) {
    ctx_ = modbus_new_rtu(qPrintable(meter.link_path()), 115200, 'N', 8, 1);
    if (ctx_ && modbus_set_slave(ctx_, slave) == 0 && modbus_connect(ctx_) == 0) {
      connected_ = true;
      modbus_set_response_timeout(ctx_, 1, 0);
    }
  }
  // modbus_close runs only after a successful connect, while modbus_free releases any context that
  // was created.
  ~Client() {
    if (connected_) modbus_close(ctx_);
    if (ctx_) modbus_free(ctx_);
  }
  bool ok() const { return connected_; }
  // Returns an empty vector unless libmodbus read exactly count registers, so callers can compare
  // with the expected words directly.
  std::vector<uint16_t> read(int start, int count) {
    std::vector<uint16_t> r(static_cast<size_t>(count));
    if (modbus_read_registers(ctx_, start, count, r.data()) != count) return {};
    return r;
  }
  // Writes with function 16 and reports success only when libmodbus confirms every word.
  bool write(int start, std::vector<uint16_t> words) {
    return modbus_write_registers(ctx_, start, int(words.size()), words.data()) == int(words.size());
  }
  // Reads 2·count registers and pairs them high word first. A failed read gives an empty vector,
  // so size checks catch it.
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

// tessra exposes four live blocks 0x60 registers apart with 26 floats each; the other models have
// one block of 27. Indexes: 0 voltage, 1 current, 2 active power, 4 apparent power, 5 power
// factor, 7 frequency, 9 voltage peak, 20 to 22 energies. The power check allows 3 %: 230 V, 5 A
// and power factor 0.95 give 1092.5 W with about 33 W of tolerance.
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
    // A sine's peak is the RMS value times √2, for example about 325 V for 230 V.
    EXPECT_NEAR(v[9], v[0] * std::sqrt(2.0), 5) << "voltage peak";
    EXPECT_GT(v[21], 1000) << "energy";
    // Index 20 must equal the sum of indexes 21 and 22.
    EXPECT_NEAR(v[20], v[21] + v[22], 0.01) << "total energy";
  }
}

// Runs the block checks once per model, with the model named in each test name.
INSTANTIATE_TEST_SUITE_P(Models, LiveBlock, ::testing::ValuesIn(testsupport::all_models()),
                         testsupport::model_param_name);

// Turns live_motion on so the values change between reads; the other fixtures keep them still.
class MovingMeter : public SimFixture {
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.live_motion = true;
    return o;
  }
};

// Two reads 300 ms apart: the voltage has moved but stays near 230 V, and both the energy at index
// 21 and the value at index 19 have grown.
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
  // Each case writes a 32-bit page word as two registers, high word first, and reads registers 0
  // and 1 back. The read-back holds the same two halves, including the flag values 0x80000000 and
  // 0x40000000. The last case returns to page 0.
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
  // The added table covers registers 2 to 5 and is shown only while the page word is 3.
  sim::RegTable record;
  record.name = "page 3";
  record.base = 2;
  record.words = {0, 3, 0, 10};
  record.shown = [](uint32_t page) { return page == 3; };
  meter().add_table(record);
  meter().set_float(0x100, 231.5f);
  Client c(meter());
  ASSERT_TRUE(c.ok());

  // On page 0 the live float reads back as written, and registers 2 to 5 differ from the table's
  // words, so the switch to page 3 can be seen.
  EXPECT_EQ(c.floats(0x100, 1), std::vector<float>{231.5f}) << "live page";
  const std::vector<uint16_t> page0 = c.read(2, 4);  // the identity text there
  ASSERT_EQ(page0.size(), 4u);
  EXPECT_NE(page0, record.words);
  ASSERT_TRUE(c.write(0, {0, 3}));
  EXPECT_EQ(c.read(2, 4), record.words);
  // On page 3 the live registers at 0x100 read as zeros.
  EXPECT_EQ(c.read(0x100, 2), (std::vector<uint16_t>{0, 0})) << "the live block is hidden";
  ASSERT_TRUE(c.write(0, {0x8000, 0}));  // flag bits: page 0 again
  EXPECT_EQ(c.floats(0x100, 1), std::vector<float>{231.5f});
  EXPECT_EQ(c.read(2, 4), page0);
}

// 0x4120 0x0000 is 10.0f in IEEE form. The write must land in meter().reg and read back as that
// float.
TEST_F(SimFixture, WritesLandInTheRegisters) {
  Client c(meter());
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(c.write(0x200, {0x4120, 0x0000}));
  EXPECT_EQ(meter().reg(0x200), 0x4120);
  EXPECT_EQ(c.floats(0x200, 1), std::vector<float>{10.0f});

  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  // A function-16 frame for one register: 6 header bytes, byte count 2, two data bytes and the
  // CRC, 11 bytes in all. The 8-byte reply echoes the first six bytes with a new CRC.
  const QByteArray single = with_crc(hex("0110008000010212" "34"));  // one 16-bit register
  ASSERT_EQ(single.size(), 11);
  EXPECT_EQ(w.exchange(single, 8), with_crc(hex("011000800001")));
  EXPECT_EQ(meter().reg(0x80), 0x1234);
}

// --- faults on the wire -----------------------------------------------------------------

class Faults : public SimFixture, public ::testing::WithParamInterface<Wire::Kind> {
 protected:
  // Stores the two words that kGood carries, then opens the master's end of the transport under
  // test. A failed open stops the test here, before the body runs.
  void SetUp() override {
    SimFixture::SetUp();
    meter().set_reg(0x1000, 0x0012);
    meter().set_reg(0x1001, 0x3456);
    wire = std::make_unique<Wire>(GetParam(), meter());
    ASSERT_TRUE(wire->ok());
  }
  // After a fault has had its turns the meter answers normally again.
  void expect_normal_answer(const std::string& what) {
    // send() drains whatever an earlier fault left on the line, so only this request's reply is
    // compared.
    EXPECT_EQ(wire->exchange(kRead, 9), kGood) << what;
  }
  std::unique_ptr<Wire> wire;
};

TEST_P(Faults, EachKindShowsOnTheWire) {
  // want is the byte count collect() waits for. When fewer bytes come, as with silence, truncate
  // or trickle, collect runs to its 250 ms limit and check sees what arrived by then.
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
  // The fourth argument to fault() is the delay in ms; the arrival checks below allow 10 ms of
  // slack for 150 ms and 2 ms for the 80 ms first delay.
  const sim::Fault late = fault(sim::Fault::delay, 0, 1, 150);
  sim::Fault split = fault(sim::Fault::split, 0, 1, 150);
  split.split_at = 4;
  sim::Fault exc = fault(sim::Fault::exception, 0);
  exc.exception_code = 2;
  // trickle sends the reply one byte at a time, 20 ms apart. Within 250 ms, 8 of the 9 bytes must
  // come, spread over at least 100 ms.
  const sim::Fault trickle = fault(sim::Fault::trickle, 0, 1, 20);
  sim::Fault split_later = fault(sim::Fault::split, 0, 1, 120);
  split_later.split_at = 4;
  split_later.first_delay_ms = 80;
  sim::Fault stray = fault(sim::Fault::stray, 0);
  stray.bytes = 2;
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
      {"split after a first delay", split_later, 9,
       [](const auto& a) {
         ASSERT_GE(a.size(), 2u);
         EXPECT_EQ(a.front().bytes, kGood.left(4));
         EXPECT_GE(a.front().ms, 78);
         EXPECT_GE(a[1].ms - a.front().ms, 100) << "the gap counts from the first piece";
         EXPECT_EQ(joined(a), kGood);
       }},
      {"stray", stray, 11, [](const auto& a) { EXPECT_EQ(joined(a), QByteArray(2, char(0xFF)) + kGood); }},
      {"exception", exc, 5,
       [](const auto& a) { EXPECT_EQ(joined(a), with_crc(hex("018302"))); }},
      {"trickle", trickle, 9,
       [](const auto& a) {
         EXPECT_EQ(joined(a), kGood.left(8)) << "byte by byte, never the last";
         ASSERT_GE(a.size(), 4u);
         EXPECT_GE(a.back().ms - a.front().ms, 100);
       }},
  };
  // The "none" case pushes nothing. Each case ends with a normal exchange, which proves the fault
  // is used up after its one turn and that leftover bytes do not reach the next case. An ASSERT
  // inside a check lambda returns only from that lambda.
  for (const Case& c : cases) {
    if (c.f.kind != sim::Fault::none) meter().push_fault(c.f);
    wire->send(kRead);
    c.check(wire->collect(c.want, 250));
    expect_normal_answer(c.name);
  }
}

TEST_P(Faults, FailKTimesThenAnswer) {
  // Faults apply in the order pushed: silence for two requests, then one bad CRC, then normal
  // replies. Silent exchanges wait only 150 ms.
  meter().push_fault(fault(sim::Fault::silence, 0, 2));
  meter().push_fault(fault(sim::Fault::bad_crc, 0, 1));
  for (int k = 0; k < 2; ++k) EXPECT_TRUE(wire->exchange(kRead, 1, 150).isEmpty()) << k;
  EXPECT_FALSE(sim::crc_ok(wire->exchange(kRead, 9)));
  expect_normal_answer("after the faults");
}

TEST_P(Faults, FunctionFilterPassesOtherRequests) {
  // A fault for function 16 leaves the read alone and silences only the page write.
  meter().push_fault(fault(sim::Fault::silence, 16));
  expect_normal_answer("a read passes a write fault");
  EXPECT_TRUE(wire->exchange(kPageWrite3, 1, 150).isEmpty());
}

TEST_P(Faults, StuckPageEchoesButKeepsThePage) {
  // stuck_page leaves reads alone. The first page write is echoed as usual, but page 0 stays
  // selected. The second write, after the fault's single turn, takes effect and reads back as 3.
  meter().push_fault(fault(sim::Fault::stuck_page, 0));
  expect_normal_answer("reads are not page writes");
  EXPECT_EQ(wire->exchange(kPageWrite3, 8), kPageEcho);
  EXPECT_EQ(wire->exchange(read_frame(1, 0, 2), 9), with_crc(hex("010304" "0000" "0000")));
  EXPECT_EQ(wire->exchange(kPageWrite3, 8), kPageEcho);
  EXPECT_EQ(wire->exchange(read_frame(1, 0, 2), 9), with_crc(hex("010304" "0000" "0003")));
}

TEST_P(Faults, LongBlockReply) {
  // 1680 registers come back as 3360 data bytes, more than the one-byte count can hold, so the
  // frame is 3 + 3360 + 2 = 3365 bytes. Its first and last registers and its CRC are checked, with
  // 3 s to arrive.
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
  // Frames for slave 2 get no answer, and the write to slave 2 leaves the page word at 0. The next
  // request for slave 1 is answered normally each time.
  EXPECT_TRUE(wire->exchange(read_frame(2, 0x1000, 2), 1, 150).isEmpty());
  expect_normal_answer("after a frame for slave 2");
  EXPECT_TRUE(wire->exchange(with_crc(hex("02100000000204" "00000003")), 1, 150).isEmpty());
  expect_normal_answer("after a write for slave 2");
  EXPECT_EQ(meter().page_word(), 0u);
}

TEST_P(Faults, BrokenRequestsGetNoAnswer) {
  // Flipping the low bit of byte 7, the second CRC byte, makes the request fail its CRC check.
  // Function 4 gets the 5-byte exception 0x84 with code 1, and a start of 0xFFFF gets exception
  // 0x83 with code 2.
  QByteArray bad = kRead;
  bad[7] = char(bad[7] ^ 0x01);
  EXPECT_TRUE(wire->exchange(bad, 1, 150).isEmpty()) << "bad CRC";
  EXPECT_EQ(wire->exchange(with_crc(hex("010410000002")), 5), with_crc(hex("018401"))) << "function 4";
  EXPECT_EQ(wire->exchange(read_frame(1, 0xFFFF, 2), 5), with_crc(hex("018302"))) << "past the map";
  expect_normal_answer("after them");
}

// Every Faults test runs on both the pty and the TCP connection, named "pty" and "tcp".
INSTANTIATE_TEST_SUITE_P(Transports, Faults, ::testing::Values(Wire::pty, Wire::tcp),
                         [](const auto& info) { return info.param == Wire::pty ? "pty" : "tcp"; });

// --- the meter's register map -----------------------------------------------------------

// A master on raw frames for slave 1: blocks longer than Modbus allows, and writes of any
// number of registers (one register: the 11-byte frame).
class Master {
 public:
  // Uses the pty unless told otherwise.
  explicit Master(const sim::MeterSim& m, Wire::Kind kind = Wire::pty) : wire_(kind, m) {}
  bool ok() const { return wire_.ok(); }

  // Expects 2·count + 5 bytes, 3 s for long blocks, and returns an empty vector on a short reply
  // or a bad CRC. The byte-count byte is skipped and the words are decoded big-endian from offset
  // 3, so blocks beyond what one count byte allows still decode.
  std::vector<uint16_t> read(int start, int count) {
    const QByteArray r = wire_.exchange(read_frame(1, start, count), 2 * count + 5, 3000);
    if (r.size() != 2 * count + 5 || !sim::crc_ok(r)) return {};
    std::vector<uint16_t> w(size_t(count), 0);
    for (int k = 0; k < count; ++k) w[size_t(k)] = uint16_t((uint8_t(r[3 + 2 * k]) << 8) | uint8_t(r[4 + 2 * k]));
    return w;
  }
  // The header is slave 1, function 16, register high and low, register count (high byte always
  // 0), byte count 2n, then each word high byte first. Success means the 8-byte reply equals the
  // first six request bytes with their CRC.
  bool write(int reg, const std::vector<uint16_t>& words) {
    const int n = int(words.size());
    QByteArray f;
    for (int b : {1, 16, reg >> 8, reg & 0xFF, 0, n, 2 * n}) f.append(char(b));
    for (uint16_t w : words) {
      f.append(char(w >> 8));
      f.append(char(w & 0xFF));
    }
    return wire_.exchange(with_crc(f), 8) == with_crc(f.left(6));
  }
  // Writes a 32-bit value as two registers, high word first.
  bool write_long(int reg, uint32_t v) { return write(reg, {uint16_t(v >> 16), uint16_t(v & 0xFFFF)}); }
  // Selects a page by writing the page word at register 0.
  bool select(uint32_t page_word) { return write_long(0, page_word); }

 private:
  Wire wire_;
};

// Joins two registers high word first. vector::at throws when at + 1 is past the end, for example
// on the empty result of a failed read.
uint32_t long_of(const std::vector<uint16_t>& w, size_t at) { return (uint32_t(w.at(at)) << 16) | w.at(at + 1); }

std::vector<float> floats_of(const std::vector<uint16_t>& w) {
  std::vector<float> out;
  for (size_t k = 0; k + 1 < w.size(); k += 2) out.push_back(to_float(w[k], w[k + 1]));
  return out;
}

// Reads four bytes at at as a big-endian 32-bit value.
uint32_t be32(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(b[at + i]);
  return v;
}

float be_float(const QByteArray& b, int at) {
  const uint32_t v = be32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Turns registers back into the byte stream the wire carried, high byte first.
QByteArray bytes_of(const std::vector<uint16_t>& w) {
  QByteArray out;
  for (uint16_t x : w) {
    out.append(char(x >> 8));
    out.append(char(x & 0xFF));
  }
  return out;
}

// A record's checksum word holds the sum of all bytes before it, each 0 to 255, no modulo.
bool checksum_ok(const QByteArray& record) {
  // The sum runs over every byte except the last four and is compared with the big-endian word
  // those four hold. For a 112-byte record, bytes 0 to 107 are summed and compared with be32 at
  // 108.
  uint32_t sum = 0;
  for (int i = 0; i < record.size() - 4; ++i) sum += uint8_t(record[i]);
  return sum == be32(record, int(record.size()) - 4);
}

// Registers of record page `page`: page_info (page number, N, L), then record k of the page
// from register 6 + k * L / 2; nothing after the stored records.
std::vector<uint16_t> page_image(const sim::MeterSim& m, uint32_t page, int start, int count) {
  // Registers 0 to 5 hold page, N and L as longs, high word at the even register: r = 3 gives the
  // low word of N. From register 6 on, k is the record within the page and j its index among all
  // records. Registers past the page's last slot or past the stored records read 0. The record's
  // bytes are fetched once for its run of registers. With L = 112, register 6 + 56·2 + 1 gives k =
  // 2 and bytes 2 and 3 of that record.
  const int n = m.records(), len = m.record_length(), per_page = m.records_per_page();
  const uint32_t info[3] = {page, uint32_t(n), uint32_t(len)};
  std::vector<uint16_t> out;
  int cached = -1;
  QByteArray rec;
  for (int r = start; r < start + count; ++r) {
    if (r < 6) {
      out.push_back(uint16_t(r % 2 ? info[r / 2] & 0xFFFF : info[r / 2] >> 16));
      continue;
    }
    const int k = (r - 6) / (len / 2);
    const int j = int(page - 1) * per_page + k;
    if (k >= per_page || j >= n) {
      out.push_back(0);
      continue;
    }
    if (j != cached) {
      rec = m.record_bytes(j);
      cached = j;
    }
    const int at = 2 * ((r - 6) % (len / 2));
    out.push_back(uint16_t((uint8_t(rec[at]) << 8) | uint8_t(rec[at + 1])));
  }
  return out;
}

// --- stored records ---------------------------------------------------------------------

TEST(SimRecords, PagesPresentTheRecordsAsTheFetchReadsThem) {
  // bytes is the expected record length, per_page the records on one page, and block the registers
  // read at once, as the fetch does. records_a_block = block·2/len: 3360/112 = 30 for 112-byte
  // records, 1 for 548 and 1732, and 3 for 424.
  struct Case {
    sim::Model model;
    int count, length;  // length 0: the model's own
    bool at_run_time;   // set_records after the start, else Options
    int bytes, per_page, block;
  };
  const std::vector<Case> cases{
      {sim::Model::velmar, 1500, 0, false, 112, 1170, 1680},
      {sim::Model::korvin, 300, 0, false, 548, 239, 274},
      {sim::Model::velmar, 240, 548, true, 548, 239, 274},
      {sim::Model::korvin, 1170, 112, true, 112, 1170, 1680},  // an exact page: page 2 is empty
      {sim::Model::tessra, 4, 0, false, 424, 309, 636},
      {sim::Model::tessra, 309, 0, false, 424, 309, 636},
      {sim::Model::tessra, 76, 1732, true, 1732, 75, 866},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(sim::model_name(c.model)) + " " + std::to_string(c.count);
    sim::Options o = testsupport::sim_options(c.model);
    // The record count comes either through Options before start or through set_records after it,
    // which can also change the length.
    if (!c.at_run_time) o.records = c.count;
    sim::MeterSim m(o);
    ASSERT_TRUE(m.start()) << name;
    if (c.at_run_time) ASSERT_TRUE(m.set_records(c.count, c.length)) << name;
    const int len = m.record_length();
    EXPECT_EQ(len, c.bytes) << name;
    EXPECT_EQ(m.records_per_page(), c.per_page) << name;
    Master w(m);
    ASSERT_TRUE(w.ok());

    const int records_a_block = c.block * 2 / len;
    const int blocks = c.per_page / records_a_block;
    // Walks one page past the full ones: 1500 records with 1170 per page give pages 1 and 2. With
    // exactly 1170 records, page 2 holds none.
    for (int page = 1; page <= c.count / c.per_page + 1; ++page) {
      ASSERT_TRUE(w.select(uint32_t(page))) << name;
      EXPECT_EQ(w.read(0, 6), (std::vector<uint16_t>{0, uint16_t(page), 0, uint16_t(c.count), 0, uint16_t(len)}))
          << name << " page_info of page " << page;
      // Clamping picks the block that holds the page's last record. For 1500 records, page 1 has
      // 1500 left, (1499)/30 = 49, clamped to block 38; page 2 has 330 left and gives block 10. An
      // empty page gives (-1)/30 = 0.
      const int left = c.count - (page - 1) * c.per_page;  // records from this page on
      const int last = std::clamp((left - 1) / records_a_block, 0, blocks - 1);
      // The first block, the block with the last stored record and the page's last block are
      // compared with page_image. Each record slot in them must pass its checksum or, past the
      // stored records, be all zeros.
      for (int b : {0, last, blocks - 1}) {
        const int start = 6 + c.block * b;
        const std::vector<uint16_t> got = w.read(start, c.block);
        ASSERT_EQ(got, page_image(m, uint32_t(page), start, c.block)) << name << " page " << page << " block " << b;
        const QByteArray bytes = bytes_of(got);
        for (int k = 0; k < records_a_block; ++k) {
          const int j = (page - 1) * c.per_page + b * records_a_block + k;
          const QByteArray rec = bytes.mid(k * len, len);
          if (j < c.count)
            EXPECT_TRUE(checksum_ok(rec)) << name << " record " << j;
          else
            EXPECT_EQ(rec, QByteArray(len, '\0')) << name << " past the stored records";
        }
      }
    }

    // Field offsets within a record: voltage float at 0, current at 4, frequency at 28, and
    // energies at 80, 84 and 88, where 80 is the sum of the other two.
    const QByteArray first = m.record_bytes(0);
    ASSERT_EQ(first.size(), len) << name;
    EXPECT_NEAR(be_float(first, 0), 230, 10) << name << " voltage";
    EXPECT_NEAR(be_float(first, 4), 5, 1.5) << name << " current";
    EXPECT_NEAR(be_float(first, 28), 50, 0.5) << name << " frequency";
    EXPECT_NEAR(be_float(first, 80), be_float(first, 84) + be_float(first, 88), 0.1) << name << " energies";
    // The word 8 bytes before the end counts 0, 1, 2, 3 across the first four records.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(be32(m.record_bytes(j), len - 8), uint32_t(j)) << name << " mode codes";
    // Only the 548- and 1732-byte layouts carry the word at 104, which alternates 0 and 1 between
    // records, and harmonic percentages from byte 140, where the fundamental is 100.
    if (len == 548 || len == 1732) {
      EXPECT_EQ(be32(m.record_bytes(0), 104), 0u) << name << " IEC";
      EXPECT_EQ(be32(m.record_bytes(1), 104), 1u) << name << " CSA";
      EXPECT_EQ(be_float(first, 140), 100.0f) << name << " fundamental in per cent";
      EXPECT_GT(be_float(first, 148), be_float(first, 144)) << name << " third harmonic above the second";
    }
    if (c.model == sim::Model::tessra) {  // phases A, B and C, then the combined block
      // Phase blocks start 104 bytes apart in 424-byte records and 540 bytes apart in 1732-byte
      // ones. Each phase's power sits 8 bytes into its block, and the fourth block's power must
      // equal their sum within 1.
      const std::vector<int> block_at = len == 424 ? std::vector<int>{0, 104, 208, 312} : std::vector<int>{0, 540, 1080, 1620};
      double power = 0;
      for (int p = 0; p < 3; ++p) {
        EXPECT_NEAR(be_float(first, block_at[size_t(p)]), 230, 10) << name << " phase " << p;
        power += be_float(first, block_at[size_t(p)] + 8);
      }
      EXPECT_NE(be_float(first, block_at[0]), be_float(first, block_at[1])) << name;
      EXPECT_NEAR(be_float(first, block_at[3] + 8), power, 1) << name << " the powers add up";
    }
    // Asking for the record one past the last stored one gives empty bytes.
    EXPECT_TRUE(m.record_bytes(c.count).isEmpty()) << name;
  }
}

TEST(SimRecords, TessraRecordingRegister) {
  sim::Options o = testsupport::sim_options(sim::Model::tessra);
  o.records = 10;
  sim::MeterSim m(o);
  ASSERT_TRUE(m.start());
  Master w(m);
  ASSERT_TRUE(w.ok());
  // On tessra, writing 2 at register 92 leaves the records alone. Writing 2 at register 120 clears
  // them and stays in page 0's register.
  ASSERT_TRUE(w.write_long(92, 2)) << "a sensor setting there";
  EXPECT_EQ(m.records(), 10);
  ASSERT_TRUE(w.write_long(120, 2));
  EXPECT_EQ(m.records(), 0);
  EXPECT_EQ(m.page0_long(120), 2);
}

class RecordMeter : public SimFixture {
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.records = 1500;
    return o;
  }
};

// Each read is checked register by register against page_image. In the fourth case, record 329 of
// page 2 is record 1499, the last stored one: the read starts 27 of its 56 registers in and covers
// its last 29 registers plus 28 zeros. In the fifth, 6 + 1170·56 = 65526, so register 65525 is the
// last of record 1169 and the other ten are zero.
TEST_F(RecordMeter, BlockReadsMayStartAnywhere) {
  Master w(meter());
  ASSERT_TRUE(w.ok());
  struct Case {
    uint32_t page;
    int start, count;
  };
  const std::vector<Case> cases{
      {1, 7, 125},                 // odd, inside record 0 and on into the next ones
      {1, 6 + 1680 * 3 + 1, 1679},
      {2, 3, 100},                 // over page_info into the first record
      {2, 6 + 56 * 329 + 27, 57},  // the last stored record and what follows it
      {1, 65536 - 11, 11},         // the end of the page, past its last record
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.select(c.page));
    EXPECT_EQ(w.read(c.start, c.count), page_image(meter(), c.page, c.start, c.count))
        << "page " << c.page << " from " << c.start;
  }
  ASSERT_TRUE(w.select(2));
  // 125 registers is the most a standard function-3 read carries. Starting at 113 on page 2 lands
  // inside the page's record 1.
  Client lib(meter());  // a plain libmodbus master
  ASSERT_TRUE(lib.ok());
  EXPECT_EQ(lib.read(113, 125), page_image(meter(), 2, 113, 125));
}

TEST_F(RecordMeter, CorruptRecordAndWrongPageReport) {
  Master w(meter());
  ASSERT_TRUE(w.ok());
  // Record 1171 is record 1 of page 2, since page 1 holds records 0 to 1169.
  meter().corrupt_record(2);
  meter().corrupt_record(1171);
  struct Case {
    uint32_t page;
    int start;
    std::vector<int> bad;  // records of the block whose checksum fails
  };
  // Each case reads one 1680-register block of thirty 112-byte records. Page 1's first block fails
  // only at record 2, page 2's first block only at its record 1, and page 1's second block,
  // records 30 to 59, has no failures.
  for (const Case& c : std::vector<Case>{{1, 6, {2}}, {2, 6, {1}}, {1, 6 + 1680, {}}}) {
    ASSERT_TRUE(w.select(c.page));
    const QByteArray block = bytes_of(w.read(c.start, 1680));
    ASSERT_EQ(block.size(), 3360);
    for (int k = 0; k < 30; ++k) {
      const bool bad = std::find(c.bad.begin(), c.bad.end(), k) != c.bad.end();
      EXPECT_EQ(checksum_ok(block.mid(112 * k, 112)), !bad) << "page " << c.page << " record " << k;
    }
  }
  ASSERT_TRUE(w.select(1));
  // The corrupted record reaches the wire exactly as record_bytes holds it.
  EXPECT_EQ(bytes_of(w.read(6 + 2 * 56, 56)), meter().record_bytes(2)) << "the bytes as sent";

  // set_page_report changes only what page 2's read-back shows: the page word stays 2, N stays
  // 1500 and page 1 still reports 1. Reporting 2 for page 2 puts the normal read-back back.
  meter().set_page_report(2, 7);
  ASSERT_TRUE(w.select(2));
  EXPECT_EQ(w.read(0, 2), (std::vector<uint16_t>{0, 7})) << "read-back of the page";
  EXPECT_EQ(long_of(w.read(0, 6), 2), 1500u) << "the rest of page_info stays";
  EXPECT_EQ(meter().page_word(), 2u);
  ASSERT_TRUE(w.select(1));
  EXPECT_EQ(w.read(0, 2), (std::vector<uint16_t>{0, 1}));
  meter().set_page_report(2, 2);
  ASSERT_TRUE(w.select(2));
  EXPECT_EQ(w.read(0, 2), (std::vector<uint16_t>{0, 2}));

  // Rebuilding 1500 records gives valid checksums again. The rejected calls with lengths -4, 2, 6,
  // 131064 and a count of -1 leave the count and length as they were.
  ASSERT_TRUE(meter().set_records(1500));
  ASSERT_TRUE(w.select(1));
  EXPECT_TRUE(checksum_ok(bytes_of(w.read(6 + 2 * 56, 56)))) << "new records, good checksums";
  for (int bad : {-4, 2, 6, 131064}) EXPECT_FALSE(meter().set_records(10, bad)) << bad;
  EXPECT_FALSE(meter().set_records(-1));
  EXPECT_EQ(meter().records(), 1500);
  EXPECT_EQ(meter().record_length(), 112);
}

TEST_F(RecordMeter, RecordingRegisterStartsStopsAndClears) {
  Master w(meter());
  ASSERT_TRUE(w.ok());
  struct Case {
    uint32_t page;  // presented while the command is written
    uint32_t command;
    int records_after;
  };
  // Commands 0 and 1 keep the 1500 records on any page, 2 clears them, and 1 afterwards leaves
  // them at 0. After each write, page 0's register 92 reads back the command and N on page 1
  // follows the count.
  const std::vector<Case> cases{{0, 0, 1500}, {0, 1, 1500}, {3, 0, 1500}, {1, 1, 1500}, {1, 2, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.select(c.page));
    ASSERT_TRUE(w.write_long(92, c.command)) << c.command;
    EXPECT_EQ(meter().page0_long(92), int32_t(c.command));
    EXPECT_EQ(meter().records(), c.records_after) << c.command << " on page " << c.page;
    ASSERT_TRUE(w.select(0));
    EXPECT_EQ(long_of(w.read(92, 2), 0), c.command) << "rec_ctl reads back";
    ASSERT_TRUE(w.select(1));
    EXPECT_EQ(long_of(w.read(0, 6), 2), uint32_t(c.records_after)) << "N in page_info";
  }
  // Page 1 is still selected here, so its page_info shows the new N and L straight away.
  ASSERT_TRUE(meter().set_records(400, 548));
  EXPECT_EQ(w.read(0, 6), (std::vector<uint16_t>{0, 1, 0, 400, 0, 548})) << "length changed at run time";
}

// --- harmonics and waveforms ------------------------------------------------------------

struct PairLayout {
  // As read below: xb holds the standard long, then 8 value floats, 50 per-order floats for
  // voltage and 50 for current. wave holds two coefficient floats, two zero words, then samples
  // per channel, read block registers at a time.
  int xb, wave, samples, block;
};

// velmar and korvin have one pair. tessra has three, one per phase, with xb steps of 256 and wave
// steps of 2048 registers.
std::vector<PairLayout> harmonic_pairs(sim::Model m) {
  switch (m) {
    case sim::Model::velmar: return {{352, 608, 1000, 100}};
    case sim::Model::korvin: return {{352, 608, 2048, 64}};
    case sim::Model::tessra: break;
  }
  return {{768, 1536, 1000, 100}, {1024, 3584, 1000, 100}, {1280, 5632, 1000, 100}};
}

// Scales each raw sample by coefficient·(r − zero) and returns the root of the mean square. An
// empty input divides by zero.
double rms(const std::vector<int16_t>& raw, float coefficient, int16_t zero) {
  double sum = 0;
  for (int16_t r : raw) sum += std::pow(double(coefficient) * (r - zero), 2);
  return std::sqrt(sum / double(raw.size()));
}

class HarmonicRead : public SimModelFixture {};

// 0x80000000 selects page 0 with a flag bit set; the read-back keeps the flag. The harmonic
// registers are read on that page.
TEST_P(HarmonicRead, BlocksAsTheFetchReadsThem) {
  Master w(meter());
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.select(0x80000000u));
  EXPECT_EQ(w.read(0, 2), (std::vector<uint16_t>{0x8000, 0})) << "page 0 with the flag";
  const std::vector<PairLayout> pairs = harmonic_pairs(GetParam());
  sim::Harmonics before;  // the phase before
  // Each pair's registers must match meter().harmonics(p) exactly, and each phase's samples and
  // voltage orders must differ from the phase before.
  for (size_t p = 0; p < pairs.size(); ++p) {
    const PairLayout& l = pairs[p];
    sim::Harmonics h;
    ASSERT_TRUE(meter().harmonics(int(p), &h)) << p;
    if (p > 0) {
      EXPECT_NE(h.samples[0], before.samples[0]) << "phases " << p - 1 << " and " << p;
      EXPECT_NE(h.volts, before.volts);
    }
    before = h;
    EXPECT_EQ(int32_t(long_of(w.read(l.xb, 2), 0)), h.standard) << p;
    const std::vector<float> values = floats_of(w.read(l.xb + 2, 16));
    const std::vector<float> volts = floats_of(w.read(l.xb + 18, 100));
    const std::vector<float> amps = floats_of(w.read(l.xb + 118, 100));
    const std::vector<float> coefficient = floats_of(w.read(l.wave, 4));
    const std::vector<uint16_t> zero = w.read(l.wave + 4, 2);
    EXPECT_EQ(values, std::vector<float>(h.values.begin(), h.values.end())) << p;
    EXPECT_EQ(volts, std::vector<float>(h.volts.begin(), h.volts.end())) << p;
    EXPECT_EQ(amps, std::vector<float>(h.amps.begin(), h.amps.end())) << p;
    EXPECT_EQ(coefficient, std::vector<float>(h.coefficient.begin(), h.coefficient.end())) << p;
    ASSERT_EQ(zero.size(), 2u);
    // Channel c's samples start at wave + 6 + c·samples. korvin's 2048 samples are read in 32
    // blocks of 64, the others' 1000 samples in 10 blocks of 100.
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(int16_t(zero[size_t(c)]), h.zero[size_t(c)]) << p;
      ASSERT_EQ(int(h.samples[size_t(c)].size()), l.samples) << p;
      for (int b = 0; b < l.samples / l.block; ++b) {
        const std::vector<uint16_t> got = w.read(l.wave + 6 + c * l.samples + b * l.block, l.block);
        ASSERT_EQ(int(got.size()), l.block) << p << " channel " << c << " block " << b;
        for (int k = 0; k < l.block; ++k)
          ASSERT_EQ(int16_t(got[size_t(k)]), h.samples[size_t(c)][size_t(b * l.block + k)]) << b << " " << k;
      }
    }

    // A plausible spectrum, and a waveform that agrees with it.
    EXPECT_EQ(h.volts[0], 100.0f);
    // For channel c, values[4c] is the THD, [4c+1] the fundamental and [4c+2] the RMS. THD in per
    // cent equals the root of the squared orders 1 to 49, with index 0 as the fundamental at 100.
    // RMS = fundamental·√(1 + THD²/10⁴): a THD of 3 gives a factor of about 1.00045.
    EXPECT_EQ(h.amps[0], 100.0f);
    for (int c = 0; c < 2; ++c) {
      const auto& orders = c ? h.amps : h.volts;
      const float* v = &h.values[size_t(4 * c)];
      double sum = 0;
      for (size_t n = 1; n < 50; ++n) sum += double(orders[n]) * orders[n];
      EXPECT_NEAR(v[0], std::sqrt(sum), 1e-3 * v[0]) << "THD of channel " << c;
      EXPECT_GT(v[0], 0.5);
      EXPECT_LT(v[0], 10);
      EXPECT_NEAR(v[1] * std::sqrt(1 + v[0] * v[0] / 1e4), v[2], 1e-3 * v[2]) << "fundamental and RMS";
      EXPECT_GT(orders[2], orders[1]) << "odd orders dominate";
      // The RMS rebuilt from the raw samples must agree with the stated RMS within 1 %.
      EXPECT_NEAR(rms(h.samples[size_t(c)], h.coefficient[size_t(c)], h.zero[size_t(c)]), v[2], 0.01 * v[2])
          << "RMS of the samples, channel " << c;
    }
    EXPECT_NEAR(h.values[2], 230, 5);
    EXPECT_NEAR(h.values[6], 5, 1);
  }
  // An index one past the last pair is refused.
  sim::Harmonics none;
  EXPECT_FALSE(meter().harmonics(int(pairs.size()), &none));
  ASSERT_TRUE(w.select(0x40000000u));
  EXPECT_EQ(w.read(0, 2), (std::vector<uint16_t>{0x4000, 0}));
}

// The harmonic block's standard equals the page-0 long at 130 on tessra and at 102 on the others.
TEST_P(HarmonicRead, StandardIsTheSettingsOne) {
  sim::Harmonics h;
  ASSERT_TRUE(meter().harmonics(0, &h));
  const int standard_reg = GetParam() == sim::Model::tessra ? 130 : 102;
  EXPECT_EQ(h.standard, meter().page0_long(standard_reg));
}

// --- identity texts, alarm rows and settings --------------------------------------------

enum class Value { list, math, real, whole, reg16, mask };

// entries is the bound a value must stay below: the entry count for list rows and the number of
// usable bits for masks.
struct Setting {
  int reg;
  Value kind;
  int entries;  // list: entries; mask: bits in use
};

// Alarm rows are 6 registers apart from alarm_base: an enable long, an upper float and a lower
// float.
struct SettingsMap {
  int alarm_base, alarms;
  std::vector<Setting> rows;
};

// tessra has real rows at 68 to 100 except 92 and 3 alarm rows from 156. korvin adds one-register
// rows at 104 to 107, 116 and 117; the other models add list rows at 104, 106 and 116. Both of
// these have 12 alarm rows from 128.
SettingsMap settings_map(sim::Model m) {
  std::vector<Setting> common{
      {64, Value::list, 2},  {66, Value::real, 0},  {68, Value::real, 0},  {70, Value::real, 0},
      {72, Value::real, 0},  {74, Value::list, 3},  {76, Value::list, 6},  {78, Value::list, 2},
      {80, Value::list, 2},  {82, Value::list, 4},  {84, Value::math, 0},  {86, Value::list, 2},
      {88, Value::list, 3},  {90, Value::whole, 0}, {92, Value::list, 3},  {94, Value::whole, 0},
      {96, Value::list, 2},  {98, Value::list, 2},  {100, Value::list, 2}, {102, Value::list, 2},
      {108, Value::list, 4}, {110, Value::list, 2}, {112, Value::list, 2}, {114, Value::list, 2},
      {126, Value::list, 2}, {200, Value::whole, 0}, {202, Value::list, 2}, {204, Value::list, 2},
      {206, Value::list, 2}, {208, Value::whole, 0}};
  if (m == sim::Model::tessra) {
    std::vector<Setting> rows;
    for (int reg = 68; reg <= 100; reg += 2)
      if (reg != 92) rows.push_back({reg, Value::real, 0});
    for (Setting s : std::vector<Setting>{
             {64, Value::list, 2},   {66, Value::list, 2},   {92, Value::list, 2},   {102, Value::list, 3},
             {104, Value::list, 6},  {106, Value::list, 2},  {108, Value::list, 2},  {110, Value::list, 4},
             {112, Value::list, 17}, {114, Value::list, 2},  {116, Value::list, 3},  {118, Value::whole, 0},
             {120, Value::list, 3},  {122, Value::whole, 0}, {124, Value::list, 2},  {126, Value::list, 2},
             {128, Value::list, 6},  {130, Value::list, 2},  {132, Value::list, 3},  {134, Value::list, 5},
             {136, Value::list, 4},  {138, Value::list, 2},  {140, Value::list, 2},  {142, Value::list, 2},
             {144, Value::list, 2},  {146, Value::list, 4},  {154, Value::list, 2},  {174, Value::whole, 0},
             {176, Value::list, 2},  {178, Value::list, 2},  {180, Value::list, 2},  {182, Value::whole, 0}})
      rows.push_back(s);
    return {156, 3, rows};
  }
  if (m == sim::Model::korvin) {
    for (Setting s : std::vector<Setting>{{104, Value::reg16, 7},
                                          {105, Value::mask, 6},
                                          {106, Value::reg16, 17},
                                          {107, Value::mask, 12},
                                          {116, Value::reg16, 2},
                                          {117, Value::reg16, 2}})
      common.push_back(s);
  } else {
    for (Setting s : std::vector<Setting>{{104, Value::list, 3}, {106, Value::list, 5}, {116, Value::list, 2}})
      common.push_back(s);
  }
  return {128, 12, common};
}

class SettingsRead : public SimModelFixture {};

TEST_P(SettingsRead, IdentityAlarmsAndParametersHoldPlausibleValues) {
  // Eleven texts of 3 registers each, 6 bytes, start at register 2 on page 0. Each must match
  // identity(k) and hold printable ASCII only, and text 0 must not be blank.
  Master w(meter());
  ASSERT_TRUE(w.ok());
  ASSERT_TRUE(w.select(0));
  for (int k = 0; k < 11; ++k) {
    const QByteArray text = bytes_of(w.read(2 + 3 * k, 3));
    ASSERT_EQ(text.size(), 6) << k;
    EXPECT_EQ(text, meter().identity(k)) << k;
    for (char ch : text) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "ASCII in text " << k;
  }
  EXPECT_NE(meter().identity(0).trimmed(), QByteArray()) << "the model";

  const SettingsMap map = settings_map(GetParam());
  int enabled = 0;
  // Each alarm enable is 0 or 1 and each upper limit is above its lower one. At least one row, but
  // not all, is enabled.
  for (int i = 0; i < map.alarms; ++i) {
    const int a = map.alarm_base + 6 * i;
    const uint32_t enable = long_of(w.read(a, 2), 0);
    EXPECT_LE(enable, 1u) << "alarm row " << i;
    enabled += int(enable);
    const std::vector<float> limits = floats_of(w.read(a + 2, 4));
    ASSERT_EQ(limits.size(), 2u);
    EXPECT_GT(limits[0], limits[1]) << "upper above lower, alarm row " << i;
  }
  EXPECT_GT(enabled, 0);
  EXPECT_LT(enabled, map.alarms);

  for (const Setting& s : map.rows) {
    // reg16 and mask rows take one register and the others a 32-bit long. A reg16 value may also
    // be 255, and a mask must stay below 2^entries.
    const bool one = s.kind == Value::reg16 || s.kind == Value::mask;
    const std::vector<uint16_t> r = w.read(s.reg, one ? 1 : 2);
    ASSERT_EQ(r.size(), one ? 1u : 2u) << s.reg;
    const int32_t v = one ? r[0] : int32_t(long_of(r, 0));
    switch (s.kind) {
      case Value::list: EXPECT_TRUE(v >= 0 && v < s.entries) << s.reg << ": " << v; break;
      case Value::math: EXPECT_TRUE(v == 1 || v == 4 || (v >= 7 && v <= 13)) << s.reg << ": " << v; break;
      case Value::real: EXPECT_GT(to_float(r[0], r[1]), 0.0f) << s.reg; break;
      case Value::whole: EXPECT_GT(v, 0) << s.reg; break;
      case Value::reg16: EXPECT_TRUE(v < s.entries || v == 255) << s.reg << ": " << v; break;
      case Value::mask: EXPECT_LT(v, 1 << s.entries) << s.reg << ": " << v; break;
    }
  }
}

TEST_P(SettingsRead, WritesLandWhateverThePage) {
  Master w(meter());
  ASSERT_TRUE(w.ok());
  struct Case {
    std::string name;
    uint32_t page;  // presented during the write
    int reg;
    std::vector<uint16_t> words;
  };
  const bool tessra = GetParam() == sim::Model::tessra;
  // upper is alarm row 0's upper limit, alarm_base + 2. lower is the last row's lower limit: 156 +
  // 12 + 4 = 172 on tessra and 128 + 66 + 4 = 198 otherwise. upper + 4 is row 1's enable.
  const int upper = tessra ? 158 : 130, lower = tessra ? 172 : 198;  // of alarm rows 0 and the last
  // 0x4148 0x0000 is 12.5f and 0x40A0 0x0000 is 5.0f. Writes go out on page 0, on record page 1
  // and on the flagged harmonics page.
  std::vector<Case> cases{
      {"upper limit 12.5", 0, upper, {0x4148, 0x0000}},
      {"alarm enable", 0, upper + 4, {0, 1}},
      {"list row", 0, tessra ? 102 : 74, {0, 2}},
      {"integer row on a record page", 1, tessra ? 122 : 94, {0, 6}},
      {"lower limit on the harmonics page", 0x80000000u, lower, {0x40A0, 0x0000}},
  };
  if (GetParam() == sim::Model::korvin) {
    cases.push_back({"current range 255, one register", 0, 106, {0x00FF}});
    cases.push_back({"range_mask_v", 2, 105, {0x0005}});
    cases.push_back({"frequency filter", 0, 117, {1}});
  }
  // Whatever page is selected, the words must land in page 0's registers, the page word must stay,
  // and page 0 must read them back.
  for (const Case& c : cases) {
    ASSERT_TRUE(w.select(c.page)) << c.name;
    ASSERT_TRUE(w.write(c.reg, c.words)) << c.name;
    EXPECT_EQ(meter().page_word(), c.page) << c.name;
    for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(meter().page0_reg(c.reg + int(k)), c.words[k]) << c.name;
    ASSERT_TRUE(w.select(0));
    EXPECT_EQ(w.read(c.reg, int(c.words.size())), c.words) << c.name << " reads back";
  }
  EXPECT_EQ(meter().page0_float(upper), 12.5f);
  EXPECT_EQ(meter().page0_float(lower), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Models, HarmonicRead, ::testing::ValuesIn(testsupport::all_models()),
                         testsupport::model_param_name);
INSTANTIATE_TEST_SUITE_P(Models, SettingsRead, ::testing::ValuesIn(testsupport::all_models()),
                         testsupport::model_param_name);

// --- faults by register ------------------------------------------------------------------

TEST_F(SimFixture, FaultsMatchByStartRegisterAndCount) {
  // Besides kind, function and count, a fault carries a start register and a register count. In
  // these cases, function 0 matches reads as well as writes, start -1 matches any start, and
  // registers 0 matches any count.
  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  auto at = [](sim::Fault::Kind kind, int function, int start, int registers, int count = 1) {
    sim::Fault f = fault(kind, function, count);
    f.start = start;
    f.registers = registers;
    return f;
  };
  // A function-16 write of the value 1 to registers 0x5C and 0x5D, that is 92.
  const QByteArray write92 = with_crc(hex("0110005c000204" "00000001"));
  struct Step {
    QByteArray frame;
    int want;
    bool good;
  };
  // A good step wants the whole reply with a valid CRC within 1 s. A failing one waits only 150
  // ms, which suits silence and a bad CRC alike.
  auto read = [](int start, int count, bool good) { return Step{read_frame(1, start, count), 2 * count + 5, good}; };
  struct Case {
    std::string name;
    sim::Fault f;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases{
      {"the zero-point read only", at(sim::Fault::silence, 3, 612, 0),
       {read(608, 4, true), read(612, 2, false), read(612, 2, true)}},
      {"one sample block", at(sim::Fault::silence, 0, 714, 100),
       {read(614, 100, true), read(714, 64, true), read(714, 100, false), read(714, 100, true)}},
      {"by count alone", at(sim::Fault::bad_crc, 3, -1, 64),
       {read(614, 100, true), read(678, 64, false), read(678, 64, true)}},
      {"fail twice at one register", at(sim::Fault::silence, 0, 370, 0, 2),
       {read(354, 16, true), read(370, 100, false), read(470, 100, true), read(370, 100, false), read(370, 100, true)}},
      {"a write, not a read, of the register", at(sim::Fault::silence, 16, 92, 0),
       {read(92, 2, true), {write92, 8, false}, {write92, 8, true}}},
  };
  for (const Case& c : cases) {
    // Clearing before each case keeps an unused fault from matching in the next one.
    meter().clear_faults();
    meter().push_fault(c.f);
    for (size_t k = 0; k < c.steps.size(); ++k) {
      const Step& s = c.steps[k];
      const QByteArray r = w.exchange(s.frame, s.want, s.good ? 1000 : 150);
      EXPECT_EQ(r.size() == s.want && sim::crc_ok(r), s.good) << c.name << ", step " << k;
    }
  }
}

// A late reply: the meter takes the master's next request while its reply waits, sends the
// late reply, and then answers the next request; nothing is lost or swapped.
TEST_P(Faults, LateReplyGoesOutAfterTheNextRequestArrived) {
  // Only the read of 0x1000 is delayed, by 400 ms. The second request, for 0x1001 alone, is sent
  // 100 ms in, before the late reply. Both replies must arrive whole and in order, the first at
  // least 390 ms after the send.
  sim::Fault late = fault(sim::Fault::delay, 3, 1, 400);
  late.start = 0x1000;
  meter().push_fault(late);
  const QByteArray next = read_frame(1, 0x1001, 1);
  const QByteArray next_reply = with_crc(hex("010302" "3456"));
  const qint64 t0 = monotonic_ms();
  wire->send(kRead);
  usleep(100 * 1000);  // the master has given up waiting
  wire->send_more(next);
  const std::vector<Arrival> a = wire->collect(kGood.size() + next_reply.size(), 2000);
  ASSERT_FALSE(a.empty());
  EXPECT_GE(a.front().ms, 390) << "the reply is late";
  EXPECT_EQ(joined(a), kGood + next_reply) << "in order, both whole";

  const std::vector<sim::Request> log = meter().requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].frame, next);
  // t0 is taken before the send, so t0 + a.front().ms is no later than the late reply's true
  // arrival, and the log time of the second request must come before it.
  EXPECT_LT(log[1].t_ms, t0 + a.front().ms) << "the next request arrived before the late reply went out";
  EXPECT_TRUE(wire->collect(1, 150).empty()) << "nothing more";
  expect_normal_answer("after the late reply");
}

// Replies timed from their own requests: the second is not held back by the first's delay
// beyond the first's end, and they go out in order.
TEST_P(Faults, FromRequestDelayCountsFromEachRequest) {
  // from_request with count 2 delays both replies by 500 ms, each counted from its own request.
  const int delay = 500;
  sim::Fault late = fault(sim::Fault::delay, 3, 2, delay);
  late.from_request = true;
  meter().push_fault(late);
  const QByteArray next = read_frame(1, 0x1001, 1);
  const QByteArray next_reply = with_crc(hex("010302" "3456"));
  wire->send(kRead);
  QElapsedTimer waited;
  waited.start();
  while (meter().requests().empty() && waited.elapsed() < 2000) usleep(1000);
  usleep(100 * 1000);  // the requests a span apart, well inside the delay
  wire->send_more(next);
  const std::vector<Arrival> a = wire->collect(kGood.size() + next_reply.size(), 3000);
  EXPECT_EQ(joined(a), kGood + next_reply);

  const std::vector<sim::Request> log = meter().requests();
  ASSERT_EQ(log.size(), 2u);
  // sent_at plus an arrival offset gives the monotonic instant of the first byte of each reply:
  // index 0 for the first reply and index kGood.size() for the second. Requests near 0 and 100 ms
  // should give replies near 500 and 600 ms, well under the 1000 ms that back-to-back delays would
  // need.
  const qint64 first = wire->sent_at() + arrival_of(a, 0);
  const qint64 second = wire->sent_at() + arrival_of(a, kGood.size());
  ASSERT_LT(log[1].t_ms, first - 100) << "the second request came while the first reply waited";
  EXPECT_GE(first, log[0].t_ms + delay - 2);
  EXPECT_GE(second, log[1].t_ms + delay - 2);
  EXPECT_LT(second, first + delay) << "timed from its request, not from the end of the first reply";
  expect_normal_answer("after the late replies");
}

// --- pacing -----------------------------------------------------------------------------

class PacedMeter : public SimFixture {
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    // With a baud rate set, the meter paces its output like a serial line.
    o.baud = 115200;
    return o;
  }
};

TEST_F(PacedMeter, LongBlockTakesItsWireTime) {
  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  w.send(read_frame(1, 6, 1680));
  const std::vector<Arrival> a = w.collect(3365, 3000);
  // Each byte costs 10 bit times at 115200 baud: 3365 × 10 / 115200 s ≈ 292 ms. The last byte must
  // not come before 287 ms nor after 492 ms, and the first within 100 ms.
  const double wire_ms = 3365 * 10 * 1000.0 / 115200;  // 292 ms
  ASSERT_EQ(joined(a).size(), 3365);
  EXPECT_GE(a.back().ms, wire_ms - 5);
  EXPECT_LT(a.back().ms, wire_ms + 200);
  EXPECT_LT(a.front().ms, 100) << "bytes flow from the start";
}

class SlowLine : public SimFixture {
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.baud = 9600;
    return o;
  }
};

// The stray bytes go out at the line's pace, as part of the reply's run.
TEST_F(SlowLine, StrayByteGoesOutFirstAtTheLinePace) {
  // The stray fault without a byte count sends one 0xFF before the reply here.
  meter().set_reg(0x1000, 0x0012);
  meter().set_reg(0x1001, 0x3456);
  meter().push_fault(fault(sim::Fault::stray, 0));
  Wire w(Wire::pty, meter());
  ASSERT_TRUE(w.ok());
  w.send(kRead);
  const std::vector<Arrival> a = w.collect(1 + kGood.size(), 1000);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.front().bytes.front(), char(0xFF)) << "the stray byte comes before the reply";
  EXPECT_EQ(joined(a), char(0xFF) + kGood);
  // A busy machine may hand over bytes that fell due meanwhile together, but never before their time.
  const double byte_ms = 10 * 1000.0 / 9600;
  // 10 bytes at about 1.04 ms each give int(10.4) − 1 = 9 ms as the earliest time for the last
  // chunk.
  EXPECT_GE(a.back().ms, int((1 + kGood.size()) * byte_ms) - 1) << "at the line's pace, not at once";
}

// --- request log ------------------------------------------------------------------------

TEST_F(SimFixture, RequestLogHoldsEveryFrame) {
  // The third frame is for slave 2 and gets no reply, so only 100 ms is waited. It must still be
  // logged.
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
  // Every entry keeps the raw frame and its decoded slave, function, start and count. The times
  // never decrease and lie between the monotonic readings taken before and after.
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
  // Each /proc/<pid>/stat holds the command name in parentheses, then the state and the parent
  // pid. Searching from the last ')' handles names that contain spaces or parentheses, and rest[1]
  // is the parent pid. Entries that cannot be opened are skipped.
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

// What the simulator's start cannot do without: the same three socat processes started
// together and each seen ready. Timed on the same machine, under the same load.
qint64 bare_socat_start_ms() {
  // Two pty pairs and a TCP listener feeding pty c are started, each with -d -d so they log their
  // progress. Timing runs until each has logged its ready message. The && chain stops at the first
  // failure, whose text is left in err.
  QTemporaryDir dir;
  auto pty = [&](const char* name) { return "pty,raw,echo=0,link=" + dir.filePath(name); };
  sim::Socat serial, tcp, listener;
  QString err;
  QElapsedTimer t;
  t.start();
  const bool ok = serial.start({"-d", "-d", pty("a"), pty("b")}, &err) &&
                  tcp.start({"-d", "-d", pty("c"), pty("d")}, &err) &&
                  listener.start({"-d", "-d", "-t", "0", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork",
                                  "FILE:" + dir.filePath("c") + ",raw,echo=0"}, &err) &&
                  serial.wait_for(QRegularExpression("starting data transfer loop"), 3000, nullptr, &err) &&
                  tcp.wait_for(QRegularExpression("starting data transfer loop"), 3000, nullptr, &err) &&
                  listener.wait_for(QRegularExpression("listening on"), 3000, nullptr, &err);
  const qint64 ms = t.elapsed();
  EXPECT_TRUE(ok) << err.toStdString();
  return ms;
}

// Counts the entries of /proc/self/fd, this process's open descriptors.
int open_fds() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); }

TEST(SimLifeCycle, StartsQuicklyAndLeavesNothingBehind) {
  // Eight start and stop cycles alternate between pty and TCP masters. Only MeterSim::start is
  // timed, while the bare socat start is timed separately in every cycle.
  const int cycles = 8;
  const int fds = open_fds();
  QElapsedTimer t;
  qint64 total_ms = 0;
  qint64 bare_ms = 0;
  for (int k = 0; k < cycles; ++k) {
    bare_ms += bare_socat_start_ms();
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
    // After stop, the link is no longer a symlink and its temporary folder is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << k;
    EXPECT_FALSE(QFileInfo(QFileInfo(link).path()).exists()) << "temporary folder removed";
  }
  // A start that sleeps or polls instead of waiting for socat's word shows as a margin well
  // beyond the processes' own start-up; the bare start sets the pace of a slow machine.
  EXPECT_LT(total_ms, 2 * bare_ms + cycles * 100) << "bare socat start: " << bare_ms / cycles << " ms";
  // With bare starts of 40 ms a cycle, the limit is 2 × 320 + 800 = 1440 ms. Afterwards no socat
  // child may remain and the descriptor count must match the one taken before the loop.
  EXPECT_EQ(socat_children(), 0);
  EXPECT_EQ(open_fds(), fds);
}

TEST(SimLifeCycle, GivenLinkPathAndRestart) {
  // The pid in the name keeps parallel runs apart. Plain sim::Options give no TCP port, which
  // tcp_port() reports as -1.
  const QString link = QDir::tempPath() + QString("/meter-sim-test-%1").arg(getpid());
  sim::Options o;
  o.link_path = link;
  sim::MeterSim m(o);
  // The same object is started and stopped twice on the given path, answering once each time and
  // removing the link after each stop.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(m.start());
    EXPECT_EQ(m.link_path(), link);
    EXPECT_EQ(m.tcp_port(), -1);
    Wire w(Wire::pty, m);
    EXPECT_EQ(w.exchange(read_frame(1, 0, 2), 9).size(), 9) << k;
    m.stop();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
  }
  // A link path containing a comma is refused with a non-empty error.
  o.link_path = link + ",exec=sh";
  sim::MeterSim odd(o);
  QString error;
  EXPECT_FALSE(odd.start(&error));
  EXPECT_FALSE(error.isEmpty());
}

// The demo passes the reason on to a user who has to choose another port.
TEST(SimLifeCycle, TakenTcpPortSaysSo) {
  // The port stays taken by the listening QTcpServer while the meter tries to bind it. The error
  // must name the port and end with the system's bind failure text.
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
  sim::Options o = testsupport::sim_options();
  o.tcp_port = taken.serverPort();
  sim::MeterSim m(o);
  QString error;
  EXPECT_FALSE(m.start(&error));
  EXPECT_TRUE(error.startsWith(QString("TCP port %1 on 127.0.0.1: socat failed: bind(").arg(o.tcp_port)))
      << error.toStdString();
  EXPECT_TRUE(error.endsWith("): Address already in use")) << error.toStdString();
}

TEST_F(SimFixture, TcpClientsMayReconnect) {
  // Five successive connections, each closed when its Wire is destroyed, must each get a 9-byte
  // answer.
  for (int k = 0; k < 5; ++k) {
    Wire w(Wire::tcp, meter());
    ASSERT_TRUE(w.ok()) << k;
    EXPECT_EQ(w.exchange(read_frame(1, 0, 2), 9).size(), 9) << k;
  }
}

}  // namespace
