#!/usr/bin/env python3
"""Checks that the tree keeps to the map of its libraries.

The map is the table between the "library-map" markers of docs/architecture.md:
one row a target, with the folders and files it owns and the targets it uses.
Every C++ source file outside the exempt folders belongs to the target whose
entry names it most closely (a file before a pattern before a folder; among
folders and patterns the longest). An `#include "..."` from one target into
another is allowed only where the including target uses the other, directly or
through the targets it uses. A source file that no entry owns fails too, so a
new folder is mapped before it builds. A library defined by a folder's
CMakeLists.txt (norvo_add_library) must own that folder in the map, so that the
folder tree and the map name the same libraries.

  scripts/check-layering.py            the include rule
  scripts/check-layering.py --format   also clang-format --dry-run -Werror
                                       over the tree's C++ files
  scripts/check-layering.py --list     every file with its target

When a folder moves, change its row in docs/architecture.md: the map and the
check are the same table.
"""

import argparse
import concurrent.futures
import fnmatch
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP_FILE = os.path.join("docs", "architecture.md")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CODE_RE = re.compile(r"`([^`]+)`")


class MapError(Exception):
    pass


def read_map(path):
    """Returns (entries, uses, exempt): entries is a list of
    (pattern, target, kind) with kind 'file', 'glob' or 'folder'; uses maps
    a target to the set of targets it names; exempt lists folders."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise MapError(f"{path}: {e.strerror}")
    entries, uses, exempt = [], {}, []
    inside = False
    for number, line in enumerate(lines, 1):
        if "<!-- library-map: begin -->" in line:
            inside = True
            continue
        if "<!-- library-map: end -->" in line:
            inside = False
            continue
        if not inside or not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or set(cells[0]) <= set("-: "):
            continue
        names = CODE_RE.findall(cells[0])
        if not names:
            if cells[0].lower() in ("target", "library"):
                continue
            raise MapError(f"{path}:{number}: the first cell names no target in backticks")
        target = names[0]
        owned = CODE_RE.findall(cells[1])
        used = set(CODE_RE.findall(cells[2]))
        if target == "exempt":
            exempt.extend(o.rstrip("/") + "/" for o in owned)
            continue
        if target in uses:
            raise MapError(f"{path}:{number}: {target} has two rows")
        uses[target] = used
        for pattern in owned:
            if pattern.endswith("/"):
                kind = "folder"
            elif any(ch in pattern for ch in "*?["):
                kind = "glob"
            else:
                kind = "file"
            entries.append((pattern, target, kind))
    if not uses:
        raise MapError(f"{path}: no library-map table found")
    for target, used in uses.items():
        unknown = used - set(uses)
        if unknown:
            raise MapError(f"{path}: {target} uses {', '.join(sorted(unknown))}, which has no row")
    return entries, uses, exempt


def owner_of(path, entries):
    best, best_rank = None, None
    for pattern, target, kind in entries:
        if kind == "file":
            hit = path == pattern
            rank = (2, len(pattern))
        elif kind == "glob":
            hit = fnmatch.fnmatchcase(path, pattern)
            rank = (1, len(pattern))
        else:
            hit = path.startswith(pattern)
            rank = (1, len(pattern))
        if hit and (best_rank is None or rank > best_rank):
            best, best_rank = target, rank
    return best


def closure(uses):
    reach = {}

    def visit(target, stack):
        if target in reach:
            return reach[target]
        if target in stack:
            raise MapError(f"the map has a cycle through {target}")
        stack.add(target)
        out = set()
        for used in uses[target]:
            out.add(used)
            out |= visit(used, stack)
        stack.discard(target)
        reach[target] = out
        return out

    for target in uses:
        visit(target, set())
    return reach


def tree_files():
    try:
        out = subprocess.run(
            ["git", "-C", ROOT, "ls-files", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True, text=True).stdout
        files = [f for f in out.splitlines() if os.path.isfile(os.path.join(ROOT, f))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(ROOT):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            for name in names:
                files.append(os.path.relpath(os.path.join(folder, name), ROOT))
    return sorted(f.replace(os.sep, "/") for f in files if f.endswith(SOURCE_SUFFIXES))


def resolve(including, name, present):
    """The tree path an include names: beside the including file first, then
    from the root (the one include folder of every target)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name)).replace(os.sep, "/")
    if beside in present:
        return beside
    rooted = os.path.normpath(name).replace(os.sep, "/")
    if rooted in present:
        return rooted
    return None  # a generated file (moc output, baked pixels) or a system header


def check_includes(files, entries, uses, exempt):
    reach = closure(uses)
    present = set(files)
    problems = []
    for path in files:
        if any(path.startswith(e) for e in exempt):
            continue
        source = owner_of(path, entries)
        if source is None:
            problems.append(f"{path}: no target of {MAP_FILE} owns this file")
            continue
        try:
            with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
                text = f.read().splitlines()
        except OSError as e:
            problems.append(f"{path}: {e.strerror}")
            continue
        for number, line in enumerate(text, 1):
            m = INCLUDE_RE.match(line)
            if not m:
                continue
            included = resolve(path, m.group(1), present)
            if included is None or any(included.startswith(e) for e in exempt):
                continue
            target = owner_of(included, entries)
            if target is None or target == source or target in reach[source]:
                continue
            problems.append(f"{path}:{number}: {source} includes \"{m.group(1)}\" of {target}, "
                            f"which it does not use (see {MAP_FILE})")
    return problems


LIBRARY_RE = re.compile(r"^\s*norvo_add_library\(\s*([A-Za-z0-9_]+)", re.M)


def check_folders(entries, exempt):
    """A library is defined in the CMakeLists.txt of the folder its row owns."""
    owned = {(target, pattern) for pattern, target, kind in entries if kind == "folder"}
    problems = []
    for folder, dirs, names in os.walk(ROOT):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build"))
        if "CMakeLists.txt" not in names:
            continue
        rel = os.path.relpath(folder, ROOT).replace(os.sep, "/")
        rel = "" if rel == "." else rel + "/"
        if any(rel.startswith(e) for e in exempt):
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            for target in LIBRARY_RE.findall(f.read()):
                if (target, rel) not in owned:
                    problems.append(f"{rel}CMakeLists.txt: defines {target}, whose row in {MAP_FILE} "
                                    f"does not own {rel or './'}")
    return problems


def check_format(files):
    try:
        subprocess.run(["clang-format", "--version"], check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError):
        return ["clang-format is not installed (scripts/install-deps.sh installs it)"]

    def run(batch):
        done = subprocess.run(["clang-format", "--dry-run", "-Werror", "--style=file"] + batch,
                              cwd=ROOT, capture_output=True, text=True)
        if done.returncode == 0:
            return []
        reported = sorted({line.split(":", 1)[0] for line in done.stderr.splitlines() if ": error:" in line})
        if not reported:
            return [done.stderr.strip() or "clang-format failed"]
        return [f"{f}: not formatted as .clang-format says (clang-format -i {f})" for f in reported]

    size = 50
    batches = [files[i:i + size] for i in range(0, len(files), size)]
    workers = max(1, min(8, (os.cpu_count() or 2) // 2))
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return [p for found in pool.map(run, batches) for p in found]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--format", action="store_true",
                        help="also check the format of every C++ file with clang-format")
    parser.add_argument("--list", action="store_true", help="print every source file with its target")
    parser.add_argument("--map", default=os.path.join(ROOT, MAP_FILE), help=argparse.SUPPRESS)
    args = parser.parse_args()

    try:
        entries, uses, exempt = read_map(args.map)
        files = tree_files()
        if args.list:
            for path in files:
                owner = "exempt" if any(path.startswith(e) for e in exempt) else owner_of(path, entries)
                print(f"{owner or '?'}\t{path}")
            return 0
        problems = check_includes(files, entries, uses, exempt)
        problems += check_folders(entries, exempt)
    except MapError as e:
        print(f"check-layering: {e}", file=sys.stderr)
        return 2
    if args.format:
        problems += check_format(files)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check-layering: {len(problems)} problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
