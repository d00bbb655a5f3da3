#!/usr/bin/python3
"""Plants one-line faults in the Lua module, one at a time, and runs the
Lua-level tests after each: a fault that no test notices is a gap in the tests.

  scripts/plant_faults.py [--build build] [--only notes.lua] [--jobs 2] [--list]
                          [--tests chart_test.lua,chart_parts_test.lua]
  scripts/plant_faults.py --native binding/event_columns.cpp [--build build] [--list]

With --native, the faults go into that C++ source of the native code instead,
one at a time in place (the file is restored after each), and the build's
Lua modules are rebuilt before the tests run: some ten seconds per fault.

A tool to run by hand (a few minutes per helper file): it prints each fault
that survived, then the counts. Each fault is one change on one line: a
comparison turned (< and <=, > and >=, == and ~=), and/or swapped, a 'not'
dropped, + and - swapped, a number off by one, true and false swapped, or a
plain statement deleted. A fault that stops the file from compiling is not
counted. A survivor may also be a fault that changes nothing a caller sees
(an equivalent fault): read each one before writing a test for it.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTS = os.path.join(ROOT, "tests", "lua")
INTERPRETERS = ["lua5.1", "luajit"]
# Quick tests first: most faults fail one of them, and the run stops there.
# Each with the folder of the native library it runs against: the build's, or
# its plain/ copy of the plain library alone (as CTest runs the module test).
TEST_SCRIPTS = [("text_test.lua", ""), ("module_test.lua", ""), ("module_test.lua", "plain"),
                ("decoder_test.lua", ""), ("helpers_test.lua", ""), ("events_test.lua", ""),
                ("builder_test.lua", ""), ("writer_test.lua", ""), ("columns_test.lua", ""), ("chart_test.lua", ""),
                ("chart_parts_test.lua", ""), ("chart_rules_test.lua", ""), ("player_test.lua", ""),
                ("player_speed_test.lua", ""), ("stretcher_test.lua", "")]
# The tests that reach the native code's event lists and writing.
NATIVE_TEST_SCRIPTS = [("events_test.lua", ""), ("columns_test.lua", ""), ("writer_test.lua", ""),
                       ("builder_test.lua", ""), ("helpers_test.lua", "")]

SWAPS = [
    (r"<=", "<"), (r"(?<![<=~])<(?![=<])", "<="), (r">=", ">"), (r"(?<![>=~])>(?![=>])", ">="),
    (r"==", "~="), (r"~=", "=="), (r"\band\b", "or"), (r"\bor\b", "and"), (r"\bnot ", ""),
    (r" \+ ", " - "), (r" - ", " + "), (r"\btrue\b", "false"), (r"\bfalse\b", "true"),
]
NATIVE_SWAPS = [
    (r"<=", "<"), (r"(?<![<=!])<(?![=<])", "<="), (r">=", ">"), (r"(?<![>=!-])>(?![=>])", ">="),
    (r"==", "!="), (r"!=", "=="), (r"&&", "||"), (r"\|\|", "&&"), (r"!(?!=)", ""),
    (r" \+ ", " - "), (r" - ", " + "), (r"\btrue\b", "false"), (r"\bfalse\b", "true"),
]
NATIVE_SKIP = re.compile(r"^\s*(#|template|namespace|using|//)|static_assert")
NATIVE_STATEMENT = re.compile(r"^\s*[\w:.>\-\[\]()*&, ]+\(.*\);\s*$|^\s*[\w.\[\]>-]+ *[-+*/]?= .*;\s*$|^\s*\+\+\w+;")
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.x])")
BLOCK_WORDS = re.compile(r"\b(function|if|then|else|elseif|end|for|while|do|repeat|until|return|local)\b")


def code_part(line, comment="--"):
    """The line without its comment and with strings blanked, so that faults
    go into code only (a blanked string keeps its length)."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            out.append(" " if c != quote else c)
            if c == "\\":
                out.append(" ")
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith(comment, i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def line_faults(n, line, code, swaps):
    """The swapped operators and numbers off by one of one line."""
    for pattern, replacement in swaps:
        for match in re.finditer(pattern, code):
            new = line[:match.start()] + replacement + line[match.end():]
            yield n, new, "%r -> %r" % (match.group(0), replacement)
    for match in NUMBER.finditer(code):
        value = int(match.group(1))
        for changed in {value + 1, max(value - 1, 0)} - {value}:
            new = line[:match.start()] + str(changed) + line[match.end():]
            yield n, new, "%d -> %d" % (value, changed)


def faults_of(lines):
    """(line index, new line, description) for every fault of a file."""
    for n, line in enumerate(lines):
        code = code_part(line)
        if not code.strip():
            continue
        yield from line_faults(n, line, code, SWAPS)
        if not BLOCK_WORDS.search(code) and re.search(r"=|\w\(", code):
            yield n, "", "statement deleted"


def native_faults_of(lines):
    """(line index, new line, description) for every fault of a C++ file."""
    for n, line in enumerate(lines):
        code = code_part(line, "//")
        if not code.strip() or NATIVE_SKIP.search(line):
            continue
        yield from line_faults(n, line, code, NATIVE_SWAPS)
        if NATIVE_STATEMENT.search(code) and not re.search(r"\breturn\b|^\s*(const |auto |int |bool )", code):
            yield n, "", "statement deleted"


def plan_of(root, relatives, faults):
    """Every fault of the files (paths below `root`): (file, lines, line index, new line, what)."""
    plan = []
    for relative in relatives:
        with open(os.path.join(root, relative)) as source:
            lines = source.read().split("\n")
        for n, new, what in faults(lines):
            plan.append((relative, lines, n, new, what))
    return plan


def list_plan(plan):
    for relative, lines, n, new, what in plan:
        print("%s:%d: %s" % (relative, n + 1, what))
    print("%d faults" % len(plan))


def run_native(args):
    """Plants each fault of the --native files in place, rebuilds, runs the tests."""
    native = os.path.abspath(args.build)
    lua_root = os.path.join(ROOT, "lua")
    plan = plan_of(ROOT, args.native, native_faults_of)
    if args.list:
        list_plan(plan)
        return
    build = ["cmake", "--build", native, "--target", "scorlane_core", "scorlane", "scorlane_plain"]
    counts = {}
    for relative, lines, n, new, what in plan:
        path = os.path.join(ROOT, relative)
        try:
            with open(path, "w") as out:
                out.write("\n".join(lines[:n] + [new] + lines[n + 1:]))
            if subprocess.run(build, capture_output=True).returncode != 0:
                outcome = "invalid"
            else:
                outcome = "caught" if not tests_pass(lua_root, native, NATIVE_TEST_SCRIPTS) else "survived"
        finally:
            with open(path, "w") as out:
                out.write("\n".join(lines))
        counts[outcome] = counts.get(outcome, 0) + 1
        if outcome == "survived":
            print("survived %s:%d: %s\n    %s" % (relative, n + 1, what, lines[n].strip()), flush=True)
    subprocess.run(build, capture_output=True)
    print("%d faults: %d caught, %d survived, %d not compiling" % (
        len(plan), counts.get("caught", 0), counts.get("survived", 0), counts.get("invalid", 0)))


def compiles(path):
    return subprocess.run(["luac5.1", "-p", path], capture_output=True).returncode == 0


def tests_pass(lua_dir, native_dir, scripts=None):
    """Whether every Lua-level test passes under every interpreter."""
    for interpreter in INTERPRETERS:
        for script, folder in scripts or TEST_SCRIPTS:
            native = os.path.join(native_dir, folder) if folder else native_dir
            command = [interpreter, os.path.join(TESTS, script), lua_dir, native]
            try:
                run = subprocess.run(command, capture_output=True, timeout=60, cwd=lua_dir)
            except subprocess.TimeoutExpired:
                return False
            if run.returncode != 0 or not re.search(rb"\d+ passed, 0 failed", run.stdout):
                return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build folder holding scorlane.so, scorlane/core.so and plain/scorlane.so")
    parser.add_argument("--only", action="append", default=[],
                        help="plant faults in this file of lua/ only (repeatable)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--list", action="store_true", help="list the faults, run nothing")
    parser.add_argument("--tests", default="",
                        help="run these test scripts only, comma-separated (chart_test.lua,...)")
    parser.add_argument("--native", action="append", default=[],
                        help="plant faults in this C++ source instead (repeatable), one at a time")
    args = parser.parse_args()
    global TEST_SCRIPTS
    if args.tests:
        chosen = args.tests.split(",")
        TEST_SCRIPTS = [entry for entry in TEST_SCRIPTS if entry[0] in chosen]
        if not TEST_SCRIPTS:
            sys.exit("no such test script: " + args.tests)
    if args.native:
        run_native(args)
        return

    lua_root = os.path.join(ROOT, "lua")
    files = []
    for folder, _, names in os.walk(lua_root):
        for name in sorted(names):
            if name.endswith(".lua"):
                files.append(os.path.relpath(os.path.join(folder, name), lua_root))
    if args.only:
        files = [f for f in files if os.path.basename(f) in args.only or f in args.only]
    native = os.path.abspath(args.build)
    if not args.list and not tests_pass(lua_root, native):
        sys.exit("the tests fail before any fault is planted (is %s built?)" % native)

    work = tempfile.mkdtemp(prefix="scorlane-faults-")
    plan = plan_of(lua_root, sorted(files), faults_of)
    if args.list:
        list_plan(plan)
        return

    def run(index):
        relative, lines, n, new, what = plan[index]
        copy = os.path.join(work, str(index))
        shutil.copytree(lua_root, copy)
        target = os.path.join(copy, relative)
        with open(target, "w") as out:
            out.write("\n".join(lines[:n] + [new] + lines[n + 1:]))
        try:
            if not compiles(target):
                return "invalid"
            return "caught" if not tests_pass(copy, native) else "survived"
        finally:
            shutil.rmtree(copy, ignore_errors=True)

    counts = {}
    per_file = {}
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for index, outcome in enumerate(pool.map(run, range(len(plan)))):
            relative, lines, n, new, what = plan[index]
            counts[outcome] = counts.get(outcome, 0) + 1
            tally = per_file.setdefault(relative, {"caught": 0, "survived": 0})
            if outcome in tally:
                tally[outcome] += 1
            if outcome == "survived":
                print("survived %s:%d: %s\n    %s" % (relative, n + 1, what, lines[n].strip()),
                      flush=True)
    shutil.rmtree(work, ignore_errors=True)
    for relative, tally in sorted(per_file.items()):
        print("%-22s caught %4d  survived %4d" % (relative, tally["caught"], tally["survived"]))
    print("%d faults: %d caught, %d survived, %d not compiling" % (
        len(plan), counts.get("caught", 0), counts.get("survived", 0), counts.get("invalid", 0)))


if __name__ == "__main__":
    main()
