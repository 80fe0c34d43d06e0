#!/usr/bin/env python3
"""Fails on an #include that breaks the layering of docs/LAYOUT.md.

Every tracked C++ source belongs to the longest folder prefix of RULES; its
quoted includes ("folder/File.h", always from the repository root) must start
with one of that folder's allowed prefixes. Third-party backends (BACKENDS)
may be included only from .cpp files of the folders listed for them, so no
public header names them. A new folder is one line in RULES.

Inside the floors of MODULES (engine/, client/, app/) each module's line names
the modules of its floor it builds on, and those lines make no cycle.

Usage: scripts/check-includes.py [--root DIR]   (exit 1 on a violation; the
rules are checked against SELF_TEST first)
       scripts/check-includes.py --graph engine/   (the modules of a floor each
module includes today, measured from the tree: the source of its lines)
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

# The floors, lowest first (docs/LAYOUT.md): base/ under everything; the
# shared value types the engine may use; then each floor builds on those below.
ENGINE_BELOW = ["base/", "model/serializer/", "model/world/"]
BELOW_CLIENT = ["base/", "model/", "database/", "engine/"]
BELOW_APP = BELOW_CLIENT + ["client/"]
BELOW_BATTLE = BELOW_APP + ["app/"]
BELOW_SCREENS = BELOW_BATTLE + ["battle/", "render/"]
PRODUCT = BELOW_SCREENS + ["screens/", "roboclient/"]

# folder -> prefixes its sources may include (its own folder always allowed).
# Inside the floors of MODULES a module names every module of its floor it may
# include (the folder itself counts as its floor's root module).
RULES = {
    "base/": [],
    "model/serializer/": ["base/"],
    "model/world/": ["base/", "model/serializer/"],
    "model/net/": ["base/", "model/serializer/"],
    "model/operations/": ["base/", "model/serializer/", "model/net/"],
    "model/operations/catalog/": ["base/", "model/", "database/"],
    "model/server/": ["base/", "model/serializer/", "model/net/", "model/operations/"],
    "model/events/": ["base/", "model/serializer/", "model/world/", "model/net/", "model/operations/",
                      "model/inventory/", "database/"],
    "model/inventory/": ["base/", "model/", "database/"],
    "model/": ["base/", "model/", "database/"],
    "database/": ["base/", "database/", "model/serializer/"],
    "database/json/": ["base/", "database/", "model/serializer/"],
    # A new engine module gets a line of its own before it may include another.
    "engine/": ENGINE_BELOW,
    "engine/core/": ENGINE_BELOW,
    "engine/scene/": ENGINE_BELOW + ["engine/core/"],
    "engine/physics/": ENGINE_BELOW + ["engine/core/", "engine/scene/"],
    "engine/navigation/": ENGINE_BELOW + ["engine/core/", "engine/scene/", "engine/physics/"],
    "engine/animation/": ENGINE_BELOW + ["engine/core/", "engine/scene/"],
    "engine/effects/": ENGINE_BELOW + ["engine/core/", "engine/scene/"],
    "engine/assets/": ENGINE_BELOW + ["engine/core/", "engine/scene/"],
    "engine/services/": ENGINE_BELOW + ["engine/core/"],
    "engine/audio/": ENGINE_BELOW + ["engine/core/"],
    "engine/input/": ENGINE_BELOW + ["engine/core/"],
    "engine/render/": ENGINE_BELOW + ["engine/core/", "engine/scene/", "engine/effects/"],
    "engine/window/": ENGINE_BELOW + ["engine/core/", "engine/input/"],
    "engine/text/": ENGINE_BELOW + ["engine/core/", "engine/assets/"],
    "engine/ui/": ENGINE_BELOW + ["engine/core/", "engine/scene/", "engine/input/", "engine/effects/", "engine/animation/",
                                 "engine/audio/"],
    "engine/uitext/": ENGINE_BELOW + ["engine/core/", "engine/effects/", "engine/ui/", "engine/text/", "engine/render/"],
    "client/": BELOW_CLIENT,
    "client/reception/": BELOW_CLIENT + ["client/"],
    "client/game/": BELOW_CLIENT + ["client/", "client/reception/"],
    "app/": BELOW_APP,
    "app/helpers/": BELOW_APP,
    "app/sound/": BELOW_APP,
    "app/settings/": BELOW_APP,
    "app/localisation/": BELOW_APP,
    "app/analytics/": BELOW_APP,
    "app/achievements/": BELOW_APP,
    "app/ads/": BELOW_APP + ["app/analytics/"],
    "app/entry/": BELOW_APP + ["app/achievements/", "app/ads/", "app/analytics/"],
    "app/assets/": BELOW_APP + ["app/helpers/"],
    "app/game/": BELOW_APP + ["app/assets/", "app/entry/", "app/helpers/"],
    "app/components/": BELOW_APP + ["app/game/"],
    "app/capture/": BELOW_APP,
    "battle/": BELOW_BATTLE + ["render/"],
    "battle/tiles/": BELOW_BATTLE + ["render/"],
    "battle/content/": BELOW_BATTLE + ["render/"],
    "battle/scenery/": BELOW_BATTLE + ["render/"],
    "battle/views/": BELOW_BATTLE + ["render/"],
    "battle/movement/": BELOW_BATTLE + ["render/", "battle/views/"],
    "battle/camera/": BELOW_BATTLE + ["render/", "battle/views/"],
    "battle/weapons/": BELOW_BATTLE + ["render/", "battle/views/", "battle/movement/", "battle/camera/"],
    "battle/player/": BELOW_BATTLE + ["render/", "battle/views/", "battle/movement/", "battle/camera/", "battle/weapons/"],
    "battle/remote/": BELOW_BATTLE + ["render/", "battle/views/", "battle/movement/", "battle/camera/", "battle/weapons/"],
    "battle/ai/": BELOW_BATTLE + ["render/", "battle/views/", "battle/movement/", "battle/weapons/", "battle/remote/"],
    "battle/projectiles/": BELOW_BATTLE
    + ["render/", "battle/views/", "battle/movement/", "battle/camera/", "battle/weapons/", "battle/player/", "battle/remote/"],
    "render/": ["base/", "engine/"],
    "render/shadows/": ["base/", "engine/"],
    "render/trail/": ["base/", "engine/"],
    "render/forward/": ["base/", "engine/"],
    "screens/": ["screens/common/"] + BELOW_SCREENS,
    "screens/common/": BELOW_SCREENS,
    "screens/battle/": ["screens/common/"] + BELOW_SCREENS,
    "roboclient/": PRODUCT,
    "tests/support/": ["tests/support/"] + PRODUCT,
    "tests/": ["tests/"] + PRODUCT,
    "bench/": ["bench/", "tests/support/"] + PRODUCT,
    "fuzz/": ["fuzz/"] + PRODUCT,
    "tools/": ["tools/"] + PRODUCT,
}

# Floors whose modules (the RULES folders under them) include one another only
# as their lines list, one way: a module's rules name the modules it builds on.
MODULES = ["engine/", "client/", "app/"]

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
    "epoxy/": ["engine/", "tests/engine/window/", "bench/render/"],
    "stb_": ["engine/render/", "tests/engine/render/", "tests/roboclient/", "tests/app/capture/"],
    "EGL/": ["engine/"],
    "curl/": ["engine/"],
    "ft2build": ["engine/text/"],
    "freetype/": ["engine/text/"],
    "hb.h": ["engine/text/"],
    "hb-": ["engine/text/"],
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


def floor_of(folder):
    """The floor of MODULES that folder is a module of, or None."""
    return next((f for f in MODULES if folder.startswith(f)), None)


def module_cycle(rules):
    """A cycle among the modules of a floor of MODULES as a list, or None."""
    state = {}

    def visit(node, trail):
        state[node] = "open"
        floor = floor_of(node)
        for dep in rules.get(node, []):
            if dep == node or dep not in rules or floor_of(dep) != floor:
                continue
            if state.get(dep) == "open":
                return trail[trail.index(dep):] + [dep] if dep in trail else [node, dep]
            if dep not in state:
                found = visit(dep, trail + [dep])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in rules:
        if floor_of(node) and node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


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
        sub = folder_of(target)
        # Between two modules of one floor only what the includer's line names.
        floor = floor_of(folder)
        if floor and sub and sub != folder and sub.startswith(floor):
            if sub not in RULES[folder]:
                named = [a for a in RULES[folder] if a.startswith(floor)]
                errors.append(f"{where}: {folder} may include of {floor} only {', '.join(named) or 'itself'}")
            continue
        # A subfolder with rules of its own builds on its parent: the parent
        # includes it only where its rules say so.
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
    ("engine/render/A.h", "#include <epoxy/gl.h>", 1),
    ("engine/render/A.cpp", "#include <epoxy/gl.h>", 0),
    ("engine/render/A.cpp", "#include <stb_image_write.h>", 0),
    ("engine/render/A.h", '#include "engine/scene/Scene.h"', 0),
    ("engine/render/A.h", '#include "engine/physics/PhysicsWorld.h"', 1),
    ("engine/navigation/A.cpp", "#include <DetourCrowd.h>", 0),
    ("engine/navigation/A.h", "#include <Recast.h>", 1),
    ("engine/window/A.h", "#include <SDL.h>", 1),
    ("engine/window/A.cpp", "#include <SDL.h>", 0),
    ("engine/window/A.cpp", '#include "engine/input/Input.h"', 0),
    ("engine/input/A.cpp", '#include "engine/window/IWindow.h"', 1),
    ("engine/physics/A.cpp", "#include <Recast.h>", 1),
    ("client/A.h", '#include "engine/core/Clock.h"', 0),
    ("client/A.h", '#include "app/settings/GameSettings.h"', 1),
    ("screens/front/A.h", '#include "screens/hangar/B.h"', 1),
    ("screens/front/A.h", '#include "screens/front/sub/B.h"', 0),
    ("bench/x/A.cpp", '#include "tests/support/server/TestServer.h"', 0),
    ("bench/x/A.cpp", '#include "tests/model/server/ContextHarness.h"', 1),
    ("tests/support/net/A.h", "#include <enet/enet.h>", 0),
    ("model/net/A.h", '#include "Local.h"', 1),
    ("model/operations/A.h", '#include "model/operations/catalog/B.h"', 1),
    ("model/operations/catalog/A.h", '#include "model/operations/EType.h"', 0),
    ("model/operations/catalog/A.h", '#include "model/inventory/SItemInfo.h"', 0),
    # The base floor and the floors on it.
    ("base/A.h", '#include "model/serializer/VorbValues.h"', 1),
    ("model/serializer/A.h", '#include "base/OrderedMap.h"', 0),
    ("model/world/A.h", '#include "base/EnumList.h"', 0),
    ("database/A.h", '#include "model/serializer/VorbRecord.h"', 0),
    ("database/A.h", '#include "model/world/Vec3.h"', 1),
    ("engine/core/A.h", '#include "base/ScopeExit.h"', 0),
    ("engine/core/A.h", '#include "client/ClientContext.h"', 1),
    ("engine/scene/A.h", '#include "app/helpers/WPtr.h"', 1),
    ("battle/A.h", '#include "app/assets/Factory.h"', 0),
    ("battle/A.h", '#include "client/game/NetGame.h"', 0),
    ("battle/A.h", '#include "screens/common/B.h"', 1),
    ("app/assets/A.h", '#include "battle/B.h"', 1),
    ("render/A.h", '#include "engine/core/Clock.h"', 0),
    ("render/A.h", '#include "client/ClientContext.h"', 1),
    ("render/A.h", '#include "battle/B.h"', 1),
    # Only roboclient/ includes screens/.
    ("app/A.h", '#include "screens/front/B.h"', 1),
    ("app/entry/A.h", '#include "screens/common/B.h"', 1),
    ("roboclient/A.cpp", '#include "screens/front/B.h"', 0),
    ("roboclient/shell/A.cpp", '#include "screens/hangar/B.h"', 0),
    ("roboclient/A.cpp", '#include "app/entry/AppEntry.h"', 0),
    ("screens/front/A.h", '#include "screens/common/B.h"', 0),
    ("screens/front/A.h", '#include "roboclient/Version.h"', 1),
    ("app/entry/A.h", '#include "roboclient/shell/ClientLinks.h"', 1),
    # Modules of one floor, one way.
    ("engine/core/A.h", '#include "engine/scene/Scene.h"', 1),
    ("engine/scene/A.h", '#include "engine/core/Clock.h"', 0),
    ("engine/navigation/A.cpp", '#include "engine/physics/PhysicsWorld.h"', 0),
    ("engine/physics/A.cpp", '#include "engine/navigation/NavMesh.h"', 1),
    ("engine/audio/A.h", '#include "engine/scene/Scene.h"', 1),
    ("engine/animation/A.h", '#include "engine/effects/ParticleSystem.h"', 1),
    ("engine/new/A.h", '#include "engine/core/Clock.h"', 1),
    ("engine/new/A.h", '#include "engine/new/B.h"', 0),
    ("client/A.h", '#include "client/reception/RcClient.h"', 1),
    ("client/reception/A.h", '#include "client/Peer.h"', 0),
    ("client/reception/A.h", '#include "client/game/NetGame.h"', 1),
    ("client/game/A.h", '#include "client/reception/Rc.h"', 0),
    ("app/ads/A.h", '#include "app/analytics/AnalyticsManager.h"', 0),
    ("app/analytics/A.h", '#include "app/ads/AdsManager.h"', 1),
    ("app/entry/A.cpp", '#include "app/achievements/Manager.h"', 0),
    ("app/helpers/A.h", '#include "app/assets/Factory.h"', 1),
    ("app/assets/A.h", '#include "app/helpers/WPtr.h"', 0),
    ("app/settings/A.h", '#include "app/localisation/ELanguage.h"', 1),
    ("app/components/A.cpp", '#include "app/game/Game.h"', 0),
    ("app/game/A.cpp", '#include "app/components/SmallComponents.h"', 1),
    ("screens/common/A.cpp", '#include "app/entry/AppEntry.h"', 0),
    ("screens/common/A.cpp", '#include "screens/front/B.h"', 1),
]

# Module lines that must be refused as a cycle.
CYCLE_TEST = {"app/x/": ["app/y/"], "app/y/": ["app/z/"], "app/z/": ["base/", "app/x/"]}


def self_test():
    failed = 0
    for path, line, want in SELF_TEST:
        got = len(check_file(path, line))
        if got != want:
            print(f"self-test: {path}: {line}: {got} violations, expected {want}", file=sys.stderr)
            failed += 1
    if not module_cycle(CYCLE_TEST):
        print("self-test: a cycle of module lines went unnoticed", file=sys.stderr)
        failed += 1
    return failed


def tracked_sources(root):
    out = subprocess.run(["git", "-C", str(root), "ls-files"], check=True, capture_output=True, text=True)
    return [p for p in out.stdout.splitlines() if p.endswith(SOURCE_SUFFIXES)]


def measured_modules(root, files, floor):
    """module -> the other modules of floor its sources include, from the tree."""
    graph = {}
    for path in files:
        folder = folder_of(path)
        if folder is None or not folder.startswith(floor):
            continue
        deps = graph.setdefault(folder, set())
        text = (root / path).read_text(encoding="utf-8", errors="replace")
        for line in text.splitlines():
            m = INCLUDE.match(line)
            if m and m.group(1) == '"':
                sub = folder_of(m.group(2))
                if sub and sub != folder and sub.startswith(floor):
                    deps.add(sub)
    return graph


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=Path(__file__).resolve().parent.parent, type=Path)
    parser.add_argument("--graph", metavar="FLOOR", help="print the modules of FLOOR (engine/) each module includes")
    args = parser.parse_args()
    if self_test():
        return 1
    files = tracked_sources(args.root)
    if args.graph:
        for module, deps in sorted(measured_modules(args.root, files, args.graph).items()):
            print(f"{module}: {' '.join(sorted(deps))}")
        return 0
    cycle = module_cycle(RULES)
    if cycle:
        print(f"check-includes: the module lines of RULES make a cycle: {' -> '.join(cycle)}", file=sys.stderr)
        return 1
    errors = []
    for path in files:
        text = (args.root / path).read_text(encoding="utf-8", errors="replace")
        errors += check_file(path, text)
    for e in errors:
        print(e, file=sys.stderr)
    print(f"check-includes: {len(files)} files, {len(errors)} violations")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
