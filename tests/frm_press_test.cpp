/*
 * Tests drive the frm_press status dialog through static accessors: get() loads one instance on
 * demand, loaded() returns it or null, and unload() and set_taskbar() reset state shared between
 * tests. show_status sets the text without a timer, while show_result enables Command1 and arms
 * Timer1 so the dialog unloads itself about one second later. The checks cover size, window flags,
 * the outline mask from win_rgn_points, centring, growth for multi-line text, colours, and
 * activating the window named by yb_title on close.
 */
#include "main/frm_press.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/globals.h"
#include "widgets/dial/bkcprog.h"
#include "widgets/draw/draw_3d.h"

using namespace meter;

namespace {

class PressTest : public ::testing::Test {
 protected:
  // The instance, the taskbar flag and yb_title outlive a test, so all three are reset; flushing
  // DeferredDelete destroys an instance scheduled for deletion before the next get().
  void TearDown() override {
    frm_press::unload();
    frm_press::set_taskbar(false);
    yb_title.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Spins the event loop for up to ms milliseconds until no instance is loaded and returns false
  // on timeout, which is why callers first cut Timer1 to 20 ms.
  static bool gone(int ms) {
    return QTest::qWaitFor([] { return frm_press::loaded() == nullptr; }, ms);
  }
};

TEST_F(PressTest, FirstStatusLoadsCentredTopMostFramelessAndMasked) {
  EXPECT_EQ(frm_press::loaded(), nullptr);
  frm_press::get().show_status("召测静态参数:进行中，请等待!");
  frm_press* p = frm_press::loaded();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->status(), "召测静态参数:进行中，请等待!");
  EXPECT_EQ(p->size(), QSize(612, 95));
  EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(p->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(p->windowType(), Qt::Tool);  // no taskbar button
  EXPECT_EQ(p->pos(), frm_press::centre_on(QGuiApplication::primaryScreen()->geometry()));
  // The mask uses the client size, 612-2 by 95-2, with odd-even fill.
  EXPECT_EQ(p->mask(), QRegion(win_rgn_points(9180, 610, 93), Qt::OddEvenFill));

  // The message panel covers the dial panel.
  EXPECT_TRUE(p->Picture2->isVisible());
  EXPECT_TRUE(p->Picture2->geometry().contains(p->Picture1->geometry()));
  EXPECT_EQ(p->Picture1->geometry(), QRect(0, 0, 604, 87));
  // Picture2 must come after Picture1 among the client's children so that it is stacked above it
  // and hides the dial.
  EXPECT_GT(p->client->children().indexOf(p->Picture2), p->client->children().indexOf(p->Picture1));
  ASSERT_NE(p->bkCProg1, nullptr);
  EXPECT_EQ(p->bkCProg1->parentWidget(), p->Picture1);
  EXPECT_FALSE(p->Timer1->isActive());
}

TEST_F(PressTest, CentredOnFullHdScreen) {
  // (1920-612)/2 = 654 and (1080-95)/2 = 492.5, truncated to 492; on the second screen the
  // screen's left edge, 1920, is added.
  EXPECT_EQ(frm_press::centre_on(QRect(0, 0, 1920, 1080)), QPoint(654, 492));
  EXPECT_EQ(frm_press::centre_on(QRect(1920, 0, 1920, 1080)), QPoint(1920 + 654, 492));
}

TEST_F(PressTest, ResultClosesOneSecondLater) {
  frm_press& p = frm_press::get();
  p.show_status("召测静态参数:进行中，请等待!");
  QElapsedTimer t;
  t.start();
  p.show_result("召测静态参数:失败!");
  EXPECT_EQ(p.status(), "召测静态参数:失败!");
  EXPECT_TRUE(p.Command1->isEnabled());
  EXPECT_TRUE(p.Timer1->isActive());
  EXPECT_EQ(p.Timer1->interval(), 1000);
  ASSERT_TRUE(QTest::qWaitFor([] { return frm_press::loaded() == nullptr; }, 3000));
  // The 950 ms bound leaves some slack for timer coarseness under the 1000 ms interval.
  EXPECT_GE(t.elapsed(), 950);
}

TEST_F(PressTest, ArmingAgainKeepsTheRunningTime) {
  frm_press& p = frm_press::get();
  QElapsedTimer t;
  t.start();
  p.show_result("召测静态参数:成功!");
  QTest::qWait(300);
  ASSERT_EQ(frm_press::loaded(), &p);
  // Re-arming after about 300 ms must leave the countdown running: with 300 ms elapsed the bound
  // is 850 ms, which a timer restarted near 1000 ms would exceed.
  p.show_result("召测静态参数:成功!");
  // A restarted timer would show close to the full second again, however long the wait took.
  EXPECT_LT(p.Timer1->remainingTime(), 1000 - t.elapsed() / 2);
}

TEST_F(PressTest, OkUnloadsAtOnceAndTheNextTextLoadsAgain) {
  frm_press& p = frm_press::get();
  p.show_status("召测静态参数:进行中，请等待!");
  // OK unloads at once, so loaded() is already null without spinning the event loop.
  QTest::mouseClick(p.Command1, Qt::LeftButton);
  EXPECT_EQ(frm_press::loaded(), nullptr);

  frm_press& again = frm_press::get();
  again.show_result("召测静态参数:成功!");
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(again.status(), "召测静态参数:成功!");
  // Cuts the pending close to 20 ms so gone(1000) returns quickly.
  again.Timer1->setInterval(20);
  EXPECT_TRUE(gone(1000));
}

TEST_F(PressTest, HiddenDialogTakesTextsWithoutShowing) {
  frm_press& p = frm_press::get();
  // A hidden dialog must take the result without showing itself, yet its timer still unloads it.
  p.hide();
  p.show_result("召测静态参数:失败!");
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(frm_press::loaded(), &p);
  p.Timer1->setInterval(20);
  EXPECT_TRUE(gone(1000));
}

TEST_F(PressTest, ClosingActivatesTheTitledWindow) {
  struct Case {
    const char* yb;
    const char* other_title;
  };
  // Exact title, then a title that only begins with the searched one.
  for (const Case& c : {Case{"表1", "电能质量分析-表1x"}, Case{"", "无关"}}) {
    yb_title = QString::fromUtf8(c.yb);
    QWidget target, other;
    target.setWindowTitle("电能质量分析-表1");
    other.setWindowTitle(QString::fromUtf8(c.other_title));
    target.show();
    other.show();
    other.activateWindow();
    // The other window is made active first, so the later activation of target can only come from
    // the dialog's close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 2000));

    frm_press& p = frm_press::get();
    p.Timer1->setInterval(20);
    p.show_result("召测静态参数:成功!");
    ASSERT_TRUE(gone(1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &target; }, 2000))
        << "yb_title " << c.yb;
  }
}

TEST_F(PressTest, NoTitledWindowJustCloses) {
  // No window carries this title, and the close must still complete.
  yb_title = "无此窗口";
  frm_press& p = frm_press::get();
  p.Timer1->setInterval(20);
  p.show_result("召测静态参数:失败!");
  EXPECT_TRUE(gone(1000));
}

TEST_F(PressTest, TaskbarButtonWhenAsked) {
  frm_press::set_taskbar(true);
  frm_press& p = frm_press::get();
  // set_taskbar(true) is called before get() so the new instance is built as a normal window that
  // keeps its stay-on-top hint.
  EXPECT_EQ(p.windowType(), Qt::Window);
  EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
}

// A failure with its description takes two lines (or more, where the description is wider than
// the panel): the dialog grows downwards until every line lies inside the label, "确定" below
// them on the message panel, the outline following; a one-line text brings the design back.
// The texts come round again, as a patrol's do.
TEST_F(PressTest, StatusOfMoreLinesIsShownWhole) {
  frm_press& p = frm_press::get();
  p.show_status("召测静态参数:进行中，请等待!");
  const QPoint at = p.pos();
  const QRect label = p.Label2->geometry(), button = p.Command1->geometry();
  // One-line and multi-line texts alternate, so each growth and each return to the design size is
  // checked in both directions.
  for (const char* text : {"召测静态参数:失败!\nNo such file or directory",
                           "召测静态参数:失败!\nThe socket operation failed because the remote host closed it",
                           "召测静态参数:失败!", "召测静态参数:失败!\nNo such file or directory", "召测静态参数:失败!",
                           "召测静态参数:失败!\nThe socket operation failed because the remote host closed it"}) {
    SCOPED_TRACE(text);
    p.show_result(QString::fromUtf8(text));
    const bool one_line = !QString::fromUtf8(text).contains('\n');
    EXPECT_EQ(p.pos(), at);
    EXPECT_EQ(p.width(), 612);
    if (one_line) {
      EXPECT_EQ(p.size(), QSize(612, 95));
      EXPECT_EQ(p.Label2->geometry(), label);
      EXPECT_EQ(p.Command1->geometry(), button);
    } else {
      const QRect shown = p.Label2->contentsRect();
      // The status is laid out with word wrap inside the label's contents rect, and the resulting
      // box must fit in that rect.
      const QRect lines = QFontMetrics(p.Label2->font())
                              .boundingRect(shown, int(p.Label2->alignment()) | Qt::TextWordWrap, p.status());
      EXPECT_TRUE(shown.contains(lines)) << "text " << lines.height() << " px in a label of " << shown.height();
      EXPECT_GE(lines.height(), 2 * QFontMetrics(p.Label2->font()).height());
      EXPECT_GT(p.height(), 95);
    }
    EXPECT_GT(p.Command1->y(), p.Label2->geometry().bottom());
    // The gap between the label's bottom and the button's top must stay the design gap.
    EXPECT_EQ(p.Command1->y() - p.Label2->geometry().bottom(), button.y() - label.bottom());
    // Picture2 is clipped to the client area, and the button's rect is moved into client
    // coordinates before the containment test.
    const QRect panel = p.Picture2->geometry() & QRect(QPoint(), p.client->size());
    EXPECT_TRUE(panel.contains(p.Command1->geometry().translated(p.Picture2->pos())));
    EXPECT_EQ(p.client->size(), p.size() - QSize(2, 2));
    EXPECT_EQ(p.mask(), QRegion(win_rgn_points(9180, p.client->width(), p.client->height()), Qt::OddEvenFill));
  }
}

TEST_F(PressTest, PaintsMessagePanel) {
  frm_press& p = frm_press::get();
  p.show_status("召测静态参数:进行中，请等待!");
  // A grab renders the dialog to an image: x = 0 lands on the outer border and x = 5 inside the
  // message panel.
  const QImage img = p.grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 50), QColor(Qt::black));            // border
  EXPECT_EQ(img.pixelColor(5, 50), QColor(255, 192, 128));        // message panel
  EXPECT_EQ(img.pixelColor(300, 90), QColor(255, 192, 128));      // covers the dial panel
  EXPECT_EQ(p.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 192));
}

}  // namespace
