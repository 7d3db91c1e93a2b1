/*
 * Builds simulator options and faults, starts a fresh meter before each test and stops it after.
 */
#include "tests/support/sim_fixture.h"

namespace testsupport {

sim::Options sim_options(sim::Model model) {
  sim::Options o;
  o.model = model;
  o.tcp_port = 0;
  return o;
}

sim::Fault fault(sim::Fault::Kind kind, int function, int count, int delay_ms) {
  sim::Fault f;
  f.kind = kind;
  f.function = function;
  f.count = count;
  f.delay_ms = delay_ms;
  return f;
}

void SimFixture::SetUp() {
  meter_ = std::make_unique<sim::MeterSim>(options());
  QString error;
  // A failed start ends the test at once with the simulator's error text; TearDown still stops the
  // meter object.
  ASSERT_TRUE(meter_->start(&error)) << error.toStdString();
}

void SimFixture::TearDown() {
  // meter_ is null only if SetUp never reached its construction.
  if (meter_) meter_->stop();
}

std::vector<sim::Model> all_models() { return {sim::Model::velmar, sim::Model::tessra, sim::Model::korvin}; }

std::string model_param_name(const ::testing::TestParamInfo<sim::Model>& info) {
  return sim::model_name(info.param);
}

}  // namespace testsupport
