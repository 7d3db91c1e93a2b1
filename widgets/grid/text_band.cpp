#include "widgets/grid/text_band.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace meter {

namespace {

constexpr int kVisible = 64;  // of 255: a quarter covered

TextBand measure(const QFont& font) {
  QTextLayout layout(QStringLiteral("电压峰系数Eph(gjqy)|0"), font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return {};
  // Drawn on a whole-pixel baseline, as the cells draw it, with room around the line.
  const int margin = int(std::ceil(line.height()));
  const int baseline = 2 * margin;
  QImage image(int(std::ceil(line.naturalTextWidth())) + 2 * margin, 4 * margin, QImage::Format_Alpha8);
  image.fill(0);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    layout.draw(&p, QPointF(margin, baseline - line.ascent()));
  }
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (row[x] < kVisible) continue;
      if (top < 0) top = y;
      bottom = y;
      break;
    }
  }
  if (top < 0) return {};
  return {baseline - top, bottom - baseline + 1};
}

}  // namespace

TextBand text_band(const QFont& font) {
  // Asked at every zoom and for every sheet: each font is drawn once.
  static QHash<QString, TextBand> known;
  const QString key = font.key();
  auto it = known.constFind(key);
  if (it == known.constEnd()) it = known.insert(key, measure(font));
  return *it;
}

}  // namespace meter
