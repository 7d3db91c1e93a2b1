// tessra's settings window as it opens: its taller form with the title, the three alarm rows,
// the parameter rows 12 to 59 with row 46 hidden, the start state and the presets; its picture
// after a read.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "settings/alarm_table.h"
#include "tests/support/tessra_settings_fixture.h"
#include "widgets/bgr_color.h"
#include "widgets/curt_button.h"
#include "widgets/draw/geometry.h"

using namespace meter;
using testsupport::rows_between;

namespace {

// Fixture for the settings-window cases; it is instantiated at the end of the file with the serial
// link only, since none of these cases depends on how the meter is reached.
class TessraSettingsWindow : public testsupport::TessraSettingsFixture {};

// Converts a design rectangle given in twips into pixels by passing each of the four values
// through twips on its own; for example, Frame1 is expected at tw(0, 660, 7815, 9555).
QRect tw(int l, int t, int w, int h) { return QRect(twips(l), twips(t), twips(w), twips(h)); }

TEST_P(TessraSettingsWindow, FormAndRows) {
  EXPECT_EQ(qt().size(), QSize(twips(13440), twips(10350)));
  EXPECT_EQ(qt().Frame1->geometry(), tw(0, 660, 7815, 9555));
  EXPECT_EQ(qt().Frame2->geometry(), tw(7860, 600, 5535, 4215));
  EXPECT_EQ(qt().Label2[1]->geometry(), tw(7860, 4860, 5535, 315));
  EXPECT_EQ(qt().CurtButton1[0]->geometry(), tw(8580, 5700, 1455, 675));
  EXPECT_EQ(qt().CurtButton1[1]->geometry(), tw(11520, 5700, 1455, 675));
  EXPECT_EQ(qt().CurtButton2->pos(), QPoint(twips(12420), 0));
  EXPECT_TRUE(qt().Label4->wordWrap());
  EXPECT_EQ(qt().Label4->geometry(), tw(7860, 7260, 5535, 2955));

  // Both title labels must carry the same text, the same bold, italic and underlined 18-point font
  // and the same top; the checks below set them apart only by their left edge, 60 against 30
  // twips, and by their colour.
  for (size_t k = 0; k < 2; ++k) {
    const QLabel* title = qt().Label1[k];
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "仪表参数设置");
    EXPECT_TRUE(title->font().bold() && title->font().italic() && title->font().underline());
    EXPECT_EQ(title->font().pointSize(), 18);
    EXPECT_EQ(title->y(), twips(120));
  }
  EXPECT_EQ(qt().Label1[0]->x(), twips(60));
  EXPECT_EQ(qt().Label1[1]->x(), twips(30));
  EXPECT_EQ(qt().Label1[0]->palette().color(QPalette::WindowText), to_qcolor(0x0040C0));
  EXPECT_EQ(qt().Label1[1]->palette().color(QPalette::WindowText), QColor(Qt::white));

  // Check2 is indexed by row, so it holds 60 slots; below row 12 only the three alarm rows 0 to 2
  // have a box, each paired with a Check1 box.
  ASSERT_EQ(qt().Check2.size(), 60u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(qt().Check2[size_t(i)] != nullptr, i < 3) << i;
    if (i < 3) EXPECT_NE(qt().Check1[size_t(i)], nullptr);
  }
  EXPECT_EQ(qt().Check1.size(), 3u);
  // For every parameter row, the checkbox Tag holds the register number and the list box Tag holds
  // the kind. The caption sits in Label2 at row − 10. Rows up to 53 lie in Frame1 and later ones
  // in Frame2; only row 46 is hidden.
  for (const ParamRow& p : qt().map().params) {
    EXPECT_EQ(qt().Check2[size_t(p.row)]->property("Tag").toString(), QString::number(p.reg)) << p.row;
    EXPECT_EQ(box(p.row).property("Tag").toString(), kind_tag(p.kind)) << p.row;
    EXPECT_EQ(qt().Label2[size_t(p.row - 10)]->text(), p.caption);
    QWidget* frame = p.row <= 53 ? qt().Frame1 : qt().Frame2;
    EXPECT_EQ(box(p.row).parentWidget(), frame) << p.row;
    const bool shown = p.row != 46;
    EXPECT_EQ(qt().Check2[size_t(p.row)]->isVisible(), shown) << p.row;
    EXPECT_EQ(qt().Label2[size_t(p.row - 10)]->isVisible(), shown) << p.row;
    EXPECT_EQ(box(p.row).isVisible(), shown) << p.row;
  }
  // Row 36, the math item, must offer its 17 entries as a plain list.
  EXPECT_EQ(box(36).count(), 17) << "the math item is a plain list";
}

TEST_P(TessraSettingsWindow, StartState) {
  std::vector<int> start;
  // At the start, rows 12 to 53 are selected, skipping the hidden row 46.
  for (int r : rows_between(12, 53))
    if (r != 46) start.push_back(r);
  EXPECT_EQ(selected(), start);
  EXPECT_TRUE(qt().Option1[0]->isChecked());
  for (int row : {12, 13, 26, 31, 32, 33, 34, 35, 36, 37, 38, 40, 42}) {
    EXPECT_EQ(box(row).currentIndex(), 0) << row;
    EXPECT_EQ(box(row).currentText(), qt().map().param(row)->entries.front()) << row;
  }
  // These rows show the text "1" with no entry selected, so currentIndex stays −1.
  for (int row : rows_between(43, 53)) {
    EXPECT_EQ(box(row).currentIndex(), -1) << row;
    EXPECT_EQ(box(row).currentText(), "1") << row;
  }
  for (int row : {54, 56, 57, 58}) {
    EXPECT_EQ(box(row).currentIndex(), -1) << row;
    EXPECT_EQ(box(row).currentText(), "关") << row;
  }
  for (int row : {39, 41}) EXPECT_EQ(box(row).currentText(), "1") << row;
  // These rows start with an empty text.
  for (int row : {14, 20, 25, 27, 30, 55, 59}) EXPECT_EQ(box(row).currentText(), "") << row;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(qt().Check1[size_t(i)]->checkState(), Qt::Unchecked);
    EXPECT_TRUE(qt().Text1[size_t(i)]->text().isEmpty());
    EXPECT_TRUE(qt().Text1[size_t(32 + i)]->text().isEmpty());
  }
  // The status line stays hidden until a read or a write shows it.
  EXPECT_TRUE(qt().Label2[1]->isHidden());
}

// A text wider than its box shows its start, the math item's code among it, whether the program
// selected the entry or a read did.
TEST_P(TessraSettingsWindow, LongTextShowsItsStart) {
  const QLineEdit& edit = *box(36).lineEdit();
  box(36).setCurrentIndex(1);
  ASSERT_GT(edit.fontMetrics().horizontalAdvance(edit.text()), edit.width()) << "wider than its box";
  // A cursor position of 0 means the edit shows the start of its text rather than its end.
  EXPECT_EQ(edit.cursorPosition(), 0);
  // Storing 3 in register 112 makes the read select the math item entry whose text begins "3(".
  meter().set_long(112, 3);
  read();
  EXPECT_TRUE(edit.text().startsWith("3(")) << edit.text().toStdString();
  EXPECT_EQ(edit.cursorPosition(), 0);
}

// No control of a frame overlaps another or leaves its frame, nor do the controls below the
// alarm frame; METER_SHOT_DIR keeps the picture.
TEST_P(TessraSettingsWindow, PictureAfterARead) {
  read();
  ASSERT_EQ(boxes(), std::vector<QString>{"成功!"});
  // The status line is shown by hand so that it also takes part in the overlap checks below.
  qt().Label2[1]->show();
  // Every control must lie inside the widget given as within, and no two controls may intersect;
  // every pair is compared, so n controls cost n(n−1)/2 checks.
  auto apart = [](QWidget* within, const std::vector<QWidget*>& controls) {
    for (size_t a = 0; a < controls.size(); ++a) {
      EXPECT_TRUE(within->rect().contains(controls[a]->geometry())) << controls[a]->objectName().toStdString();
      for (size_t b = a + 1; b < controls.size(); ++b)
        EXPECT_FALSE(controls[a]->geometry().intersects(controls[b]->geometry()))
            << controls[a]->objectName().toStdString() << " " << controls[b]->objectName().toStdString();
    }
  };
  for (QWidget* frame : {static_cast<QWidget*>(qt().Frame1), static_cast<QWidget*>(qt().Frame2)}) {
    std::vector<QWidget*> controls;
    // Only visible direct children are checked, and Label3 is left out of them.
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisible() && w != qt().Label3) controls.push_back(w);
    apart(frame, controls);
  }
  // The window's right-hand controls and both frames are checked against the whole window in the
  // same way.
  std::vector<QWidget*> right{qt().Frame1, qt().Frame2, qt().Label2[1], qt().CurtButton1[0], qt().CurtButton1[1],
                              qt().Label4};
  for (QRadioButton* o : qt().Option1) right.push_back(o);
  apart(&qt(), right);
  const QString dir = qEnvironmentVariable("METER_SHOT_DIR");
  // A picture is saved only when METER_SHOT_DIR is set and not empty.
  if (!dir.isEmpty()) qt().grab().save(QDir(dir).filePath("tessra-settings-window.png"));
}

INSTANTIATE_TEST_SUITE_P(Links, TessraSettingsWindow, ::testing::Values(LinkMode::serial),
                         testsupport::link_mode_name);

}  // namespace
