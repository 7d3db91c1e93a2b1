#pragma once
// What a record fetch put on the wire, read from the simulator's request log, and a hook into
// the wait for one of its block reads.
#include <functional>
#include <string>
#include <vector>

#include "sim/meter_sim.h"

namespace testsupport {

// One entry a request: "page n", "info", "block start count", "write r v".
std::vector<std::string> record_wire(const sim::MeterSim& meter);
// The block reads among them.
int record_blocks(const sim::MeterSim& meter);
// Runs f once, inside the wait for the block read from register `start`.
void during_block(int start, std::function<void()> f);

}  // namespace testsupport
