// The harmonics window's fetch against the simulated meter over its pty and over TCP: the frames
// on the wire, the cells and chart points it writes, its messages, how each failure ends, and
// that nothing else reaches the link while it runs.
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QXYSeries>
#include <functional>
#include <gtest/gtest.h>

#include "core/format.h"
#include "harmonics/frm_xb.h"
#include "harmonics/xb_format.h"
#include "link/frames.h"
#include "records/frm_data.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qstring_print.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

using namespace meter;
using testsupport::fault;

namespace {

struct Frame {
  int function, start, count;
  bool operator==(const Frame& o) const { return function == o.function && start == o.start && count == o.count; }
};
void PrintTo(const Frame& f, std::ostream* os) { *os << "f" << f.function << " " << f.start << " x" << f.count; }

const QString kDone = QStringLiteral("召测波形曲线:成功!");

// The frames of a whole fetch: page word, read-back, the harmonic block, the waveform scale,
// the sample blocks of both channels, page word.
std::vector<Frame> whole_fetch(int samples, int block, int xb_base = 352, int wave_base = 608) {
  std::vector<Frame> f{{16, 0, 2},
                       {3, 0, 2},
                       {3, xb_base, 2},
                       {3, xb_base + 2, 16},
                       {3, xb_base + 18, 100},
                       {3, xb_base + 118, 100},
                       {3, wave_base, 4},
                       {3, wave_base + 4, 2}};
  for (int r = wave_base + 6; r < wave_base + 6 + 2 * samples; r += block) f.push_back({3, r, block});
  f.push_back({16, 0, 2});
  return f;
}

sim::Fault at(sim::Fault::Kind kind, int start, int count = 3) {
  sim::Fault f = fault(kind, 3, count);
  f.start = start;
  return f;
}

class XbFetchBase : public testsupport::MainWindowFixture {
 public:
  void open(const Model& model) {
    xb_ = &frm_xb::get(model);
    xb_->show();
    connect_bar();
    meter().clear_requests();
    seam_->clear();
  }
  void TearDown() override {
    if (frm_xb* w = frm_xb::loaded()) w->close();
    if (frm_data* w = frm_data::loaded()) w->close();
    MainWindowFixture::TearDown();
  }

  void connect_bar() {
    QObject::connect(xb_->PBar1, &QProgressBar::valueChanged, xb_, [this](int v) { bar_.push_back(v); });
  }

  void fetch() { xb_->Command1_Click(); }

  std::vector<Frame> wire() const {
    std::vector<Frame> out;
    for (const sim::Request& r : meter_->requests()) out.push_back({r.function, r.start, r.count});
    return out;
  }
  int page_writes(uint32_t word) const {
    int n = 0;
    for (const sim::Request& r : meter_->requests()) n += r.frame == *wr_frame(1, 0, 0, put_long(int32_t(word)));
    return n;
  }
  std::vector<QString> boxes() const {
    std::vector<QString> out;
    for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
    return out;
  }
  QString cell(int row, int col) const { return xb_->F1Book1->SheetCellText(1, row, col); }
  // The fetch has ended as every path must: bar hidden, "退出" enabled, last page word written once.
  void expect_ended() const {
    EXPECT_FALSE(xb_->PBar1->isVisible());
    EXPECT_TRUE(xb_->Command2->isEnabled());
    EXPECT_EQ(page_writes(0x40000000), 1);
    ASSERT_FALSE(meter_->requests().empty());
    EXPECT_EQ(meter_->requests().back().frame, *wr_frame(1, 0, 0, put_long(0x40000000)));
  }
  sim::Harmonics meter_harmonics() const {
    sim::Harmonics h;
    EXPECT_TRUE(meter_->harmonics(0, &h));
    return h;
  }

  frm_xb* xb_ = nullptr;
  std::vector<int> bar_;
};

class XbFetch : public XbFetchBase, public ::testing::WithParamInterface<LinkMode> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    if (GetParam() == LinkMode::network) ASSERT_TRUE(connect_network());
    frm_xb::book_last = 0;
    open(w_->model());
  }
};

std::vector<int> bar_steps(int blocks, int step) {
  std::vector<int> v{0, 15, 25, 35};
  for (int b = 1; b <= blocks; ++b) v.push_back(35 + b * step);
  v.push_back(100);
  return v;
}

TEST_P(XbFetch, WholeFetch) {
  const sim::Harmonics h = meter_harmonics();
  fetch();
  EXPECT_EQ(wire(), whole_fetch(1000, 100));
  ASSERT_EQ(meter().requests().size(), 29u);
  EXPECT_EQ(meter().requests().front().frame, *wr_frame(1, 0, 0, put_long(INT32_MIN)));
  expect_ended();
  EXPECT_EQ(boxes(), std::vector<QString>{kDone});
  EXPECT_EQ(xb_->op_title, "召测波形曲线:");
  EXPECT_EQ(bar_, bar_steps(20, 3));

  const QString f2 = "######0.00", f3 = "######0.000", fs = "####0.00";
  EXPECT_EQ(cell(1, 7), h.standard == 0 ? "IEC" : "CSA");
  EXPECT_EQ(cell(2, 3), fmt(h.values[0], f2) + "%");
  EXPECT_EQ(cell(2, 5), fmt(h.values[1], f2));
  EXPECT_EQ(cell(2, 7), fmt(h.values[2], f2));
  EXPECT_EQ(cell(12, 3), fmt(h.values[4], f2) + "%");
  EXPECT_EQ(cell(12, 5), fmt(h.values[5], f3));
  EXPECT_EQ(cell(12, 7), fmt(h.values[6], f3));
  EXPECT_EQ(cell(3, 2), "01:" + fmt(h.volts[0], f2));
  EXPECT_EQ(cell(21, 3), "50:" + fmt(h.amps[49], f2));
  auto sample = [&](int c, int n) {
    return fmt(h.coefficient[size_t(c)] * float(h.samples[size_t(c)][size_t(n - 1)] - h.zero[size_t(c)]), fs);
  };
  EXPECT_EQ(cell(23, 2), "001:" + sample(0, 1));
  EXPECT_EQ(cell(23, 5), "001:" + sample(1, 1));
  EXPECT_EQ(cell(356, 2), "1000:" + sample(0, 1000));
  EXPECT_EQ(cell(356, 5), "1000:" + sample(1, 1000));

  // Each point is the number its cell shows, and the charts were rebuilt with them.
  EXPECT_FLOAT_EQ(xb_->VtChart1[1]->PointValue(0, 0), float(xb_value_part(cell(3, 2))));
  EXPECT_FLOAT_EQ(xb_->VtChart1[1]->PointValue(1, 49), float(xb_value_part(cell(21, 3))));
  EXPECT_FLOAT_EQ(xb_->VtChart1[0]->PointValue(1, 0), float(xb_value_part(cell(23, 5))));
  EXPECT_FLOAT_EQ(xb_->VtChart1[0]->PointValue(0, 999), float(xb_value_part(cell(356, 2))));
  const auto* wave = qobject_cast<QXYSeries*>(xb_->VtChart1[0]->drawnSeries(1));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->count(), 1000);
  EXPECT_FLOAT_EQ(float(wave->at(0).y()), float(xb_value_part(cell(23, 5))));
  EXPECT_NE(xb_->VtChart1[1]->drawnSeries(0), nullptr);
}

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
      {"page read-back fails", {at(sim::Fault::bad_crc, 0)}, {}, {"召测页面信息失败！"}, {3, 0, 2}, {}},
      {"the eight values fail", {at(sim::Fault::bad_crc, 354)}, {}, {"召测谐波数据，失败！"}, {3, 354, 16},
       [](XbFetch& t) {
         EXPECT_EQ(t.cell(2, 3), "") << "no THDu from the failure";
         EXPECT_FALSE(t.cell(1, 7).isEmpty());
       }},
      {"current harmonics missing", {at(sim::Fault::bad_crc, 470)}, {}, {"召测谐波数据，失败！"}, {3, 470, 100},
       [](XbFetch& t) {
         EXPECT_FALSE(t.cell(1, 7).isEmpty());
         EXPECT_TRUE(t.cell(2, 3).endsWith("%"));
         EXPECT_FALSE(t.cell(12, 7).isEmpty());
         EXPECT_EQ(t.cell(3, 2), "01:   ");
         EXPECT_EQ(t.cell(13, 2), "01:   ");
         EXPECT_EQ(t.xb_->VtChart1[1]->PointValue(0, 0), 0);
       }},
      {"a sample block cancelled", {at(sim::Fault::bad_crc, 1714)}, {false}, {retry}, {3, 1714, 100},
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
    const std::vector<Frame> w = wire();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[w.size() - 2], c.last_read);
    expect_ended();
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
      {"coefficients missing", at(sim::Fault::bad_crc, 608), false,
       {"召测波形系数失败，将以AD值显示！", kDone}, "001:-812.00"},
      {"zero points missing", at(sim::Fault::bad_crc, 612), false,
       {"召测波形零点失败，将以AD值显示！", kDone}, "001:-812.00"},
      {"a block read once more", at(sim::Fault::bad_crc, 714), true, {"召测波形曲线，失败！", kDone}, ""},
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
    EXPECT_EQ(bar_, bar_steps(20, 3)) << "a retried block advances the bar once";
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
  meter().push_fault(at(sim::Fault::bad_crc, 352));
  seam_->clear();
  fetch();
  EXPECT_EQ(cell(1, 7), "CSA");
  EXPECT_EQ(boxes(), std::vector<QString>{kDone});
}

// While the fetch waits, the patrol tick, the keep-alive, the main window's reading, another
// window's read, a second "召测数据" and a close all come to nothing on the wire.
TEST_P(XbFetch, NothingElseWhileItRuns) {
  sim::Fault slow = at(sim::Fault::delay, 714, 1);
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
  EXPECT_EQ(wire(), whole_fetch(1000, 100)) << "the fetch's frames and nothing else";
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

class XbFetchKorvin : public XbFetchBase {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::korvin); }
};

TEST_F(XbFetchKorvin, WholeFetch) {
  open(kKorvin);
  const sim::Harmonics h = meter_harmonics();
  fetch();
  EXPECT_EQ(wire(), whole_fetch(2048, 64));
  EXPECT_EQ(meter().requests().size(), 8u + 64 + 1);
  expect_ended();
  EXPECT_EQ(boxes(), std::vector<QString>{kDone});
  EXPECT_EQ(bar_, bar_steps(64, 1));
  auto sample = [&](int c, int n) {
    return fmt(h.coefficient[size_t(c)] * float(h.samples[size_t(c)][size_t(n - 1)] - h.zero[size_t(c)]), "####0.00");
  };
  EXPECT_EQ(cell(23, 5), "001:" + sample(1, 1));
  EXPECT_EQ(cell(705, 3), "2048:" + sample(0, 2048));
  EXPECT_EQ(cell(705, 6), "2048:" + sample(1, 2048));
  EXPECT_FLOAT_EQ(xb_->VtChart1[0]->PointValue(1, 2047), float(xb_value_part(cell(705, 6))));
}

}  // namespace
