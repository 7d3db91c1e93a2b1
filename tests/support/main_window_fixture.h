#pragma once
// A loaded main window against the simulated meter's pty, in a temporary program folder with
// a script seam for its boxes; the link is put back after each test.
#include <QTemporaryDir>
#include <memory>

#include "apps/korvin/tables.h"
#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "main/frm_main.h"
#include "tests/support/sim_fixture.h"
#include "widgets/dialogs/script_seam.h"

namespace testsupport {

class MainWindowFixture : public SimFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<meter::frm_main> start(const meter::Model& model);
  // "网口" and "连接" to the simulator's TCP port; true once connected.
  bool connect_network();

  QTemporaryDir dir_;
  meter::ScriptSeam* seam_ = nullptr;
  std::unique_ptr<meter::frm_main> w_;  // velmar_modbus's window
};

}  // namespace testsupport
