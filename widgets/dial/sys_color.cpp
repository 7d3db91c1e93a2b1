#include "widgets/dial/sys_color.h"

#include <array>

namespace meter {

namespace {

struct SysRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

constexpr QPalette::ColorGroup A = QPalette::Active;
constexpr QPalette::ColorGroup I = QPalette::Inactive;
constexpr QPalette::ColorGroup D = QPalette::Disabled;

// By system colour index 0..30; index 25 is unused on the original platform.
constexpr std::array<SysRole, 31> kRoles{{
    {A, QPalette::Button},           // 0 scroll bar
    {A, QPalette::Window},           // 1 desktop
    {A, QPalette::Highlight},        // 2 active caption
    {I, QPalette::Highlight},        // 3 inactive caption
    {A, QPalette::Window},           // 4 menu
    {A, QPalette::Base},             // 5 window
    {A, QPalette::Shadow},           // 6 window frame
    {A, QPalette::WindowText},       // 7 menu text
    {A, QPalette::Text},             // 8 window text
    {A, QPalette::HighlightedText},  // 9 caption text
    {A, QPalette::Button},           // 10 active border
    {I, QPalette::Button},           // 11 inactive border
    {A, QPalette::Dark},             // 12 application workspace
    {A, QPalette::Highlight},        // 13 highlight
    {A, QPalette::HighlightedText},  // 14 highlighted text
    {A, QPalette::Button},           // 15 button face
    {A, QPalette::Dark},             // 16 button shadow
    {D, QPalette::Text},             // 17 grey text
    {A, QPalette::ButtonText},       // 18 button text
    {I, QPalette::HighlightedText},  // 19 inactive caption text
    {A, QPalette::Light},            // 20 button highlight
    {A, QPalette::Shadow},           // 21 3-D dark shadow
    {A, QPalette::Midlight},         // 22 3-D light
    {A, QPalette::ToolTipText},      // 23 tooltip text
    {A, QPalette::ToolTipBase},      // 24 tooltip background
    {A, QPalette::NoRole},           // 25
    {A, QPalette::Link},             // 26 hot-tracked item
    {A, QPalette::Highlight},        // 27 active caption gradient
    {I, QPalette::Highlight},        // 28 inactive caption gradient
    {A, QPalette::Highlight},        // 29 menu highlight
    {A, QPalette::Window},           // 30 menu bar
}};

}  // namespace

uint32_t sys_color(uint32_t index, const QPalette& pal) {
  if (index >= kRoles.size() || kRoles[index].role == QPalette::NoRole) return 0;
  return from_qcolor(pal.color(kRoles[index].group, kRoles[index].role));
}

uint32_t RealColor(int32_t c, const QPalette& pal) {
  if (c < 0) return sys_color(uint32_t(c) & 0xFFFFFFu, pal);
  return uint32_t(c);
}

}  // namespace meter
