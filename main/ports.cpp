/*
 * Builds the serial port list shared by the port combo and the link. GetSerialPort merges the
 * devices and stores them as the list that com_device indexes from 1. GetAllPort calls it and then
 * hands the link a resolver that looks numbers up in that stored list, so port n names the same
 * device in the combo and on the link until the next scan.
 */
#include "main/ports.h"

#include <QComboBox>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

#include "link/link.h"
#include "core/format.h"

namespace meter {

namespace {

PortEnumerator& enumerator() {
  static PortEnumerator e;
  return e;
}

QStringList& com_list() {
  static QStringList devices;
  return devices;
}

QStringList machine_ports() {
  if (enumerator()) return enumerator()();
  QStringList out;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) out << info.systemLocation();
  return out;
}

QStringList meter_ports() {
  // The variable is colon-separated; empty pieces, such as from a trailing colon, are dropped.
  return QString::fromLocal8Bit(qgetenv("METER_PORTS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace

void set_port_enumerator(PortEnumerator enumerate) { enumerator() = std::move(enumerate); }

QStringList GetSerialPort() {
  QStringList machine = machine_ports();
  std::sort(machine.begin(), machine.end());
  QStringList devices;
  for (const QString& d : meter_ports() + machine)
    if (!devices.contains(d)) devices << d;
  com_list() = devices;

  QStringList names;
  for (int i = 0; i < devices.size(); ++i)
    names << QStringLiteral("COM%1 (%2)").arg(i + 1).arg(devices[i]);
  if (names.isEmpty()) names << QString();
  return names;
}

QString com_device(int n) {
  const QStringList& devices = com_list();
  return n >= 1 && n <= devices.size() ? devices[n - 1] : QString();
}

std::optional<int32_t> port_number(const QString& name) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d|\\.\\d)"));
  // Drops the three-letter prefix, e.g. "COM2 (x)" leaves "2 (x)". The pattern then demands a
  // digit, or a point and a digit, so "COMx" gives nothing instead of 0.
  const QString tail = name.mid(3);
  if (!number.match(tail).hasMatch()) return std::nullopt;
  return round32(lead_num(tail));
}

QString GetAllPort(QComboBox* combo) {
  const QStringList names = GetSerialPort();
  MeterLink::instance().set_port_resolver([](int n) { return com_device(n); });
  // With no ports the combo keeps its old items, while the resolver still points at the now empty
  // list.
  if (names.first().isEmpty()) return QString();
  QString all;
  combo->clear();
  for (const QString& name : names) {
    combo->addItem(name);
    all += name + QLatin1Char(',');
  }
  // As in the design, filling the list selects nothing.
  combo->setCurrentIndex(-1);
  return all;
}

}  // namespace meter
