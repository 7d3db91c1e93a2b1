/*
 * Tracks the expected replies on each channel key in a deque, in send order. arrived() gives
 * incoming bytes to the oldest reply that still counts bytes, and splits them into runs by
 * transaction, or stray runs when none is waiting. Most public calls first run expire(), which
 * drops every reply whose over() time has passed, so timed-out and blind replies leave without
 * further calls. Ids come from one counter across all channels, which lets timed_out find a reply
 * without its channel.
 */
#include "link/outstanding_replies.h"

#include <algorithm>

#include "link/frames.h"

namespace meter {

int OutstandingReplies::sent(const QString& channel, int transaction, int want, qint64 now, qint64 span, bool paced) {
  expire(now);
  Reply r;
  // Ids start at 1 and rise across every channel.
  r.id = ++next_id_;
  r.transaction = transaction;
  r.want = want;
  r.anchor = now;
  r.span = span;
  r.paced = paced;
  channels_[channel].replies.push_back(r);
  return r.id;
}

// Counts bytes toward r, as many as it still wants: true when that settles it. The first bytes
// are looked at one by one until it is clear whether they are an exception reply, which is
// whole at its fifth byte.
bool OutstandingReplies::take(Reply& r, QByteArrayView bytes, qsizetype* used) {
  // E.g. want 8, got 0, 20 bytes offered: n is 8. If the head already read is an exception reply,
  // n shrinks to the head bytes just added, and the rest is left for later replies.
  qsizetype n = std::min<qsizetype>(bytes.size(), r.want - r.got);
  if (r.head.size() < exception_reply_len) {
    const qsizetype h = std::min<qsizetype>(n, exception_reply_len - r.head.size());
    r.head.append(bytes.first(h));
    if (exception_reply(r.head)) n = h;
  }
  r.got += int(n);
  *used = n;
  // An exception reply settles here even though got is below want.
  return r.got == r.want || exception_reply(r.head);
}

std::vector<OutstandingReplies::Run> OutstandingReplies::arrived(const QString& channel, QByteArrayView bytes,
                                                                 qint64 now) {
  expire(now);
  std::vector<Run> runs;
  if (bytes.isEmpty()) return runs;
  Channel& c = channels_[channel];
  c.last_byte = now;
  auto& q = c.replies;
  auto it = q.begin();
  while (!bytes.isEmpty()) {
    // Blind replies are passed over; their bytes go to the next reply that still counts bytes.
    it = std::find_if(it, q.end(), [](const Reply& r) { return !r.blind; });
    if (it == q.end()) {
      // With no reply left that counts bytes, everything still unread is stray.
      runs.push_back({stray, bytes.size()});
      break;
    }
    qsizetype used = 0;
    const bool settled = take(*it, bytes, &used);
    // The adapter paces the replies: while bytes of this one come, those behind it cannot.
    for (auto later = it; later != q.end(); ++later)
      if (later->paced) later->anchor = now;
    // Runs are merged when successive replies carry the same transaction number.
    if (!runs.empty() && runs.back().transaction == it->transaction) runs.back().length += used;
    else runs.push_back({it->transaction, used});
    bytes = bytes.sliced(used);
    // A reply that is not settled used up all the bytes, so the loop ends after this step.
    it = settled ? q.erase(it) : it + 1;
  }
  return runs;
}

void OutstandingReplies::timed_out(int id, bool took_part, qint64 now, qint64 wait_on) {
  for (auto& [name, c] : channels_) {
    auto& q = c.replies;
    const auto it = std::find_if(q.begin(), q.end(), [id](const Reply& r) { return r.id == id; });
    if (it == q.end()) continue;
    // Dropping a partly taken reply makes its later rest stray. Otherwise the floor is raised: now
    // 1,000,000 with wait_on 200,000 keeps it until 1,200,000, and a later floor is kept as it is.
    if (took_part && it->got > 0) q.erase(it);
    else it->floor = std::max(it->floor, now + wait_on);
    return;
  }
}

void OutstandingReplies::by_time_only(const QString& channel) {
  const auto c = channels_.find(channel);
  if (c == channels_.end()) return;
  // Blind replies stay until their time is over but no longer take bytes.
  for (Reply& r : c->second.replies) r.blind = true;
}

void OutstandingReplies::settle_all(const QString& channel) {
  const auto c = channels_.find(channel);
  if (c != channels_.end()) c->second.replies.clear();
}

qint64 OutstandingReplies::clear_in(const QString& channel, qint64 now) {
  expire(now);
  const auto c = channels_.find(channel);
  if (c == channels_.end()) return 0;
  qint64 left = 0;
  // After expire() every remaining over() lies after now, so the maximum is positive when any
  // reply remains.
  for (const Reply& r : c->second.replies) left = std::max(left, r.over() - now);
  return left;
}

qint64 OutstandingReplies::next_over(qint64 now) {
  expire(now);
  qint64 next = -1;
  for (const auto& [name, c] : channels_)
    for (const Reply& r : c.replies)
      if (next < 0 || r.over() - now < next) next = r.over() - now;
  return next;
}

qint64 OutstandingReplies::last_byte(const QString& channel) const {
  const auto c = channels_.find(channel);
  return c == channels_.end() ? -1 : c->second.last_byte;
}

void OutstandingReplies::expire(qint64 now) {
  for (auto& [name, c] : channels_) {
    auto& q = c.replies;
    // A reply is dropped once its deadline is reached, not only once it is passed.
    q.erase(std::remove_if(q.begin(), q.end(), [now](const Reply& r) { return r.over() <= now; }), q.end());
  }
}

}  // namespace meter
