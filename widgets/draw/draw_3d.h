#pragma once
// The 3-D frame around a control and the cut-corner window outline, as geometry apart from
// painting so both are checked without a screen.
#include <QLine>
#include <QPolygon>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace meter {

struct Line3d {
  QPoint from, to;  // the end point itself is not drawn
  uint32_t color;   // 0x00BBGGRR
};

// The frame's lines in drawing order for a control at `ctl` (container units); a control without
// a place of its own (a control group as a whole) gives no lines. `depth` comes back one higher,
// or 0 after a band; `style` above 4 comes back as 3.
std::vector<Line3d> draw_3d_lines(const std::optional<QRect>& ctl, int16_t& depth, int32_t& style,
                                  int32_t band);

// Draws the frame once onto the container's surface, under its child controls; a null `ctl`
// stands for a control group as a whole. `style` and `band` are optional (0).
void draw_3d(QWidget* container, QWidget* ctl, int16_t& depth, int32_t* style = nullptr,
             int32_t* band = nullptr);

// The six corners of the outline: `width_twips` the window's outer width, `scale_w`/`scale_h` its
// client area in pixels.
QPolygon win_rgn_points(double width_twips, double scale_w, double scale_h);

// Gives the window its cut-corner outline from its current size; `client` is the widget that
// stands for its client area when that is not the window itself.
void win_rgn(QWidget* frm, const QWidget* client = nullptr);

}  // namespace meter
