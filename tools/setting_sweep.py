#!/usr/bin/env python3
"""Sets each number a content file gives to hostile values, one at a time, and plays the scene.

For every scene of the build list and every template, each distinct number (a component setting, or a
transform's position, rotation or scale; the first place each one occurs in the file) is replaced by
each of -1, 0, 1e30, -1e30 and 1e39, and the game runs headless on a copy of the content: a level with
its solution script, the other scenes for a few hundred frames. A run passes when the game refuses the
file (exit 1 with a message naming it) or plays to its end with every position finite. It fails when
the game crashes, hangs, or ends with a position that is not a finite number within the world.

usage: setting_sweep.py GOO [--content DIR] [--jobs N] [--only FILE...] [--values V,...]
Prints each failure and a summary; exits 1 when any run failed.
"""
import argparse
import json
import math
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VALUES = [-1, 0, 1e30, -1e30, 1e39]
WORLD = 1e6
TIMEOUT_S = 60


def numbers(node, path, out, seen, key_of):
    """Collects (path, key) for each number under node; key says which setting it is."""
    if isinstance(node, bool):
        return
    if isinstance(node, (int, float)):
        if key_of not in seen:
            seen.add(key_of)
            out.append(list(path))
        return
    if isinstance(node, list):
        for i, x in enumerate(node):
            numbers(x, path + [i], out, seen, key_of + (i if not isinstance(x, (dict, list)) else "*",))
    elif isinstance(node, dict):
        for k, v in node.items():
            numbers(v, path + [k], out, seen, key_of + (k,))


def targets(doc):
    """Every distinct number of a scene or template file, as a path into its JSON."""
    out, seen = [], set()
    # A scene lists its objects; a template is one object.
    stack = [(doc["objects"], ["objects"])] if "objects" in doc else [([doc["object"]], None)]
    while stack:
        objs, base = stack.pop()
        for i, o in enumerate(objs):
            here = base + [i] if base is not None else ["object"]
            if "transform" in o:
                numbers(o["transform"], here + ["transform"], out, seen, ("transform",))
            for ci, c in enumerate(o.get("components", [])):
                numbers(c.get("settings", {}), here + ["components", ci, "settings"], out, seen,
                        (c.get("type"),))
            if o.get("children"):
                stack.append((o["children"], here + ["children"]))
    return out


def put(doc, path, value):
    node = doc
    for p in path[:-1]:
        node = node[p]
    node[path[-1]] = value


def finite_positions(dump):
    for o in dump.get("objects", []):
        p = o.get("position")
        if p is None:
            continue
        for x in p:
            if not isinstance(x, (int, float)) or not math.isfinite(x) or abs(x) > WORLD:
                return "object %r at %r" % (o.get("path"), p)
    return None


def run_one(args):
    goo, content, rel, path, value, scene_arg, script = args
    work = tempfile.mkdtemp(prefix="sweep")
    try:
        copy = os.path.join(work, "content")
        # Links to the real files, so a run costs no copy of the art; only the changed file is written.
        shutil.copytree(content, copy, copy_function=lambda src, dst: os.symlink(os.path.abspath(src), dst))
        os.unlink(os.path.join(copy, rel))
        with open(os.path.join(content, rel)) as f:
            doc = json.load(f)
        put(doc, path, value)
        with open(os.path.join(copy, rel), "w") as f:
            f.write(json.dumps(doc).replace("1e+39", "1e39"))
        data = os.path.join(work, "data")
        os.mkdir(data)
        dump = os.path.join(work, "end.json")
        cmd = [goo, "--headless", "--content", copy, "--data-dir", data, "--dump", dump, "--scene", scene_arg]
        cmd += ["--script", script] if script else ["--frames", "400"]
        try:
            p = subprocess.run(cmd, capture_output=True, text=True, timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            return (rel, path, value, "hang: no end after %d s" % TIMEOUT_S)
        # A sanitizer build reports undefined behaviour and memory faults on stderr, whatever the exit.
        for mark in ("runtime error:", "AddressSanitizer", "LeakSanitizer"):
            if mark in p.stderr:
                at = p.stderr.index(mark)
                return (rel, path, value, "sanitizer: " + p.stderr[max(0, at - 200):at + 300].strip())
        if p.returncode < 0 or p.returncode > 1:
            return (rel, path, value, "exit %d: %s" % (p.returncode, p.stderr.strip()[-300:]))
        if os.environ.get("SWEEP_VERBOSE"):
            print("%s %s = %r: exit %d %s" % (rel, "/".join(map(str, path)), value, p.returncode,
                                             p.stderr.strip().splitlines()[-1:]), flush=True)
        if p.returncode == 1:
            if rel in p.stderr or "script" in p.stderr:
                return None  # refused with the file named, or the solution no longer works: both fine
            return (rel, path, value, "exit 1 without naming the file: " + p.stderr.strip()[-300:])
        try:
            with open(dump) as f:
                bad = finite_positions(json.load(f))
        except (OSError, ValueError) as e:
            return (rel, path, value, "no readable dump: %s" % e)
        return (rel, path, value, "ran with " + bad) if bad else None
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("goo")
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", nargs="*", help="content files (relative) to sweep; all by default")
    ap.add_argument("--values", help="comma-separated values instead of the default set")
    a = ap.parse_args()
    values = [json.loads(v) for v in a.values.split(",")] if a.values else VALUES

    with open(os.path.join(a.content, "project.json")) as f:
        scenes = json.load(f)["scenes"]
    level_scripts = {}
    for i, s in enumerate(scenes):
        name = os.path.splitext(os.path.basename(s))[0]
        script = os.path.join(ROOT, "tests", "levels", name + ".json")
        level_scripts[s] = (str(i), script if os.path.exists(script) else None)
    first_level = next((s for s in scenes if level_scripts[s][1]), scenes[0])

    files = [(s, level_scripts[s]) for s in scenes]
    templates = sorted(os.path.join("templates", t) for t in os.listdir(os.path.join(a.content, "templates")))
    files += [(t, level_scripts[first_level]) for t in templates]
    if a.only:
        files = [f for f in files if f[0] in a.only]

    jobs = []
    for rel, (scene_arg, script) in files:
        with open(os.path.join(a.content, rel)) as f:
            doc = json.load(f)
        for path in targets(doc):
            for v in values:
                jobs.append((os.path.abspath(a.goo), a.content, rel, path, v, scene_arg, script))

    failures = []
    with multiprocessing.Pool(a.jobs) as pool:
        for r in pool.imap_unordered(run_one, jobs, chunksize=4):
            if r:
                failures.append(r)
                print("FAIL %s %s = %r: %s" % (r[0], "/".join(map(str, r[1])), r[2], r[3]), flush=True)
    print("%d runs over %d files, %d failed" % (len(jobs), len(files), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
