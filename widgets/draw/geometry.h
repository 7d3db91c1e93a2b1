#pragma once
// Window geometry held in twips, as designed, and the proportional re-layout of resizable windows.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace meter {

constexpr int kTwipsPerPixel = 15;

// Twips to pixels, rounded to the nearest pixel.
int twips(int tw);
QRect twips_rect(int left, int top, int width, int height);

// Puts a widget at its design place (twips) and remembers it for ReSize.
void place(QWidget* w, int left, int top, int width, int height);
// The design place in pixels recorded by place(), or an empty rect.
QRect design_rect(const QWidget* w);

// Scales every placed widget of a window in proportion to the window's size against its design
// size, the size the window has when this is made.
class ReSize : public QObject {
 public:
  explicit ReSize(QWidget* window);
  QSize design_size() const { return design_; }
  void apply();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  QPointer<QWidget> window_;
  QSize design_;
};

}  // namespace meter
