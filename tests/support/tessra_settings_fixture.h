#pragma once
// tessra's settings window loaded over its main window, against the simulated three-phase meter.
#include "apps/tessra/tables.h"
#include "tests/support/settings_window_fixture.h"

namespace testsupport {

class TessraSettingsFixture : public SettingsWindowFixture {
 protected:
  sim::Options options() const override { return sim_options(sim::Model::tessra); }
  const meter::Model& program() const override { return meter::kTessra; }
};

}  // namespace testsupport
