// korvin_modbus's settings window against the simulated korvin meter over its pty and over TCP:
// the one-register rows and masks in the read, the write kinds and `wr_frame16` on the wire,
// the start-state write stopping at row 45, masks that were not read, and the one serial port
// shared with a running patrol.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "link/frames.h"
#include "models/korvin/frm_qt_korvin.h"
#include "models/korvin/wr_frame16.h"
#include "settings/value_boxes.h"
#include "widgets/curt_button.h"
#include "tests/support/main_window_fixture.h"

using namespace meter;
using testsupport::fault;

namespace {

class KorvinSettings : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<LinkMode> {
 protected:
  sim::Options options() const override { return testsupport::sim_options(sim::Model::korvin); }
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    w_ = start(kKorvin);
    if (GetParam() == LinkMode::network) ASSERT_TRUE(connect_network());
    meter().clear_requests();
    qt_ = dynamic_cast<frm_qt_korvin*>(&frm_qt::load(w_->model()));
    ASSERT_NE(qt_, nullptr) << "korvin opens its own settings window";
    qt_->show();
  }
  void TearDown() override {
    if (frm_qt* w = frm_qt::loaded()) w->close();
    MainWindowFixture::TearDown();
  }

  frm_qt_korvin& qt() { return *qt_; }
  ValueBox& box(int row) { return *qt().Combo2[size_t(row - 11)]; }
  void read() { qt().CurtButton1[0]->click(); }
  void write() { qt().CurtButton1[1]->click(); }
  void select(std::initializer_list<int> rows) {
    qt().Option1[1]->click();
    for (int r : rows) qt().Check2[size_t(r)]->setChecked(true);
  }
  std::vector<QString> boxes() const {
    std::vector<QString> out;
    for (const ScriptSeam::Asked& a : seam_->asked()) out.push_back(a.text);
    return out;
  }
  std::vector<sim::Request> sent(int function) {
    std::vector<sim::Request> out;
    for (const sim::Request& r : meter().requests())
      if (r.function == function) out.push_back(r);
    return out;
  }
  // The checked state of a mask row's boxes, bit 0 at the right as laid out.
  static QString shown(const std::vector<QCheckBox*>& row) {
    QString s;
    for (auto b = row.rbegin(); b != row.rend(); ++b) s += (*b)->isChecked() ? '1' : '0';
    return s;
  }

  frm_qt_korvin* qt_ = nullptr;
};

QByteArray frame16(int reg, int v) { return wr_frame16(1, uint8_t(reg >> 8), uint8_t(reg & 0xFF), v)->toHex(); }

TEST_P(KorvinSettings, FullReadTakesTheOneRegisterRowsAndMasks) {
  read();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(qt().Label2[1]->text(), "召测：已处理 46条参数！") << "the masks do not count in the status";

  std::vector<std::pair<int, int>> one_register;
  int value_reads = 0;
  for (const sim::Request& r : sent(3)) {
    if (r.count == 3) continue;  // identity texts
    ++value_reads;
    if (r.count == 1) one_register.emplace_back(r.start, r.frame.size());
  }
  EXPECT_EQ(value_reads, 72) << "36 alarm, 34 parameter, 2 mask reads";
  const std::vector<std::pair<int, int>> expected{{104, 8}, {106, 8}, {116, 8}, {117, 8}, {105, 8}, {107, 8}};
  EXPECT_EQ(one_register, expected);

  EXPECT_EQ(box(32).currentText(), "6(自动)");
  EXPECT_EQ(box(33).currentText(), "12(自动)");
  EXPECT_EQ(box(38).currentText(), "启用");
  EXPECT_EQ(box(45).currentText(), "禁用");
  EXPECT_EQ(shown(qt().ChkV), "111010") << "mask 5: 600V and 150V out";
  EXPECT_EQ(shown(qt().ChkI), "001111111111") << "mask 0C00: 5mA and 2.5mA out";
}

// Register values as the meter holds them and what the read makes of them.
TEST_P(KorvinSettings, SixteenBitValuesInTheRead) {
  struct Case {
    int reg;
    uint16_t value;
    int row;
    const char* shows;
    const char* closing;
  } cases[] = {
      {106, 255, 33, "0xFF(40A)", "成功!"},
      {106, 17, 33, "0xFF(40A)", "成功!"},
      {106, 65535, 33, "0xFF(40A)", "成功!"},
      {106, 16, 33, "16(EAAUTO)", "成功!"},
      {104, 9, 32, "9", "召测参数：1个参数无法显示!"},  // no such entry: none selected, no failure
  };
  for (const Case& c : cases) {
    box(32).setCurrentIndex(3);
    meter().set_reg(c.reg, c.value);
    seam_->clear();
    read();
    EXPECT_EQ(box(c.row).currentText(), c.shows) << c.reg << " = " << c.value;
    EXPECT_EQ(boxes(), std::vector<QString>{c.closing});
  }
  EXPECT_EQ(box(32).currentIndex(), -1);
}

TEST_P(KorvinSettings, WriteKindsOnTheWire) {
  select({0, 33, 38, 45, 13, 25});
  qt().Check1[0]->setChecked(true);
  qt().Text1[0]->setText("12.5");
  qt().Text1[32]->setText("2");
  box(33).setCurrentIndex(17);
  box(38).setCurrentIndex(1);
  box(45).setCurrentIndex(1);
  box(13).setEditText("1.5");
  box(25).setEditText("7");
  write();
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});

  std::vector<QByteArray> frames;
  for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
  const std::vector<QByteArray> expected{
      wr_frame(1, 0, 128, put_long(1))->toHex(),    wr_frame(1, 0, 130, put_float(12.5f))->toHex(),
      wr_frame(1, 0, 132, put_float(2))->toHex(),   wr_frame(1, 0, 66, put_float(1.5f))->toHex(),
      wr_frame(1, 0, 90, put_long(7))->toHex(),     frame16(106, 255),
      frame16(116, 1),                              frame16(117, 1)};
  EXPECT_EQ(frames, expected);
  ASSERT_EQ(sent(16).size(), expected.size());
  EXPECT_EQ(sent(16)[1].frame.mid(7, 4).toHex(), "41480000");
  EXPECT_EQ(sent(16)[5].frame.mid(7, 2).toHex(), "00ff");
  EXPECT_EQ(meter().page0_reg(106), 255);

  qt().Text1[0]->setText("");
  seam_->clear();
  read();
  EXPECT_EQ(qt().Text1[0]->text(), "12.5");
  EXPECT_EQ(box(33).currentText(), "0xFF(40A)");
}

// Entry "0xFF(40A)" stands for every current range code from 17 up: while the box is untouched
// the write sends the code read; the user's choice of the entry, from the open list, sends 255.
TEST_P(KorvinSettings, CurrentRangeFrom17UpGoesBackAsRead) {
  const auto written = [&] {
    std::vector<QByteArray> frames;
    for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
    return frames;
  };
  for (const uint16_t code : {17, 300, 255}) {
    SCOPED_TRACE(code);
    meter().set_reg(106, code);
    seam_->clear();
    read();
    ASSERT_EQ(boxes(), std::vector<QString>{"成功!"});
    ASSERT_EQ(box(33).currentText(), "0xFF(40A)");
    select({33});
    meter().clear_requests();
    write();
    EXPECT_EQ(written(), std::vector<QByteArray>{frame16(106, code)});
    EXPECT_EQ(meter().page0_reg(106), code);

    box(33).showPopup();
    QAbstractItemView& list = *box(33).view();
    ASSERT_TRUE(list.isVisible());
    ASSERT_EQ(list.currentIndex().row(), 17) << "the entry shown is the one highlighted";
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(box(33).currentIndex(), 17);
    meter().clear_requests();
    write();
    EXPECT_EQ(written(), std::vector<QByteArray>{frame16(106, 255)});
  }
}

// Read, then written back: the masks go as the boxes show them, bits without a box as 0.
TEST_P(KorvinSettings, MasksRoundTrip) {
  meter().set_reg(107, 0xF000);
  read();
  EXPECT_EQ(shown(qt().ChkV), "111010");
  EXPECT_EQ(shown(qt().ChkI), "111111111111");
  select({46, 47});
  meter().clear_requests();
  write();
  std::vector<QByteArray> frames;
  for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
  EXPECT_EQ(frames, (std::vector<QByteArray>{frame16(105, 5), frame16(107, 0)}));
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 0条参数！") << "the masks do not count in the status";

  qt().ChkI[11]->setChecked(false);
  qt().ChkV[0]->setChecked(false);
  meter().clear_requests();
  write();
  frames.clear();
  for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
  EXPECT_EQ(frames, (std::vector<QByteArray>{frame16(105, 5 | 1), frame16(107, 0x800)}));
}

// A mask write the meter does not answer counts as failed, not in the status, and the write
// goes on with the next mask.
TEST_P(KorvinSettings, UnansweredMaskWriteCountsAsFailed) {
  read();
  select({46, 47});
  sim::Fault f = fault(sim::Fault::silence, 16);
  f.start = 105;
  meter().push_fault(f);
  meter().clear_requests();
  seam_->clear();
  write();
  std::vector<QByteArray> frames;
  for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
  EXPECT_EQ(frames, (std::vector<QByteArray>{frame16(105, 5), frame16(107, 0x0C00)}));
  EXPECT_EQ(boxes(), std::vector<QString>{"设置参数：1个参数失败!"});
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 0条参数！");
}

// The window's one write entry carries each kind by korvin's rule: kind 2 one register, kind 4
// a float, any other a 32-bit integer; a kind-2 value beyond 16 bits is refused unsent.
TEST_P(KorvinSettings, WriteEntryFollowsKorvinsKinds) {
  struct Case {
    int16_t kind;
    uint8_t reg;
    double v;
    QByteArray frame;
  } cases[] = {
      {2, 105, 5, frame16(105, 5)},
      {4, 130, 12.5, wr_frame(1, 0, 130, put_float(12.5f))->toHex()},
      {1, 128, 1, wr_frame(1, 0, 128, put_long(1))->toHex()},
      {3, 90, 7, wr_frame(1, 0, 90, put_long(7))->toHex()},
      {5, 94, 8, wr_frame(1, 0, 94, put_long(8))->toHex()},
  };
  for (const Case& c : cases) {
    meter().clear_requests();
    EXPECT_TRUE(qt().TX_set(c.kind, 0, c.reg, c.v)) << c.kind;
    ASSERT_EQ(sent(16).size(), 1u) << c.kind;
    EXPECT_EQ(sent(16)[0].frame.toHex(), c.frame) << c.kind;
  }
  EXPECT_EQ(meter().page0_reg(105), 5);
  meter().clear_requests();
  const SetResult big = qt().TX_set(2, 0, 105, 70000);
  EXPECT_FALSE(big);
  EXPECT_FALSE(big.error.isEmpty());
  EXPECT_TRUE(meter().requests().empty());
  EXPECT_EQ(qt().err_count, 0) << "nothing sent, nothing counted";
}

// The question and a stop the user chose come before a row that cannot travel (row 45 without
// an entry): at a count of 5 the question comes first, and after Cancel the row ends nothing.
TEST_P(KorvinSettings, QuestionBeforeARowThatCannotTravel) {
  struct Case {
    const char* what;
    std::vector<int> rows;  // the first five writes fail
    bool go_on;
    int sent;
    QString closing;  // empty: row 45's description
  } cases[] = {
      {"Cancel before row 45", {12, 13, 14, 15, 16, 45}, false, 5, "设置参数：-1个参数失败!"},
      {"OK before row 45", {12, 13, 14, 15, 16, 45}, true, 5, ""},
      {"Cancel before row 17", {12, 13, 14, 15, 16, 17, 45}, false, 5, "设置参数：-1个参数失败!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qt().Option1[1]->click();
    for (int r : c.rows) qt().Check2[size_t(r)]->setChecked(true);
    meter().clear_requests();
    meter().push_fault(fault(sim::Fault::bad_crc, 16, 5));
    seam_->clear();
    seam_->answer(c.go_on);
    write();
    EXPECT_EQ(int(sent(16).size()), c.sent);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0], "通讯失败：5次,继续吗？");
    if (c.closing.isEmpty())
      EXPECT_TRUE(boxes()[1].startsWith("设置频率滤波")) << boxes()[1].toStdString();
    else
      EXPECT_EQ(boxes()[1], c.closing);
  }
}

// Right after the window opened: rows 12 to 38 go out, row 45 has no entry and stops the write.
TEST_P(KorvinSettings, StartStateWriteStopsAtRow45) {
  write();
  const std::vector<sim::Request> w = sent(16);
  ASSERT_EQ(w.size(), 27u);
  EXPECT_EQ(w.back().frame.toHex(), frame16(116, 0)) << "row 38 is the last one sent";
  EXPECT_EQ(w[20].frame.toHex(), frame16(104, 0));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_TRUE(boxes()[0].startsWith("设置频率滤波")) << boxes()[0].toStdString();
  EXPECT_TRUE(boxes()[0].contains("65535")) << boxes()[0].toStdString();
  EXPECT_EQ(qt().Label2[1]->text(), "设置：已处理 27条参数！");
  EXPECT_FALSE(MeterLink::instance().port_open());
}

// A mask whose boxes come neither from a good read nor from the user's clicks is not written,
// and nothing is counted for it: nothing was sent.
TEST_P(KorvinSettings, MaskNotReadIsNotWritten) {
  select({46, 47});
  write();
  EXPECT_TRUE(sent(16).empty()) << "nothing read yet";
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});

  sim::Fault f = fault(sim::Fault::silence, 3, 3);
  f.start = 105;
  meter().push_fault(f);
  seam_->clear();
  read();
  EXPECT_EQ(boxes(), std::vector<QString>{"召测参数：1个参数失败!"});
  EXPECT_EQ(shown(qt().ChkV), "111111") << "a failed read checks every box";
  EXPECT_EQ(shown(qt().ChkI), "001111111111");

  select({46, 47});
  meter().clear_requests();
  seam_->clear();
  write();
  std::vector<QByteArray> frames;
  for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
  EXPECT_EQ(frames, std::vector<QByteArray>{frame16(107, 0x0C00)});
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(meter().page0_reg(105), 5) << "the meter's mask is untouched";
}

// Boxes the user clicked are written whether or not their mask was read; a read after the
// clicks stands for the meter again.
TEST_P(KorvinSettings, MaskTheUserChangedIsWritten) {
  select({46, 47});
  qt().ChkV[0]->click();  // "600V" takes part: bit 0 clear, all others set
  write();
  std::vector<QByteArray> frames;
  for (const sim::Request& r : sent(16)) frames.push_back(r.frame.toHex());
  EXPECT_EQ(frames, std::vector<QByteArray>{frame16(105, 0x3E)}) << "the current mask was neither read nor changed";
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  EXPECT_EQ(meter().page0_reg(105), 0x3E);

  sim::Fault f = fault(sim::Fault::bad_crc, 3, 3);
  f.start = 105;
  meter().push_fault(f);
  qt().ChkV[1]->click();
  read();
  select({46});
  meter().clear_requests();
  write();
  EXPECT_TRUE(sent(16).empty()) << "the failed read undid the clicks";
}

TEST_P(KorvinSettings, StartStateAndPresetsCoverRow45AndTheMasks) {
  for (int r = 0; r <= 47; ++r)
    EXPECT_EQ(qt().Check2[size_t(r)]->isChecked(), (r >= 12 && r <= 38) || r == 45) << r;
  EXPECT_EQ(shown(qt().ChkV), "000000");
  EXPECT_EQ(shown(qt().ChkI), "000000000000");
  for (int r : {43, 45}) EXPECT_EQ(box(r).currentIndex(), -1) << r;
  EXPECT_EQ(box(45).currentText(), "1");
  EXPECT_TRUE(qt().windowTitle().startsWith("仪表参数设置 ["));
  qt().Option1[2]->click();
  for (int r : {0, 11, 44, 45, 46, 47}) EXPECT_TRUE(qt().Check2[size_t(r)]->isChecked()) << r;
  qt().Option1[0]->click();
  for (int r = 0; r <= 47; ++r)
    EXPECT_EQ(qt().Check2[size_t(r)]->isChecked(), (r >= 12 && r <= 38) || r == 45) << r;
  qt().Option1[1]->click();
  for (int r = 0; r <= 47; ++r) EXPECT_FALSE(qt().Check2[size_t(r)]->isChecked()) << r;
}

// No control of the left frame overlaps another or leaves the frame, each mask box shows its
// whole caption, and the identity texts stay inside their block; METER_SHOT_DIR keeps the picture.
TEST_P(KorvinSettings, LayoutAfterARead) {
  read();
  const QPixmap picture = qt().grab();  // painting fits the texts to their places
  std::vector<QWidget*> controls;
  for (QWidget* w : qt().Frame1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) controls.push_back(w);
  for (size_t a = 0; a < controls.size(); ++a) {
    EXPECT_TRUE(qt().Frame1->rect().contains(controls[a]->geometry())) << controls[a]->objectName().toStdString();
    for (size_t b = a + 1; b < controls.size(); ++b)
      EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
          << controls[a]->objectName().toStdString() << " " << controls[b]->objectName().toStdString();
  }
  for (const std::vector<QCheckBox*>* row : {&qt().ChkV, &qt().ChkI})
    for (const QCheckBox* b : *row) {
      EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
      EXPECT_GE(b->font().pointSizeF(), 6) << b->text().toStdString();
    }

  const QLabel& id = *qt().Label4;
  ASSERT_FALSE(id.text().isEmpty());
  const QRect need = id.fontMetrics().boundingRect(id.contentsRect(), Qt::TextWordWrap, id.text());
  EXPECT_LE(need.height(), id.contentsRect().height()) << id.font().pointSizeF();
  EXPECT_GE(id.font().pointSizeF(), 6);
  EXPECT_TRUE(qt().rect().contains(id.geometry()));
  const QString dir = qEnvironmentVariable("METER_SHOT_DIR");
  if (!dir.isEmpty() && GetParam() == LinkMode::serial) picture.save(QDir(dir).filePath("korvin-settings-window.png"));
}

// The main window's patrol only, the settings window opened through "仪表设置".
class KorvinPatrol : public KorvinSettings {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    w_ = start(kKorvin);
  }
};

// One serial port: "仪表设置" releases the patrol's hold, the settings run takes the port with
// no tick in between, and the next tick takes the port back.
TEST_P(KorvinPatrol, SettingsRunTakesThePortBetweenTicks) {
  MeterLink& link = MeterLink::instance();
  w_->Check1->setChecked(true);
  w_->Text3->setText("1");
  w_->Command1_Click(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->log_row >= 2; }, 8000));
  ASSERT_TRUE(link.port_open()) << "the patrol holds the port";

  bool shown_closed = false, reopened = false;
  int live_in_run = -1, run_requests = 0;
  QTimer::singleShot(0, [&] {
    frm_qt* qt = frm_qt::loaded();
    if (!qt) return;
    shown_closed = !link.port_open();
    meter().clear_requests();
    qt->CurtButton1[0]->click();
    live_in_run = 0;
    for (const sim::Request& r : meter().requests()) live_in_run += r.function == 3 && r.start == 0x100;
    run_requests = int(meter().requests().size());
    reopened = QTest::qWaitFor([&] { return link.port_open(); }, 8000);
    qt->close();
  });
  w_->CurtButton2_Click();
  EXPECT_TRUE(shown_closed) << "the hold is released before the window opens";
  EXPECT_EQ(live_in_run, 0) << "no tick inside the settings run";
  EXPECT_EQ(run_requests, 1 + 11 + 72);
  EXPECT_TRUE(reopened) << "the next tick opens the port again";
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});

  w_->Command1_Click(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !link.operation_running(); }, 5000));
  EXPECT_FALSE(link.port_open());
}

INSTANTIATE_TEST_SUITE_P(Serial, KorvinPatrol, ::testing::Values(LinkMode::serial),
                         [](const auto&) { return "serial"; });

INSTANTIATE_TEST_SUITE_P(Links, KorvinSettings, ::testing::Values(LinkMode::serial, LinkMode::network),
                         [](const auto& info) { return info.param == LinkMode::serial ? "serial" : "network"; });

}  // namespace
