/*
 * Draws the busy dialog's dial pictures in code, on a 0 to 150 scale that sweeps 270 degrees from
 * 228. The 200 by 198 face has a shaded disc, a red band, ticks every 6 units, labels every 30 and
 * a hub. The mask, of the same size, is a slightly larger white ellipse on black.
 */
#include "widgets/dial/dial_face.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace meter {

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 198;
constexpr double kCx = kWidth / 2.0;
constexpr double kCy = kHeight / 2.0;
// The scale of the busy dialog's dial.
constexpr double kStart = 228;
constexpr double kSpan = 270;
constexpr double kMax = 150;

// Angle in degrees clockwise from straight up, with y growing downward: value 0 sits at 228, value
// 75 at 363 (just right of the top) and value 150 at 498, which is 138.
QPointF at(double value, double radius) {
  const double t = (kStart + value / kMax * kSpan) * M_PI / 180;
  return {kCx + std::sin(t) * radius, kCy - std::cos(t) * radius};
}

}  // namespace

QImage dial_face_picture() {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(QColor(0xF0, 0xF0, 0xF0));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  QRadialGradient face(kCx, kCy - 20, 110);
  face.setColorAt(0, Qt::white);
  face.setColorAt(1, QColor(0xC8, 0xCE, 0xD6));
  p.setPen(QPen(QColor(0x60, 0x66, 0x70), 3));
  p.setBrush(face);
  p.drawEllipse(QPointF(kCx, kCy), 97, 96);

  // Warning band over the top fifth of the range.
  p.setPen(QPen(QColor(0xD0, 0x30, 0x30), 8, Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  const QRectF band(kCx - 86, kCy - 86, 172, 172);
  // drawArc counts sixteenths of a degree anticlockwise from three o'clock, hence 90 minus the
  // angle. The start at value 120 is -354 degrees and the span is -54, running clockwise to value
  // 150.
  p.drawArc(band, int((90 - kStart - 120 / kMax * kSpan) * 16), int(-30 / kMax * kSpan * 16));

  for (int v = 0; v <= kMax; v += 6) {
    const bool major = v % 30 == 0;
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), major ? 3 : 1.5, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(at(v, major ? 76 : 84), at(v, 91));
  }

  QFont f = p.font();
  f.setPixelSize(17);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0x20, 0x20, 0x20));
  for (int v = 0; v <= kMax; v += 30) {
    const QPointF c = at(v, 60);
    p.drawText(QRectF(c.x() - 20, c.y() - 11, 40, 22), Qt::AlignCenter, QString::number(v));
  }

  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x30, 0x30));
  p.drawEllipse(QPointF(kCx, kCy), 7, 7);
  return img;
}

QImage dial_mask_picture() {
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(kCx, kCy), 99.5, 98.5);
  return img;
}

}  // namespace meter
