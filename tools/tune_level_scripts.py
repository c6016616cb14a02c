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

A spot may also be {"take": [x, y], "at": [x, y]}: press on the placed movable ball at "take" and put
it down at "at" (it leaves the structure when taken and joins afresh where it is put down).

    tools/tune_level_scripts.py --goo build/release/src/goo --dead-ends [--level level7] [--save DIR]

looks for states a level can be left in that can neither complete nor fail. From each part of the
starting structure it builds the cheapest tower it can straight at the pipe (each ball on the two
balls nearest the pipe), ignoring the queen, then lets the level run on. The level must end
(completed, failed, or the goo popup) or leave goo the player can still take; a level still going
with nothing left to take is a dead end and exits 1. --save writes each build's script to DIR.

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
        # A walker on its last leg into the pipe has its collider off: a press cannot take it.
        col = next((x for x in o["components"] if x["type"] == "CircleCollider2D"), None)
        if col and not col["enabled"]:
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


def ball_at(state, at, states):
    # The placed ball a press at `at` takes: the nearest one in the given states within press reach.
    best = None
    for o, c in balls(state):
        if c["Point"]["pointState"] not in states:
            continue
        d = math.hypot(o["position"][0] - at[0], o["position"][1] - at[1])
        if d < PRESS_REACH / 2 and (best is None or d < best[0]):
            best = (d, o["position"][0], o["position"][1])
    return best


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
        if opts.get("take"):
            walker = ball_at(run(goo, level["scene"], steps), opts["take"], ("MoveableJoint",))
            if walker is None:
                sys.exit(f"{name}: no placed movable ball at {opts['take']} to take")
        else:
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


# ---- the search for dead ends ------------------------------------------------------------------

# A drop joins the structure balls within about 1.85 of it; the search keeps inside that.
JOIN_REACH = 1.7
# The pipe joins a ball within about 1.9 of it.
PIPE_REACH = 1.8
SIDE = 1.15
MAX_BALLS = 16
# After the last drop: every ball of a full stock out (28 at one a half second) and every walker
# through the pipe, or the countdown of a completed level run out.
RUN_ON = 3600
STRUCTURE = ("FixedJoint", "MoveableJoint")
LOOSE = ("None", "Free", "Hold", "Released")


def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def components(points, link=1.5):
    # The starting structure's parts, by the length of its rods (the dump does not name balls apart).
    parts, left = [], list(points)
    while left:
        part, todo = [], [left.pop()]
        while todo:
            p = todo.pop()
            part.append(p)
            near = [q for q in left if dist(p, q) <= link]
            left = [q for q in left if dist(p, q) > link]
            todo += near
        parts.append(part)
    return parts


def next_spot(built, pipe, refused):
    # The apex over a pair of built balls, nearest the pipe, that at least two built balls reach.
    best = None
    for i, a in enumerate(built):
        for b in built[i + 1:]:
            d = dist(a, b)
            if not 0.6 <= d < 2 * SIDE:
                continue
            h = math.sqrt(SIDE * SIDE - d * d / 4)
            mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
            nx, ny = -(b[1] - a[1]) / d, (b[0] - a[0]) / d
            for sign in (1, -1):
                p = (mx + sign * h * nx, my + sign * h * ny)
                if any(dist(p, q) < 0.8 for q in built) or any(dist(p, r) < 0.3 for r in refused):
                    continue
                if sum(1 for q in built if dist(p, q) <= JOIN_REACH) < 2:
                    continue
                if best is None or dist(p, pipe) < dist(best, pipe):
                    best = p
    return best


def usable_goo(state):
    # Loose balls a press can still take: not the queen, and not on the last leg into the pipe.
    n = 0
    for o, c in balls(state):
        col = next((x for x in o["components"] if x["type"] == "CircleCollider2D"), None)
        if (c["Point"]["pointState"] in LOOSE and o["tag"] != "Queen" and col and col["enabled"]
                and o["layer"] != "Default"):
            n += 1
    return n


def pipe_joined(state):
    # The game's own word, which the reach above only approximates from the inside.
    for o in state["objects"]:
        for c in o["components"]:
            if c["type"] == "GameData":
                return bool(c["settings"].get("isSturctureAttachedToEndPoint"))
    return False


def game_state(state):
    for o in state["objects"]:
        for c in o["components"]:
            if c["type"] == "GameManager":
                return c["settings"]["gameState"]
    return None


def search_build(goo, name, level, part, pipe):
    steps = [{"frames": level["start"]}]
    state = run(goo, level["scene"], steps)
    built, refused, placed = [tuple(p) for p in part], [], 0
    joined = False
    while placed < MAX_BALLS and not joined:
        spot = next_spot(built, pipe, refused)
        if spot is None:
            return steps, state, f"stopped after {placed} balls: no spot left in reach"
        walker = nearest_walker(state, spot)
        if walker is None:
            break
        trial = steps + drag(walker[1:], spot)
        after = run(goo, level["scene"], trial)
        if game_state(after) != "Started":
            steps, state = trial, after
            break
        if not any(c["Point"]["pointState"] in STRUCTURE and dist(o["position"], spot) < 0.4
                   for o, c in balls(after)):
            refused.append(spot)
            if len(refused) > 6:
                return steps, state, f"stopped after {placed} balls: the drops did not attach"
            continue
        steps, state = trial, after
        built.append(spot)
        placed += 1
        joined = dist(spot, pipe) <= PIPE_REACH or pipe_joined(after)
    steps = steps + [{"frames": RUN_ON}]
    state = run(goo, level["scene"], steps)
    return steps, state, f"{placed} balls{', the pipe joined' if joined else ''}"


def dead_ends(goo, name, level, save):
    start = run(goo, level["scene"], [{"frames": level["start"]}])
    structure, pipe = [], None
    for o, c in balls(start):
        if c["Point"].get("isEndPoint"):
            pipe = o["position"][:2]
        elif c["Point"]["pointState"] in STRUCTURE:
            structure.append(tuple(o["position"][:2]))
    if pipe is None:
        sys.exit(f"{name}: no end point")
    found = 0
    for k, part in enumerate(components(structure)):
        steps, state, how = search_build(goo, name, level, part, pipe)
        outcome = game_state(state)
        loose = usable_goo(state)
        at = tuple(round(sum(p[i] for p in part) / len(part), 2) for i in (0, 1))
        if outcome == "Started" and loose == 0:
            verdict = "DEAD END: still going with no goo left to take"
            found += 1
        elif outcome == "Started":
            verdict = f"open: {loose} balls left to take"
        else:
            verdict = outcome
        print(f"{name}: tower from the part at {at}: {how}: {verdict} (frame {state['frame']})")
        if save:
            os.makedirs(save, exist_ok=True)
            with open(os.path.join(save, f"{name}_build{k}.json"), "w") as f:
                f.write("[\n" + ",\n".join("  " + json.dumps(s) for s in steps) + "\n]\n")
    return found


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--goo", required=True, help="the game's executable")
    p.add_argument("--level", help="only this level (level1, level2, ...)")
    p.add_argument("--dead-ends", action="store_true", help="search cheap builds for dead ends instead")
    p.add_argument("--save", help="with --dead-ends: a folder for each build's script")
    args = p.parse_args()
    folder = os.path.join(ROOT, "tools", "level_spots")
    found = 0
    for file in sorted(os.listdir(folder)):
        name = os.path.splitext(file)[0]
        if file.endswith(".json") and args.level in (None, name):
            with open(os.path.join(folder, file)) as f:
                level = json.load(f)
            if args.dead_ends:
                found += dead_ends(args.goo, name, level, args.save)
            else:
                tune(args.goo, name, level)
    if found:
        sys.exit(f"{found} dead ends: a level left that way can neither complete nor fail")


main()
