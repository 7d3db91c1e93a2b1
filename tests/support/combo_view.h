#pragma once
// A combo box as the user handles it and what its field shows.
class QComboBox;
class QLineEdit;

namespace testsupport {

// Picks entry `index` from the box's list as the user does: the list opened, a click on the
// entry. Returns once the list has gone and the event loop has run.
void pick(QComboBox& box, int index);

// The index of the first character the line edit displays, after a paint.
int first_shown(QLineEdit& edit);

}  // namespace testsupport
