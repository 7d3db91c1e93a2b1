// Replies of any content to the settings window's reads, into its boxes, and back out as the
// writes of the unchanged boxes: the meter must get its own words back, never a rounded
// display. Typed texts of any content into the writes of the text boxes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

#include "fuzz/fuzz_check.h"
#include "models/korvin/settings_map_korvin.h"
#include "models/tessra/settings_map_tessra.h"

using namespace meter;

namespace {

enum class Map { velmar, tessra, korvin };

QByteArray reply_of(FuzzedDataProvider& in) {
  const std::string b = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 8));
  return QByteArray("\x01\x03\x04", 3) + QByteArray(b.data(), qsizetype(b.size()));
}

QByteArray bytes_of(const ValBuf& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 4); }

QByteArray word_bytes(uint16_t w) {
  const char b[] = {char(w >> 8), char(w & 0xFF)};
  return QByteArray(b, 2);
}

// Every write carries its value in its bytes, and its request holds them under a good CRC.
void check_writes(Map map, const RowWrites& r) {
  FUZZ_CHECK(r.ok() == !r.writes.empty());
  for (const ValueWrite& w : r.writes) {
    if (w.data.size() == 4) {
      const double as_float = double(*get_float(w.data, 0, 0));
      FUZZ_CHECK(w.value == double(*get_long(w.data, 0, 0)) || w.value == as_float ||
                 (std::isnan(w.value) && std::isnan(as_float)));
      const auto frame = write_request(1, w);
      FUZZ_CHECK(frame && frame->size() == 13 && frame->mid(7, 4) == w.data && reply_ok(*frame));
    } else {
      FUZZ_CHECK(map == Map::korvin && w.data.size() == 2);
      FUZZ_CHECK(w.value == double((uint8_t(w.data[0]) << 8) | uint8_t(w.data[1])));
      const auto frame = korvin_request(1, w);
      FUZZ_CHECK(frame && frame->size() == 11 && frame->mid(7, 2) == w.data && reply_ok(*frame));
    }
  }
}

RowWrites param_writes_of(Map map, const SettingsMap& m, const ParamRow& row, const BoxState& box) {
  return map == Map::korvin ? korvin_param_writes(row, box) : param_writes(m.rules, row, box);
}

void param_row(Map map, const SettingsMap& m, const ParamRow& row, FuzzedDataProvider& in) {
  const QByteArray reply = reply_of(in);
  if (row.kind == RowKind::list16) {
    const std::optional<uint16_t> v = reply_word(reply);
    const BoxRead r = read_list16(row, v);
    if (r.act != BoxRead::Act::select) {
      // A code without an entry goes back as the word read.
      FUZZ_CHECK(v && r.read);
      const RowWrites w = korvin_param_writes(row, {-1, r.text, r.read});
      check_writes(map, w);
      FUZZ_CHECK(w.writes.at(0).data == word_bytes(*v));
      return;
    }
    // The untouched box writes the code read, also one from 17 up that entry 17 stands for.
    const RowWrites w = korvin_param_writes(row, {r.index, row.entries[r.index], r.read});
    check_writes(map, w);
    if (v) FUZZ_CHECK(w.writes.at(0).data == word_bytes(*v));
    // The user's choice of that entry writes 255.
    if (r.index > list16_last_code)
      FUZZ_CHECK(korvin_param_writes(row, {r.index, row.entries[r.index], std::nullopt}).writes.at(0).data ==
                 word_bytes(list16_ff_code));
    return;
  }
  const Words words = reply_words(reply);
  const BoxRead r = read_param(row, words);
  BoxState box;
  if (r.act == BoxRead::Act::refuse) {
    FUZZ_CHECK(!refusal_text(row_label(row.caption), r.value).isEmpty());
    FUZZ_CHECK(r.read.has_value() == words.has_value());
    if (!words) return;
    box = {-1, r.text, r.read};  // the words the box could not show go back as they came
  } else if (r.act == BoxRead::Act::select) {
    box = {r.index, row.entries[r.index], std::nullopt};
  } else {
    FUZZ_CHECK(r.read.has_value() == words.has_value());
    box = {-1, r.text, r.read};
  }
  const RowWrites w = param_writes_of(map, m, row, box);
  check_writes(map, w);
  if (words) FUZZ_CHECK(w.writes.at(0).data == bytes_of(*words));

  // The same box after the user typed into it.
  if (row.kind == RowKind::real || row.kind == RowKind::integer) {
    box.text = QString::fromUtf8(in.ConsumeRandomLengthString(64));
    check_writes(map, param_writes_of(map, m, row, box));
  }
}

void alarm_row(Map map, const SettingsMap& m, const AlarmRow& row, FuzzedDataProvider& in) {
  const Words enable = reply_words(reply_of(in));
  const Words upper = reply_words(reply_of(in));
  const Words lower = reply_words(reply_of(in));
  const BoxRead e = read_enable(enable);
  if (e.act != BoxRead::Act::select && !e.read) return;
  const BoxRead u = read_limit(upper);
  const BoxRead l = read_limit(lower);
  BoxState up{-1, u.text, u.read}, low{-1, l.text, l.read};
  if (in.ConsumeBool()) low.text = QString::fromUtf8(in.ConsumeRandomLengthString(64));
  // A state the box could not take: the box keeps the one it had and the words read.
  const int state = e.act == BoxRead::Act::select ? e.index : in.ConsumeIntegralInRange(0, 2);
  const RowWrites w = alarm_writes(m.rules, row, state, up, low, e.read);
  check_writes(map, w);
  if (!w.ok()) return;
  FUZZ_CHECK(w.writes.size() == 3);
  if (e.read)
    FUZZ_CHECK(w.writes[0].data == bytes_of(*enable));
  else
    FUZZ_CHECK(w.writes[0].value == e.index);
  if (upper) FUZZ_CHECK(w.writes[1].data == bytes_of(*upper));
  if (lower && low.text == l.text) FUZZ_CHECK(w.writes[2].data == bytes_of(*lower));
}

void mask_row(const MaskRow& mask, FuzzedDataProvider& in) {
  const std::optional<uint16_t> v = reply_word(reply_of(in));
  const std::vector<bool> checked = mask_checks(mask, v);
  FUZZ_CHECK(checked.size() == size_t(mask.boxes.size()));
  const RowWrites w = mask_write(mask, checked);
  check_writes(Map::korvin, w);
  const uint16_t boxes = uint16_t((1u << mask.boxes.size()) - 1);
  FUZZ_CHECK(w.writes.at(0).data == word_bytes(uint16_t(v.value_or(0) & boxes)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const Map map = in.PickValueInArray({Map::velmar, Map::tessra, Map::korvin});
  const SettingsMap& m = map == Map::velmar   ? velmar_settings_map()
                         : map == Map::tessra ? tessra_settings_map()
                                              : korvin_settings_map();
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: param_row(map, m, m.params[in.ConsumeIntegralInRange<size_t>(0, m.params.size() - 1)], in); break;
      case 1: alarm_row(map, m, m.alarms[in.ConsumeIntegralInRange<size_t>(0, m.alarms.size() - 1)], in); break;
      default:
        if (map == Map::korvin) mask_row(korvin_masks()[in.ConsumeIntegralInRange<size_t>(0, 1)], in);
        break;
    }
  }
  return 0;
}
