#pragma once
// A simulated meter for a test: a pty link in a temporary folder and a free loopback TCP
// port, started before the test and stopped after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/meter_sim.h"

namespace testsupport {

sim::Options sim_options(sim::Model model = sim::Model::velmar);  // temporary link, TCP on a free port

// A fault on the next `count` requests of one function code.
sim::Fault fault(sim::Fault::Kind kind, int function, int count = 1, int delay_ms = 0);

class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual sim::Options options() const { return sim_options(); }
  sim::MeterSim& meter() { return *meter_; }

  std::unique_ptr<sim::MeterSim> meter_;
};

// One meter per model:
//   INSTANTIATE_TEST_SUITE_P(Models, MyTest, ::testing::ValuesIn(testsupport::all_models()),
//                            testsupport::model_param_name);
class SimModelFixture : public SimFixture, public ::testing::WithParamInterface<sim::Model> {
 protected:
  sim::Options options() const override { return sim_options(GetParam()); }
};

std::vector<sim::Model> all_models();
std::string model_param_name(const ::testing::TestParamInfo<sim::Model>& info);

}  // namespace testsupport
