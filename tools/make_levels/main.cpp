// Writes the game's content: the templates of the play objects (goo ball, line, drag anchor, ...),
// every scene of the build (splash, menu, the levels, loading) and the build list in project.json,
// which follows the level list below. Structures are easier to keep consistent in code
// than by hand: every connection of a starting structure has to be listed on both balls (joints,
// lines, neighbours), and tiled scenery needs one sprite per tile.
//
//   make_levels [--content DIR]
//
// The output depends on nothing but the sources in this folder (and the layers and tags of project.json,
// kept). Scenes and templates stay plain JSON that the game reads; a level designer may edit them by hand,
// but regenerating overwrites such edits.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kit.h"
#include "levels.h"

namespace fs = std::filesystem;

namespace levels {

// ---- menu, start-up and loading ------------------------------------------------------------------

Obj PlainCamera(float r, float g, float b) {
  Obj cam("Main Camera", "camera");
  cam.Tag("MainCamera").Pos(0, 0, -10);
  cam.Comp("Camera", {{"orthographicSize", 6.5}, {"backgroundColor", Rgba(r, g, b)}}, "camera.cam");
  return cam;
}

Obj UiCanvas(int sortingOrder = 0) {
  Obj canvas("Canvas", "canvas");
  canvas.Layer("UI");
  canvas.Comp("Canvas", {{"referenceResolution", Vec(720, 1280)},
                         {"screenMatchMode", "Expand"},
                         {"sortingOrder", sortingOrder}});
  return canvas;
}

Obj Background() {
  Obj o = Full("Background", "");
  o.Comp("Image", {{"sprite", "background"}, {"raycastTarget", false}});
  return o;
}

Obj WrappedLabel(const std::string& name, float x, float y, float w, float h, const std::string& text,
                 int size) {
  Obj o = Centered(name, "", x, y, w, h);
  J t = TextSettings(text, size);
  t["wrap"] = true;
  o.Comp("Text", std::move(t));
  return o;
}

// The menu's goo: a little truss at the bottom of the screen, below the buttons, with ten balls
// wandering over it (a manual spawner makes ten in the menu). The truss balls are the walkers'
// resting spots on the layer "EndPoint", like a level's sleeping goo; the balls have no collider,
// so nothing can pick them up.
void AddMenuGoo(J& objects) {
  const std::vector<P> spots = {{-2.4f, -5.75f}, {-1.2f, -5.75f}, {0, -5.75f},
                                {1.2f, -5.75f},  {2.4f, -5.75f},  {-1.8f, -4.8f},
                                {-0.6f, -4.8f},  {0.6f, -4.8f},   {1.8f, -4.8f}};
  const std::vector<std::pair<int, int>> links = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 6},
                                                  {6, 7}, {7, 8}, {0, 5}, {5, 1}, {1, 6},
                                                  {6, 2}, {2, 7}, {7, 3}, {3, 8}, {8, 4}};
  objects.push_back(Ground("MenuGround", -4.5f, -7.5f, 4.5f, -6.02f).j);
  int n = static_cast<int>(spots.size());
  std::vector<J> path(n, J::array());
  for (auto [a, b] : links) {
    path[a].push_back(Ref("spot" + std::to_string(b) + ".point"));
    path[b].push_back(Ref("spot" + std::to_string(a) + ".point"));
  }
  Obj truss("MenuStructure");
  J spotRefs = J::array();
  for (int i = 0; i < n; ++i) {
    std::string id = "spot" + std::to_string(i);
    Obj spot("StructureBall", id);
    spot.Layer("EndPoint").Pos(spots[i].x, spots[i].y);
    spot.Comp("Rigidbody2D", {{"bodyType", "Static"}}, id + ".rb");
    spot.Comp("CircleCollider2D", {{"radius", 0.1}, {"isTrigger", true}}, id + ".col");
    spot.Comp("SpriteRenderer", {{"sprite", "goo_ball"}, {"sortingOrder", kBall - 1}});
    spot.Comp("Point",
              {{"pointState", "Fixed"},
               {"lineManager", Ref(id + ".lines")},
               {"rb", Ref(id + ".rb")},
               {"collider_", Ref(id + ".col")}},
              id + ".point");
    spot.Comp("LineManager", {{"point", Ref(id + ".point")}, {"allPath", path[i]}}, id + ".lines");
    truss.Child(spot);
    spotRefs.push_back(Ref(id + ".lines"));
  }
  for (auto [a, b] : links) {
    Obj line("Line");
    line.Comp("LineRenderer",
              {{"sprite", "line"},
               {"startWidth", 0.12},
               {"endWidth", 0.12},
               {"useWorldSpace", true},
               {"sortingOrder", kLine},
               {"positions", J::array({Vec(spots[a].x, spots[a].y, 0), Vec(spots[b].x, spots[b].y, 0)})}});
    truss.Child(line);
  }
  objects.push_back(truss.j);
  Obj spawner("MenuGoo", "menuGoo");
  spawner.Comp("CreatePoint", {{"blackGoo", Template("menu_goo")},
                               {"sleepyParticle", Template("sleepy_particle")},
                               {"createManual", true},
                               {"lineManagers", spotRefs}});
  objects.push_back(spawner.j);
}

// A wandering menu ball: awake, no collider (never picked), walking over the "EndPoint" spots.
J MenuGooTemplate() {
  BallOptions b = DecorationBall(3);
  b.eyesOpen = true;
  return TemplateFile(Ball("ball", "MenuGoo", 0, 0, b));
}

// The top of the menu: the back button's picture follows the panel (quit on the main panel, back
// elsewhere); the energy and goo displays with their plus buttons and countdowns.
Obj MenuHud(const std::string& sm) {
  Obj hud = Full("HUD", "hud");
  hud.Comp("HUD",
           {{"quitSprite", "icon_quit"}, {"backSprite", "icon_back"}, {"backButtonImage", Ref("backIcon")}});

  EnergyLinks links;
  links.buyPopUpBindings = Clicked(sm, {Call("hud", "HUD", "RewardPopUp", "Energy")});
  links.watchButton = Ref("buyEnergyWatch");
  hud.Child(EnergyPanel(Vec(0, 1), Vec(0, 1), Vec(0, 1), Vec(145, -20), false, links));

  Obj gooPanel = Backdrop("GooPanel", "gooStore", 440, 260, 100);
  gooPanel.Comp("GooTimeReward", {{"totalGooTextUI", Ref("gooText")},
                                  {"totalGooTimmer", Ref("gooTimer")},
                                  {"awaryRewardText", Ref("awayRewardText")},
                                  {"buyGooPopUpButton", Ref("buyGooPopUpButton")},
                                  {"buyGooButton", Ref("buyGooWatch")},
                                  {"clamRewardButton", Ref("claimButton")},
                                  {"Reward2XButton", Ref("doubleButton")},
                                  {"buyGooStartPos", Ref("buyGooWatch")},
                                  {"timeSpeed", 1},
                                  {"gooAvailTime", 300},
                                  {"totalTimeRewardRange", 10},
                                  {"gooAmountOnTime", 1},
                                  {"defaultBlackGoo", 20},
                                  {"buyGooAmount", 5}});
  gooPanel.Child(Icon("GooIcon", "gooIcon", "icon_goo"));
  Obj gooText = Ui("GooText", "gooText", Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f), Vec(84, 0), Vec(90, 70));
  gooText.Comp("Text", TextSettings("20", 48, Rgba(0.2f, 0.12f, 0.3f)));
  gooPanel.Child(gooText);
  gooPanel.Child(IconButton("BuyGooButton", "buyGooPopUpButton", Vec(1, 0.5f), Vec(-8, 0), 76, "icon_plus",
                            Clicked(sm, {Call("hud", "HUD", "RewardPopUp", "Goo")})));
  gooPanel.Child(Countdown("GooTimer", "gooTimer"));
  hud.Child(gooPanel);
  return hud;
}

J Menu() {
  const std::string sm = "sound";
  J o = J::array();
  o.push_back(GameDataObj());  // first, so it is the one that lives on when no earlier one exists
  o.push_back(PlainCamera(0.62f, 0.8f, 0.93f).j);
  o.push_back(SoundObj());
  o.push_back(RewardRouterObj());
  Obj rate("RateUsManager", "rateUsManager");
  rate.Comp("RateUsManager", {{"ratePopUp", Ref("ratePopUp")}});
  o.push_back(rate.j);
  AddMenuGoo(o);

  Obj canvas = UiCanvas();
  canvas.Comp("MenuCanvasManager", {{"mainMenu", Ref("mainPanel")},
                                    {"ratePopUp", Ref("ratePopUp")},
                                    {"quitPopUp", Ref("quitPopUp")},
                                    {"levelSelection", Ref("levelSelection")},
                                    {"_HUD", Ref("hud")},
                                    {"energySystem", Ref("energy")},
                                    {"gooTimeReward", Ref("gooStore")},
                                    {"gameData", Ref("gameData")},
                                    {"collector", Ref("collector")},
                                    {"fadeEffect", Ref("fade")},
                                    {"buyGooPopUp", Ref("buyGooPopUp")},
                                    {"buyEnergyPopUp", Ref("buyEnergyPopUp")},
                                    {"AwayGORewardPopUp", Ref("awayRewardPopUp")}});

  // The main panel. The lower part of the screen stays free for the goo.
  Obj main = Full("MainPanel", "mainPanel");
  main.Comp("MainMenu");
  Obj logo = Centered("Logo", "logo", 0, 330, 606, 264);
  logo.Comp("Image", {{"sprite", "logo"}, {"raycastTarget", false}});
  main.Child(logo);
  main.Child(
      Label("Title", "title", 0, 170, 640, 70, "Build. Bridge. Rescue.", 44, Rgba(0.25f, 0.18f, 0.35f)));
  main.Child(ButtonObj("PlayButton", "playButton", 0, 40, "Play",
                       Clicked(sm, {Call("mainPanel", "MainMenu", "Play")}), 440, 150, 64));
  main.Child(ButtonObj("RateButton", "rateButton", -165, -120, "Rate us",
                       Clicked(sm, {Call("mainPanel", "MainMenu", "RateUsButton")})));
  main.Child(ButtonObj("SocialButton", "socialButton", 165, -120, "Follow us",
                       Clicked(sm, {Call("mainPanel", "MainMenu", "Social")})));
  main.Child(ButtonObj("PrivacyButton", "privacyButton", -165, -250, "Privacy",
                       Clicked(sm, {Call("mainPanel", "MainMenu", "PP")})));
  main.Child(ButtonObj("MoreGamesButton", "moreGamesButton", 165, -250, "More games",
                       Clicked(sm, {Call("mainPanel", "MainMenu", "MoreGames")})));
  Obj newGame = ButtonObj("NewGameButton", "newGameButton", 0, -380, "Our new game",
                          Clicked(sm, {Call("newGameButton", "NewGame", "NewGameButton")}), 420, 110);
  newGame.Comp("NewGame");
  main.Child(newGame);
  // The cross-promotion card: hidden until the client has an icon card of another app to show.
  Obj promoCard = Centered("PromoCard", "promoCard", 0, -540, 560, 150);
  promoCard.Comp("SetNativeAd", {{"adHolder", Ref("promoCard.holder")},
                                 {"productIcon", Ref("promoCard.icon.image")},
                                 {"productName", Ref("promoCard.name.text")}});
  Obj promoHolder = ButtonObj("Holder", "promoCard.holder", 0, 0, "",
                              Clicked(sm, {Call("promoCard", "SetNativeAd", "OpenLink")}), 560, 150);
  Obj promoIcon = Centered("Icon", "promoCard.icon", -200, 0, 120, 120);
  promoIcon.Comp("Image", {{"raycastTarget", false}}, "promoCard.icon.image");
  promoHolder.Child(promoIcon);
  Obj promoName = Centered("Name", "promoCard.name", 60, 0, 380, 120);
  promoName.Comp("Text", TextSettings("", 36, Rgba(1, 1, 1)), "promoCard.name.text");
  promoHolder.Child(promoName);
  promoCard.Child(promoHolder);
  main.Child(promoCard);
  canvas.Child(main);

  // Levels are played in order: the button starts the first one not yet completed.
  Obj selection = Full("LevelSelection", "levelSelection");
  selection.Inactive();
  selection.Comp("LevelSelection");
  Obj card = Centered("Panel", "levelSelection.panel", 0, 80, 600, 560);
  card.Comp("Image", {{"sprite", "panel"}, {"raycastTarget", false}});
  card.Child(Label("Title", "", 0, 190, 540, 90, "Levels", 56));
  card.Child(WrappedLabel("Message", 0, 70, 520, 120,
                          "Levels open one after the other. Starting a level costs 4 energy.", 34));
  Obj levelButton = ButtonObj("LevelButton", "levelButton", 0, -120, "Next level",
                              Clicked(sm, {Call("levelButton", "LevelButton", "ButtonClick")}), 420, 150, 56);
  levelButton.Comp("LevelButton", {{"totalLevel", LevelCount()}});
  card.Child(levelButton);
  selection.Child(card);
  canvas.Child(selection);

  canvas.Child(MenuHud(sm));

  canvas.Child(BuyPopup("BuyEnergyPopUp", "buyEnergyPopUp", "More energy", "Watch a video for 4 energy?", sm,
                        "buyEnergyWatch", Call("energy", "EnergySystem", "BuyEnergyButton"), "buyEnergyClose",
                        "Close", Call("hud", "HUD", "CloseRewardPopUp", "Energy")));
  canvas.Child(BuyPopup("BuyGooPopUp", "buyGooPopUp", "More goo", "Watch a video for 5 goo?", sm,
                        "buyGooWatch", Call("gooStore", "GooTimeReward", "BuyGooButton"), "buyGooClose",
                        "Close", Call("hud", "HUD", "CloseRewardPopUp", "Goo")));

  Popup away("AwayRewardPopUp", "awayRewardPopUp", "Welcome back!");
  away.panel.Child(Label("Message", "", 0, 140, 520, 60, "Goo gathered while you were away:", 32));
  Obj amount = Centered("Amount", "", 0, 50, 300, 100);
  amount.Child(Icon("Icon", "", "icon_goo"));
  Obj amountText = Ui("AwayRewardText", "awayRewardText", Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f),
                      Vec(90, 0), Vec(200, 100));
  amountText.Comp("Text", TextSettings("00", 72, Rgba(0.2f, 0.12f, 0.3f)));
  amount.Child(amountText);
  away.panel.Child(amount);
  away.panel.Child(ButtonObj("ClaimButton", "claimButton", 0, -70, "Claim",
                             Clicked(sm, {Call("gooStore", "GooTimeReward", "ClamAwayReward")})));
  Obj doubleButton = ButtonObj("DoubleButton", "doubleButton", 0, -200, "2X by video",
                               Clicked(sm, {Call("gooStore", "GooTimeReward", "Reward_2X_Button")}));
  doubleButton.Comp("VideoAdsButton");
  away.panel.Child(doubleButton);
  canvas.Child(away.Done());

  Popup quit("QuitPopUp", "quitPopUp", "Leave the game?", 480);
  quit.root.Comp("QuitPopUp");
  quit.panel.Child(ButtonObj("QuitButton", "quitButton", 0, 0, "Quit",
                             Clicked(sm, {Call("quitPopUp", "QuitPopUp", "AppQuit")})));
  quit.panel.Child(ButtonObj("StayButton", "stayButton", 0, -140, "Keep playing",
                             Clicked(sm, {Call("quitPopUp", "QuitPopUp", "AppDontQuit")})));
  canvas.Child(quit.Done());

  Popup ratePopUp("RatePopUp", "ratePopUp", "Enjoying Goo?");
  ratePopUp.root.Comp("RatePopUp");
  ratePopUp.panel.Child(
      WrappedLabel("Message", 0, 110, 520, 120, "A rating helps other players find the goo.", 34));
  ratePopUp.panel.Child(ButtonObj("RateButton", "rateUs", 0, -40, "Rate now",
                                  Clicked(sm, {Call("ratePopUp", "RatePopUp", "RateUs")})));
  ratePopUp.panel.Child(ButtonObj("LaterButton", "rateLater", 0, -180, "Later",
                                  Clicked(sm, {Call("ratePopUp", "RatePopUp", "Late")})));
  canvas.Child(ratePopUp.Done());

  // The back button lies over the popups: it closes the buy popups and the quit popup too.
  canvas.Child(IconButton("BackButton", "backButton", Vec(0, 1), Vec(20, -20), 110, "icon_quit",
                          Clicked(sm, {Call("hud", "HUD", "BackButton")}), "backIcon"));
  canvas.Child(CollectorObj());
  AddFade(canvas);
  o.push_back(canvas.j);
  return Scene(o);
}

// The run-long ads object: the facade and the two network wrappers, which read the network ids from
// the store when they start. The cross-promotion component writes the ids and then switches the
// object on, so the object starts off.
constexpr bool kAdsObjectStartsOn = false;

Obj AdsObject() {
  Obj ads("AdsManager", "adsObject");
  if (!kAdsObjectStartsOn) ads.Inactive();
  ads.Comp("AdsManager",
           {{"uAds", Ref("adsObject.uAds")},
            {"displayAdsScript", Ref("adsObject.display")},
            {"tOV_Ads", Ref("crossPromotion.ads")}},
           "adsObject.manager");
  ads.Comp("UAds", J::object(), "adsObject.uAds");
  ads.Comp("DisplayAdsScript", J::object(), "adsObject.display");
  return ads;
}

// Launch: the consent popup (first launch only) over the splash art; once consent is given the
// splash waits and hands over to the menu through the loading scene. The away-time clock is made
// here, the one scene loaded once per run, and keeps itself across scene loads.
J Splash() {
  const std::string sm = "sound";
  J o = J::array();
  o.push_back(PlainCamera(0.62f, 0.8f, 0.93f).j);
  o.push_back(SoundObj());
  Obj clock("TimeManager", "timeManager");
  clock.Comp("TimeManager", {{"timeSpeed", 1}});
  o.push_back(clock.j);
  Obj splash("Splash", "splash");
  splash.Comp("Splash", J::object(), "splash.splash", false);  // enabled by the consent popup
  o.push_back(splash.j);
  // Cross-promotion: the client and the component that hands its remote settings to the ads object,
  // which stays off until the identifiers are in the store. Both keep themselves across scene loads.
  Obj promo("CrossPromotion", "crossPromotion");
  promo.Comp("TOV_Settings", J::object(), "crossPromotion.client");
  promo.Comp("TOV_Ads",
             {{"TOV_Settings_instance", Ref("crossPromotion.client")}, {"adsManager", Ref("adsObject")}},
             "crossPromotion.ads");
  o.push_back(promo.j);
  o.push_back(AdsObject().j);
  Obj analytics("Analytics", "analytics");
  analytics.Comp("InitAnalytics").Comp("AnalyticsManager");
  o.push_back(analytics.j);

  Obj canvas = UiCanvas();
  canvas.Child(Background());
  Obj logo = Centered("Logo", "logo", 0, 160, 606, 264);
  logo.Comp("Image", {{"sprite", "logo"}, {"raycastTarget", false}});
  canvas.Child(logo);
  canvas.Child(Label("Title", "", 0, -20, 640, 70, "Build. Bridge. Rescue.", 44, Rgba(0.25f, 0.18f, 0.35f)));

  Popup consent("ConsentPopup", "consentPopup", "Before you play", 760);
  consent.root.j.erase("active");  // shown at launch; it hides itself once consent was given
  consent.root.Comp("ConscentPopup",
                    {{"splash", Ref("splash.splash")}, {"acceptButton", Ref("acceptButton")}});
  consent.panel.Child(WrappedLabel(
      "Message", 0, 130, 530, 260,
      "This game keeps your progress on this device and shows ads, which may use your device's ad "
      "identifier. Please read our privacy policy and accept to play.",
      32));
  consent.panel.Child(ButtonObj("PrivacyButton", "privacyButton", 0, -80, "Privacy policy",
                                Clicked(sm, {Call("consentPopup", "ConscentPopup", "PrivacyPolicy")}), 420,
                                110));
  Obj accept = ButtonObj("AcceptButton", "acceptButton", 0, -230, "Accept",
                         Clicked(sm, {Call("consentPopup", "ConscentPopup", "ConscentAccept")}), 420, 120);
  accept.Inactive();  // shown after a few seconds, so it is not accepted by accident
  consent.panel.Child(accept);
  canvas.Child(consent.Done());
  o.push_back(canvas.j);
  return Scene(o);
}

J Loading() {
  J o = J::array();
  o.push_back(PlainCamera(0.08f, 0.06f, 0.12f).j);
  Obj canvas = UiCanvas();
  Obj logo = Centered("Logo", "logo", 0, 120, 404, 176);
  logo.Comp("Image", {{"sprite", "logo"}, {"raycastTarget", false}});
  canvas.Child(logo);
  canvas.Child(Label("LoadingText", "loadingText", 0, -60, 600, 100, "Loading\u2026", 52, Rgba(1, 1, 1)));
  canvas.Comp("LoadingScreen", {{"fakeLoading", true}, {"loadingTime", 1.0}});
  o.push_back(canvas.j);
  return Scene(o);
}

struct LevelScene {
  const char* file;
  J (*make)();
};

// The levels in build order: level n is build index n + 1.
const LevelScene kLevels[] = {
    {"scenes/level1.json", Level1},   {"scenes/level2.json", Level2},   {"scenes/level3.json", Level3},
    {"scenes/level4.json", Level4},   {"scenes/level5.json", Level5},   {"scenes/level6.json", Level6},
    {"scenes/level7.json", Level7},   {"scenes/level8.json", Level8},   {"scenes/level9.json", Level9},
    {"scenes/level10.json", Level10}, {"scenes/level11.json", Level11}, {"scenes/level12.json", Level12},
    {"scenes/level13.json", Level13}, {"scenes/level14.json", Level14}, {"scenes/level15.json", Level15},
    {"scenes/level16.json", Level16}, {"scenes/level17.json", Level17}, {"scenes/level18.json", Level18},
    {"scenes/level19.json", Level19}, {"scenes/level20.json", Level20},
};

int LevelCount() {
  return static_cast<int>(std::size(kLevels));
}

// The build list: splash, menu, the levels, and the loading scene last.
J BuildList() {
  J scenes = J::array({"scenes/splash.json", "scenes/menu.json"});
  for (const LevelScene& l : kLevels) scenes.push_back(l.file);
  scenes.push_back("scenes/loading.json");
  return scenes;
}

bool Save(const fs::path& path, const J& j, int indent) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << j.dump(indent) << "\n";
  if (!out) {
    std::fprintf(stderr, "make_levels: cannot write %s\n", path.string().c_str());
    return false;
  }
  std::printf("wrote %s\n", path.string().c_str());
  return true;
}

bool Write(const fs::path& path, const J& j) {
  return Save(path, j, 1);
}
bool WriteIndented(const fs::path& path, const J& j) {
  return Save(path, j, 2);
}

}  // namespace levels

using namespace levels;

int main(int argc, char** argv) {
  fs::path content = "content";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--content" && i + 1 < argc) {
      content = argv[++i];
    } else {
      std::fprintf(stderr, "usage: make_levels [--content DIR]\n");
      return 2;
    }
  }
  if (static_cast<int>(std::size(kLevelCost)) != LevelCount()) {
    std::fprintf(stderr, "make_levels: kLevelCost has %zu entries for %d levels\n", std::size(kLevelCost),
                 LevelCount());
    return 1;
  }
  std::vector<std::pair<std::string, J>> files = {
      {"templates/goo_ball.json", GooBallTemplate()},
      {"templates/goo_ball_moveable.json", MoveableGooBallTemplate()},
      {"templates/sleepy_goo.json", SleepyGooTemplate()},
      {"templates/menu_goo.json", MenuGooTemplate()},
      {"templates/line.json", LineTemplate()},
      {"templates/dragger.json", DraggerTemplate()},
      {"templates/goo_holder_bg.json", GooHolderTemplate()},
      {"templates/dead_goo.json", DeadGooTemplate()},
      {"templates/sleepy_particle.json", SleepyParticleTemplate()},
      {"templates/collect_energy.json", CollectIconTemplate("CollectEnergy", "icon_energy")},
      {"templates/collect_goo.json", CollectIconTemplate("CollectGoo", "icon_goo")},
      {"scenes/splash.json", Splash()},
      {"scenes/menu.json", Menu()},
      {"scenes/loading.json", Loading()},
  };
  for (const LevelScene& l : kLevels) files.emplace_back(l.file, l.make());
  bool ok = true;
  for (const auto& [name, j] : files) ok = Write(content / name, j) && ok;
  // The build list follows the level list; layers, tags and the collision table stay as they are.
  J project;
  {
    std::ifstream in(content / "project.json");
    try {
      project = J::parse(in);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "make_levels: cannot read %s: %s\n", (content / "project.json").string().c_str(),
                   e.what());
      return 1;
    }
  }
  project["scenes"] = BuildList();
  ok = WriteIndented(content / "project.json", project) && ok;
  return ok ? 0 : 1;
}
