// tessra_modbus's record window against the simulated three-phase meter over its pty and over
// TCP: the requests of 424- and 1732-byte records on the wire, four rows a record, the checksum
// mark on the fourth row, the estimate question on both links, stop, the template that cannot be
// read, and the panel of a fetched record.
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/format.h"
#include "link/frames.h"
#include "models/tessra/frm_main_tessra.h"
#include "records/frm_data.h"
#include "tests/support/record_fetch_fixture.h"
#include "tests/support/record_wire.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/curt_button.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::done_prefix;
using testsupport::during_block;
using testsupport::fault;

namespace {

constexpr int kRequest424 = 636;
constexpr int kRequest1732 = 866;

class TessraRecordFetch : public testsupport::RecordFetchFixture {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::tessra); }
  void own_main_window() override {
    w_.reset();
    w_ = std::make_unique<frm_main_tessra>(kTessra);
    w_->Form_Load();
  }
  const char* app() const override { return "tessra"; }

  // Rows 4r - 3 to 4r hold the meter's record r - 1: phase blocks A, B, C, then the fourth
  // block and the mode; a 1732-byte record also its phases' standards and spectra.
  void expect_records(const frm_data& w, int from, int to) {
    const F1Book& list = *w.F1Book1;
    const QString f3 = QStringLiteral("######0.000");
    for (int r = from; r <= to; ++r) {
      SCOPED_TRACE(r);
      const QByteArray rec = meter().record_bytes(r - 1);
      const bool large = rec.size() == 1732;
      const int phase_words = large ? 135 : 26;
      const int first = 4 * r - 3;
      for (int p = 0; p < 3; ++p) {
        const int base = p * phase_words;
        ASSERT_EQ(list.CellText(first + p, 1), QString("ABC"[p]));
        ASSERT_EQ(list.CellText(first + p, 2), fmt(*get_float(rec, base, 0), f3));
        ASSERT_EQ(list.CellText(first + p, 27), fmt(*get_float(rec, base + 25, 0), f3));
        if (large) {
          ASSERT_EQ(list.CellText(first + p, 28), fmt(*get_long(rec, base + 26, 0), f3));
          ASSERT_EQ(list.CellText(first + p, 136), fmt(*get_float(rec, base + 134, 0), f3));
        } else {
          ASSERT_EQ(list.CellText(first + p, 28), "");
        }
        ASSERT_EQ(list.CellText(first + p, 137), "") << "the mode only on the fourth row";
      }
      const int sigma = 3 * phase_words;
      ASSERT_EQ(list.CellText(first + 3, 2), fmt(*get_float(rec, sigma, 0), f3));
      ASSERT_EQ(list.CellText(first + 3, 27), fmt(*get_float(rec, sigma + 25, 0), f3));
      ASSERT_EQ(list.CellText(first + 3, 28), "");
      ASSERT_EQ(list.CellText(first + 3, 137), QString::number(*get_long(rec, sigma + 26, 0)));
    }
  }
};

// N = 4 of 424 bytes: three records, then one; an exact page of 309; record 76 of 1732 bytes
// as the first of page 2, whose second request ends the fetch at its first record check.
TEST_P(TessraRecordFetch, PagesRequestsAndFourRowsARecord) {
  struct Case {
    int n, len;
    std::vector<int> page_blocks;  // requests read on each page
  };
  for (const Case& c : {Case{4, 424, {2}}, Case{309, 424, {103, 1}}, Case{76, 1732, {75, 2}}}) {
    SCOPED_TRACE(testing::Message() << c.n << " x " << c.len);
    ASSERT_TRUE(meter().set_records(c.n, c.len));
    meter().clear_requests();
    seam_->clear();
    frm_data& w = window();
    w.Command1[0]->click();

    const int count = c.len == 424 ? kRequest424 : kRequest1732;
    std::vector<std::string> want = {"page 1", "info"};
    for (size_t p = 0; p < c.page_blocks.size(); ++p) {
      want.insert(want.end(), {"page " + std::to_string(p + 1), "info"});
      for (int b = 0; b < c.page_blocks[p]; ++b)
        want.push_back("block " + std::to_string(6 + count * b) + " " + std::to_string(count));
    }
    EXPECT_EQ(wire(), want);
    ASSERT_EQ(seam_->asked().size(), 1u);
    EXPECT_TRUE(seam_->asked()[0].text.startsWith(done_prefix(c.n))) << seam_->asked()[0].text.toStdString();
    EXPECT_EQ(w.F1Book1->RowCount(), 4 * c.n);
    expect_records(w, 1, c.n);
    EXPECT_EQ(w.F1Book1->CellText(4 * c.n + 1, 1), "");
    const Pego& chart = *w.Pego1;
    ASSERT_EQ(chart.PointCount(), c.n);
    EXPECT_EQ(chart.PointLabel(0), "1");
    EXPECT_EQ(chart.PointLabel(c.n - 1), QString::number(c.n));
    const QByteArray last = meter().record_bytes(c.n - 1);
    const int phase_words = c.len == 424 ? 26 : 135;
    for (int s = 0; s < 9; ++s)  // U, I, P of phases A, B, C
      EXPECT_EQ(chart.PointValue(s, c.n - 1),
                float(lead_num(fmt(*get_float(last, (s / 3) * phase_words + s % 3, 0), "######0.000"))))
          << s;
    EXPECT_EQ(w.Command1[0]->text(), "召测数据");
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_FALSE(w.ProgressBar2->isVisible());
    w.close();
  }
}

// A record whose checksum differs: "?" on its fourth row, its four rows keep their values.
TEST_P(TessraRecordFetch, ChecksumMismatchOnTheFourthRow) {
  for (const int len : {424, 1732}) {
    SCOPED_TRACE(len);
    ASSERT_TRUE(meter().set_records(5, len));
    meter().corrupt_record(3);
    frm_data& w = window();
    w.Command1[0]->click();
    for (int row = 1; row <= 20; ++row)
      EXPECT_EQ(w.F1Book1->CellText(row, 1), row == 16 ? "?" : row % 4 == 0 ? "Σ" : QString("ABC"[(row - 1) % 4]))
          << row;
    ASSERT_EQ(w.F1Book1->CellText(16, 2), fmt(*get_float(meter().record_bytes(3), len == 424 ? 78 : 405, 0),
                                              "######0.000"));
    w.close();
  }
}

// The estimate is asked on either link, with a serial port number; Cancel sends no block and
// gives the caption back. Without a port number the network fetch runs unasked.
TEST_P(TessraRecordFetch, EstimateOnBothLinks) {
  ASSERT_TRUE(meter().set_records(309, 1732));
  MeterLink::instance().com_set[2] = 9600;  // 557 s
  frm_data& w = window();
  seam_->answer(false);
  w.Command1[0]->click();
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::ok_cancel);
  EXPECT_EQ(seam_->asked()[0].text, "通讯将耗时：约9.28分钟,确定吗？");
  EXPECT_EQ(blocks(), 0);
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");
  EXPECT_TRUE(w.Command2->isEnabled());
  EXPECT_FALSE(w.ProgressBar2->isVisible());
  if (!network()) return;  // the serial link cannot read without its port

  seam_->clear();
  MeterLink::instance().com_set[1] = 0;
  ASSERT_TRUE(meter().set_records(6, 1732));
  MeterLink::instance().com_set[2] = 300;  // 346 s, not asked without a port number
  w.Command1[0]->click();
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_TRUE(seam_->asked()[0].text.startsWith(done_prefix(6))) << seam_->asked()[0].text.toStdString();
  EXPECT_EQ(blocks(), 7) << "one record a request, and the one that ends the fetch";
}

// "停止" during request 2: caption and bar at once, request 2 written, request 3 never asked.
TEST_P(TessraRecordFetch, StopDuringARequest) {
  ASSERT_TRUE(meter().set_records(309, 424));
  const int request2 = 6 + 2 * kRequest424;
  sim::Fault slow = fault(sim::Fault::delay, 3, 1, 400);
  slow.start = request2;
  meter().push_fault(slow);
  frm_data& w = window();
  QString caption;
  bool bar = true, exit_enabled = false;
  during_block(request2, [&] {
    w.Command1[0]->click();
    caption = w.Command1[0]->text();
    bar = w.ProgressBar2->isVisible();
    exit_enabled = w.Command2->isEnabled();
  });
  w.Command1[0]->click();
  EXPECT_EQ(caption, "召测数据");
  EXPECT_FALSE(bar);
  EXPECT_TRUE(exit_enabled);
  EXPECT_FALSE(w.run_flag);
  EXPECT_TRUE(seam_->asked().empty()) << "no time box";
  EXPECT_EQ(blocks(), 3);
  expect_records(w, 1, 9);
  EXPECT_EQ(w.F1Book1->CellText(37, 1), "");
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");
}

// A data.vts that cannot be read ends the press without a box, "停止" showing and "退出"
// disabled; the next press is the stop branch.
TEST_P(TessraRecordFetch, UnreadableTemplateEndsThePressSilently) {
  ASSERT_TRUE(meter().set_records(4, 424));
  QFile file(dir_.filePath("data.vts"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("not a workbook");
  file.close();
  frm_data& w = window();
  w.Command1[0]->click();
  EXPECT_TRUE(seam_->asked().empty());
  EXPECT_EQ(w.Command1[0]->text(), "停止");
  EXPECT_FALSE(w.Command2->isEnabled());
  EXPECT_TRUE(meter().requests().empty());
  w.Command1[0]->click();
  EXPECT_EQ(w.Command1[0]->text(), "召测数据");
  EXPECT_TRUE(w.Command2->isEnabled());
  EXPECT_TRUE(seam_->asked().empty());
  EXPECT_TRUE(meter().requests().empty());
}

// The failure ends of the shared fetch hold here too.
TEST_P(TessraRecordFetch, FailureEnds) {
  struct Case {
    const char* what;
    std::function<void(sim::MeterSim&)> arrange;
    const char* box;
    int blocks;
  };
  const Case cases[] = {
      {"negative record count", [](sim::MeterSim& m) { m.set_count_report(-5); }, "召测页面信息失败！", 0},
      {"exact page, page 2 not presented", [](sim::MeterSim& m) { m.set_page_report(2, 7); },
       "页面位置为第7页，请重新定位！", 103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(meter().set_records(309, 424));
    meter().set_page_report(2, 2);
    c.arrange(meter());
    meter().clear_requests();
    seam_->clear();
    frm_data& w = window();
    w.Command1[0]->click();
    ASSERT_EQ(seam_->asked().size(), 1u);
    EXPECT_EQ(seam_->asked()[0].text, c.box);
    EXPECT_EQ(blocks(), c.blocks);
    if (c.blocks) expect_records(w, 1, 309);
    EXPECT_EQ(w.Command1[0]->text(), "召测数据");
    EXPECT_FALSE(w.ProgressBar2->isVisible());
  }
}

// The panel of a fetched 1732-byte record: its "A" row with that phase's standard and spectrum,
// its fourth row with the fourth block, "IEC" and the mode name.
TEST_P(TessraRecordFetch, PanelOfAPhaseRowAndTheFourthRow) {
  ASSERT_TRUE(meter().set_records(2, 1732));
  frm_data& w = window();
  w.Command1[0]->click();
  const QByteArray rec = meter().record_bytes(1);  // standard 1 on each phase, mode 1
  ASSERT_EQ(*get_long(rec, 26, 0), 1);
  ASSERT_EQ(*get_long(rec, 431, 0), 1);
  F1Book& panel = *w.F1Book2;
  const QString f3 = QStringLiteral("######0.000");

  emit w.F1Book1->Click(5, 3);  // record 2, phase A
  EXPECT_EQ(panel.CellText(10, 7), "A");
  EXPECT_EQ(panel.CellText(11, 1), "CSA");
  EXPECT_EQ(panel.CellText(2, 3), fmt(*get_float(rec, 0, 0), f3));
  EXPECT_EQ(panel.CellText(10, 5), fmt(*get_float(rec, 6, 0), f3)) << "the phase angle";
  EXPECT_EQ(panel.CellText(13, 3), fmt(*get_float(rec, 27, 0), f3));
  EXPECT_EQ(panel.CellText(14, 2), "01:" + fmt(lead_num(fmt(*get_float(rec, 35, 0), f3)), "######0.00"));

  emit w.F1Book1->Click(8, 1);  // its fourth row
  EXPECT_EQ(panel.CellText(10, 7), "Σ");
  EXPECT_EQ(panel.CellText(11, 1), "IEC");
  EXPECT_EQ(panel.CellText(11, 7), "AC");
  EXPECT_EQ(panel.CellText(2, 3), fmt(*get_float(rec, 405, 0), f3));
  EXPECT_EQ(panel.CellText(13, 3), "");
  EXPECT_EQ(panel.CellText(14, 2), "01:");
  EXPECT_EQ(panel.CellText(11, 6), "特殊信息:") << "labels stay";
}

INSTANTIATE_TEST_SUITE_P(Transports, TessraRecordFetch, ::testing::Values(LinkMode::serial, LinkMode::network),
                         testsupport::transport_name);

}  // namespace
