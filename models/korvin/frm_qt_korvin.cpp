/*
 * Builds korvin's settings window on the shared one and adds two auto-range mask rows. Each row
 * has a pick box, a word-wrapped caption and one check box per bit, placed from MaskPlaces. 16-bit
 * rows read a single register through TX. read_more fills the mask boxes from the meter.
 * write_more sends each picked mask only if it was read or clicked, and it stops at the first send
 * error.
 */
#include "models/korvin/frm_qt_korvin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include "models/korvin/fit_text.h"
#include "widgets/draw/geometry.h"

namespace meter {

namespace {

std::optional<uint16_t> word_of(const QtValue& v) {
  if (!v.ok) return std::nullopt;
  // For tp_int16, TX stores an unsigned 16-bit word as a non-negative int32_t, so this cast gives
  // back the same word.
  return uint16_t(std::get<int32_t>(v.v));
}

void place_at(QWidget* w, const TwRect& r) { place(w, r.l, r.t, r.w, r.h); }

}  // namespace

frm_qt_korvin::frm_qt_korvin(const Model& model, const std::array<MaskPlaces, 2>& places) : frm_qt(model) {
  for (size_t k = 0; k < places.size(); ++k) build_mask_row(k, places[k]);
  keep_text_inside(Label4);  // the identity texts in their block at the bottom right
}

void frm_qt_korvin::build_mask_row(size_t k, const MaskPlaces& at) {
  const MaskRow& mask = korvin_masks()[k];
  // Check2 is indexed by the mask's row number, so it grows with null entries to reach that row,
  // and existing entries are kept.
  if (Check2.size() <= size_t(mask.row)) Check2.resize(size_t(mask.row) + 1, nullptr);
  QCheckBox* pick = Check2[size_t(mask.row)] = new QCheckBox(Frame1);
  pick->setObjectName(QStringLiteral("Check2_%1").arg(mask.row));
  pick->setProperty("Tag", QString::number(mask.reg));
  place_at(pick, at.pick);
  QLabel* caption = new QLabel(mask.caption, Frame1);
  caption->setWordWrap(true);
  place_at(caption, at.caption);

  std::vector<QCheckBox*>& row = boxes(k);
  row.assign(size_t(mask.boxes.size()), nullptr);
  for (const MaskLine& line : at.lines) {
    // Boxes spread evenly across the line. E.g. bits 15 to 8 with left 0 and right 2100 give a
    // step of 300, putting bit 15 at 0 and bit 8 at 2100; a one-bit line needs no step.
    const int step = line.high_bit == line.low_bit ? 0 : (line.right - line.left) / (line.high_bit - line.low_bit);
    for (int bit = line.high_bit; bit >= line.low_bit; --bit) {
      QCheckBox* box = row[size_t(bit)] = new QCheckBox(mask.boxes[bit], Frame1);
      box->setObjectName(QStringLiteral("%1_%2").arg(mask.boxes_name).arg(bit));
      QFont f = box->font();
      f.setPointSize(9);
      f.setBold(true);
      box->setFont(f);
      place(box, line.left + (line.high_bit - bit) * step, line.top, at.box_w, at.box_h);
      fit_caption(box);
      // Only a user click marks the mask changed, because setChecked in read_more does not emit
      // clicked.
      connect(box, &QCheckBox::clicked, this, [this, k] { mask_changed_[k] = true; });
    }
  }
}

QtValue frm_qt_korvin::TX(int32_t addr, uint8_t tp) {
  if (tp != tp_int16) return frm_qt::TX(addr, tp);
  QtValue out;
  const TxResult r = MeterWindow::TX(addr, tp_int16, 1);
  const std::optional<uint16_t> w = r.ok ? reply_word(r.reply) : std::nullopt;
  if (!w) {
    if (err_count >= 0) ++err_count;  // a stop the user chose stays
    out.error = r.error;
    return out;
  }
  out.ok = true;
  out.v = int32_t(*w);
  return out;
}

BoxRead frm_qt_korvin::read_row(const ParamRow& row) {
  if (row.kind != RowKind::list16) return frm_qt::read_row(row);
  return read_list16(row, word_of(TX(row.reg, tp_int16)));
}

RowWrites frm_qt_korvin::row_writes(const ParamRow& row, const BoxState& box) {
  return korvin_param_writes(row, box);
}

std::optional<QByteArray> frm_qt_korvin::request(const ValueWrite& w) const {
  return korvin_request(link_setup().slave, w);
}

// Counted in err_count when they fail, not in the status count.
void frm_qt_korvin::read_more() {
  for (size_t k = 0; k < korvin_masks().size(); ++k) {
    const std::optional<uint16_t> m = word_of(TX(korvin_masks()[k].reg, tp_int16));
    mask_read_[k] = m.has_value();
    // A fresh read clears earlier edits, so after a failed read the mask is written only if the
    // user clicks its boxes again.
    mask_changed_[k] = false;
    const std::vector<bool> checks = mask_checks(korvin_masks()[k], m);
    for (size_t i = 0; i < checks.size(); ++i) boxes(k)[i]->setChecked(checks[i]);
  }
}

// A selected mask goes out when it was read or the user changed its boxes; otherwise nothing is
// sent for it, and nothing counted.
QString frm_qt_korvin::write_more() {
  for (size_t k = 0; k < korvin_masks().size(); ++k) {
    const MaskRow& mask = korvin_masks()[k];
    if (!Check2[size_t(mask.row)]->isChecked() || !(mask_read_[k] || mask_changed_[k])) continue;
    std::vector<bool> checked;
    for (const QCheckBox* b : boxes(k)) checked.push_back(b->isChecked());
    // Returning here means a mask after a failed one is not sent.
    if (const QString error = send(mask_write(mask, checked)); !error.isEmpty()) return error;
  }
  return {};
}

}  // namespace meter
