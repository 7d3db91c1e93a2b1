// The connection panel over a real loopback socket: link choice, connect, disconnect, the
// meter side's close, socket errors and the keep-alive.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "main/frm_main.h"
#include "sim/meter_sim.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/script_seam.h"

using namespace meter;

namespace {

// A snapshot of the connection panel: whether the network panel is on top, whether Command1 0, 3
// and 5 are all enabled, the connect button's visibility and caption, whether both link choices
// are enabled, and whether the keep-alive timer runs.
struct PanelState {
  bool network_panel_in_front;
  bool reading_buttons;
  bool button_shown;
  QString button_text;
  bool link_choice;
  bool keep_alive;
};

// Hit-tests the panel's centre inside Picture1[0]; geometry() is in the parent's coordinates, so
// this holds for a panel that is a direct child of that bar, and a child of the panel on top
// counts as the panel.
bool in_front(frm_main& w, QWidget* panel) {
  QWidget* bar = w.Picture1[0];
  QWidget* top = bar->childAt(panel->geometry().center());
  return top == panel || panel->isAncestorOf(top);
}

// Timer3 is null for programs without a keep-alive, so it is tested before isActive is called.
PanelState state(frm_main& w) {
  return {in_front(w, w.Picture1[2]),
          w.Command1[0]->isEnabled() && w.Command1[3]->isEnabled() && w.Command1[5]->isEnabled(),
          w.btnconect->isVisibleTo(&w),
          w.btnconect->text(),
          w.Option1[0]->isEnabled() && w.Option1[1]->isEnabled(),
          w.Timer3 && w.Timer3->isActive()};
}

// Comparing field by field names the field that differs in a failure.
void expect_state(frm_main& w, const PanelState& want) {
  const PanelState s = state(w);
  EXPECT_EQ(s.network_panel_in_front, want.network_panel_in_front);
  EXPECT_EQ(s.reading_buttons, want.reading_buttons);
  EXPECT_EQ(s.button_shown, want.button_shown);
  EXPECT_EQ(s.button_text, want.button_text);
  EXPECT_EQ(s.link_choice, want.link_choice);
  EXPECT_EQ(s.keep_alive, want.keep_alive);
}

// Serial: network panel behind, reading buttons usable, connect button hidden, no keep-alive.
const PanelState kSerial{false, true, false, "连接", true, false};
// Network chosen but not connected: the reading buttons stay off until a connection is made.
const PanelState kNetwork{true, false, true, "连接", true, false};
// Connected: the caption offers disconnect, the link choice is locked and the keep-alive runs.
const PanelState kConnected{true, true, true, "断开", false, true};
// After the meter side closed: like kNetwork, except that the link choice stays locked.
const PanelState kClosedByMeter{true, false, true, "连接", false, false};

class ConnectionPanel : public ::testing::Test {
 protected:
  // Dialogs are recorded by the seam instead of being shown; the server listens on a free loopback
  // port; the window runs the kVelmar program.
  void SetUp() override {
    seam_ = &ScriptSeam::install();
    MeterLink::instance().com_set = {1, 1, 9600, 0, 0, 0};
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
    w_ = std::make_unique<frm_main>(kVelmar);
  }
  // MeterLink is a singleton that outlives each window, so its connection and link mode are reset
  // for the next test.
  void TearDown() override {
    MeterLink::instance().net_disconnect();
    MeterLink::instance().link_mode = LinkMode::serial;
  }

  // Sets the radio and calls its handler, as a user's click would do both.
  void choose(int option) {
    w_->Option1[option]->setChecked(true);
    w_->Option1_Click(option);
  }

  void connect_to(quint16 port) {
    w_->Text2[0]->setText("127.0.0.1");
    w_->Text2[1]->setText(QString::number(port));
    w_->btnconect_Click();
  }

  // Connects through the panel; returns the server's side of the connection.
  QTcpSocket* connect_panel() {
    connect_to(server_.serverPort());
    // A null result lets the caller's ASSERT_NE stop the test instead of using a missing socket.
    if (!server_.waitForNewConnection(5000)) return nullptr;
    QTcpSocket* peer = server_.nextPendingConnection();
    // The window learns of the connection only when the socket reports it, so the caption change
    // is awaited.
    if (!QTest::qWaitFor([&] { return w_->btnconect->text() == "断开"; }, 5000)) return nullptr;
    return peer;
  }

  ScriptSeam* seam_ = nullptr;
  QTcpServer server_;
  std::unique_ptr<frm_main> w_;
};

TEST_F(ConnectionPanel, ChoosingTheLinkSwitchesThePanel) {
  expect_state(*w_, kSerial);
  choose(1);
  expect_state(*w_, kNetwork);
  EXPECT_EQ(MeterLink::instance().link_mode, LinkMode::network);
  choose(0);
  expect_state(*w_, kSerial);
  EXPECT_EQ(MeterLink::instance().link_mode, LinkMode::serial);
}

TEST_F(ConnectionPanel, ConnectAndDisconnectWithTheButton) {
  choose(1);
  connect_to(server_.serverPort());
  // The connect press only starts connecting; the panel keeps its state until the socket reports.
  expect_state(*w_, kNetwork);  // connecting: nothing changes until the socket reports
  ASSERT_TRUE(server_.waitForNewConnection(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->btnconect->text() == "断开"; }, 5000));
  expect_state(*w_, kConnected);
  // The keep-alive fires every 30 s while connected.
  EXPECT_EQ(w_->Timer3->interval(), 30000);

  w_->btnconect_Click();
  // A disconnect by the user gives the link choice back, unlike a close on the meter side.
  expect_state(*w_, {true, false, true, "连接", true, false});
  EXPECT_EQ(MeterLink::instance().net_state(), QAbstractSocket::UnconnectedState);
  EXPECT_TRUE(seam_->asked().empty());
}

TEST_F(ConnectionPanel, MeterSideCloseKeepsTheLinkChoiceDisabled) {
  choose(1);
  QTcpSocket* peer = connect_panel();
  ASSERT_NE(peer, nullptr);
  // Closes the server's side, as a meter ending the connection would.
  peer->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->btnconect->text() == "连接"; }, 5000));
  expect_state(*w_, kClosedByMeter);
  EXPECT_TRUE(seam_->asked().empty()) << "a close is no error";

  // Only a new connection ended with the button gives the choice back.
  peer = connect_panel();
  ASSERT_NE(peer, nullptr);
  expect_state(*w_, kConnected);
  w_->btnconect_Click();
  EXPECT_TRUE(state(*w_).link_choice);
  choose(0);
  expect_state(*w_, kSerial);
}

TEST_F(ConnectionPanel, SocketErrorShowsItsDescription) {
  choose(1);
  // Takes a port that was just in use and closes the server, so the connect attempt is refused.
  const quint16 dead = server_.serverPort();
  server_.close();
  QSignalSpy failed(&MeterLink::instance(), &MeterLink::net_failed);
  connect_to(dead);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !seam_->asked().empty(); }, 5000));
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed[0][0].value<QAbstractSocket::SocketError>(), QAbstractSocket::ConnectionRefusedError);
  // The description is the platform's, in the user's language.
  const QString description = failed[0][1].toString();
  EXPECT_FALSE(description.isEmpty());
  ASSERT_EQ(seam_->asked().size(), 1u);
  // The message shown is exactly the description carried by net_failed, in an OK dialog.
  EXPECT_EQ(seam_->asked()[0].text, description);
  EXPECT_EQ(seam_->asked()[0].kind, ScriptSeam::Kind::ok);
  expect_state(*w_, kNetwork);
  EXPECT_EQ(MeterLink::instance().net_state(), QAbstractSocket::UnconnectedState);
}

TEST_F(ConnectionPanel, BadPortOrSecondClickClosesSilently) {
  choose(1);
  w_->Text2[0]->setText("127.0.0.1");
  // Not a number, empty, beyond 16 bits and negative: each is dropped without connecting and
  // without a message.
  for (const QString& port : {"abc", "", "70000", "-1"}) {
    w_->Text2[1]->setText(port);
    w_->btnconect_Click();
    EXPECT_EQ(MeterLink::instance().net_state(), QAbstractSocket::UnconnectedState) << port.toStdString();
  }
  connect_to(server_.serverPort());
  // A second press while still connecting aborts the attempt.
  w_->btnconect_Click();  // still connecting
  EXPECT_EQ(MeterLink::instance().net_state(), QAbstractSocket::UnconnectedState);
  // The wait lets any late connect or error report arrive; none may change the panel or show a
  // message.
  QTest::qWait(200);
  expect_state(*w_, kNetwork);
  EXPECT_TRUE(seam_->asked().empty());
}

TEST_F(ConnectionPanel, ProgramWithoutKeepAliveConnectsAlike) {
  // kTessra has no keep-alive timer; connecting and a close on the meter side work as with
  // kVelmar, only keep_alive stays false.
  w_ = std::make_unique<frm_main>(kTessra);
  ASSERT_EQ(w_->Timer3, nullptr);
  choose(1);
  QTcpSocket* peer = connect_panel();
  ASSERT_NE(peer, nullptr);
  expect_state(*w_, {true, true, true, "断开", false, false});
  peer->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->btnconect->text() == "连接"; }, 5000));
  expect_state(*w_, {true, false, true, "连接", false, false});
}

// Uses the simulator as a real meter over TCP; tcp_port 0 lets the system choose a port, which
// tcp_port() reports afterwards.
class KeepAlive : public ConnectionPanel {
 protected:
  void SetUp() override {
    ConnectionPanel::SetUp();
    sim::Options opt;
    opt.tcp_port = 0;
    sim_ = std::make_unique<sim::MeterSim>(opt);
    QString error;
    ASSERT_TRUE(sim_->start(&error)) << error.toStdString();
  }
  void TearDown() override {
    ConnectionPanel::TearDown();
    sim_->stop();
  }

  // Requests of the keep-alive read: 2 registers at 1000 hex from slave 1.
  int keep_alive_reads() const {
    int n = 0;
    // Matches the whole request frame, so only the keep-alive read is counted and not any other
    // function-3 request.
    for (const sim::Request& r : sim_->requests()) n += r.frame == QByteArray::fromHex("010310000002C0CB");
    return n;
  }

  std::unique_ptr<sim::MeterSim> sim_;
};

TEST_F(KeepAlive, ReadsWhileConnectedAndStopsWithTheConnection) {
  choose(1);
  // Shortened to 100 ms so several ticks fit in the test.
  w_->Timer3->setInterval(100);
  connect_to(quint16(sim_->tcp_port()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->btnconect->text() == "断开"; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return keep_alive_reads() >= 2; }, 5000));

  w_->btnconect_Click();
  EXPECT_FALSE(w_->Timer3->isActive());
  sim_->clear_requests();
  // Four intervals with no keep-alive read show the timer really stopped.
  QTest::qWait(400);
  EXPECT_EQ(keep_alive_reads(), 0);
}

TEST_F(KeepAlive, TickIsSkippedWhileAnOperationRuns) {
  choose(1);
  connect_to(quint16(sim_->tcp_port()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w_->btnconect->text() == "断开"; }, 5000));
  {
    // An Operation held by another window makes the keep-alive tick stand aside; op being true
    // means it took the guard.
    QObject other_window;
    Operation op(&other_window);
    ASSERT_TRUE(op);
    w_->Timer3_Timer();
    QTest::qWait(300);
    EXPECT_EQ(keep_alive_reads(), 0);
  }
  // With the guard released at the end of the scope, the tick reads, and the count is already 1
  // when Timer3_Timer returns.
  w_->Timer3_Timer();
  EXPECT_EQ(keep_alive_reads(), 1);
}

}  // namespace
