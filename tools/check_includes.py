#!/usr/bin/env python3
"""Checks that every include between the rooms of src/ goes the way
src/include_rules allows, as Chromium's checkdeps does with its DEPS files.

    tools/check_includes.py [SRC_DIR]

A room is a folder of src/ named in the rules, with everything below it that
is not a room of its own. A file may include its own room and the rooms its
room's rule names; a quoted include of any other room fails, named with the
file, the line and the include. The rules themselves must not let rooms use
each other round in a circle, so that every use points one way.
Exit status: 0 when every include is allowed, 1 when one is not, 2 when the
rules cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".cpp", ".mm", ".in")
INCLUDE = re.compile(r'^\s*#\s*(?:include|import)\s+"([^"]+)"')


class RulesError(Exception):
    pass


def read_rules(path):
    """{room: set of rooms it may use}, in the order the file names them."""
    rules = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            room, colon, uses = line.partition(":")
            room = room.strip()
            if not colon or not room:
                raise RulesError(f"{path}:{number}: expected 'room: rooms it may use'")
            if room in rules:
                raise RulesError(f"{path}:{number}: {room} has a rule already")
            rules[room] = set(uses.split())
    for room, uses in rules.items():
        for used in uses - rules.keys():
            raise RulesError(f"{path}: {room} may use {used}, which is no room")
    cycle = find_cycle(rules)
    if cycle:
        raise RulesError(f"{path}: the rooms use each other in a circle: {' -> '.join(cycle)}")
    return rules


def find_cycle(rules):
    """Rooms that use each other round in a circle, or None."""
    done = set()

    def visit(path):
        for used in sorted(rules[path[-1]] - {path[-1]}):
            if used in path:
                return path[path.index(used):] + [used]
            if used not in done:
                found = visit(path + [used])
                if found:
                    return found
        done.add(path[-1])
        return None

    for room in rules:
        if room not in done:
            found = visit([room])
            if found:
                return found
    return None


def room_of(folder, rules):
    """The room holding `folder` (a path relative to src/), or None."""
    while folder:
        if folder in rules:
            return folder
        folder = os.path.dirname(folder)
    return None


def reaches(rules, start, goal):
    seen, todo = set(), [start]
    while todo:
        room = todo.pop()
        if room == goal:
            return True
        if room not in seen:
            seen.add(room)
            todo.extend(rules[room])
    return False


def check(src, rules):
    """The lines that break the rules, one per include."""
    faults = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        relative_folder = os.path.relpath(folder, src)
        room = room_of("" if relative_folder == "." else relative_folder, rules)
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            shown = os.path.relpath(path, os.path.dirname(src))
            if room is None:
                faults.append(f"{shown}: in no room of the include rules")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    included = match.group(1)
                    used = room_of(os.path.dirname(included), rules)
                    # Headers next to the file or made by the build.
                    if used is None or used == room or used in rules[room]:
                        continue
                    why = (f"{used} is above {room}" if reaches(rules, used, room)
                           else f"{room} may use only: {' '.join(sorted(rules[room])) or 'nothing'}")
                    faults.append(f'{shown}:{number}: #include "{included}": {why}')
    return faults


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    src = os.path.normpath(src)
    rules_path = os.path.join(src, "include_rules")
    try:
        rules = read_rules(rules_path)
    except (OSError, RulesError) as error:
        print(f"check_includes: {error}", file=sys.stderr)
        return 2
    faults = check(src, rules)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_includes: {len(faults)} include(s) against {rules_path}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
