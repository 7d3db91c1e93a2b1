#!/usr/bin/env python3
"""The layer check and the layers' include paths, each shown refusing an upward include.

ctest runs it as  check_layers_test.py --cxx=COMPILER meter_core=DIR:DIR... meter_link=...
with each layer library's include directories as the build gives them; without those only the
script's cases run.
"""
import contextlib
import io
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import check_layers  # noqa: E402

# One header in each folder of a small tree: enough for every include below to resolve.
TREE = ["core/format.h", "link/link.h", "widgets/grid/f1book.h", "main/para_book.h",
        "records/frm_data.h", "harmonics/frm_xb.h", "models/tessra/frm_xb_tessra.h",
        "apps/velmar/tables.h", "sim/meter_sim.h"]

# (file the include is planted in, the include line, whether the check must fail)
CASES = [
    ("core/rounding.h", '#include "link/link.h"', True),
    ("core/rounding.h", "#include <widgets/grid/f1book.h>", True),
    ("core/rounding.h", '#include "../link/link.h"', True),
    ("core/workbook/book.cpp", '#include "../../widgets/grid/f1book.h"', True),
    ("link/frames.cpp", '#include "main/para_book.h"', True),
    ("link/frames.cpp", '#include "../main/para_book.h"', True),
    ("widgets/chart/pego.cpp", '#include "../../records/frm_data.h"', True),
    ("records/frm_data.cpp", '#include "../models/tessra/frm_xb_tessra.h"', True),
    ("models/tessra/x.cpp", '#include "../../apps/velmar/tables.h"', True),
    ("link/frames.cpp", '#  include "widgets/not_there.h"', True),
    ("link/frames.cpp", '#include "core/format.h"', False),
    ("link/frames.cpp", '#include "../core/format.h"', False),
    ("link/frames.cpp", '#include "link.h"', False),
    ("records/frm_data.cpp", '#include "../main/para_book.h"', False),
    ("harmonics/x.cpp", "#include <records/frm_data.h>", False),
    ("models/tessra/x.cpp", '#include "frm_xb_tessra.h"', False),
    ("apps/velmar/main.cpp", '#include "../../models/tessra/frm_xb_tessra.h"', False),
    ("core/format.cpp", "#include <QString>", False),
    ("core/format.cpp", "#include <link.h>", False),  # the C library's, not a layer
]


class ScriptTest(unittest.TestCase):
    def test_each_planted_include(self):
        for where, line, fails in CASES:
            with self.subTest(where=where, line=line), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                for header in TREE:
                    (root / header).parent.mkdir(parents=True, exist_ok=True)
                    (root / header).write_text("#pragma once\n")
                (root / where).parent.mkdir(parents=True, exist_ok=True)
                (root / where).write_text(f"// planted\n{line}\n")
                out = io.StringIO()
                with contextlib.redirect_stdout(out):
                    rc = check_layers.main(root)
                self.assertEqual(rc, 1 if fails else 0, out.getvalue())
                if fails:
                    self.assertIn(f"{where}:2:", out.getvalue())


# Each layer library and the rank of its own folders; its include directories come from ctest.
LAYERS = {"meter_core": 0, "meter_link": 1, "meter_widgets": 2, "meter_windows": 3, "meter_models": 4}
CXX = None
INCLUDE_DIRS = {}


class IncludePathTest(unittest.TestCase):
    """An include of a header of each folder, compiled with each layer's include directories:
    found exactly when the folder is the layer's own or below it. -MG lists a header it cannot
    find by its bare name, so only the planted headers decide."""

    def test_each_layer_sees_its_own_and_lower_folders_only(self):
        if CXX is None:
            self.skipTest("needs the build's compiler and include paths")
        source = HERE.parent
        specs = {folder: next(iter(sorted((source / folder).rglob("*.h")))).relative_to(source).as_posix()
                 for folder in check_layers.RANK}
        self.assertEqual(sorted(INCLUDE_DIRS), sorted(LAYERS))
        for layer, own in LAYERS.items():
            dirs = INCLUDE_DIRS[layer]
            for form in ('"{}"', "<{}>"):
                with self.subTest(layer=layer, form=form), tempfile.TemporaryDirectory() as tmp:
                    probe = pathlib.Path(tmp) / "probe.cpp"
                    probe.write_text("".join(f"#include {form.format(spec)}\n" for spec in specs.values()))
                    run = subprocess.run([CXX, "-std=c++20", "-M", "-MG", *(f"-I{d}" for d in dirs),
                                          str(probe)], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    for folder, spec in specs.items():
                        found = any(f"{d}/{spec}" in run.stdout for d in dirs)
                        self.assertEqual(found, check_layers.RANK[folder] <= own, f"{folder}: {run.stdout}")


if __name__ == "__main__":
    rest = [sys.argv[0]]
    for arg in sys.argv[1:]:
        if arg.startswith("--cxx="):
            CXX = arg[len("--cxx="):]
        elif arg.split("=", 1)[0] in LAYERS:
            name, dirs = arg.split("=", 1)
            INCLUDE_DIRS[name] = [d for d in dirs.split(":") if d]
        else:
            rest.append(arg)
    unittest.main(argv=rest)
