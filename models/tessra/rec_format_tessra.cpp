/*
 * Defines tessra's record layouts as one static RecModel: a small 424 layout and a large 1732
 * layout, four list rows for each record (phases A, B and C, then Σ), the detail panel's cell
 * links and nine chart series. The panel links extend the one-phase model's links, and the series
 * are built as three phases times three quantities.
 */
#include "models/tessra/rec_format_tessra.h"

namespace meter {

namespace {

constexpr uint32_t kYellow = 0x0000FFFF;
constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kRed = 0x000000FF;
constexpr uint32_t kDarkBlue = 0x00400000;  // current and power box captions; voltage black

// Row 10 also shows the phase angle and the row's phase label; the mode name moves to (11, 7).
std::vector<PanelLink> panel_links_tessra() {
  std::vector<PanelLink> links = rec_single().panel.links;
  // Appended after the one-phase links, which they extend rather than replace.
  links.push_back({{10, 5}, 8});
  links.push_back({{10, 7}, 1});
  return links;
}

// Colour marks the quantity, line style the phase.
std::vector<RecSeries> series_tessra() {
  static const char* const captions[9] = {"U1:", "I1:", "P1:", "U2:", "I2:",
                                          "P2:", "U3:", "I3:", "P3:"};
  const uint32_t colors[3] = {kYellow, kGreen, kRed};
  const int styles[3] = {9, 0, 5};
  std::vector<RecSeries> out;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q)
      out.push_back({captions[3 * p + q], colors[q], styles[p], q == 0, p, 2 + q, q == 0 ? 0 : kDarkBlue});
  return out;
}

}  // namespace

const RecModel& rec_tessra() {
  static const RecModel m{
      .small = {.length = 424, .per_page = 309, .per_request = 3,
                .pattern = "######0.000",
                .runs = {{0, 0, 26, -1}, {1, 26, 26, -1}, {2, 52, 26, -1}, {3, 78, 26, -1}},
                .mode_row = 3, .mode_word = 104},
      .large = {.length = 1732, .per_page = 75, .per_request = 1,
                .pattern = "######0.000",
                .runs = {{0, 0, 135, 26}, {1, 135, 135, 26}, {2, 270, 135, 26},
                         {3, 405, 26, -1}},
                .mode_row = 3, .mode_word = 431},
      .rows = 4,
      .row_labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                     QStringLiteral("Σ")},
      .ask_on_network = true,
      .panel = {.links = panel_links_tessra(), .standard = {11, 1},
                .standard_rule = StandardRule::lead_number, .mode = {11, 7}},
      .chart = {.series = series_tessra(), .move_bound = 309, .click_bound = 15000},
  };
  return m;
}

}  // namespace meter
