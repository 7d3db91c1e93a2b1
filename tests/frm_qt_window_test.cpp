// The settings window as it opens: caption, controls built from the map, the start state, the
// presets; one run at a time, nothing closes it under a run; its picture after a read.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/globals.h"
#include "records/frm_data.h"
#include "settings/alarm_table.h"
#include "settings/value_boxes.h"
#include "tests/support/link_watch.h"
#include "tests/support/modal_closer.h"
#include "tests/support/settings_window_fixture.h"

using namespace meter;
using testsupport::rows_between;
using testsupport::fault;

namespace {

class SettingsWindow : public testsupport::SettingsWindowFixture {};

TEST_P(SettingsWindow, CaptionCarriesTheTitle) {
  EXPECT_EQ(qt().windowTitle(), "仪表参数设置 []");
  qt().close();
  yb_title = "3号表";
  EXPECT_EQ(frm_qt::get(w_->model()).windowTitle(), "仪表参数设置 [3号表]");
  yb_title.clear();
  EXPECT_EQ(frm_qt::loaded()->pos(), QPoint(0, 0));
}

TEST_P(SettingsWindow, RowsFromTheMapInTheirStartState) {
  ASSERT_EQ(qt().Check2.size(), 45u);
  for (const ParamRow& p : qt().map().params) {
    EXPECT_EQ(qt().Check2[size_t(p.row)]->property("Tag").toString(), QString::number(p.reg)) << p.row;
    EXPECT_EQ(box(p.row).property("Tag").toString(), kind_tag(p.kind)) << p.row;
    EXPECT_EQ(qt().Label2[size_t(p.row - 10)]->text(), p.caption);
  }
  EXPECT_EQ(selected(), rows_between(12, 38));
  EXPECT_TRUE(qt().Option1[0]->isChecked());
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(qt().Check1[size_t(i)]->checkState(), Qt::Unchecked);
    EXPECT_TRUE(qt().Text1[size_t(i)]->text().isEmpty());
    EXPECT_TRUE(qt().Text1[size_t(32 + i)]->text().isEmpty());
  }
  for (int row : rows_between(12, 42)) {
    const ParamRow& p = *qt().map().param(row);
    if (!p.entries.isEmpty()) EXPECT_EQ(box(row).currentIndex(), 0) << row;
  }
  EXPECT_EQ(box(43).currentIndex(), -1);
  EXPECT_EQ(box(43).currentText(), "关");
  for (int row : {13, 14, 15, 40, 44}) EXPECT_EQ(box(row).currentText(), "") << row;
  EXPECT_EQ(box(16).currentText(), "三相四线，三元件");
  EXPECT_EQ(box(25).currentText(), " 3");
  EXPECT_EQ(box(27).currentText(), " 3");
  EXPECT_TRUE(qt().Label2[1]->isHidden());
  EXPECT_TRUE(qt().Label4->text().isEmpty());
}

TEST_P(SettingsWindow, PresetsChangeOnlyTheSelection) {
  qt().Check1[4]->setCheckState(Qt::PartiallyChecked);
  qt().Text1[4]->setText("9.5");
  box(13).setEditText("2.0");
  box(20).setCurrentIndex(1);
  qt().Check2[40]->setChecked(true);
  struct Case {
    int option;
    std::vector<int> rows;
  } cases[] = {{2, rows_between(0, 44)}, {1, {}}, {0, rows_between(12, 38)}};
  for (const Case& c : cases) {
    qt().Option1[size_t(c.option)]->click();
    EXPECT_EQ(selected(), c.rows) << c.option;
  }
  EXPECT_EQ(qt().Check1[4]->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(qt().Text1[4]->text(), "9.5");
  EXPECT_EQ(box(13).currentText(), "2.0");
  EXPECT_EQ(box(20).currentIndex(), 1);
}

// A user's click toggles an enable box between clear and checked; only a read greys it.
TEST_P(SettingsWindow, EnableBoxClicks) {
  EnableBox& b = *qt().Check1[0];
  b.click();
  EXPECT_EQ(b.state(), 1);
  b.click();
  EXPECT_EQ(b.state(), 0);
  b.setCheckState(Qt::PartiallyChecked);
  b.click();
  EXPECT_EQ(b.state(), 1);
}

// While a read waits, the buttons, the close box and Esc are refused and no other window's
// transaction starts; the read runs to its end once.
TEST_P(SettingsWindow, OneRunAtATime) {
  sim::Fault slow = fault(sim::Fault::delay, 3, 1, 400);
  slow.start = 128;
  meter().push_fault(slow);
  bool during = false;
  TxResult other;
  QTimer::singleShot(150, &qt(), [&] {
    during = MeterWindow::link_busy();
    qt().CurtButton1[0]->click();
    qt().CurtButton1[1]->click();
    qt().CurtButton2->click();
    qt().close();
    QTest::keyClick(&qt(), Qt::Key_Escape);
    other = frm_data::get(w_->model()).TX(0x100, tp_float, 2);
  });
  read();
  EXPECT_TRUE(during);
  EXPECT_EQ(other.status, Status::busy);
  EXPECT_EQ(meter().requests().size(), 81u) << "one read, nothing else";
  EXPECT_EQ(boxes(), std::vector<QString>{"成功!"});
  ASSERT_EQ(frm_qt::loaded(), &qt());
  EXPECT_TRUE(qt().isVisible());

  qt().CurtButton2->click();
  EXPECT_EQ(frm_qt::loaded(), nullptr) << "退出 when idle";
  frm_data::loaded()->close();
}

// "仪表设置" during another window's transaction is kept, its button off, and opens the window
// once that transaction has returned: a modal window over a wait would hold it on the stack.
TEST_P(SettingsWindow, MainWindowOpensItOnlyWhenTheLinkIsFree) {
  qt().close();
  frm_data& data = frm_data::get(w_->model());
  sim::Fault slow = fault(sim::Fault::delay, 3, 1, 300);
  meter().push_fault(slow);
  bool opened = true, taken = false;
  const auto press = testsupport::in_reply_wait([&] {
    w_->CurtButton2->click();
    opened = frm_qt::loaded() != nullptr;
    taken = !w_->CurtButton2->isEnabled();
  });
  EXPECT_TRUE(data.TX(0x100, tp_float, 2).ok);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(taken);
  bool link_free = false;
  const auto closer = testsupport::close_modal_when_shown<frm_qt>([&](frm_qt& w) {
    opened = w.isModal();
    link_free = !MeterWindow::link_busy();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 3000));
  closer->stop();
  EXPECT_TRUE(link_free);
  EXPECT_TRUE(w_->CurtButton2->isEnabled());
  data.close();

  QTimer::singleShot(100, [&] {
    opened = frm_qt::loaded() && frm_qt::loaded()->isModal();
    if (frm_qt::loaded()) frm_qt::loaded()->close();
  });
  w_->CurtButton2->click();
  EXPECT_TRUE(opened);
}

// No control of a frame overlaps another or leaves its frame; METER_SHOT_DIR keeps the picture.
TEST_P(SettingsWindow, PictureAfterARead) {
  read();
  for (QWidget* frame : {static_cast<QWidget*>(qt().Frame1), static_cast<QWidget*>(qt().Frame2)}) {
    std::vector<QWidget*> controls;
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w != qt().Label3) controls.push_back(w);
    for (size_t a = 0; a < controls.size(); ++a) {
      EXPECT_TRUE(frame->rect().contains(controls[a]->geometry())) << controls[a]->objectName().toStdString();
      for (size_t b = a + 1; b < controls.size(); ++b)
        EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
            << controls[a]->objectName().toStdString() << " " << controls[b]->objectName().toStdString();
    }
  }
  const QString dir = qEnvironmentVariable("METER_SHOT_DIR");
  if (!dir.isEmpty()) qt().grab().save(QDir(dir).filePath("settings-window.png"));
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsWindow, ::testing::Values(LinkMode::serial), testsupport::link_mode_name);

}  // namespace
