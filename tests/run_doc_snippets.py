#!/usr/bin/env python3
"""Runs every Lua snippet of the README and docs/ as it stands, from the
repository's root, under each interpreter given, and checks that it ends
without an error and writes nothing into the checkout.

Usage: run_doc_snippets.py SOURCE_DIR BUILD_DIR INTERPRETER...
A snippet that names the build folder ("build") is pointed at BUILD_DIR when
that is another folder.
"""
import os
import re
import subprocess
import sys


def snippets(source):
    pages = [os.path.join(source, "README.md")]
    docs = os.path.join(source, "docs")
    pages += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    for page in pages:
        text = open(page, encoding="utf-8").read()
        for number, block in enumerate(re.findall(r"```lua\n(.*?)```", text, re.S), 1):
            if 'require("scorlane")' in block or "package.loadlib(" in block:
                yield f"{os.path.relpath(page, source)} snippet {number}", block


def files(source):
    found = set()
    for folder, subfolders, names in os.walk(source):
        subfolders[:] = [d for d in subfolders if not d.startswith("build") and d != ".git"]
        found.update(os.path.join(folder, name) for name in names)
    return found


def main():
    source, build, interpreters = sys.argv[1], sys.argv[2], sys.argv[3:]
    build_name = os.path.relpath(build, source)
    passed = failed = 0
    before = files(source)
    for name, code in snippets(source):
        if build_name != "build":
            code = code.replace('addFolders("build")', f"addFolders({build!r})")
            code = code.replace('"./build/', f'"{build}/')
        for interpreter in interpreters:
            run = subprocess.run([interpreter, "-"], input=code, cwd=source, text=True,
                                 capture_output=True, timeout=120)
            if run.returncode == 0 and run.stdout:
                passed += 1
            else:
                failed += 1
                print(f"FAIL {name} under {interpreter}: {run.stderr.strip() or 'printed nothing'}")
    left = files(source) - before
    if left:
        failed += 1
        print("FAIL the snippets wrote into the checkout: " + ", ".join(sorted(left)))
    else:
        passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
