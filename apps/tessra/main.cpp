#include "apps/tessra/tables.h"
#include "main/app_main.h"

int main(int argc, char** argv) { return meter::Main(argc, argv, meter::kTessra); }
