/*
 * Tests the dialog seam in two ways. With a ScriptSeam installed, msg_ok and the msg() questions
 * take queued answers and record each request's kind, text, title and save details. With the real
 * seam, a timer finds the active modal widget and clicks or rejects it as a user would. The
 * fixture sets the app title in SetUp and clears both the seam and the title in TearDown, so no
 * test sees another's state. The geometry tests check twips-to-pixel rounding and ReSize scaling.
 */
#include "widgets/dialogs/msg_seam.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/draw/geometry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ostream>

// Declared inside the Qt namespace so gtest finds it through argument-dependent lookup and prints
// a failing QRect as "x,y wxh".
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

using namespace meter;

namespace {

class SeamTest : public ::testing::Test {
 protected:
  void SetUp() override { set_app_title("电能质量分析"); }
  void TearDown() override {
    set_msg(nullptr);
    set_app_title(QString());
  }
};

// There are four requests but only three answers, because msg_ok takes no answer. If it did,
// ok_cancel would receive false and fail.
TEST_F(SeamTest, ScriptAnswersInOrderAndRecords) {
  ScriptSeam& s = ScriptSeam::install();
  s.answer(true);
  s.answer(false);
  s.answer_save(QString("/tmp/x.xlsx"));

  msg_ok(nullptr, "召测成功");
  EXPECT_TRUE(msg().ok_cancel(nullptr, "通讯将耗时", QString()));
  EXPECT_FALSE(msg().retry_cancel(nullptr, "读取失败", "提示"));
  SaveRequest req{QString(), "/home/u/Documents", "数据(240307140509)", "xlsx", "*.xlsx *.XLSX"};
  EXPECT_EQ(msg().save_file(nullptr, req), QString("/tmp/x.xlsx"));

  ASSERT_EQ(s.asked().size(), 4u);
  EXPECT_EQ(s.asked()[0].kind, ScriptSeam::Kind::ok);
  EXPECT_EQ(s.asked()[0].text, "召测成功");
  // msg_ok was given no title, so the recorded title is the one SetUp set.
  EXPECT_EQ(s.asked()[0].title, "电能质量分析");
  EXPECT_EQ(s.asked()[1].kind, ScriptSeam::Kind::ok_cancel);
  EXPECT_EQ(s.asked()[2].kind, ScriptSeam::Kind::retry_cancel);
  EXPECT_EQ(s.asked()[2].title, "提示");
  EXPECT_EQ(s.asked()[3].kind, ScriptSeam::Kind::save);
  EXPECT_EQ(s.asked()[3].save.folder, "/home/u/Documents");
  EXPECT_EQ(s.asked()[3].save.file_name, "数据(240307140509)");
  EXPECT_EQ(s.asked()[3].save.default_ext, "xlsx");
  EXPECT_EQ(s.count(ScriptSeam::Kind::ok), 1);
}

// With nothing queued, each question declines at once instead of waiting. An explicit nullopt
// answer gives the same result, and all four requests are still recorded.
TEST_F(SeamTest, UnscriptedNeverBlocksAndDeclines) {
  ScriptSeam& s = ScriptSeam::install();
  EXPECT_FALSE(msg().ok_cancel(nullptr, "a", QString()));
  EXPECT_FALSE(msg().retry_cancel(nullptr, "b", QString()));
  EXPECT_EQ(msg().save_file(nullptr, SaveRequest{}), std::nullopt);
  s.answer_save(std::nullopt);
  EXPECT_EQ(msg().save_file(nullptr, SaveRequest{}), std::nullopt);
  EXPECT_EQ(s.asked().size(), 4u);
  EXPECT_EQ(s.last()->kind, ScriptSeam::Kind::save);
}

// The real seam: a timer answers the modal box the way a user would.
template <typename Fn>
void when_modal(Fn fn) {
  // The 50 ms delay lets the modal box open and enter its loop before the lambda looks for it. An
  // ASSERT in here leaves only the lambda, not the test.
  QTimer::singleShot(50, [fn] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr);
    fn(w);
  });
}

void click(QMessageBox* box, QMessageBox::StandardButton which) {
  ASSERT_NE(box->button(which), nullptr);
  box->button(which)->click();
}

TEST_F(SeamTest, RealBoxesShowTitleTextAndAnswer) {
  QString seen_title, seen_text;
  when_modal([&](QWidget* w) {
    seen_title = w->windowTitle();
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    seen_text = box->text();
    click(box, QMessageBox::Ok);
  });
  msg_ok(nullptr, "写入成功");
  EXPECT_EQ(seen_title, "电能质量分析");
  EXPECT_EQ(seen_text, "写入成功");

  // ok_cancel is true only for Ok, so clicking Cancel must give false.
  when_modal([&](QWidget* w) { click(qobject_cast<QMessageBox*>(w), QMessageBox::Cancel); });
  EXPECT_FALSE(msg().ok_cancel(nullptr, "确定吗？", QString()));
  when_modal([&](QWidget* w) { click(qobject_cast<QMessageBox*>(w), QMessageBox::Ok); });
  EXPECT_TRUE(msg().ok_cancel(nullptr, "确定吗？", QString()));

  when_modal([&](QWidget* w) {
    seen_title = w->windowTitle();
    click(qobject_cast<QMessageBox*>(w), QMessageBox::Retry);
  });
  EXPECT_TRUE(msg().retry_cancel(nullptr, "读取失败", "提示"));
  EXPECT_EQ(seen_title, "提示");
}

TEST_F(SeamTest, RealSaveDialogOpensWhereAskedAndCancels) {
  QTemporaryDir dir;
  QString seen_dir, seen_suffix;
  bool confirms = false;
  when_modal([&](QWidget* w) {
    auto* dlg = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    seen_dir = dlg->directory().absolutePath();
    seen_suffix = dlg->defaultSuffix();
    // The dialog must ask before overwriting an existing file.
    confirms = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
    dlg->reject();
  });
  SaveRequest req{QString(), dir.path(), "记录", "xlsx", "*.xlsx *.XLSX"};
  EXPECT_EQ(msg().save_file(nullptr, req), std::nullopt);
  EXPECT_EQ(seen_dir, QDir(dir.path()).absolutePath());
  EXPECT_EQ(seen_suffix, "xlsx");
  EXPECT_TRUE(confirms);
}

// At 15 twips per pixel, values round to nearest: 22/15 = 1.47 gives 1, and 23/15 = 1.53 gives 2.
TEST(Geometry, TwipsToPixels) {
  EXPECT_EQ(twips(0), 0);
  EXPECT_EQ(twips(15), 1);
  EXPECT_EQ(twips(1500), 100);
  EXPECT_EQ(twips(22), 1);
  EXPECT_EQ(twips(23), 2);
  // Edges, not sizes: two controls touching in twips still touch.
  const QRect a = twips_rect(0, 0, 1007, 300), b = twips_rect(1007, 0, 1007, 300);
  // 1007 twips is 67.13 px. Rounding the left edge and the width separately could leave a gap or
  // an overlap.
  EXPECT_EQ(a.right() + 1, b.left());
}

TEST(Geometry, ReSizeScalesPlacedChildren) {
  QWidget win;
  // The design size is 6000x3000 twips, which is 400x200 px.
  win.resize(twips(6000), twips(3000));
  auto* frame = new QWidget(&win);
  place(frame, 1500, 750, 3000, 1500);
  auto* inner = new QLabel("x", frame);
  place(inner, 150, 150, 1500, 300);
  auto* loose = new QLabel("y", &win);  // not placed: left alone
  loose->setGeometry(3, 4, 5, 6);
  ReSize rs(&win);
  win.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
  const auto resize_to = [&win](int w, int h) {
    win.resize(w, h);
    // This polls until the window system has applied the new size, so the children's geometry is
    // read after ReSize has run.
    return QTest::qWaitFor([&] { return win.size() == QSize(w, h); });
  };

  // Frame x: 1500 twips = 100 px, times 2 is 200. Frame y: 750 twips = 50 px, halved is 25.
  ASSERT_TRUE(resize_to(800, 100));  // twice as wide, half as high
  EXPECT_EQ(frame->geometry(), QRect(200, 25, 400, 50));
  EXPECT_EQ(inner->geometry(), QRect(20, 5, 200, 10));
  EXPECT_EQ(loose->geometry(), QRect(3, 4, 5, 6));

  // The expected values are exactly the twips of the place() calls, which shows ReSize scales from
  // the design geometry rather than from the last size.
  ASSERT_TRUE(resize_to(400, 200));  // back to design: no drift
  EXPECT_EQ(frame->geometry(), QRect(100, 50, 200, 100));
  EXPECT_EQ(inner->geometry(), QRect(10, 10, 100, 20));
}

}  // namespace
