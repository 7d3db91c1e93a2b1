#include "widgets/grid/sheet_delegate.h"

#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/number_scan.h"
#include "widgets/grid/sheet_view.h"

namespace meter {

namespace {

// Text alone, on one line, as the style would show it unchanged.
bool plain(const QStyleOptionViewItem& o) {
  constexpr auto extras = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                          QStyleOptionViewItem::WrapText;
  return !(o.features & extras) && !(o.state & QStyle::State_Editing) && !o.text.contains(QChar::LineSeparator);
}

const QStyle* style_of(const QStyleOptionViewItem& o) { return o.widget ? o.widget->style() : QApplication::style(); }

QRect text_rect(const QStyleOptionViewItem& o) {
  const int margin = style_of(o)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, o.widget) + 1;
  return o.rect.adjusted(margin, 0, -margin, 0);
}

// The cell's text as one line in the cell's text area; no line for an empty cell.
QTextLine lay_out(QTextLayout& layout, const QStyleOptionViewItem& o, const QRect& area) {
  if (o.text.isEmpty()) return QTextLine();
  QTextOption text_option;
  text_option.setWrapMode(QTextOption::ManualWrap);
  text_option.setTextDirection(o.direction);
  text_option.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
  layout.setText(o.text);
  layout.setFont(o.font);
  layout.setTextOption(text_option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  return line;
}

// How far the line's glyphs reach above (negative) and below its baseline, by the outlines of the
// fonts they are drawn in.
std::pair<qreal, qreal> glyph_reach(const QTextLine& line) {
  qreal up = 0, down = 0;
  for (const QGlyphRun& run : line.glyphRuns()) {
    const QRawFont font = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> at = run.positions();
    for (qsizetype k = 0; k < glyphs.size(); ++k) {
      const QRectF r = font.boundingRect(glyphs[k]).translated(0, at[k].y() - line.ascent());
      up = std::min(up, r.top());
      down = std::max(down, r.bottom());
    }
  }
  return {up, down};
}

// The line centred, as the style places it. A Chinese label's fallback font brings a line taller
// than the row, which the texts' band fits (SheetView): such a line stays there while its glyphs
// do, else the band is centred in the cell.
QPointF text_origin(const QStyleOptionViewItem& o, const QRect& area, const QTextLine& line) {
  const QRect placed = QStyle::alignedRect(o.direction, o.displayAlignment & Qt::AlignVertical_Mask,
                                           QSize(area.width(), int(line.height())), area);
  const auto* view = qobject_cast<const SheetView*>(o.widget);
  if (placed.height() <= area.height() || !view) return QPointF(area.x(), placed.y());
  const qreal baseline = std::round(placed.y() + line.ascent());
  const auto [up, down] = glyph_reach(line);
  if (baseline + up >= area.top() && baseline + down <= area.bottom() + 1) return QPointF(area.x(), placed.y());
  const TextBand& band = view->text_band();
  const int centred = area.top() + (area.height() - band.height()) / 2 + band.ascent;
  return QPointF(area.x(), centred - line.ascent());
}

QPalette::ColorGroup color_group(const QStyleOptionViewItem& o) {
  QPalette::ColorGroup group = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && !(o.state & QStyle::State_Active)) group = QPalette::Inactive;
  return group;
}

QColor text_color(const QStyleOptionViewItem& o, bool selected) {
  return o.palette.color(color_group(o), selected ? QPalette::HighlightedText : QPalette::Text);
}

// Runs on to the right only from a left-aligned text; numbers keep to their cell.
bool runs_on(const QStyleOptionViewItem& o) {
  return QStyle::visualAlignment(o.direction, o.displayAlignment) & Qt::AlignLeft && o.direction == Qt::LeftToRight &&
         !is_number_text(o.text);
}

void draw_focus(const QStyle* style, const QStyleOptionViewItem& o, QPainter* p) {
  if (!(o.state & QStyle::State_HasFocus)) return;
  QStyleOptionFocusRect focus;
  focus.QStyleOption::operator=(o);
  focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &o, o.widget);
  focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
  const QPalette::ColorGroup group = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  focus.backgroundColor = o.palette.color(group, o.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
  style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, o.widget);
}

}  // namespace

void SheetDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem o = option;
  initStyleOption(&o, index);
  const QWidget* widget = o.widget;
  const QStyle* style = style_of(o);
  if (!plain(o)) {
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
    return;
  }
  const QRect area = text_rect(o);
  QTextLayout layout;
  QTextLine line = lay_out(layout, o, area);
  if (line.isValid() && line.naturalTextWidth() > area.width()) {
    if (!runs_on(o)) {  // to be elided
      style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
      return;
    }
    // The view draws it after the cells, over the empty ones to its right; outside the view's
    // painting it is cut at the cell's border.
    const auto* view = qobject_cast<const SheetView*>(widget);
    if (view && view->take_run(o, area.x() + int(std::ceil(line.naturalTextWidth())))) line = QTextLine();
  }

  p->save();
  p->setClipRect(o.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, widget);
  if (line.isValid()) {
    p->setPen(text_color(o, o.state & QStyle::State_Selected));
    layout.draw(p, text_origin(o, area, line));
  }
  draw_focus(style, o, p);
  p->restore();
}

void SheetDelegate::paint_run(QPainter* p, const QStyleOptionViewItem& o, const std::vector<RunCell>& over) const {
  const QRect area = text_rect(o);
  QTextLayout layout;
  const QTextLine line = lay_out(layout, o, area);
  if (!line.isValid()) return;
  const QPointF at = text_origin(o, area, line);
  p->save();
  // The grid line between two cells of the run goes; between two selected ones it takes their
  // highlight.
  const QColor base = o.palette.color(color_group(o), QPalette::Base);
  const QColor highlight = o.palette.color(color_group(o), QPalette::Highlight);
  RunCell left{o.rect, bool(o.state & QStyle::State_Selected)};
  for (const RunCell& right : over) {
    const QRect gap(QPoint(left.rect.right() + 1, o.rect.top()), QPoint(right.rect.left() - 1, o.rect.bottom()));
    if (gap.isValid()) p->fillRect(gap, left.selected && right.selected ? highlight : base);
    left = right;
  }
  // Each piece in its own cell's colour; a gap belongs to the cell on its left.
  left = RunCell{o.rect, bool(o.state & QStyle::State_Selected)};
  for (size_t i = 0; i <= over.size(); ++i) {
    const int right = i < over.size() ? over[i].rect.left() - 1 : left.rect.right();
    p->setClipRect(QRect(QPoint(left.rect.left(), o.rect.top()), QPoint(right, o.rect.bottom())));
    p->setPen(text_color(o, left.selected));
    layout.draw(p, at);
    if (i < over.size()) left = over[i];
  }
  p->restore();
}

}  // namespace meter
