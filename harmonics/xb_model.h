#pragma once
// A program's harmonics fetch as data: the register bases of each phase's harmonic block
// `xb_block` and waveform block `wave_block`, the samples a channel, the progress steps and
// the grid template; with the reads of one fetch derived from them.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/cell_write.h"

namespace meter {

struct XbPhase {
  int32_t xb_base;     // standard, eight values, voltage and current harmonics
  int32_t wave_base;   // coefficients, zero points, voltage and current samples
  QString sheet;       // its grid sheet's name
  QString volt_title;  // template cell (2,1)
  QString curr_title;  // template cell (12,1)
};

// What `PBar1` gains after the eight values, the voltage and the current harmonics, and
// before each sample block.
struct XbProgress {
  int values, volt, curr, block;
};

struct XbModel {
  std::vector<XbPhase> phases;  // phase p fills sheet p + 1
  int samples;                  // a channel
  int block;                    // registers a sample read
  XbProgress progress;
  QString thd_colon;            // after "THDu" and "THDi" in the template
};

const XbModel& xb_single();  // velmar: one channel pair, 1000 samples in blocks of 100
const XbModel& xb_korvin();  // 2048 samples in blocks of 64

// One read `TX`(start, type, count).
struct XbRead {
  int32_t start;
  uint8_t type;
  int count;
  bool operator==(const XbRead& o) const {
    return start == o.start && type == o.type && count == o.count;
  }
};

// The reads of one phase, in fetch order; samples read in blocks.
struct XbRegs {
  XbRead standard, values, volt, curr, coefs, zeros;
  int32_t samples[2];  // first register of the voltage and the current samples
};
XbRegs xb_regs(const XbModel& m, int phase);
int xb_blocks(const XbModel& m);                      // sample reads a channel
XbRead xb_sample_read(const XbModel& m, int phase, int channel, int b);

// Design labels of sheet phase + 1.
std::vector<CellWrite> xb_template(const XbModel& m, int phase);

}  // namespace meter
