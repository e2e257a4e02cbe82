#!/usr/bin/env python3
"""Keeps the layers of src/core honest.

The layers are the kav_core_layer(<library> <folder> <links...>) calls of src/core/CMakeLists.txt,
in the order they are declared there. The check fails when
  - a layer links a layer declared after it (an upward link, or a cycle),
  - a folder of src/core is not a layer (its includes would go unchecked),
  - a file includes a header of src/core from a folder its layer does not link, directly or
    through the layers it links (so: a header of a layer above it or beside it),
  - any project file (src/, tests/, bench/, fuzz/, examples/) names a project header by another
    path than its rooted one: below src/ ("core/io/logreader.h", "gui/ops/einheitenform.h",
    "render/exports.h") or, for the helpers of tests and fuzz targets, from the repository
    ("tests/common/testutil.h"), so that every include path names one file.

Usage: scripts/check-layers.py [repository]   (prints every fault, exits 1 when there is one)
"""

import os
import re
import sys

LAYER_CALL = re.compile(r"^\s*kav_core_layer\(([^)]*)\)", re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".cpp", ".inc")


def read_layers(cmake_file):
    """[(library, folder, [linked layer libraries])] in declaration order."""
    with open(cmake_file, encoding="utf-8") as f:
        text = re.sub(r"#.*", "", f.read())
    calls = [m.group(1).split() for m in LAYER_CALL.finditer(text)]
    layers = [(c[0], c[1], c[2:]) for c in calls if len(c) >= 2]
    names = {lib for lib, _, _ in layers}
    return [(lib, folder, [d for d in deps if d in names]) for lib, folder, deps in layers]


def check(repo):
    core = os.path.join(repo, "src", "core")
    layers = read_layers(os.path.join(core, "CMakeLists.txt"))
    faults = []
    if not layers:
        return ["no kav_core_layer(...) calls found in src/core/CMakeLists.txt"]

    rank = {lib: i for i, (lib, _, _) in enumerate(layers)}
    folder_of = {lib: folder for lib, folder, _ in layers}
    for lib, _, deps in layers:
        for d in deps:
            if rank[d] >= rank[lib]:
                faults.append(f"{lib} links {d}, which is declared after it (an upward link)")

    # Folders each layer may include: its own and those of every layer it reaches by links.
    direct = {lib: deps for lib, _, deps in layers}
    reach = {}
    for lib, _, _ in layers:
        seen, todo = set(), [lib]
        while todo:
            cur = todo.pop()
            if cur in seen:
                continue
            seen.add(cur)
            todo.extend(direct[cur])
        reach[folder_of[lib]] = {folder_of[s] for s in seen}

    known = set(reach)
    for entry in sorted(os.listdir(core)):
        folder = os.path.join(core, entry)
        holds_sources = any(n.endswith(SOURCE_SUFFIXES) for _, _, fs in os.walk(folder) for n in fs)
        if os.path.isdir(folder) and entry not in known and holds_sources:
            faults.append(f"src/core/{entry}/ is no layer: add kav_core_layer(...) for it")

    for folder in sorted(known):
        base = os.path.join(core, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, core)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    parts = header.split("/")
                    target = parts[1] if len(parts) > 2 and parts[0] == "core" else None
                    if not header.startswith("core/"):
                        faults.append(f"src/core/{rel}: \"{header}\" is not a header of src/core")
                        continue
                    if target is None:
                        faults.append(f"src/core/{rel}: \"{header}\" names no folder")
                    elif target not in known:
                        faults.append(f"src/core/{rel}: \"{header}\" is not in src/core")
                    elif target not in reach[folder]:
                        faults.append(f"src/core/{rel}: includes \"{header}\", but the {folder} layer "
                                      f"does not link the {target} layer")
    faults.extend(check_rooted(repo))
    return faults


# Generated next to the object files by moc; not a project header.
GENERATED = re.compile(r"\.moc$|^moc_|^ui_")


def check_rooted(repo):
    """Every quoted include names an existing project file by its rooted path."""
    faults = []
    for top in ("src", "tests", "bench", "fuzz", "examples"):
        for dirpath, _, files in os.walk(os.path.join(repo, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, repo)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for header in INCLUDE.findall(text):
                    if GENERATED.search(os.path.basename(header)):
                        continue
                    rooted = (header.split("/", 1)[0] in ("core", "render", "gui", "cli")
                              and os.path.isfile(os.path.join(repo, "src", header))) or \
                             (header.split("/", 1)[0] in ("tests", "fuzz", "bench", "examples")
                              and os.path.isfile(os.path.join(repo, header)))
                    if not rooted:
                        faults.append(f"{rel}: \"{header}\" is not a rooted path of a project header")
    return faults


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(repo))
    for f in faults:
        print(f)
    if faults:
        print(f"{len(faults)} layer fault(s)")
        return 1
    print("layers: no upward include, no upward link, every include rooted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
