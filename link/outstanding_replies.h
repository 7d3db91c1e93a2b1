#pragma once
// The replies still on their way on each channel to the meter (a serial device by its path, a
// network peer by its address and port), so that no reply is taken for another request's. A
// meter answers in order: bytes settle the oldest reply first. Fed with sends, bytes and the
// clock (microseconds, any monotonic origin); it knows nothing of ports or sockets.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace meter {

class OutstandingReplies {
 public:
  // A request of `transaction` went out on `channel` at `now`; its reply is `want` bytes. Its time
  // is over `span` after its send or, `paced`, after the last byte of it that came, whichever is
  // later. The reply's id.
  int sent(const QString& channel, int transaction, int want, qint64 now, qint64 span, bool paced);

  // Bytes that came, in order, in runs: the transaction whose reply each run counts toward, or
  // `stray` where nothing was outstanding.
  static constexpr int stray = -1;
  struct Run {
    int transaction = stray;
    qsizetype length = 0;
  };
  std::vector<Run> arrived(const QString& channel, QByteArrayView bytes, qint64 now);

  // The wait of the attempt that sent reply `id` ended at its time-out at `now`. Where it took the
  // part of the reply that had come, a rest that comes later is stray; otherwise the reply stays
  // on its way at least `wait_on` more (a busy machine's late time-out does not shorten it).
  void timed_out(int id, bool took_part, qint64 now, qint64 wait_on);
  // Bytes no longer tell (the port closed, or its rate changed): the channel's replies are settled
  // by their time alone.
  void by_time_only(const QString& channel);
  // The port failed: nothing of what was on its way will come.
  void settle_all(const QString& channel);

  // How long from `now` until no reply is outstanding on the channel; 0 when none is.
  qint64 clear_in(const QString& channel, qint64 now);
  // How long from `now` until the time of the next reply on any channel is over; -1 when none.
  qint64 next_over(qint64 now);
  // When the last byte came on the channel, or -1.
  qint64 last_byte(const QString& channel) const;

 private:
  struct Reply {
    int id = 0;
    int transaction = 0;
    int want = 0;
    int got = 0;
    QByteArray head;  // its first bytes, as far as an exception reply goes
    qint64 anchor = 0;
    qint64 span = 0;
    bool paced = false;
    bool blind = false;  // settled by its time alone
    qint64 floor = 0;    // its time is not over before this
    qint64 over() const { return std::max(anchor + span, floor); }
  };
  struct Channel {
    std::deque<Reply> replies;
    qint64 last_byte = -1;
  };
  void expire(qint64 now);
  static bool take(Reply& r, QByteArrayView bytes, qsizetype* used);

  std::map<QString, Channel> channels_;
  int next_id_ = 0;
};

}  // namespace meter
