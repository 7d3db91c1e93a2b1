#!/usr/bin/env python3
"""Fails when link/ reaches the serial port's descriptor behind QSerialPort.

On a real USB serial adapter every line-setting call reaches the driver (some answer it with a
blocking USB request, some reprogram the chip), and a read behind the port takes bytes it never
sees; a pseudo-terminal shows none of it, so no test on the simulator would.
The port's handle() is the only way to its descriptor, so using it at all is refused; the
termios and ioctl calls, a global ::read or ::write and the headers that declare them are
refused besides. Comments and string literals are not read.
"""
import pathlib
import re
import sys

FOLDER = "link"
HEADERS = {"termios.h", "sys/ioctl.h", "unistd.h", "asm/termbits.h"}
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.M)
CALLS = [
    (re.compile(r"(?:\.|->)\s*handle\s*\(\s*\)"), "takes the port's descriptor (handle())"),
    (re.compile(r"\b(?:tc(?:set|get)attr|tcflush|tcdrain|tcflow|tcsendbreak|cfmakeraw|cfset[io]?speed)\s*\("),
     "reaches the tty's settings behind the port"),
    (re.compile(r"\bioctl\s*\("), "calls ioctl on a descriptor"),
    (re.compile(r"(?<![\w:])::\s*(?:read|write)\s*\("),
     "reads or writes a descriptor"),
]
# Comments, then string and character literals; each blanked with its newlines kept.
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LITERAL = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')


def blank(pattern, text):
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def faults_in(rel, text):
    code = blank(COMMENT, text)
    found = []
    for m in INCLUDE.finditer(code):
        if m.group(1) in HEADERS:
            found.append((code.count("\n", 0, m.start()) + 1, f"includes {m.group(1)}"))
    code = blank(LITERAL, code)
    for pattern, what in CALLS:
        for m in pattern.finditer(code):
            found.append((code.count("\n", 0, m.start()) + 1, what))
    return [f"{rel}:{line}: {what}: the serial port is read and set up through QSerialPort only"
            for line, what in sorted(found)]


def main(root):
    root = pathlib.Path(root)
    faults = []
    for path in sorted((root / FOLDER).rglob("*")):
        if path.suffix in (".h", ".cpp"):
            faults += faults_in(path.relative_to(root), path.read_text(encoding="utf-8", errors="replace"))
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
