#include "sim/fault_plan.h"

#include <algorithm>

#include "sim/reply.h"

namespace sim {

std::vector<Piece> plan_reply(const QByteArray& reply, const Fault& f) {
  if (reply.isEmpty()) return {};
  const int n = int(reply.size());
  switch (f.kind) {
    case Fault::silence:
      return {};
    case Fault::bad_crc: {
      QByteArray r = reply;
      r[n - 1] = char(~r[n - 1]);
      r[n - 2] = char(~r[n - 2]);
      return {{0, r}};
    }
    case Fault::truncate:
      return {{0, reply.left(f.bytes > 0 ? std::min(f.bytes, n) : n - 1)}};
    case Fault::extra_bytes: {
      // Zeros after a good frame would keep its CRC good over the whole length.
      QByteArray r = reply + QByteArray(std::max(f.bytes, 1), char(0xFF));
      if (crc_ok(r)) r[r.size() - 1] = char(0xFE);
      return {{0, r}};
    }
    case Fault::delay:
      return {{f.delay_ms, reply}};
    case Fault::split: {
      const int at = f.split_at > 0 ? std::min(f.split_at, n) : n / 2;
      if (at >= n) return {{f.first_delay_ms, reply}};
      return {{f.first_delay_ms, reply.left(at)}, {f.delay_ms, reply.mid(at)}};
    }
    case Fault::stray:
      // No slave has address 0xFF: the byte cannot pass for the start of a reply.
      return {{f.delay_ms, QByteArray(std::max(f.bytes, 1), char(0xFF)) + reply}};
    case Fault::trickle: {
      std::vector<Piece> out;
      const int sent = f.bytes > 0 ? std::min(f.bytes, n - 1) : n - 1;
      for (char b : reply.left(sent)) out.push_back({f.delay_ms, QByteArray(1, b)});
      return out;
    }
    case Fault::none:
    case Fault::exception:
    case Fault::stuck_page:
      break;
  }
  return {{0, reply}};
}

}  // namespace sim
