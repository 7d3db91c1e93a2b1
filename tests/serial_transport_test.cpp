// The serial transport against the simulated meter pacing its replies byte by byte at 9600 baud:
// each byte's arrival is signalled, so the wait hears the last one of a reply, long or short,
// and take() hands over the reply whole.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#include "link/frames.h"
#include "link/serial_transport.h"
#include "tests/support/sim_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

constexpr int kBaud = 9600;
constexpr int kLive = 0x100;
constexpr int kIntervalMs = 2000;  // the reply wait beyond the wire time: a loaded machine's margin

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
  }
  void TearDown() override {
    port_.close();
    SimFixture::TearDown();
  }

  struct Exchange {
    QByteArray got;
    int arrivals = 0;        // times the transport signalled input
    bool timed_out = false;  // the reply wait ended before `pending` bytes were signalled
  };

  // Sends a read of `registers` live registers and waits, as the link does, on the transport's
  // signal until `pending` bytes are there, within the reply wait for the full reply.
  Exchange exchange(int registers, int pending) {
    Exchange e;
    const QByteArray request = *rd_frame(1, kLive, registers);
    port_.take();  // nothing pending from before
    QEventLoop loop;
    const auto heard = QObject::connect(&port_, &Transport::arrived, &loop, [&] {
      ++e.arrivals;
      if (port_.available() >= pending) loop.quit();
    });
    QTimer::singleShot(port_.reply_wait(kIntervalMs, int(request.size()), reply_len(request)), &loop, [&] {
      e.timed_out = true;
      loop.quit();
    });
    EXPECT_EQ(port_.send(request), QString());
    loop.exec();
    QObject::disconnect(heard);
    e.got = port_.take();
    return e;
  }

  SerialTransport port_;
};

TEST_F(SerialTransportTest, EveryByteOfAPacedReplyComesAndIsTakenWhole) {
  for (int registers : {54, 196}) {
    const int want = reply_len(*rd_frame(1, kLive, registers));
    SCOPED_TRACE(testing::Message() << want << " bytes");
    const Exchange e = exchange(registers, want);
    EXPECT_FALSE(e.timed_out) << e.got.size() << " bytes heard of";
    ASSERT_EQ(e.got.size(), want);
    EXPECT_TRUE(reply_ok(e.got));
    std::printf("%d bytes, their arrival signalled %d times\n", int(e.got.size()), e.arrivals);
  }
}

// A reply shorter than the length awaited is heard too: by the time-out it is there to be judged.
TEST_F(SerialTransportTest, AShortReplyIsThereByTheTimeOut) {
  meter().push_fault(fault(sim::Fault::exception, 3));
  const Exchange e = exchange(54, 5);
  EXPECT_FALSE(e.timed_out);
  ASSERT_EQ(e.got.size(), 5);
  EXPECT_EQ(uint8_t(e.got[1]), 0x83);
  EXPECT_TRUE(reply_ok(e.got));
}

}  // namespace
