#pragma once
// Points the link at a simulated meter for a link test: over its pty as serial port 1, or over
// a connection to its TCP port.
#include "link/link.h"
#include "sim/meter_sim.h"

namespace testsupport {

// The link's connection to the loopback TCP port, made afresh unless it is already there.
bool connect_socket(int port);

// The link on `s` over `mode`, slave 1 at `baud`, the port not held, the meter's faults cleared.
// A first read there takes what an earlier test left due; the meter's log is cleared after it.
void use(sim::MeterSim& s, meter::LinkMode mode, int baud = 9600);

}  // namespace testsupport
