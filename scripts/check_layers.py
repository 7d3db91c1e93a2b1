#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own.

Layers, lowest first: core <- link <- widgets <- windows (main, records, harmonics,
settings) <- models <- apps. The windows' folders may include one another.

The build refuses a "dir/..." or <dir/...> include that runs upward (each layer's include root
holds only its own folders and those below). What it cannot refuse is a path relative to the
including file ("../link/link.h", "../../widgets/grid/f1book.h"), which the compiler finds
beside the file whatever the include root is; so every include is resolved here as the
compiler would, beside the file first, then from the repository root.
"""
import pathlib
import re
import sys

RANK = {"core": 0, "link": 1, "widgets": 2, "main": 3, "records": 3, "harmonics": 3,
        "settings": 3, "models": 4, "apps": 5}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)


def target_folder(root, source, spec, quoted):
    """The top folder of the repository that an include resolves into, or None."""
    candidates = [source.parent / spec] if quoted else []
    candidates.append(root / spec)
    for path in candidates:
        if path.exists():
            try:
                return path.resolve().relative_to(root.resolve()).parts[0]
            except ValueError:
                return None
    # A header that is not there (yet) still names its layer by its first folder.
    first = pathlib.PurePosixPath(spec).parts[0]
    return first if first in RANK else None


def main(root):
    root = pathlib.Path(root)
    faults = []
    for layer, rank in RANK.items():
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for m in INCLUDE.finditer(text):
                spec = m.group(1) or m.group(2)
                target = target_folder(root, path, spec, m.group(1) is not None)
                if RANK.get(target, -1) > rank:
                    line = text.count("\n", 0, m.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: {layer} includes {target}/ ({spec})")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
