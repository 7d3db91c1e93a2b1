#pragma once
// Start-up of the three programs: one instance per user, the main window, the ways the run ends.
#include <QString>
#include <functional>
#include <memory>

#include "core/model.h"

class QLockFile;

namespace meter {

class frm_main;

// The main window of a program whose window differs from the shared one.
using MainFactory = std::function<std::unique_ptr<frm_main>(const Model&)>;

// Holds the program's lock for this user; nothing when another instance holds it.
std::unique_ptr<QLockFile> single_instance(const QString& program);

// `Main`: ends at once, silently, when the program runs already; otherwise runs the main window
// until it ends the run.
int Main(int argc, char** argv, const Model& model, const MainFactory& make = {});

}  // namespace meter
