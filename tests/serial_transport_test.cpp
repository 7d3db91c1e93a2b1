// The serial transport against the simulated meter pacing its replies byte by byte: how often a
// reply wakes the program, and that every byte still comes whatever it was told to expect.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

#include "link/frames.h"
#include "link/serial_transport.h"
#include "tests/support/sim_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

constexpr int kBaud = 9600;
constexpr int kLive = 0x100;

class SerialTransportTest : public testsupport::SimFixture {
 protected:
  sim::Options options() const override {
    sim::Options o = testsupport::sim_options();
    o.baud = kBaud;
    return o;
  }

  void SetUp() override {
    SimFixture::SetUp();
    port_.configure(meter().link_path(), kBaud);
    ASSERT_EQ(port_.prepare(), QString());
    QObject::connect(&port_, &Transport::arrived, [this] { ++arrivals_; });
  }
  void TearDown() override {
    port_.close();
    SimFixture::TearDown();
  }

  // Sends a read of `registers` live registers and takes what came once `want` bytes are pending
  // or `ms` have passed.
  QByteArray exchange(int registers, int expect, int want, int ms) {
    port_.discard();
    port_.expect(expect);
    EXPECT_EQ(port_.send(*rd_frame(1, kLive, registers)), QString());
    (void)QTest::qWaitFor([&] { return port_.available() >= want; }, ms);  // a short reply waits it out
    QTest::qWait(20);  // bytes past the length would come now
    const QByteArray got = port_.take();
    port_.expect(0);
    return got;
  }

  SerialTransport port_;
  int arrivals_ = 0;
};

TEST_F(SerialTransportTest, AReplyWakesTheProgramOnceItIsWhole) {
  struct Case {
    const char* what;
    int registers, expect;
    int most_arrivals;  // -1: no bound; the paced reply comes in many pieces
  };
  for (const Case& c : {Case{"113 bytes expected", 54, 113, 2}, Case{"397 bytes expected", 196, 397, 4},
                        Case{"nothing expected", 54, 0, -1}}) {
    SCOPED_TRACE(c.what);
    arrivals_ = 0;
    const int want = reply_len(*rd_frame(1, kLive, c.registers));
    const QByteArray got = exchange(c.registers, c.expect, want, 2000);
    EXPECT_EQ(got.size(), want);
    EXPECT_TRUE(reply_ok(got));
    std::printf("%s: %d bytes, their arrival signalled %d times\n", c.what, int(got.size()), arrivals_);
    if (c.most_arrivals >= 0) EXPECT_LE(arrivals_, c.most_arrivals);
    else EXPECT_GE(arrivals_, 3) << "paced at " << kBaud << " baud, the reply comes in pieces";
  }
}

// A reply shorter than the length expected never reaches the count: it wakes nothing, yet at the
// time-out it is there to be judged.
TEST_F(SerialTransportTest, AShortReplyIsStillTakenAtTheTimeOut) {
  meter().push_fault(fault(sim::Fault::exception, 3));
  const QByteArray got = exchange(54, 113, 113, 300);
  EXPECT_EQ(arrivals_, 0);
  ASSERT_EQ(got.size(), 5);
  EXPECT_EQ(uint8_t(got[1]), 0x83);
  EXPECT_TRUE(reply_ok(got));
}

}  // namespace
