#include "core/globals.h"

namespace meter {

QString xls_path;
QString yb_title;

}  // namespace meter
