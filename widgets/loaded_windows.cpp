/*
 * Keeps the loaded windows in one static list of guarded pointers, in load order. Every access
 * first removes destroyed windows, so callers never see a dangling entry.
 */
#include "widgets/loaded_windows.h"

#include <QPointer>
#include <QWidget>

namespace meter {

namespace {

QList<QPointer<QWidget>>& windows() {
  static QList<QPointer<QWidget>> list;
  list.removeAll(nullptr);
  return list;
}

}  // namespace

void note_loaded(QWidget* w) {
  // A window already in the list is not added a second time.
  if (w && !is_loaded(w)) windows().append(w);
}

void note_unloaded(const QWidget* w) {
  windows().removeIf([w](const QPointer<QWidget>& p) { return p == w; });
}

bool is_loaded(const QWidget* w) {
  for (const QPointer<QWidget>& p : windows())
    if (p == w) return true;
  return false;
}

QList<QWidget*> loaded_windows() {
  QList<QWidget*> out;
  for (const QPointer<QWidget>& p : windows()) out.append(p);
  return out;
}

}  // namespace meter
