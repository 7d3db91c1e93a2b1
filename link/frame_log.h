#pragma once
// Frames on the wire, for a problem in the field: off unless turned on with
// QT_LOGGING_RULES="meter.link.frames.debug=true".
#include <QLoggingCategory>

namespace meter {

Q_DECLARE_LOGGING_CATEGORY(lc_frames)

}  // namespace meter
