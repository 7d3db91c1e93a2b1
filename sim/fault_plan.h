#pragma once
// How a scripted fault changes the bytes and timing of one reply.
#include <QByteArray>
#include <vector>

#include "sim/meter_sim.h"

namespace sim {

struct Piece {
  int delay_ms = 0;  // quiet time before the piece goes out
  QByteArray bytes;
};

// The pieces that carry reply under fault f (none: silence). An exception fault has already
// replaced the reply; a stuck page changes the write, not its echo.
std::vector<Piece> plan_reply(const QByteArray& reply, const Fault& f);

}  // namespace sim
