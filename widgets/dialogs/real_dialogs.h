#pragma once
// The dialogs the real message seam shows, built but not yet shown.
#include <QFileDialog>
#include <QMessageBox>
#include <memory>

#include "widgets/dialogs/msg_seam.h"

namespace meter {

// `yes` is the default button; `no`, when given, the one Esc presses.
std::unique_ptr<QMessageBox> message_box(QWidget* parent, const QString& text, const QString& title,
                                         QMessageBox::StandardButton yes,
                                         QMessageBox::StandardButton no = QMessageBox::NoButton);

std::unique_ptr<QFileDialog> save_dialog(QWidget* parent, const SaveRequest& req);

}  // namespace meter
