#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Layers, lowest first: core <- link <- widgets <- windows (main, records, harmonics,
settings) <- models <- apps. The windows' folders may include one another.
"""
import pathlib
import re
import sys

RANK = {"core": 0, "link": 1, "widgets": 2, "main": 3, "records": 3, "harmonics": 3,
        "settings": 3, "models": 4, "apps": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_]+)/', re.M)


def main(root):
    root = pathlib.Path(root)
    faults = []
    for layer, rank in RANK.items():
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if RANK.get(target, -1) > rank:
                    line = text.count("\n", 0, m.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: {layer} includes {target}/")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
