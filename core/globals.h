#pragma once
// Settings that several windows share for the whole run.
#include <QString>

namespace meter {

extern QString xls_path;  // folder in which the export save dialogs open
extern QString yb_title;  // title text of the window captions

}  // namespace meter
