/*
 * Drives a combo box's popup list with real mouse events and reads which character a line edit
 * displays first, so a test sees what a user would.
 */
#include "tests/support/combo_view.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace testsupport {

void pick(QComboBox& box, int index) {
  box.showPopup();
  QAbstractItemView& list = *box.view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list.window()));
  // An entry wider than the list is clicked where it shows.
  const QPoint at = list.visualRect(box.model()->index(index, 0)).intersected(list.viewport()->rect()).center();
  QTest::mouseMove(list.viewport(), at);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
  // The list hiding shows the click was taken; the event loop then runs once more so pending
  // events land before the caller checks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list.isVisible(); }, 2000));
  QCoreApplication::processEvents();
}

int first_shown(QLineEdit& edit) {
  edit.repaint();
  // A point one pixel inside the left content edge, at half height, maps to the first visible
  // character.
  return edit.cursorPositionAt(edit.contentsRect().topLeft() + QPoint(1, edit.height() / 2));
}

}  // namespace testsupport
