/*
 * Defines the link's frame logging category, enabled from info level by default.
 */
#include "link/frame_log.h"

namespace meter {

Q_LOGGING_CATEGORY(lc_frames, "meter.link.frames", QtInfoMsg)

}  // namespace meter
