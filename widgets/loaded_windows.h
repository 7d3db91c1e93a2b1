#pragma once
// The program's loaded windows, numbered in the order in which they were loaded (the main
// window is 0). A window counts from its load to its unload, shown or hidden.
#include <QList>

class QWidget;

namespace meter {

void note_loaded(QWidget* w);
void note_unloaded(const QWidget* w);
bool is_loaded(const QWidget* w);
QList<QWidget*> loaded_windows();  // load order; a destroyed window has left the list

}  // namespace meter
