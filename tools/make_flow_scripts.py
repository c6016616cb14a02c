#!/usr/bin/env python3
"""Writes the loop scripts tests/flow/*.json, which the test command plays headless (tests/run_flow.sh).

    loop.json         from an empty data folder: consent, splash, menu, level 1 played to its end by
                      the steps of tests/levels/level1.json, Next Level, level 2 started
    flows.json        --dev: the menu's back button and purchases, pause and resume, restarts until the
                      energy runs out, the level's energy purchase, Home; ends with its latest tick put 20000 s back
    flows_away.json   --dev, the data of flows.json: the away reward and energy credited at start
    flows_goo.json    --dev, level 3 from an empty data folder: goo used up, bought, used up again,
                      the purchase declined, the level failed and restarted
    ads.json          both ad networks on (ids stored first, tests/flow/ads_standin.json): goo bought
                      in the menu by a skipped rewarded video, interstitials on pause and restart

Every step that changes something is followed by checks of the store and of what is shown. Object
paths are those of tools/make_levels.cpp.

    tools/make_flow_scripts.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "flow")

SPLASH, MENU, LEVEL1, LEVEL2, LEVEL3 = 0, 1, 2, 3, 4
with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "content", "project.json")) as f:
    LOADING = len(json.load(f)["scenes"]) - 1  # the loading scene is last in the build list

# Splash
CONSENT = "Canvas/ConsentPopup"
ACCEPT = CONSENT + "/Panel/AcceptButton"
# Menu
MAIN = "Canvas/MainPanel"
PLAY = MAIN + "/PlayButton"
RATE_BUTTON = MAIN + "/RateButton"
SELECTION = "Canvas/LevelSelection"
LEVEL_BUTTON = SELECTION + "/Panel/LevelButton"
BACK = "Canvas/BackButton"
BACK_ICON = BACK + "/Icon"
QUIT = "Canvas/QuitPopUp"
RATE = "Canvas/RatePopUp"
ENERGY_PLUS = "Canvas/HUD/EnergyPanel/BuyEnergyButton"
GOO_STORE = "Canvas/HUD/GooPanel"
GOO_PLUS = GOO_STORE + "/BuyGooButton"
AWAY = "Canvas/AwayRewardPopUp"
CLAIM = AWAY + "/Panel/ClaimButton"
DOUBLE = AWAY + "/Panel/DoubleButton"
# Menu and level alike
BUY_ENERGY = "Canvas/BuyEnergyPopUp"
BUY_GOO = "Canvas/BuyGooPopUp"
WATCH_ENERGY, CLOSE_ENERGY = BUY_ENERGY + "/Panel/WatchButton", BUY_ENERGY + "/Panel/CloseButton"
WATCH_GOO, CLOSE_GOO = BUY_GOO + "/Panel/WatchButton", BUY_GOO + "/Panel/CloseButton"
# Level
PAUSE = "Canvas/PauseButton"
PAUSED = "Canvas/PausePopUp"
RESUME, PAUSE_RESTART, PAUSE_HOME = (PAUSED + "/Panel/" + b for b in ("ResumeButton", "RestartButton", "HomeButton"))
COMPLETED = "Canvas/LevelCompleted"
NEXT = COMPLETED + "/Panel/NextButton"
FAILED = "Canvas/LevelFailed"
FAILED_RESTART = FAILED + "/Panel/RestartButton"
ENERGY_PANEL = "Canvas/EnergyPanel"


def until(cond, max_frames):
    return {"until": cond, "max_frames": max_frames}


def store(key, value, max_frames=0):
    return until({"store": key, "equals": value}, max_frames)


def shown(path, value=True, max_frames=0):
    return until({"path": path, "active": value}, max_frames)


def scene(index, max_frames):
    return until({"scene": index}, max_frames)


def field(path, component, name, value, max_frames=0):
    return until({"path": path, "component": component, "field": name, "equals": value}, max_frames)


def state(value, max_frames=0):
    return field("GameManager", "GameManager", "gameState", value, max_frames)


def goo_in_hand(value, max_frames=0):
    return field("GameData", "GameData", "totalBlackGoo", value, max_frames)


def click(path):
    return {"click": path}


def frames(n):
    return {"frames": n}


BACK_KEY = {"key": "escape"}


def through_loading(target):
    # The loading scene shows for about a second, then loads the stored target.
    return [store("LoadedSceneIndex", target, 200), scene(LOADING, 5), scene(target, 150)]


def first_launch():
    # The accept button shows after 3 s; the splash waits 3 s more before the loading scene.
    return [shown(ACCEPT, True, 240), shown(CONSENT, True), click(ACCEPT), store("ConsentPopUp", 2),
            shown(CONSENT, False, 2)] + through_loading(MENU)


def later_launch():
    # No popup once consent was given; the splash shows for 3 s ("LoadedSceneIndex" is 1 already).
    return [shown(CONSENT, False, 2), scene(LOADING, 240), store("LoadedSceneIndex", 1), scene(MENU, 150)]


def level_started(index):
    return [state("Started", 10), store("LevelLoadedFirstTime" + str(index), 1)]


def start_level_from_menu(index, energy_after):
    return [click(PLAY), shown(SELECTION, True, 2), shown(MAIN, False), click(LEVEL_BUTTON),
            store("CurrEnergy", energy_after, 2)] + through_loading(index) + level_started(index)


def level1_solution():
    with open(os.path.join(ROOT, "tests", "levels", "level1.json")) as f:
        steps = json.load(f)
    # The level's own script waits 200 frames for the first walkers. Here the random numbers have
    # served the menu first, so the walkers are elsewhere: waiting until every ball walks makes a
    # walker lie under each press whatever the order of draws was.
    assert steps[0] == {"frames": 200}
    return [frames(900)] + steps[1:]


def loop():
    s = first_launch()
    s += [shown(MAIN, True), shown(SELECTION, False)]
    s += start_level_from_menu(LEVEL1, 16)
    s += [store("TotalBlackGoo", 28)]  # the default 20 and level 1's first-visit grant of 8
    s += level1_solution()
    s += [shown(COMPLETED, True, 5), shown(ENERGY_PANEL, True), store("CompleteLevels", 1), click(NEXT),
          state("NextLevel"), store("CurrEnergy", 12, 150)]
    s += through_loading(LEVEL2) + level_started(LEVEL2)
    s += [frames(60)]
    return s


def pause():
    # The state is set at once; its handler (energy panel, time scale 0) runs half a second later.
    return [click(PAUSE), shown(PAUSED, True, 2), state("Paused"), shown(ENERGY_PANEL, True, 40)]


def restart_from_pause(energy_after):
    return pause() + [click(PAUSE_RESTART), state("Restart"), store("CurrEnergy", energy_after, 150),
                      scene(LOADING, 150), scene(LEVEL1, 150), state("Started", 10),
                      store("TotalBlackGoo", 33)]  # a restart keeps the stored goo


def flows():
    s = first_launch()
    # Back button on the main panel: the quit popup toggles; the rate-us popup closes first.
    s += [until({"path": BACK_ICON, "component": "Image", "field": "sprite", "equals": "icon_quit"}, 40),
          BACK_KEY, shown(QUIT, True, 3), BACK_KEY, shown(QUIT, False, 3),
          click(RATE_BUTTON), shown(RATE, True, 2), BACK_KEY, shown(RATE, False, 3), shown(QUIT, False),
          click(BACK), shown(QUIT, True, 2), click(BACK), shown(QUIT, False, 2)]
    # Away from the main panel the picture turns to the back arrow; popups close before the panel.
    s += [click(PLAY), shown(SELECTION, True, 2),
          until({"path": BACK_ICON, "component": "Image", "field": "sprite", "equals": "icon_back"}, 40),
          click(GOO_PLUS), shown(BUY_GOO, True, 2), BACK_KEY, shown(BUY_GOO, False, 3), shown(SELECTION, True)]
    # Goo bought in the menu flies in one ball at a time, then the popup closes.
    s += [click(GOO_PLUS), shown(BUY_GOO, True, 2), click(WATCH_GOO), store("TotalBlackGoo", 25, 300),
          shown(BUY_GOO, False, 120), BACK_KEY, shown(SELECTION, False, 3), shown(MAIN, True)]
    s += start_level_from_menu(LEVEL1, 16) + [store("TotalBlackGoo", 33)]
    # Pause and resume.
    s += [frames(30)] + pause()
    s += [click(RESUME), state("Started", 5), shown(PAUSED, False), shown(ENERGY_PANEL, False)]
    # Restarts from the pause popup until the energy runs out.
    for energy in (12, 8, 4, 0):
        s += restart_from_pause(energy)
    # Out of energy: the purchase popup; closing it gives the pause popup back, buying refills.
    s += pause() + [click(PAUSE_RESTART), state("EnergyFinished", 90), shown(BUY_ENERGY, True, 10),
                    click(CLOSE_ENERGY), shown(BUY_ENERGY, False, 2), state("Paused", 2), shown(PAUSED, True),
                    click(PAUSE_RESTART), state("EnergyFinished", 90), shown(BUY_ENERGY, True, 10),
                    click(WATCH_ENERGY), store("CurrEnergy", 4, 300), shown(BUY_ENERGY, False, 120),
                    state("Paused"), click(PAUSE_RESTART), store("CurrEnergy", 0, 150), scene(LOADING, 150),
                    scene(LEVEL1, 150), state("Started", 10)]
    # Home from the pause popup.
    s += pause() + [click(PAUSE_HOME)] + through_loading(MENU)
    # A level start without enough energy opens the purchase instead.
    s += [click(PLAY), shown(SELECTION, True, 2), click(LEVEL_BUTTON), shown(BUY_ENERGY, True, 2),
          store("CurrEnergy", 0), click(WATCH_ENERGY), store("CurrEnergy", 4, 300), shown(BUY_ENERGY, False, 120),
          shown(ENERGY_PLUS, True, 5), click(ENERGY_PLUS), shown(BUY_ENERGY, True, 2), click(CLOSE_ENERGY),
          shown(BUY_ENERGY, False, 2), BACK_KEY, shown(SELECTION, False, 3), shown(MAIN, True)]
    # The clock goes back 20000 s and the away-time clock's next tick stores that time: to the next
    # launch, on the true clock, the run's latest tick lies 20000 s in the past.
    s += [{"clock_offset_seconds": -20000}, frames(90), {"quit": True}]
    return s


def flows_away():
    s = later_launch()
    # 20000 s away: the goo offer is capped at 10 and the energy is full again.
    s += [shown(AWAY, True, 5), field(GOO_STORE, "GooTimeReward", "awayReward", 10),
          field(GOO_STORE, "GooTimeReward", "isAwayRewardAvailable", True), store("CurrEnergy", 20, 5),
          click(DOUBLE), field(GOO_STORE, "GooTimeReward", "awayReward", 20, 5), shown(DOUBLE, False, 2),
          click(CLAIM), store("TotalBlackGoo", 53, 400), shown(AWAY, False, 120),
          field(GOO_STORE, "GooTimeReward", "isAwayRewardAvailable", False), frames(30), {"quit": True}]
    return s


# Level 3: walkers on the starting triangle are carried over the pit and let go, where the spikes
# and the saw take them. Presses that find no walker only pan the camera.
TRIANGLE = [(-1.0, -2.75), (-1.3, -2.23), (-0.7, -2.23), (-0.7, -2.75), (-1.3, -2.75), (-1.0, -2.0)]


def drop_into_pit(press):
    steps = [{"pointer_down": list(press)}, frames(2)]
    # Up and over the cliff's edge first: the drag anchor does not pass through the ground.
    way = [(press[0] + (0.5 - press[0]) * t / 3, press[1] + (-1.9 - press[1]) * t / 3) for t in (1, 2, 3)]
    way += [(0.5 + 1.3 * t / 3, -1.9 - 2.3 * t / 3) for t in (1, 2, 3)]
    steps += [{"pointer_move": [round(x, 3), round(y, 3)]} for x, y in way]
    return steps + [frames(6), {"pointer_up": True}, frames(4)]


def use_up_goo(attempts):
    s = []
    for i in range(attempts):
        s += drop_into_pit(TRIANGLE[i % len(TRIANGLE)])
    return s + [state("GooFinished", 300)]


def flows_goo():
    # The default 20 and level 3's grant of 6 (what a good level 2 cost, tools/make_levels/kit.h).
    s = [state("Started", 10), store("TotalBlackGoo", 26)]
    s += [frames(900)] + use_up_goo(90)
    s += [shown(BUY_GOO, True, 10), goo_in_hand(0)]
    # Bought goo arrives one ball at a time and counts as goo the level started with.
    s += [click(WATCH_GOO), store("TotalBlackGoo", 31, 300), shown(BUY_GOO, False, 120), state("Started"),
          goo_in_hand(5)]
    s += [frames(240)] + use_up_goo(40)
    # Declining the purchase loses the level a second later.
    s += [shown(BUY_GOO, True, 10), click(CLOSE_GOO), shown(BUY_GOO, False, 2), state("LevelFailed"),
          shown(FAILED, True, 90), shown(ENERGY_PANEL, True), click(FAILED_RESTART), state("Restart"),
          store("CurrEnergy", 16, 150)]
    s += through_loading(LEVEL3) + [state("Started", 10), goo_in_hand(31)]
    return s + [{"quit": True}]


AD = "AdPlaceholder"


def watch_when_ready(button):
    # The button stays disabled until a rewarded video can be shown.
    return [field(button, "Button", "interactable", True, 120), click(button)]


def ads():
    s = first_launch()
    s += [field("AdsManager", "DisplayAdsScript", "hasRewardedAd", True, 120), shown(AD, False)]
    # The video network pays at the start of its video, skipped or not.
    s += [click(PLAY), shown(SELECTION, True, 2), click(GOO_PLUS), shown(BUY_GOO, True, 2)]
    s += watch_when_ready(WATCH_GOO) + [shown(AD, True, 2), store("TotalBlackGoo", 25, 300),
                                        shown(BUY_GOO, False, 120), shown(AD, False, 300)]
    s += [BACK_KEY, shown(SELECTION, False, 3), shown(MAIN, True)]
    s += start_level_from_menu(LEVEL1, 16) + [store("TotalBlackGoo", 33)]
    # The pause shows an interstitial over the paused game; it runs on real time.
    s += [frames(30)] + pause() + [shown(AD, True, 2), shown(AD, False, 300), click(RESUME), state("Started", 5)]
    # A restart shows one too, and the level reloads beneath it.
    s += restart_from_pause(12)[:-1] + [store("TotalBlackGoo", 33), frames(200), shown(AD, False, 300)]
    return s + [{"quit": True}]


def pass_end():
    # A player with every level but the last completed plays the last one by its own solution
    # script: its completion completes the pass, so the next-level button resets the progress and
    # opens the menu itself, without the loading scene.
    last = LOADING - 1
    with open(os.path.join(ROOT, "tests", "levels", "level%d.json" % (last - 1))) as f:
        solution = json.load(f)
    s = solution + [shown(COMPLETED, True, 5), store("CompleteLevels", last - 1), click(NEXT),
          store("CompleteLevels", 0, 150), scene(MENU, 150), shown(MAIN, True, 60)]
    return s + [{"quit": True}]


def nearly_done():
    # The progress of a player with every level but the last completed, put in place by a run of
    # its own: the run that plays the last level reads it when it starts. A good pass arrives with
    # 28 balls and the last level's grant already counted, as its solution is made for.
    return [{"store_set": "CompleteLevels", "value": LOADING - 3}, {"store_set": "TotalBlackGoo", "value": 28},
            {"store_set": "LevelLoadedFirstTime%d" % (LOADING - 1), "value": 1}, {"quit": True}]


def write(name, steps):
    path = os.path.join(OUT, name)
    with open(path, "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(s) for s in steps) + "\n]\n")
    print("wrote", os.path.relpath(path, ROOT), len(steps), "steps")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("loop.json", loop())
    write("flows.json", flows())
    write("flows_away.json", flows_away())
    write("flows_goo.json", flows_goo())
    write("ads.json", ads())
    write("nearly_done.json", nearly_done())
    write("pass_end.json", pass_end())
