// The replies on their way, driven by sends, bytes and the clock alone: whose bytes are these,
// and how long until nothing is on its way.
#include <gtest/gtest.h>

#include <vector>

#include "link/frames.h"
#include "link/outstanding_replies.h"

namespace meter {
bool operator==(const OutstandingReplies::Run& a, const OutstandingReplies::Run& b) {
  return a.transaction == b.transaction && a.length == b.length;
}
void PrintTo(const OutstandingReplies::Run& r, std::ostream* os) { *os << "{" << r.transaction << ", " << r.length << "}"; }
}  // namespace meter

using namespace meter;
using Piece = OutstandingReplies::Run;
using Runs = std::vector<Piece>;

namespace {

const QString kLine = QStringLiteral("/dev/ttyUSB0");
const QString kPeer = QStringLiteral("127.0.0.1:502");
constexpr int kStray = OutstandingReplies::stray;
constexpr qint64 kSpan = 2000;

QByteArray bytes(int n, char c = 0x11) { return QByteArray(n, c); }

QByteArray exception_bytes() {
  QByteArray e = QByteArray::fromHex("0183");
  e.append(char(2));
  append_crc(e);
  return e;
}


// Bytes settle the oldest reply first, past its length they count toward the next, and past
// every reply they are stray; how the bytes are cut into arrivals does not matter.
TEST(OutstandingReplies, BytesSettleTheOldestFirst) {
  struct Case {
    const char* what;
    std::vector<int> arrivals;  // bytes in each arrival
    std::vector<Runs> runs;
  };
  const Case cases[] = {
      {"one arrival", {9 + 8 + 2}, {{{1, 9}, {2, 8}, {kStray, 2}}}},
      {"byte by byte across the first end", {8, 1, 1, 9}, {{{1, 8}}, {{1, 1}}, {{2, 1}}, {{2, 7}, {kStray, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutstandingReplies r;
    r.sent(kLine, 1, 9, 0, kSpan, false);
    r.sent(kLine, 2, 8, 10, kSpan, false);
    for (size_t k = 0; k < c.arrivals.size(); ++k)
      EXPECT_EQ(r.arrived(kLine, bytes(c.arrivals[k]), 20 + qint64(k)), c.runs[k]) << k;
    EXPECT_EQ(r.clear_in(kLine, 30), 0);
  }
}

// A whole exception reply settles its reply at its fifth byte; five bytes that only look like
// one (a bad CRC) do not.
TEST(OutstandingReplies, AWholeExceptionReplySettlesIt) {
  OutstandingReplies r;
  r.sent(kLine, 1, 113, 0, kSpan, false);
  r.sent(kLine, 2, 9, 1, kSpan, false);
  EXPECT_EQ(r.arrived(kLine, exception_bytes() + bytes(3), 5), (Runs{{1, 5}, {2, 3}}));

  OutstandingReplies look_alike;
  look_alike.sent(kLine, 1, 113, 0, kSpan, false);
  QByteArray spoiled = exception_bytes();
  spoiled[4] = char(spoiled[4] ^ 1);
  EXPECT_EQ(look_alike.arrived(kLine, spoiled + bytes(3), 5), (Runs{{1, 8}}));
  EXPECT_GT(look_alike.clear_in(kLine, 5), 0);
}

// An attempt that timed out and took the part of its reply that had come: the rest is stray.
// One that took nothing (nothing came, or the network leaves a part) leaves its reply on its way
// until its time is over, and a time-out that a busy machine took late moves that time on.
TEST(OutstandingReplies, TimeOutSettlesOnlyAPartTaken) {
  OutstandingReplies r;
  const int part = r.sent(kLine, 1, 9, 0, kSpan, false);
  EXPECT_EQ(r.arrived(kLine, bytes(4), 100), (Runs{{1, 4}}));
  r.timed_out(part, true, 1000, 1000);
  EXPECT_EQ(r.clear_in(kLine, 1000), 0);
  EXPECT_EQ(r.arrived(kLine, bytes(5), 1100), (Runs{{kStray, 5}}));

  const int left = r.sent(kPeer, 2, 9, 0, kSpan, true);
  EXPECT_EQ(r.arrived(kPeer, bytes(4), 100), (Runs{{2, 4}}));
  r.timed_out(left, false, 1100, 1000);
  EXPECT_EQ(r.clear_in(kPeer, 1100), 100 + kSpan - 1100);

  const int none = r.sent(kLine, 3, 9, 1200, kSpan, false);
  r.timed_out(none, false, 2200, 1000);
  EXPECT_EQ(r.clear_in(kLine, 2200), 1200 + kSpan - 2200);
  const int late = r.sent(kLine, 4, 9, 1300, kSpan, false);
  r.timed_out(late, false, 2900, 1000);
  EXPECT_EQ(r.clear_in(kLine, 2900), 1000) << "one interval after the late time-out";
  EXPECT_EQ(r.arrived(kLine, bytes(18), 3000), (Runs{{3, 9}, {4, 9}}));
}

// Unpaced, a reply's time runs from its send whatever comes; paced, from the last byte of it
// that came too, and a later reply's with it: it cannot come before the one ahead of it.
TEST(OutstandingReplies, ItsTimeIsOver) {
  for (bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "unpaced");
    OutstandingReplies r;
    r.sent(kPeer, 1, 100, 0, kSpan, paced);
    r.sent(kPeer, 2, 100, 10, kSpan, paced);
    EXPECT_EQ(r.next_over(0), kSpan);
    r.arrived(kPeer, bytes(50), 1500);
    EXPECT_EQ(r.clear_in(kPeer, 1500), paced ? kSpan : 10 + kSpan - 1500);
    EXPECT_EQ(r.clear_in(kPeer, 10 + kSpan), paced ? 1500 - 10 : 0);
    EXPECT_EQ(r.clear_in(kPeer, 1500 + kSpan), 0);
    EXPECT_EQ(r.next_over(1500 + kSpan), -1);
  }
}

// Closed or at another rate, a port shows nothing of what was on its way: its replies go by their
// time alone and bytes are stray; a failed port brings nothing more at all.
TEST(OutstandingReplies, BlindAndFailedChannels) {
  OutstandingReplies r;
  r.sent(kLine, 1, 9, 0, kSpan, false);
  r.by_time_only(kLine);
  EXPECT_EQ(r.arrived(kLine, bytes(9), 100), (Runs{{kStray, 9}}));
  EXPECT_EQ(r.clear_in(kLine, 100), kSpan - 100);
  r.settle_all(kLine);
  EXPECT_EQ(r.clear_in(kLine, 100), 0);
}

// Each channel keeps its own replies and its own last byte.
TEST(OutstandingReplies, ChannelsAreApart) {
  OutstandingReplies r;
  r.sent(kLine, 1, 9, 0, kSpan, false);
  r.sent(kPeer, 2, 9, 0, kSpan, true);
  EXPECT_EQ(r.last_byte(kLine), -1);
  EXPECT_EQ(r.arrived(kPeer, bytes(9), 50), (Runs{{2, 9}}));
  EXPECT_EQ(r.last_byte(kPeer), 50);
  EXPECT_EQ(r.last_byte(kLine), -1);
  EXPECT_EQ(r.clear_in(kPeer, 60), 0);
  EXPECT_EQ(r.clear_in(kLine, 60), kSpan - 60);
}

}  // namespace
