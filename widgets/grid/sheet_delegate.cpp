#include "widgets/grid/sheet_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace meter {

namespace {

// Text alone, on one line, as the style would show it unchanged.
bool plain(const QStyleOptionViewItem& o) {
  constexpr auto extras = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                          QStyleOptionViewItem::WrapText;
  return !(o.features & extras) && !(o.state & QStyle::State_Editing) && !o.text.contains(QChar::LineSeparator);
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
  const QStyle* style = widget ? widget->style() : QApplication::style();
  if (!plain(o)) {
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
    return;
  }
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect text_rect = o.rect.adjusted(margin, 0, -margin, 0);
  QTextLayout layout;
  QTextLine line;  // none for an empty cell
  if (!o.text.isEmpty()) {
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::ManualWrap);
    text_option.setTextDirection(o.direction);
    text_option.setAlignment(QStyle::visualAlignment(o.direction, o.displayAlignment));
    layout.setText(o.text);
    layout.setFont(o.font);
    layout.setTextOption(text_option);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) {
      line.setLineWidth(text_rect.width());
      line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (line.isValid() && line.naturalTextWidth() > text_rect.width()) {  // to be elided
      style->drawControl(QStyle::CE_ItemViewItem, &o, p, widget);
      return;
    }
  }

  p->save();
  p->setClipRect(o.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, widget);
  if (line.isValid()) {
    QPalette::ColorGroup group = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(o.state & QStyle::State_Active)) group = QPalette::Inactive;
    p->setPen(o.palette.color(group, o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect placed = QStyle::alignedRect(o.direction, o.displayAlignment & Qt::AlignVertical_Mask,
                                             QSize(text_rect.width(), int(line.height())), text_rect);
    layout.draw(p, QPointF(text_rect.x(), placed.y()));
  }
  draw_focus(style, o, p);
  p->restore();
}

}  // namespace meter
