#!/usr/bin/env python3
"""The serial port check, shown refusing each way behind the port planted in a small tree, and
letting pass the lines of link/ that only look like them."""
import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_serial_port  # noqa: E402

# (the lines planted in link/serial_transport.cpp, whether the check must fail)
CASES = [
    ("#include <termios.h>", True),
    ("  #  include <sys/ioctl.h>", True),
    ('#include "unistd.h"', True),
    ("#include <asm/termbits.h>", True),
    ("  const int fd = port_.handle();", True),
    ("  fd = port->handle ( );", True),
    ("  if (::tcgetattr(fd, &tio) != 0) return;", True),
    ("  tcsetattr(fd, TCSANOW, &tio);", True),
    ("  cfsetspeed(&tio, B9600);", True),
    ("  ::ioctl(fd, FIONREAD, &n);", True),
    ("  if (ioctl(fd, TIOCMGET, &bits)) return;", True),
    ("  const ssize_t got = ::read(fd, bytes.data(), 16);", True),
    ("  bytes.resize(std::max<qsizetype>(0, ::read(fd, p, n)));", True),
    ("  (void)::write(fd, frame.data(), frame.size());", True),
    ("#include <QSerialPort>", False),
    ("#include <algorithm>", False),
    ("// no tcsetattr, ioctl or ::read(fd) on port_.handle() behind it", False),
    ("/* #include <termios.h>\n   ioctl(fd, FIONREAD) */", False),
    ('  qDebug() << "ioctl(" << "::read(";', False),
    ("  const QByteArray bytes = port_.readAll();", False),
    ("  return socket_->read(n) + port_.write(frame);", False),
    ("SetResult MeterLink::Impl::write(uint8_t hi, uint8_t lo) {", False),
    ("  qint64 n = QIODevice::read(data, max);", False),
    ("  QRect handles() const;", False),
]


def check(lines):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "link").mkdir()
        (root / "link" / "link.h").write_text("#pragma once\n")
        (root / "link" / "serial_transport.cpp").write_text(f"// planted\n\n{lines}\n")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_serial_port.main(root)
        return rc, out.getvalue()


class CheckSerialPortTest(unittest.TestCase):
    def test_each_planted_line(self):
        for lines, fails in CASES:
            with self.subTest(lines=lines):
                rc, out = check(lines)
                self.assertEqual(rc, 1 if fails else 0, out)
                if fails:  # named at its own line, past the comment and the blank line
                    self.assertIn("link/serial_transport.cpp:3:", out)

    def test_a_fault_below_a_comment_keeps_its_line(self):
        rc, out = check("/* one\n   two */\n  tcsetattr(fd, TCSANOW, &tio);")
        self.assertEqual(rc, 1)
        self.assertIn("link/serial_transport.cpp:5:", out)


if __name__ == "__main__":
    unittest.main()
