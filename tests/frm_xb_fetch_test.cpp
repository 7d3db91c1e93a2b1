// The harmonics window's fetch against the simulated meter over its pty and over TCP: the frames
// on the wire, the cells and chart points it writes, its messages, how each failure ends, and
// that nothing else reaches the link while it runs. A whole fetch and a failed page read-back are
// one table over the programs; velmar's own paths follow (tessra's in its own file).
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QXYSeries>
#include <functional>
#include <string>
#include <tuple>
#include <gtest/gtest.h>

#include "core/format.h"
#include "harmonics/frm_xb.h"
#include "harmonics/xb_format.h"
#include "link/frames.h"
#include "records/frm_data.h"
#include "tests/support/qstring_print.h"
#include "tests/support/xb_fetch_fixture.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

using testsupport::fault_at;
using testsupport::Frame;
using testsupport::XbBases;

const QString kDone = QStringLiteral("召测波形曲线:成功!");

// A program's harmonics fetch as the meter and the window show it.
struct XbProgram {
  const char* name;
  const Model* model;
  sim::Model meter;
  std::vector<XbBases> phases;  // phase p into sheet p + 1
  int samples, block;           // a channel; registers a sample read
  size_t requests;              // on the wire for a whole fetch
  int values, volt, curr, step;  // the bar's steps: harmonic reads, then before each sample block
  int phase_end;                 // the bar after each phase: a multiple of it
  CellPos last_sample[2];        // the cells of the last voltage and current sample
  bool bar_at_open;              // PBar1 shown until the end of the first fetch
  const char* front_title;       // Label2[0] once the charts show sheet 1
};

const XbProgram kVelmarXb{"velmar", &kVelmar, sim::Model::velmar, {{352, 608}}, 1000, 100, 29,
                          15, 10, 10, 3, 95, {{356, 2}, {356, 5}}, false, "50次谐波数据  "};
const XbProgram kKorvinXb{"korvin", &kKorvin, sim::Model::korvin, {{352, 608}}, 2048, 64, 8 + 64 + 1,
                          15, 10, 10, 1, 99, {{705, 3}, {705, 6}}, false, "50次谐波数据  "};
const XbProgram kTessraXb{"tessra", &kTessra, sim::Model::tessra, {{768, 1536}, {1024, 3584}, {1280, 5632}},
                          1000, 100, 2 + 3 * 26 + 1, 5, 3, 4, 1, 32, {{356, 2}, {356, 5}}, true,
                          "A相50次谐波数据"};

std::vector<Frame> whole_fetch(const XbProgram& p) { return testsupport::whole_xb_fetch(p.phases, p.samples, p.block); }

int sample_blocks(const XbProgram& p) { return 2 * p.samples / p.block; }

// 0, then of each phase the three harmonic steps and one before each sample block; 100.
std::vector<int> bar_steps(const XbProgram& p) {
  std::vector<int> v{0};
  int at = 0;
  for (size_t ph = 0; ph < p.phases.size(); ++ph) {
    for (int by : {p.values, p.volt, p.curr}) v.push_back(at += by);
    for (int b = 0; b < sample_blocks(p); ++b) v.push_back(at += p.step);
  }
  v.push_back(100);
  return v;
}

// A program's window over velmar's main window, against its meter, over the pty or TCP.
class XbFetchOverModel : public testsupport::XbFetchFixture,
                         public ::testing::WithParamInterface<std::tuple<const XbProgram*, LinkMode>> {
 protected:
  const XbProgram& program() const { return *std::get<0>(GetParam()); }
  sim::Options options() const override { return testsupport::sim_options(program().meter); }
  void SetUp() override {
    XbFetchFixture::SetUp();
    if (HasFatalFailure()) return;
    if (std::get<1>(GetParam()) == LinkMode::network) ASSERT_TRUE(connect_network());
    open(*program().model);
  }
};

// Every phase into its sheet, the bar's steps, and the charts from sheet 1, the one in front.
TEST_P(XbFetchOverModel, WholeFetch) {
  const XbProgram& p = program();
  EXPECT_EQ(xb_->PBar1->isVisible(), p.bar_at_open);
  fetch();
  EXPECT_EQ(wire(), whole_fetch(p));
  ASSERT_EQ(meter().requests().size(), p.requests);
  EXPECT_EQ(meter().requests().front().frame, *wr_frame(1, 0, 0, put_long(INT32_MIN)));
  expect_ended();
  EXPECT_EQ(boxes(), std::vector<QString>{kDone});
  EXPECT_EQ(xb_->op_title, "召测波形曲线:");
  const std::vector<int> steps = bar_steps(p);
  EXPECT_EQ(bar_, steps);
  const size_t per_phase = 3 + size_t(sample_blocks(p));
  if (bar_.size() == steps.size())
    for (size_t ph = 1; ph <= p.phases.size(); ++ph) EXPECT_EQ(bar_[ph * per_phase], int(ph) * p.phase_end) << ph;

  const QString f2 = "######0.00", f3 = "######0.000", fs = "####0.00";
  const QString last = QString::number(p.samples) + ":";
  for (int ph = 0; ph < int(p.phases.size()); ++ph) {
    SCOPED_TRACE(ph);
    const sim::Harmonics h = meter_harmonics(ph);
    const int s = ph + 1;
    EXPECT_EQ(cell(s, 1, 7), h.standard == 0 ? "IEC" : "CSA");
    EXPECT_EQ(cell(s, 2, 3), fmt(h.values[0], f2) + "%");
    EXPECT_EQ(cell(s, 2, 5), fmt(h.values[1], f2));
    EXPECT_EQ(cell(s, 2, 7), fmt(h.values[2], f2));
    EXPECT_EQ(cell(s, 12, 3), fmt(h.values[4], f2) + "%");
    EXPECT_EQ(cell(s, 12, 5), fmt(h.values[5], f3));
    EXPECT_EQ(cell(s, 12, 7), fmt(h.values[6], f3));
    EXPECT_EQ(cell(s, 3, 2), "01:" + fmt(h.volts[0], f2));
    EXPECT_EQ(cell(s, 21, 3), "50:" + fmt(h.amps[49], f2));
    auto sample = [&](int c, int n) {
      return fmt(h.coefficient[size_t(c)] * float(h.samples[size_t(c)][size_t(n - 1)] - h.zero[size_t(c)]), fs);
    };
    EXPECT_EQ(cell(s, 23, 2), "001:" + sample(0, 1));
    EXPECT_EQ(cell(s, 23, 5), "001:" + sample(1, 1));
    for (int c : {0, 1})
      EXPECT_EQ(cell(s, p.last_sample[c].row, p.last_sample[c].col), last + sample(c, p.samples)) << c;
  }

  // Each point is the number its cell in sheet 1 shows, and the charts were rebuilt with them.
  ASSERT_EQ(xb_->F1Book1->ActiveSheet(), 1);
  EXPECT_EQ(xb_->Label2[0]->text(), p.front_title);
  auto value = [&](int row, int col) { return float(xb_value_part(cell(1, row, col))); };
  EXPECT_FLOAT_EQ(xb_->VtChart1[1]->PointValue(0, 0), value(3, 2));
  EXPECT_FLOAT_EQ(xb_->VtChart1[1]->PointValue(1, 49), value(21, 3));
  EXPECT_NE(xb_->VtChart1[1]->drawnSeries(0), nullptr);
  const int first_col[2] = {2, 5};
  for (int c : {0, 1}) {
    SCOPED_TRACE(c);
    const float first = value(23, first_col[c]), end = value(p.last_sample[c].row, p.last_sample[c].col);
    EXPECT_FLOAT_EQ(xb_->VtChart1[0]->PointValue(c, 0), first);
    EXPECT_FLOAT_EQ(xb_->VtChart1[0]->PointValue(c, p.samples - 1), end);
    const auto* wave = qobject_cast<QXYSeries*>(xb_->VtChart1[0]->drawnSeries(c));
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->count(), p.samples);
    EXPECT_FLOAT_EQ(float(wave->at(0).y()), first);
    EXPECT_FLOAT_EQ(float(wave->at(p.samples - 1).y()), end);
  }
}

// A page read-back that fails ends the fetch before any phase with the box's text alone, no
// empty line after it, and the last page word written.
TEST_P(XbFetchOverModel, FailedPageReadBack) {
  meter().push_fault(fault_at(sim::Fault::bad_crc, 0));
  fetch();
  EXPECT_EQ(boxes(), std::vector<QString>{"召测页面信息失败！"});
  EXPECT_EQ(wire(), (std::vector<Frame>{{16, 0, 2}, {3, 0, 2}, {3, 0, 2}, {3, 0, 2}, {16, 0, 2}}));
  expect_ended();
}

INSTANTIATE_TEST_SUITE_P(Programs, XbFetchOverModel,
                         ::testing::Combine(::testing::Values(&kVelmarXb, &kKorvinXb, &kTessraXb),
                                            ::testing::Values(LinkMode::serial, LinkMode::network)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)->name) +
                                  (std::get<1>(info.param) == LinkMode::serial ? "_serial" : "_network");
                         });

// velmar's window, over the pty.
class XbFetchBase : public testsupport::XbFetchFixture {
 public:
  using XbFetchFixture::cell;
  QString cell(int row, int col) const { return cell(1, row, col); }
};

class XbFetch : public XbFetchBase, public ::testing::WithParamInterface<LinkMode> {
 protected:
  void SetUp() override {
    XbFetchFixture::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam() == LinkMode::network) ASSERT_TRUE(connect_network());
    open(w_->model());
  }
};

TEST_P(XbFetch, StandardCodes) {
  for (const auto& [code, shown] : {std::pair{0, "IEC"}, std::pair{5, "CSA"}}) {
    meter().set_long(352, code);
    fetch();
    EXPECT_EQ(cell(1, 7), shown) << code;
  }
}

// The meter stays at page 3: nothing of page 0 is read, and the page word is put back.
TEST_P(XbFetch, PageThree) {
  meter().set_reg(0, 0);
  meter().set_reg(1, 3);
  meter().push_fault(fault(sim::Fault::stuck_page, 16));
  fetch();
  EXPECT_EQ(boxes(), std::vector<QString>{"页面位置为第3页，请重新定位！"});
  EXPECT_EQ(wire(), (std::vector<Frame>{{16, 0, 2}, {3, 0, 2}, {16, 0, 2}}));
  expect_ended();
}

// Every way a fetch can fail, with what it shows, leaves and puts on the wire.
TEST_P(XbFetch, Failures) {
  struct Case {
    const char* name;
    std::vector<sim::Fault> faults;
    std::vector<bool> answers;  // Retry/Cancel
    std::vector<QString> boxes;
    Frame last_read;            // the last read on the wire
    std::function<void(XbFetch&)> check;
  };
  const QString retry = "召测波形曲线，失败！";
  const Case cases[] = {
      {"the eight values fail", {fault_at(sim::Fault::bad_crc, 354)}, {}, {"召测谐波数据，失败！"}, {3, 354, 16},
       [](XbFetch& t) {
         EXPECT_EQ(t.cell(2, 3), "") << "no THDu from the failure";
         EXPECT_FALSE(t.cell(1, 7).isEmpty());
       }},
      {"current harmonics missing", {fault_at(sim::Fault::bad_crc, 470)}, {}, {"召测谐波数据，失败！"}, {3, 470, 100},
       [](XbFetch& t) {
         EXPECT_FALSE(t.cell(1, 7).isEmpty());
         EXPECT_TRUE(t.cell(2, 3).endsWith("%"));
         EXPECT_FALSE(t.cell(12, 7).isEmpty());
         EXPECT_EQ(t.cell(3, 2), "01:   ");
         EXPECT_EQ(t.cell(13, 2), "01:   ");
         EXPECT_EQ(t.xb_->VtChart1[1]->PointValue(0, 0), 0);
       }},
      {"a sample block cancelled", {fault_at(sim::Fault::bad_crc, 1714)}, {false}, {retry}, {3, 1714, 100},
       [](XbFetch& t) {
         EXPECT_TRUE(t.cell(356, 2).startsWith("1000:"));
         EXPECT_NE(t.cell(356, 2), "1000:   ") << "the voltage samples stay";
         EXPECT_NE(t.cell(23, 5), "001:   ");
         EXPECT_EQ(t.cell(56, 6), "101:   ") << "the cancelled block";
         EXPECT_EQ(t.xb_->VtChart1[0]->drawnSeries(0), nullptr) << "charts not rebuilt";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frm_xb::loaded()->close();
    open(w_->model());
    for (const sim::Fault& f : c.faults) meter().push_fault(f);
    for (bool a : c.answers) seam_->answer(a);
    fetch();
    EXPECT_EQ(boxes(), c.boxes);
    expect_ended_after(c.last_read);
    if (c.check) c.check(*this);
  }
}

// Fetches that reach their end in spite of a failed read.
TEST_P(XbFetch, FailuresThatGoOn) {
  meter().set_reg(614, uint16_t(-812));
  struct Case {
    const char* name;
    sim::Fault fault;
    bool answer;
    std::vector<QString> boxes;
    const char* sample1;  // voltage sample 1; empty: scaled as usual
  } cases[] = {
      {"coefficients missing", fault_at(sim::Fault::bad_crc, 608), false,
       {"召测波形系数失败，将以AD值显示！", kDone}, "001:-812.00"},
      {"zero points missing", fault_at(sim::Fault::bad_crc, 612), false,
       {"召测波形零点失败，将以AD值显示！", kDone}, "001:-812.00"},
      {"a block read once more", fault_at(sim::Fault::bad_crc, 714), true, {"召测波形曲线，失败！", kDone}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frm_xb::loaded()->close();
    open(w_->model());
    bar_.clear();
    meter().push_fault(c.fault);
    seam_->answer(c.answer);
    fetch();
    EXPECT_EQ(boxes(), c.boxes);
    expect_ended();
    EXPECT_EQ(bar_, bar_steps(kVelmarXb)) << "a retried block advances the bar once";
    if (*c.sample1) {
      EXPECT_EQ(cell(23, 2), c.sample1);
      EXPECT_EQ(xb_->VtChart1[0]->PointValue(0, 0), -812.0f);
    } else {
      EXPECT_EQ(seam_->asked()[0].title, "提示");
      EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::retry_cancel);
      EXPECT_NE(cell(56, 2), "101:   ") << "the retried block is stored";
      EXPECT_EQ(meter().requests().size(), 29u + 3);
    }
  }
}

// A standard that could not be read leaves the cell as it was.
TEST_P(XbFetch, FailedStandardKeepsItsCell) {
  meter().set_long(352, 5);
  fetch();
  ASSERT_EQ(cell(1, 7), "CSA");
  meter().set_long(352, 0);
  meter().push_fault(fault_at(sim::Fault::bad_crc, 352));
  seam_->clear();
  fetch();
  EXPECT_EQ(cell(1, 7), "CSA");
  EXPECT_EQ(boxes(), std::vector<QString>{kDone});
}

// While the fetch waits, the patrol tick, the keep-alive, the main window's reading, another
// window's read, a second "召测数据" and a close all come to nothing on the wire.
TEST_P(XbFetch, NothingElseWhileItRuns) {
  sim::Fault slow = fault_at(sim::Fault::delay, 714, 1);
  slow.delay_ms = 400;
  meter().push_fault(slow);
  bool checked = false;
  QTimer::singleShot(150, xb_, [&] {
    EXPECT_FALSE(xb_->Command2->isEnabled());
    w_->Timer2_Timer();
    if (w_->Timer3) w_->Timer3_Timer();
    w_->Command1_Click(0);
    EXPECT_EQ(frm_data::get(w_->model()).TX(0x100, tp_float, 2).status, Status::busy);
    xb_->Command1_Click();
    EXPECT_FALSE(xb_->close()) << "the window manager's close is refused";
    checked = true;
  });
  fetch();
  EXPECT_TRUE(checked);
  EXPECT_EQ(wire(), whole_fetch(kVelmarXb)) << "the fetch's frames and nothing else";
  EXPECT_EQ(boxes(), std::vector<QString>{kDone});
  EXPECT_EQ(frm_xb::loaded(), xb_);
  EXPECT_TRUE(xb_->close()) << "closes once the fetch has ended";
}

INSTANTIATE_TEST_SUITE_P(Transports, XbFetch, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

// The first page word cannot be sent (no port): its reason on a second line, and the tail's own
// failing write changes nothing of how the fetch ends.
TEST_F(XbFetchBase, PageWordNotSent) {
  open(w_->model());
  MeterLink::instance().com_set[1] = 0;
  fetch();
  EXPECT_EQ(boxes(), std::vector<QString>{"锁定0页数据失败！\n" + link_error::no_port});
  EXPECT_TRUE(meter().requests().empty());
  EXPECT_FALSE(xb_->PBar1->isVisible());
  EXPECT_TRUE(xb_->Command2->isEnabled());
}

}  // namespace
