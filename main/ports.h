#pragma once
// The serial-port list: devices named in METER_PORTS first, then the machine's ports sorted by
// system location; entry n (from 1) is shown as "COMn (device)" and is port number n.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;

namespace meter {

// The machine's serial devices (system locations); replaceable for tests.
using PortEnumerator = std::function<QStringList()>;
void set_port_enumerator(PortEnumerator enumerate);  // empty: QSerialPortInfo

// Names of the ports found ("COMn (device)"), element 0 "" when none; kept as the port list.
QStringList GetSerialPort();
// Device of port number n in the port list; empty when there is no such entry.
QString com_device(int n);

// The port number in a port name: the number from its fourth character on ("COM10 (...)" gives
// 10); nothing when the text is shorter or no number stands there.
std::optional<int32_t> port_number(const QString& name);

// Replaces the items of the port combo with the ports found (nothing when none) and makes the
// link open the device of each entry; returns the names, each followed by a comma.
QString GetAllPort(QComboBox* combo);

}  // namespace meter
