/*
 * Runs Main with the tessra_modbus tables and a factory building frm_main_tessra.
 */
#include "apps/tessra/tables.h"
#include "main/app_main.h"
#include "models/tessra/frm_main_tessra.h"

int main(int argc, char** argv) {
  return meter::Main(argc, argv, meter::kTessra,
                     [](const meter::Model& m) { return std::make_unique<meter::frm_main_tessra>(m); });
}
