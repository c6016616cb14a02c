#!/usr/bin/env python3
"""Writes the play scripts tests/levels/levelN.json from the build spots in tools/level_spots/levelN.json.

A play script drags one walking goo ball after the other to the spots of a level's solution and
then waits for the level to be completed. Which ball is where depends on the game's behaviour, so
the script is built step by step, from the stock of 28 balls that a good pass brings to every level: run the script so far headless, read the state dump, press on
the walker nearest to the next spot, drag it there, and go on. Runs are deterministic (fixed seed
and frame time), so the written script replays exactly; run this again after a change to the
game's behaviour or to a level moves the walkers.

    tools/tune_level_scripts.py --goo build/debug/src/goo [--level level2]

A spot file is {"scene": build index, "start": frames before the first drag, "spots": [...]}. A spot
is [x, y] (world units), or an object {"at": [x, y], "wait": frames to wait before picking the
walker (for a hazard to swing away), "moves": pointer moves of the drag, "near": how far (world
units, 0.4 unless given) the attached ball may be from the spot 90 frames later, for a ball that
rides a moving prop, "sync": {"period": frames, "at": frame}: wait until the ball is let go at a
frame congruent to "at" modulo "period", for a spot on a prop that moves in a loop, "via": [x, y]: a
point the drag passes on its way, round a rock the drag anchor cannot cross}.

In a level whose placed balls stay movable, a press near a placed ball may take that ball instead of
the walker, so only walkers clear of them are pressed, and a movable ball counts as attached.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

# A press finds balls whose collider (radius 0.25) lies within 0.5 of the pointer.
PRESS_REACH = 0.8
# What a good pass brings to every level: a fresh start's 20 + 8 (tools/make_levels/kit.h).
STOCK = 28
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DONE = {"until": {"path": "GameManager", "component": "GameManager", "field": "gameState",
                  "equals": "LevelCompleted"}, "max_frames": 4000}


def run(goo, scene, steps):
    with tempfile.TemporaryDirectory() as d:
        script, dump = os.path.join(d, "script.json"), os.path.join(d, "state.json")
        data = os.path.join(d, "data")
        os.mkdir(data)
        # The level starts with the stock a good pass brings to it, as tests/run_level.sh plays it.
        stock = os.path.join(d, "stock.json")
        with open(stock, "w") as f:
            json.dump([{"store_set": "TotalBlackGoo", "value": STOCK},
                       {"store_set": f"LevelLoadedFirstTime{scene}", "value": 1}], f)
        subprocess.run([goo, "--headless", "--scene", "1", "--script", stock, "--data-dir", data],
                       capture_output=True, check=True)
        with open(script, "w") as f:
            json.dump(steps + [{"dump": dump}], f)
        r = subprocess.run([goo, "--headless", "--scene", str(scene), "--script", script,
                            "--data-dir", data], capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("the run failed:\n" + r.stderr[-3000:])
        with open(dump) as f:
            return json.load(f)


def balls(state):
    for o in state["objects"]:
        comps = {c["type"]: c["settings"] for c in o["components"]}
        if "Point" in comps and o["activeInHierarchy"]:
            yield o, comps


def movable_balls(state):
    return [o["position"][:2] for o, c in balls(state) if c["Point"]["pointState"] == "MoveableJoint"]


def nearest_walker(state, spot):
    # A press takes the first ball in reach that may be moved, which near a movable structure ball
    # may be that ball: only walkers clear of them are pressed.
    movable = movable_balls(state)
    best = None
    for o, c in balls(state):
        if c["Point"]["pointState"] != "None" or o["tag"] == "Queen":
            continue
        if not c.get("FollowPath", {}).get("inMovement"):
            continue
        x, y = o["position"][:2]
        if any(math.hypot(x - m[0], y - m[1]) < PRESS_REACH for m in movable):
            continue
        d = math.hypot(x - spot[0], y - spot[1])
        if best is None or d < best[0]:
            best = (d, x, y)
    return best


def drag(start, spot, moves=6, via=None):
    # Small moves, then a pause, so the drag anchor keeps up and the ball is dropped where it is shown.
    # With a waypoint, half the moves lead to it and the rest on to the spot.
    steps = [{"pointer_down": [round(start[0], 3), round(start[1], 3)]}, {"frames": 2}]
    legs = [(start, spot, moves)] if via is None else [(start, via, moves // 2), (via, spot, moves - moves // 2)]
    for a, b, n in legs:
        for i in range(1, n + 1):
            t = i / n
            steps.append({"pointer_move": [round(a[0] + (b[0] - a[0]) * t, 3), round(a[1] + (b[1] - a[1]) * t, 3)]})
    return steps + [{"frames": 12}, {"pointer_up": True}, {"frames": 90}]


def tune(goo, name, level):
    steps = [{"frames": level["start"]}]
    for entry in level["spots"]:
        spot = entry["at"] if isinstance(entry, dict) else entry
        opts = entry if isinstance(entry, dict) else {}
        if opts.get("wait"):
            steps.append({"frames": int(opts["wait"])})
        if opts.get("sync"):
            # The release comes 1 + 2 + moves + 12 + 1 frames after the press (see drag).
            release = run(goo, level["scene"], steps)["frame"] + 16 + opts.get("moves", 6)
            period = float(opts["sync"]["period"])
            wait = int(round((float(opts["sync"]["at"]) - release) % period))
            if wait:
                steps.append({"frames": wait})
        walker = nearest_walker(run(goo, level["scene"], steps), spot)
        if walker is None:
            sys.exit(f"{name}: no walking goo to pick up for the spot {spot}")
        steps += drag(walker[1:], spot, opts.get("moves", 6), opts.get("via"))
        near = float(opts.get("near", 0.4))
        state = run(goo, level["scene"], steps)
        attached = any(c["Point"]["pointState"] in ("FixedJoint", "MoveableJoint") and
                       math.hypot(o["position"][0] - spot[0], o["position"][1] - spot[1]) < near
                       for o, c in balls(state))
        print(f"{name}: spot {spot}: {'attached' if attached else 'NOT attached'} (frame {state['frame']})")
        if not attached:
            sys.exit(f"{name}: the ball dragged to {spot} did not attach")
    steps.append(DONE)
    path = os.path.join(ROOT, "tests", "levels", name + ".json")
    with open(path, "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(s) for s in steps) + "\n]\n")
    print(f"{name}: wrote {path}")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--goo", required=True, help="the game's executable")
    p.add_argument("--level", help="only this level (level1, level2, ...)")
    args = p.parse_args()
    folder = os.path.join(ROOT, "tools", "level_spots")
    for file in sorted(os.listdir(folder)):
        name = os.path.splitext(file)[0]
        if file.endswith(".json") and args.level in (None, name):
            with open(os.path.join(folder, file)) as f:
                tune(args.goo, name, json.load(f))


main()
