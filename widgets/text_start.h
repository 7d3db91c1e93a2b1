#pragma once
// An editable combo box whose texts may be wider than its field: the field shows the text from its
// first character, where Qt leaves the cursor at the end of a text it puts there.
class QComboBox;

namespace meter {

// Now (after a text the program set).
void show_text_start(QComboBox& box);
// From now on after every change of entry, a pick (also of the entry shown, whose text Qt puts
// back) and when the focus leaves the box.
void keep_text_start(QComboBox& box);

}  // namespace meter
