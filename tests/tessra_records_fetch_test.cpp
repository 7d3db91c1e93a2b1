// tessra_modbus's own steps in its record window against the simulated three-phase meter over
// its pty and over TCP: the estimate question on both links, the template that cannot be read,
// and the panel of a fetched record. Its pages, rows, checksum mark, stop and failure ends run
// with velmar's over the table in frm_data_fetch_test.cpp.
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/format.h"
#include "link/frames.h"
#include "records/frm_data.h"
#include "tests/support/record_fetch_fixture.h"
#include "tests/support/qstring_print.h"
#include "widgets/curt_button.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::done_prefix;

namespace {

class TessraRecordFetch : public testsupport::RecordFetchFixture {};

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

INSTANTIATE_TEST_SUITE_P(Transports, TessraRecordFetch,
                         ::testing::ValuesIn(testsupport::record_runs({&testsupport::kTessraRecords})),
                         testsupport::record_run_name);

}  // namespace
