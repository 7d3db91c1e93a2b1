#pragma once
// The harmonics fetch's reads turned into grid texts and chart points: the standard, the
// eight values, both harmonic blocks, the waveform scale and the sample blocks.
#include <QString>
#include <optional>
#include <vector>

#include "core/cell_write.h"
#include "harmonics/xb_model.h"
#include "link/link.h"

namespace meter {

namespace xb_text {
inline const QString op_title = QStringLiteral("召测谐波、波形数据:");
inline const QString wave_title = QStringLiteral("召测波形曲线:");
inline const QString done = QStringLiteral("成功!");  // after the operation's title
inline const QString page0_failed = QStringLiteral("锁定0页数据失败！");
inline const QString harm_failed = QStringLiteral("召测谐波数据，失败！");
inline const QString coef_failed = QStringLiteral("召测波形系数失败，将以AD值显示！");
inline const QString zero_failed = QStringLiteral("召测波形零点失败，将以AD值显示！");
inline const QString block_failed = QStringLiteral("召测波形曲线，失败！");  // Retry/Cancel
inline const QString block_title = QStringLiteral("提示");
}  // namespace xb_text

constexpr uint32_t kPageBeforeXb = 0x80000000u;
constexpr uint32_t kPageAfterXb = 0x40000000u;
constexpr int kHarmonicOrders = 50;

// A point of series 0 (voltage) or 1 (current); the number its cell shows after the index.
struct XbPoint {
  int series;
  int point;
  double value;
  bool operator==(const XbPoint& o) const {
    return series == o.series && point == o.point && value == o.value;
  }
};

struct XbTexts {
  std::vector<CellWrite> cells;
  std::vector<XbPoint> points;
};

CellPos xb_harmonic_cell(int channel, int k);  // order k = 1..50
CellPos xb_sample_cell(int channel, int n);    // sample n from 1

// Cell (1,7): "IEC" for code 0, "CSA" for any other; nothing when the read failed.
std::optional<CellWrite> xb_standard(const TxResult& r);
// The six shown of the eight values; nothing when the read failed.
std::optional<std::vector<CellWrite>> xb_values(const TxResult& r);
// Both blocks of 50 harmonics with their bar points; nothing when either read failed.
std::optional<XbTexts> xb_harmonics(const TxResult& volt, const TxResult& curr);

// How raw samples become values: coefficient x (raw - zero point) of the channel, or the raw
// value for the whole fetch when either the coefficients or the zero points were not read.
struct WaveScale {
  bool coefs_ok = false;
  bool zeros_ok = false;
  float coef[2] = {0, 0};
  int32_t zero[2] = {0, 0};
  bool raw() const { return !coefs_ok || !zeros_ok; }
  float value(int channel, int32_t sample) const;
};
WaveScale wave_scale(const TxResult& coefs, const TxResult& zeros);

// Samples 1 + block x b .. of one channel with their waveform points; nothing when the read
// gave fewer values than a block (the retry question).
std::optional<XbTexts> xb_samples(const XbModel& m, const WaveScale& s, int channel, int b,
                                  const TxResult& r);

// Index labels of sheet 1 before the first fetch: "00:   " and "000:   ".
std::vector<CellWrite> xb_index_labels(const XbModel& m);

// The number in a harmonic or sample cell after its index and colon; 0 when none.
double xb_value_part(const QString& cell);

}  // namespace meter
