// Replies of any content to the eleven identity reads, into their texts and the identity line.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "models/korvin/settings_map_korvin.h"
#include "models/tessra/settings_map_tessra.h"

using namespace meter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  static const SettingsMap* const maps[] = {&velmar_settings_map(), &tessra_settings_map(),
                                            &korvin_settings_map()};
  const QString& suffix = in.PickValueInArray(maps)->id_suffix;
  std::array<QString, 11> texts;
  int expected = 0;
  for (size_t k = 0; k < texts.size(); ++k) {
    std::optional<QByteArray> reply;
    if (in.ConsumeBool()) {
      const std::string b = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, 16));
      reply = QByteArray(b.data(), qsizetype(b.size()));
    }
    texts[k] = id_text(reply, suffix);
    if (reply && reply->size() >= 9) {
      // Six characters, each the byte's own code, whatever the meter sent; then the suffix.
      FUZZ_CHECK(texts[k].size() == 6 + suffix.size() && texts[k].endsWith(suffix));
      for (int c = 0; c < 6; ++c) FUZZ_CHECK(texts[k][c].unicode() == uint8_t((*reply)[3 + c]));
    } else {
      FUZZ_CHECK(texts[k] == QStringLiteral("  "));
    }
    expected += int(id_blocks()[k].label.size() + texts[k].size());
  }
  FUZZ_CHECK(id_line(texts).size() == expected);
  return 0;
}
