/*
 * Builds page 0's settings table for a model. settings_of picks the model's identity texts, alarm
 * rows, parameter rows and recording command register. add_settings sizes one RegTable to reach
 * the highest register any of these uses. It then packs the texts two characters to a register,
 * writes each alarm as an enable word followed by upper and lower limits, and writes each row at
 * its width. The table is shown only on page 0 and lies over tables added before it.
 * rec_ctl_register reuses settings_of to return only the command register.
 */
#include "sim/settings_regs.h"

#include <algorithm>
#include <vector>

#include "sim/words.h"

namespace sim {

namespace {

// The eleven texts take registers 2 to 34, three registers each.
constexpr int kIdBase = 2;  // eleven texts of six characters, three registers each
constexpr int kIdTexts = 11;

// i32 and f32 take two registers, high word first; u16 takes one.
enum class Width { i32, f32, u16 };

struct Row {
  const char* what;
  int reg;
  Width width;
  // The value is converted at the row's width: truncated to int32 for i32, narrowed to float for
  // f32, truncated to uint16 for u16.
  double value;  // a list row: the index of its entry; a math item: its code
};

struct Alarm {
  // Written as a 32-bit long at the alarm's first register.
  int enable;
  // Written as floats at the alarm's third and fifth registers.
  double upper, lower;
};

struct ModelSettings {
  // add_settings reads characters 0 to 5 of every text, so each text needs at least six
  // characters.
  const char* const* identity;  // kIdTexts texts
  // Register of the first alarm; alarm i starts at alarm_base + 6 * i.
  int alarm_base;
  std::vector<Alarm> alarms;  // six registers each from alarm_base
  std::vector<Row> rows;
  // Register that rec_ctl_register returns for the model.
  int rec_ctl;
};

const char* const kVelmarId[kIdTexts] = {"VM-1C1", "V2.13 ", "H1.05 ", "RS485 ", "TCP   ", "REC   ",
                                         "HARM50", "WAVE1K", "ALARM ", "RELAY ", "      "};
const char* const kKorvinId[kIdTexts] = {"KV-1R2", "V1.08 ", "H1.30 ", "RS485 ", "TCP   ", "REC   ",
                                         "HARM50", "WAVE2K", "RANGE ", "EXTSNS", "      "};

const char* const kTessraId[kIdTexts] = {"TS-3P4", "V2.05 ", "H1.10 ", "RS485 ", "TCP   ", "REC3P ",
                                         "HARM3P", "WAVE3P", "ALARM ", "RELAY ", "      "};

// Rows 12 to 31, 34 to 37 and 39 to 44 of the one-channel meters' map.
const std::vector<Row> kOneChannelRows = {
    {"voltage/current ratio on", 64, Width::i32, 0},
    {"voltage ratio", 66, Width::f32, 100.0},
    {"current ratio", 68, Width::f32, 20.0},
    {"power ratio", 70, Width::f32, 2000.0},
    {"external current sensor coefficient", 72, Width::f32, 1.25},
    {"synchronisation source: voltage", 74, Width::i32, 0},
    {"update interval: 1 s", 76, Width::i32, 3},
    {"averaging on", 78, Width::i32, 1},
    {"averaging: linear", 80, Width::i32, 0},
    {"averaging count: 16", 82, Width::i32, 1},
    {"math item: A+B", 84, Width::i32, 7},
    {"crest factor: 3", 86, Width::i32, 0},
    {"integration: running", 88, Width::i32, 1},
    {"integration time", 90, Width::i32, 60},
    {"recording: running", 92, Width::i32, 1},
    {"recording interval", 94, Width::i32, 3},
    {"recording mode: circular", 96, Width::i32, 1},
    {"harmonics shown", 98, Width::i32, 1},
    {"harmonics PLL source: voltage", 100, Width::i32, 0},
    {"measuring mode: AC", 108, Width::i32, 1},
    {"key lock off", 110, Width::i32, 0},
    {"data lock off", 112, Width::i32, 0},
    {"maximum hold off", 114, Width::i32, 0},
    {"alarms on", 126, Width::i32, 1},
    {"alarm delay count", 200, Width::i32, 3},
    {"zero alarm off", 202, Width::i32, 0},
    {"relay: high/low", 204, Width::i32, 0},
    {"alarm flashing on", 206, Width::i32, 1},
    {"alarm sound length", 208, Width::i32, 5},
};

// Voltage, current, active, apparent, reactive power, power factor, the two frequencies, the
// two peaks, the two THDs.
const std::vector<Alarm> kOneChannelAlarms = {
    {1, 253.0, 207.0}, {1, 10.0, 0.5},  {0, 2300.0, 0.0}, {0, 2500.0, 0.0}, {0, 1000.0, 0.0}, {1, 1.0, 0.85},
    {1, 50.5, 49.5},   {0, 50.5, 49.5}, {0, 360.0, 290.0}, {0, 15.0, 0.0},  {1, 5.0, 0.0},    {0, 20.0, 0.0},
};

// The three-phase model keeps all its rows in one list, including per-phase ratios and sensor
// coefficients. Its three alarms run from 156 up to 156 + 18 = 174, where the alarm delay row
// starts.
const std::vector<Row> kTessraRows = {
    {"voltage/current ratio on", 64, Width::i32, 0},
    {"ratios per phase", 66, Width::i32, 1},
    {"voltage ratio", 68, Width::f32, 100.0},
    {"current ratio", 70, Width::f32, 20.0},
    {"power ratio", 72, Width::f32, 2000.0},
    {"voltage ratio 1", 74, Width::f32, 100.0},
    {"current ratio 1", 76, Width::f32, 20.0},
    {"power ratio 1", 78, Width::f32, 2000.0},
    {"voltage ratio 2", 80, Width::f32, 100.0},
    {"current ratio 2", 82, Width::f32, 25.0},
    {"power ratio 2", 84, Width::f32, 2500.0},
    {"voltage ratio 3", 86, Width::f32, 100.0},
    {"current ratio 3", 88, Width::f32, 30.0},
    {"power ratio 3", 90, Width::f32, 3000.0},
    {"one sensor for all phases", 92, Width::i32, 0},
    {"sensor coefficient", 94, Width::f32, 1.0},
    {"sensor coefficient 1", 96, Width::f32, 1.01},
    {"sensor coefficient 2", 98, Width::f32, 0.99},
    {"sensor coefficient 3", 100, Width::f32, 1.02},
    {"synchronisation source: voltage", 102, Width::i32, 0},
    {"update interval: 1 s", 104, Width::i32, 3},
    {"averaging on", 106, Width::i32, 1},
    {"averaging: linear", 108, Width::i32, 0},
    {"averaging count: 16", 110, Width::i32, 1},
    {"math item: total average power", 112, Width::i32, 16},
    {"crest factor: 3", 114, Width::i32, 0},
    {"integration: running", 116, Width::i32, 1},
    {"integration time", 118, Width::i32, 60},
    {"recording: running", 120, Width::i32, 1},
    {"recording interval", 122, Width::i32, 3},
    {"recording mode: circular", 124, Width::i32, 1},
    {"harmonics shown", 126, Width::i32, 1},
    {"harmonics PLL source: voltage 1", 128, Width::i32, 0},
    {"harmonic standard: IEC", 130, Width::i32, 0},
    {"voltage range: auto", 132, Width::i32, 0},
    {"current range: 40 A", 134, Width::i32, 1},
    {"measuring mode: AC", 136, Width::i32, 1},
    {"key lock off", 138, Width::i32, 0},
    {"data lock off", 140, Width::i32, 0},
    {"maximum hold off", 142, Width::i32, 0},
    {"filter on", 144, Width::i32, 1},
    {"wiring: three phases, four wires", 146, Width::i32, 0},
    {"alarms on", 154, Width::i32, 1},
    {"alarm delay count", 174, Width::i32, 3},
    {"zero alarm off", 176, Width::i32, 0},
    {"relay: high/low", 178, Width::i32, 0},
    {"alarm flashing on", 180, Width::i32, 1},
    {"alarm sound length", 182, Width::i32, 5},
};

// Voltage, current, power.
const std::vector<Alarm> kTessraAlarms = {{1, 253.0, 207.0}, {1, 10.0, 0.5}, {0, 6900.0, 0.0}};

// Takes rows by value, so the shared list stays unchanged and only the copy gets the extra rows.
std::vector<Row> with(std::vector<Row> rows, const std::vector<Row>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// Both one-channel cases start from the shared rows and alarms, whose twelve alarms end at 128 +
// 72 = 200, where their alarm delay row sits. Each then adds its own rows between 102 and 117. A
// value outside the switch falls to the final return.
ModelSettings settings_of(Model model) {
  switch (model) {
    case Model::korvin:
      // These extra rows include single-register u16 rows at 104 to 107 and at 116 and 117.
      return {kKorvinId, 128, kOneChannelAlarms,
              with(kOneChannelRows,
                   {{"harmonic standard: CSA", 102, Width::i32, 1},
                    {"voltage range: auto", 104, Width::u16, 6},
                    {"range_mask_v: 600 V and 150 V out", 105, Width::u16, 0x0005},
                    {"current range: auto", 106, Width::u16, 12},
                    {"range_mask_i: 5 mA and 2.5 mA out", 107, Width::u16, 0x0C00},
                    {"line filter on", 116, Width::u16, 1},
                    {"frequency filter off", 117, Width::u16, 0}}),
              92};
    case Model::tessra:
      // Here rec_ctl 120 is the register of the "recording: running" row, as 92 is in the
      // one-channel cases.
      return {kTessraId, 156, kTessraAlarms, kTessraRows, 120};
    case Model::velmar:
      break;
  }
  return {kVelmarId, 128, kOneChannelAlarms,
          with(kOneChannelRows,
               {{"harmonic standard: IEC", 102, Width::i32, 0},
                {"voltage range: auto", 104, Width::i32, 0},
                {"current range: 40 A", 106, Width::i32, 1},
                {"filter on", 116, Width::i32, 1}}),
          92};
}

}  // namespace

void add_settings(Model model, RegisterMap& map) {
  const ModelSettings s = settings_of(model);
  // end starts just past the alarms, then each row pushes it past its last register. In the
  // one-channel tables the row at 208 is i32, so end is 210 and the table holds 208 words.
  int end = s.alarm_base + 6 * int(s.alarms.size());
  for (const Row& r : s.rows) end = std::max(end, r.reg + (r.width == Width::u16 ? 1 : 2));

  RegTable t;
  t.name = "settings";
  t.base = kIdBase;
  // Reads hide these registers while the page word selects another page. write still reaches them,
  // because it resolves on page 0.
  t.shown = [](uint32_t page) { return page == 0; };
  t.words.assign(size_t(end - kIdBase), 0);
  // Turns a register number into an index into words.
  auto at = [&](int reg) { return reg - kIdBase; };
  for (int k = 0; k < kIdTexts; ++k)
    for (int c = 0; c < 6; c += 2)
      t.words[size_t(3 * k + c / 2)] = uint16_t((uint8_t(s.identity[k][c]) << 8) | uint8_t(s.identity[k][c + 1]));
  for (size_t i = 0; i < s.alarms.size(); ++i) {
    const int a = at(s.alarm_base + 6 * int(i));
    put_long(t.words, a, uint32_t(s.alarms[i].enable));
    put_float(t.words, a + 2, s.alarms[i].upper);
    put_float(t.words, a + 4, s.alarms[i].lower);
  }
  for (const Row& r : s.rows) {
    switch (r.width) {
      // The cast through int32_t truncates a fractional value and keeps a negative one as its
      // two's-complement bits.
      case Width::i32: put_long(t.words, at(r.reg), uint32_t(int32_t(r.value))); break;
      case Width::f32: put_float(t.words, at(r.reg), r.value); break;
      case Width::u16: t.words[size_t(at(r.reg))] = uint16_t(r.value); break;
    }
  }
  // Added after any earlier table, so it lies over that table where they overlap.
  map.add_table(std::move(t));
}

// Builds the whole settings set just to read one field.
int rec_ctl_register(Model model) { return settings_of(model).rec_ctl; }

}  // namespace sim
