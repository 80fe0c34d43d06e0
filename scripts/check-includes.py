#!/usr/bin/env python3
"""Fails on an #include that breaks the layering of docs/LAYOUT.md.

Every tracked C++ source belongs to the longest folder prefix of RULES; its
quoted includes ("folder/File.h", always from the repository root) must start
with one of that folder's allowed prefixes. Third-party backends (BACKENDS)
may be included only from .cpp files of the folders listed for them, so no
public header names them. A new folder is one line in RULES.

Usage: scripts/check-includes.py [--root DIR]   (exit 1 on a violation; the
rules are checked against SELF_TEST first)
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

# Layers below the game code, as the later folders name them.
BASE = ["model/", "database/", "engine/"]
ABOVE_CLIENT = BASE + ["client/"]

# folder -> prefixes its sources may include (its own folder always allowed).
RULES = {
    "model/serializer/": [],
    "model/world/": ["model/serializer/"],
    "model/net/": ["model/serializer/"],
    "model/operations/": ["model/serializer/", "model/net/"],
    "model/operations/catalog/": ["model/", "database/"],
    "model/server/": ["model/serializer/", "model/net/", "model/operations/"],
    "model/events/": ["model/serializer/", "model/world/", "model/net/", "model/operations/", "model/inventory/", "database/"],
    "model/inventory/": ["model/", "database/"],
    "model/": ["model/", "database/"],
    "database/": ["database/", "model/serializer/"],
    "database/json/": ["database/", "model/serializer/"],
    "engine/": ["engine/", "model/serializer/", "model/world/"],
    "client/": ["client/", "model/", "database/", "engine/"],
    "client/game/": ["client/", "model/", "database/", "engine/"],
    "battle/": ["battle/", "render/"] + ABOVE_CLIENT,
    "render/": ["render/"] + ABOVE_CLIENT,
    "screens/": ["screens/common/", "battle/", "render/"] + ABOVE_CLIENT,
    "app/": ["app/", "screens/", "battle/", "render/"] + ABOVE_CLIENT,
    "tests/support/": ["tests/support/", "app/", "screens/", "battle/", "render/"] + ABOVE_CLIENT,
    "tests/": ["tests/", "app/", "screens/", "battle/", "render/"] + ABOVE_CLIENT,
    "bench/": ["bench/", "tests/support/", "app/", "screens/", "battle/", "render/"] + ABOVE_CLIENT,
    "fuzz/": ["fuzz/", "app/", "screens/", "battle/", "render/"] + ABOVE_CLIENT,
    "tools/": ["tools/", "app/", "screens/", "battle/", "render/"] + ABOVE_CLIENT,
}

# A screen never includes another screen: screens/<name>/ may include its own
# folder (and screens/common/ from RULES) but no other screens/<other>/.
OWN_SUBFOLDER_ONLY = ["screens/"]

# Third-party headers that stay behind one module: <prefix> -> folders whose
# .cpp files may include it (tests and benchmarks of that backend as well).
BACKENDS = {
    "enet/": ["model/net/", "tests/", "bench/transport/"],
    "SDL": ["engine/"],
    "bullet/": ["engine/"],
    "btBullet": ["engine/", "bench/physics/"],
    "Recast": ["engine/navigation/", "tests/", "bench/navigation/"],
    "Detour": ["engine/navigation/", "tests/", "bench/navigation/"],
    "AL/": ["engine/"],
    "vorbis/": ["engine/", "tests/engine/audio/"],
    "epoxy/": ["engine/"],
    "EGL/": ["engine/"],
    "curl/": ["engine/"],
    "ft2build": ["engine/"],
}

TEST_FOLDERS = ("tests/", "bench/", "fuzz/")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def folder_of(path):
    best = None
    for folder in RULES:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def own_folder(path):
    """The folder of path itself, e.g. model/net/ for model/net/NetCore.h."""
    return path.rsplit("/", 1)[0] + "/" if "/" in path else ""


def check_file(path, text):
    errors = []
    folder = folder_of(path)
    is_header = not path.endswith((".cpp", ".cc"))
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        quoted, target = m.group(1) == '"', m.group(2)
        close = '"' if quoted else ">"
        where = f"{path}:{number}: #include {m.group(1)}{target}{close}"
        if not quoted:
            for prefix, allowed in BACKENDS.items():
                if not target.startswith(prefix):
                    continue
                # Test helpers may wrap a backend in a header of their own.
                header_ok = not is_header or path.startswith(TEST_FOLDERS)
                if not header_ok or not any(path.startswith(a) for a in allowed):
                    errors.append(f"{where}: backend header only in .cpp files of {', '.join(allowed)}")
            continue
        if folder is None:
            errors.append(f"{where}: {path} is in no folder of the include rules")
            continue
        if "/" not in target:
            errors.append(f"{where}: include from the repository root (folder/File.h)")
            continue
        allowed = [folder] + RULES[folder]
        # A subfolder with rules of its own builds on its parent: the parent
        # includes it only where its rules say so.
        sub = folder_of(target)
        if sub and sub != folder and sub.startswith(folder) and not any(sub.startswith(a) for a in RULES[folder]):
            errors.append(f"{where}: {folder} may not include {sub}, which builds on it")
            continue
        # A header of one's own folder or a subfolder of it is always fine.
        if target.startswith(own_folder(path)):
            continue
        if not any(target.startswith(a) for a in allowed):
            errors.append(f"{where}: {folder} may include only {', '.join(allowed)}")
            continue
        for parent in OWN_SUBFOLDER_ONLY:
            if path.startswith(parent) and target.startswith(parent):
                mine = path[len(parent):].split("/", 1)[0]
                theirs = target[len(parent):].split("/", 1)[0]
                if theirs != mine and parent + theirs + "/" not in RULES[folder]:
                    errors.append(f"{where}: {parent}{mine}/ may not include {parent}{theirs}/")
    return errors


# (file, include line, violations expected): what the rules must catch.
SELF_TEST = [
    ("model/net/A.h", '#include "model/server/B.h"', 1),
    ("model/net/A.h", "#include <enet/enet.h>", 1),
    ("model/net/A.cpp", "#include <enet/enet.h>", 0),
    ("model/operations/A.cpp", '#include "model/server/X.h"', 1),
    ("model/server/A.cpp", '#include "model/operations/EType.h"', 0),
    ("model/world/A.h", '#include "engine/core/Clock.h"', 1),
    ("database/A.cpp", '#include "engine/core/Clock.h"', 1),
    ("database/json/A.cpp", '#include "database/Data.h"', 0),
    ("engine/core/A.h", '#include "model/world/Vec3.h"', 0),
    ("engine/core/A.h", '#include "model/net/NetCore.h"', 1),
    ("engine/core/A.h", '#include "database/Data.h"', 1),
    ("engine/core/A.h", '#include "client/RcClient.h"', 1),
    ("engine/audio/A.h", "#include <AL/al.h>", 1),
    ("engine/audio/A.cpp", "#include <AL/al.h>", 0),
    ("engine/navigation/A.cpp", "#include <DetourCrowd.h>", 0),
    ("engine/navigation/A.h", "#include <Recast.h>", 1),
    ("engine/physics/A.cpp", "#include <Recast.h>", 1),
    ("client/A.h", '#include "engine/core/Clock.h"', 0),
    ("client/A.h", '#include "app/Version.h"', 1),
    ("screens/front/A.h", '#include "screens/hangar/B.h"', 1),
    ("screens/front/A.h", '#include "screens/front/sub/B.h"', 0),
    ("bench/x/A.cpp", '#include "tests/support/server/TestServer.h"', 0),
    ("bench/x/A.cpp", '#include "tests/model/server/ContextHarness.h"', 1),
    ("tests/support/net/A.h", "#include <enet/enet.h>", 0),
    ("model/net/A.h", '#include "Local.h"', 1),
    ("model/operations/A.h", '#include "model/operations/catalog/B.h"', 1),
    ("model/operations/catalog/A.h", '#include "model/operations/EType.h"', 0),
    ("model/operations/catalog/A.h", '#include "model/inventory/SItemInfo.h"', 0),
]


def self_test():
    failed = 0
    for path, line, want in SELF_TEST:
        got = len(check_file(path, line))
        if got != want:
            print(f"self-test: {path}: {line}: {got} violations, expected {want}", file=sys.stderr)
            failed += 1
    return failed


def tracked_sources(root):
    out = subprocess.run(["git", "-C", str(root), "ls-files"], check=True, capture_output=True, text=True)
    return [p for p in out.stdout.splitlines() if p.endswith(SOURCE_SUFFIXES)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=Path(__file__).resolve().parent.parent, type=Path)
    args = parser.parse_args()
    if self_test():
        return 1
    errors = []
    files = tracked_sources(args.root)
    for path in files:
        text = (args.root / path).read_text(encoding="utf-8", errors="replace")
        errors += check_file(path, text)
    for e in errors:
        print(e, file=sys.stderr)
    print(f"check-includes: {len(files)} files, {len(errors)} violations")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
