#include "models/korvin/fit_text.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <functional>

namespace meter {

namespace {

constexpr double kStep = 0.5;
constexpr int kStretches[] = {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed};

// Fits the control's text once per text and width: the size hint and the metrics are only
// final once the control is polished, which it is by its first paint.
class FitOnPaint : public QObject {
 public:
  using Fits = std::function<bool(const QWidget&)>;
  FitOnPaint(QWidget* w, std::function<QString()> text, Fits fits)
      : QObject(w), w_(w), base_(w->font()), text_(std::move(text)), fits_(std::move(fits)) {
    w->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::Paint && (text_() != fitted_ || w_->width() != width_)) fit();
    return false;
  }

 private:
  // The largest size that fits, each size tried plain and then condensed.
  void fit() {
    fitted_ = text_();
    width_ = w_->width();
    QFont f = base_;
    for (double pt = base_.pointSizeF(); pt >= kMinPoints; pt -= kStep) {
      f.setPointSizeF(pt);
      for (int stretch : kStretches) {
        f.setStretch(stretch);
        w_->setFont(f);
        if (fits_(*w_)) return;
      }
    }
  }

  QWidget* w_;
  const QFont base_;
  std::function<QString()> text_;
  Fits fits_;
  QString fitted_;
  int width_ = -1;
};

}  // namespace

void fit_caption(QCheckBox* box) {
  box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
  new FitOnPaint(box, [box] { return box->text(); },
                 [](const QWidget& w) { return w.sizeHint().width() <= w.width(); });
}

void keep_text_inside(QLabel* label) {
  new FitOnPaint(label, [label] { return label->text(); }, [label](const QWidget&) {
    const QRect room = label->contentsRect();
    const QRect need = label->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                         label->text());
    return need.height() <= room.height() && need.width() <= room.width();
  });
}

}  // namespace meter
