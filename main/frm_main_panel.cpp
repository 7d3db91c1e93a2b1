// Connection panel of the main window: link choice, link settings, TCP connection, keep-alive.
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "core/format.h"
#include "main/frm_main.h"
#include "main/ports.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/msg_seam.h"
#include "widgets/kept_presses.h"
#include "widgets/text_start.h"

namespace meter {

namespace {

const QString kConnect = QStringLiteral("连接");
const QString kDisconnect = QStringLiteral("断开");

}  // namespace

void frm_main::wire_panel() {
  for (int i = 0; i < 3; ++i) {
    connect(Combo1[i], &QComboBox::activated, this, [this, i] { Combo1_Click(i); });
    connect(Combo1[i]->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { Combo1_Validate(i); });
  }
  keep_text_start(*Combo1[1]);  // "COMn (" shows, not the end of a long device path
  // Only a real change of the choice: a click on the option already chosen does nothing.
  for (int i = 0; i < 2; ++i)
    connect(Option1[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) Option1_Click(i);
    });
  connect(btnconect, &CurtButton::Click, this, &frm_main::btnconect_Click);

  // Without a connection the patrol's buttons, "停止" among them, are disabled: the patrol ends
  // with the connection instead of ticking on out of reach. Connected before the panel's own
  // handlers: the patrol has ended when they disable the buttons and show the message.
  auto lost = [this] {
    if (!patrol_on()) return;
    patrol_stop();
    set_reading_buttons(false);
  };
  MeterLink& link = MeterLink::instance();
  connect(&link, &MeterLink::net_closed, this, lost);
  connect(&link, &MeterLink::net_failed, this, lost);
  connect(&link, &MeterLink::net_connected, this, &frm_main::Winsock1_Connect);
  connect(&link, &MeterLink::net_closed, this, &frm_main::Winsock1_Close);
  connect(&link, &MeterLink::net_failed, this, &frm_main::Winsock1_Error);
  if (Timer3) connect(Timer3, &QTimer::timeout, this, &frm_main::Timer3_Timer);
}

void frm_main::Combo1_Click(int index) {
  auto& com_set = MeterLink::instance().com_set;
  if (const auto v = round32(lead_num(Combo1[index]->currentText()))) com_set[index] = *v;
  if (const auto n = port_number(Combo1[1]->currentText())) com_set[1] = *n;
}

void frm_main::Combo1_Validate(int index) { Combo1_Click(index); }

void frm_main::select_item(int index, int pos) {
  if (pos < 0 || pos >= Combo1[index]->count()) return;  // the list refuses it
  Combo1[index]->setCurrentIndex(pos);
  Combo1_Click(index);
}

int frm_main::port_position() const {
  const int i = Combo1[1]->currentIndex();
  return i >= 0 && Combo1[1]->itemText(i) == Combo1[1]->currentText() ? i : -1;
}

void frm_main::set_reading_buttons(bool enabled) {
  for (int i : {0, 3, 5}) {
    if (!enabled) KeptPresses::instance().drop(this, Command1[i]);  // it cannot run without a connection
    KeptPresses::instance().set_enabled(Command1[i], enabled);
  }
}

void frm_main::set_link_choice(bool enabled) {
  for (QRadioButton* option : Option1) option->setEnabled(enabled);
}

void frm_main::close_socket() { MeterLink::instance().net_disconnect(); }

void frm_main::Option1_Click(int) {
  const bool serial = Option1[0]->isChecked();
  const LinkMode chosen = serial ? LinkMode::serial : LinkMode::network;
  // Another link choice disables the reading buttons, "停止" among them: the patrol ends.
  if (patrol_on() && chosen != MeterLink::instance().link_mode) patrol_stop();
  close_socket();
  btnconect->setText(kConnect);
  if (Timer3) Timer3->stop();
  MeterLink::instance().link_mode = chosen;
  Picture1[serial ? 1 : 2]->raise();
  set_reading_buttons(serial);
  btnconect->setVisible(!serial);
}

void frm_main::btnconect_Click() {
  MeterLink& link = MeterLink::instance();
  if (btnconect->text() == kDisconnect) {
    // The reading buttons go off, "停止" among them: the patrol ends.
    if (patrol_on()) patrol_stop();
    close_socket();
    set_reading_buttons(false);
    btnconect->setText(kConnect);
    set_link_choice(true);
    if (Timer3) Timer3->stop();
    return;
  }
  // A second click while connecting, or a port that is no number: closed, nothing shown.
  bool ok = false;
  const double port = QLocale::c().toDouble(Text2[1]->text().trimmed(), &ok);
  const std::optional<int32_t> p = ok ? round32(port) : std::nullopt;
  if (link.net_state() != QAbstractSocket::UnconnectedState || !p || *p < 0 || *p > 65535) {
    close_socket();
    return;
  }
  link.net_connect(Text2[0]->text(), quint16(*p));
}

void frm_main::Winsock1_Connect() {
  set_reading_buttons(true);
  btnconect->setText(kDisconnect);
  set_link_choice(false);
  if (Timer3) Timer3->start();
}

void frm_main::Winsock1_Close() {
  set_reading_buttons(false);
  btnconect->setText(kConnect);
  if (Timer3) Timer3->stop();
}

// The link has closed the socket already.
void frm_main::Winsock1_Error(QAbstractSocket::SocketError, const QString& description) {
  set_reading_buttons(false);
  btnconect->setText(kConnect);
  if (Timer3) Timer3->stop();
  // The panel is settled before the box, whose wait lets other events run.
  msg_ok(this, description);
}

void frm_main::Timer3_Timer() {
  // A network read waiting (rx_len not 0) is a transaction under way: the tick is skipped.
  run_background([this] { TX(0x1000, tp_int16, 2); });
}

}  // namespace meter
