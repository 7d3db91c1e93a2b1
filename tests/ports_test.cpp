// The serial-port list and the link settings taken from the panel's combo boxes.
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "apps/velmar/tables.h"
#include "core/program_folder.h"
#include "main/frm_main.h"
#include "main/para_book.h"
#include "main/ports.h"
#include "sim/meter_sim.h"
#include "widgets/dialogs/script_seam.h"

using namespace meter;

namespace {

class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptSeam::install();
    ASSERT_TRUE(dir_.isValid());
    set_program_folder(dir_.path());
    para::set_config_folder(dir_.filePath("config"));
    qunsetenv("METER_PORTS");
    MeterLink::instance().com_set = {1, 0, 9600, 0, 0, 0};
  }
  void TearDown() override {
    set_port_enumerator({});
    qunsetenv("METER_PORTS");
    set_program_folder(QString());
    para::set_config_folder(QString());
  }
  void machine(const QStringList& devices) {
    set_port_enumerator([devices] { return devices; });
  }
  std::unique_ptr<frm_main> start() {
    auto w = std::make_unique<frm_main>(kVelmar);
    w->Form_Load();
    return w;
  }
  void choose(frm_main& w, int index, int item) {
    w.Combo1[index]->setCurrentIndex(item);
    w.Combo1_Click(index);
  }

  QTemporaryDir dir_;
};

TEST_F(Ports, MeterPortsFirstThenTheMachinesSorted) {
  qputenv("METER_PORTS", "/tmp/meter-a:/tmp/meter-b");
  machine({"/dev/ttyUSB0", "/dev/ttyS0", "/tmp/meter-a"});
  QComboBox combo;
  EXPECT_EQ(GetAllPort(&combo),
            "COM1 (/tmp/meter-a),COM2 (/tmp/meter-b),COM3 (/dev/ttyS0),COM4 (/dev/ttyUSB0),");
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(2), "COM3 (/dev/ttyS0)");
  EXPECT_EQ(combo.currentIndex(), -1) << "filling selects nothing";
  EXPECT_EQ(MeterLink::instance().port_device(2), "/tmp/meter-b");
  EXPECT_EQ(MeterLink::instance().port_device(4), "/dev/ttyUSB0");
  EXPECT_EQ(MeterLink::instance().port_device(5), "");
}

TEST_F(Ports, PortNumberFromTheFourthCharacter) {
  const std::pair<QString, std::optional<int32_t>> cases[] = {
      {"COM3", 3}, {"COM10 (/dev/ttyS9)", 10}, {"COM1", 1}, {"4", std::nullopt},
      {"", std::nullopt}, {"COMx", std::nullopt}, {"COM", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(port_number(text), want) << text.toStdString();
}

TEST_F(Ports, ChoosingAnEntrySetsItsPortNumber) {
  QStringList devices;
  for (int i = 0; i < 12; ++i) devices << QStringLiteral("/dev/ttyX%1").arg(i, 2, 10, QLatin1Char('0'));
  machine(devices);
  auto w = start();
  EXPECT_EQ(MeterLink::instance().com_set[1], 1);
  choose(*w, 1, 9);
  EXPECT_EQ(w->Combo1[1]->currentText(), "COM10 (/dev/ttyX09)");
  EXPECT_EQ(MeterLink::instance().com_set[1], 10);
  EXPECT_EQ(MeterLink::instance().port_device(10), "/dev/ttyX09");
}

TEST_F(Ports, WithoutPortsTheDesignItemsStay) {
  machine({});
  QComboBox combo;
  combo.addItems({"1", "2", "3", "4", "5", "6"});
  EXPECT_EQ(GetAllPort(&combo), "");
  EXPECT_EQ(combo.count(), 6);
  EXPECT_EQ(GetSerialPort(), QStringList{QString()});

  auto w = start();
  EXPECT_EQ(MeterLink::instance().com_set[1], 1) << "position 0 gives port 1";
  choose(*w, 1, 3);
  EXPECT_EQ(MeterLink::instance().com_set[1], 4);
}

TEST_F(Ports, TypedValuesAreStoredWhenTheFocusLeaves) {
  machine({"/dev/ttyS0"});
  auto w = start();
  w->Combo1[0]->setEditText("9");
  emit w->Combo1[0]->lineEdit()->editingFinished();
  EXPECT_EQ(MeterLink::instance().com_set[0], 9);
  w->Combo1[2]->setEditText("4800");
  emit w->Combo1[2]->lineEdit()->editingFinished();
  EXPECT_EQ(MeterLink::instance().com_set[2], 4800);
  EXPECT_EQ(MeterLink::instance().settings_string(), "4800,n,8,1");
  EXPECT_EQ(MeterLink::instance().com_set[1], 1) << "the port stays";
}

TEST_F(Ports, TypedBaudRateIsUsedByTheNextSerialTransaction) {
  sim::MeterSim meter{sim::Options{}};
  QString error;
  ASSERT_TRUE(meter.start(&error)) << error.toStdString();
  qputenv("METER_PORTS", meter.link_path().toLocal8Bit());
  machine({});
  auto w = start();
  ASSERT_EQ(w->Combo1[1]->currentText(), "COM1 (" + meter.link_path() + ")");
  w->Combo1[2]->setEditText("4800");
  w->Combo1_Validate(2);
  const TxResult r = w->TX(0x1000, tp_int16, 2);
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(MeterLink::instance().wire_settings(), "4800,n,8,1");
  meter.stop();
}

}  // namespace
