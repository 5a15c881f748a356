#include "Controller/screen.hpp"

#include "App.hpp"
#include "Model/select_action_model.hpp"

namespace game {

namespace {
// Auto-advance waits longer for longer lines; the skip leaves each line read before on screen
// for a moment.
constexpr double kAutoBaseMs = 1200, kAutoPerCharMs = 80, kSkipMs = 30;

std::size_t characters(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}
}  // namespace

screen::screen(App& app)
    : Scene(app, scenes::screen),
      view_(app),
      choices_(app),
      naming_(app),
      backlogView_(app),
      settingsView_(app),
      readLines_(app.lib) {}

void screen::enter(Visit& v, const json& params) {
  reading_ = {params.is_object() ? params : json()};
  app_.sound.changeLoop(app_.sound.entry("tutorial"));
  v.listen(app_.playerInfo, [this](const Event& e) {
    if (e.name == playerInfo::kReloadEvent) onRecord();
  });
  v.listen(view_, [this](const Event& e) {
    if (e.name == screen_view::kTapEvent) onTap(e.text("value"), e["params"]);
    if (e.name == screen_view::kGotoStoryFinishedEvent) onEnded();
  });
  v.listen(choices_, [this](const Event& e) {
    if (e.name == select_action_view::kTapEvent) onChoice(e.text("value"), e["params"]);
  });
  v.listen(naming_, [this](const Event& e) {
    if (e.name == tutorial_view::kTapFinishEvent && e.text("value") == "save") onNames(e["status"]);
  });
  view_.init(v.view);
  view_.onChoicePoint = [this](const json& record) { onChoicePoint(record); };
  view_.onLine = [this](int k, const json& record, const std::string& name, const std::string& text) {
    onLine(k, record, name, text);
  };
  view_.onWritten = [this](int k) { onWritten(k); };
  comforts_.advance.disconnect();
  v.onKey([this](const std::string& key) { return onKey(key); });
  // A game in the background may be ended there: the lines read so far are kept first.
  v.onSystem([this](platform::SystemEvent e) {
    if (e == platform::SystemEvent::Suspend) readLines_.save();
  });
  v.onWheel([this](float dy) { return onWheel(dy); });
  app_.story_model.init();
  app_.still_model.init();
  app_.screen_model.init();
  app_.playerInfo.reload();
  mission_ = app_.mission_model.make();
  entries_ = app_.select_action_model.make();
  // The naming panel waits for the player, not for the server: the choice entries' modal must
  // not lie over it.
  if (naming_.showing()) app_.lib.hideModal();
  if (reading_.params.contains("id") && reading_.params.value("epilogue", false) == false) {
    const json stage = reading_.params["id"];
    const bool reread = reading_.params.contains("ss_id");
    select(stage, reread ? reading_.params["ss_id"] : json(app_.playerInfo.num("shortStory")), [this, stage, reread] {
      if (!reread) app_.story_model.updateSS(stage, static_cast<int>(app_.playerInfo.num("shortStory")));
    });
    // The reader's banner and icon placements: full width, 100 high, above the bottom edge.
    const float raise = app_.rt.device().platformName == "Android" ? 0.f : 5.f;
    const float top = app_.config.H - 100 - raise;
    v.showAd("screen_footer", {{"x", 0}, {"y", top}, {"width", app_.config.W}, {"height", 100}, {"service", "nend"}});
    v.showAd("screen_icons",
             {{"x", -10}, {"y", top - 20}, {"width", app_.config.W}, {"height", 100}, {"service", "nend"}});
  }
}

void screen::leave() {
  // The choice entries' modal belongs to the reader: a reader that goes straight on (a returning
  // player's first scene) must not leave it over the next scene.
  app_.lib.hideModal();
  choices_.hide(false);
  naming_.hide_tutorial(false);
  backlogView_.hide();
  settingsView_.hide();
  comforts_.advance.disconnect();
  readLines_.save();
  view_.destroy();
  mission_.reset();
  entries_.reset();
}

void screen::select(const json& stage, const json& shortStory, std::function<void()> selected) {
  app_.lib.showModal();
  // A reading never starts from rows that are not there: wait for them, and if the fetch is given
  // up go back to where the reading was entered from, with nothing advanced.
  app_.screen_model.ensureRows(
      visit()->guard([this, stage, shortStory, selected] {
        app_.screen_model.set(stage, shortStory);
        if (selected) selected();
      }),
      visit()->guard([this] {
        app_.lib.hideModal();
        if (reading_.params.contains("ss_id")) app_.sceneFlow.changeScene(scenes::album, {0, {{"type", "story"}}});
        else if (reading_.params.contains("id")) app_.sceneFlow.changeScene(scenes::play);
        else app_.sceneFlow.changeScene(scenes::start);
      }));
}

void screen::onRecord() {
  if (app_.playerInfo.num("tutorial") == 0) {
    naming_.show_player_name(visit()->view);
    return;
  }
  if (app_.playerInfo.num("prologue") == 0) {
    // Selected once per visit: a later reload of the record never throws the reader back.
    if (reading_.prologueSelected) return;
    reading_.prologueSelected = true;
    reading_.prologue = true;
    if (app_.sound.loopPlayer == 0) app_.sound.changeLoop(app_.sound.entry("tutorial"));
    select(0, nullptr, {});
    return;
  }
  if (reading_.params.is_null() && !reading_.leaving) {
    reading_.leaving = true;
    app_.strength.init();
    app_.sceneFlow.changeScene(scenes::play);
  }
}

void screen::onTap(const std::string& value, const json& params) {
  if (value == "popup" && params.is_number()) view_.showLine(params.get<int>());
  if (value == "next" && params.is_number()) {
    reading_.splice = params.get<int>() + 2;
    view_.moveStory();
  }
  if (value == "ended") endLap();
  if (value == "backlog") backlogView_.show(visit()->view, backlog_);
  if (value == "auto") toggle(comforts_.autoOn);
  if (value == "skip") toggle(comforts_.skipOn);
  if (value == "settings") showSettings();
}

void screen::showSettings() {
  settingsView_.show(visit()->view, app_.readerSettings, [this] {
    app_.sound.setVolumes(app_.readerSettings.volumes());
    app_.readerSettings.save();
  });
}

void screen::onLine(int k, const json& record, const std::string& name, const std::string& text) {
  comforts_.advance.disconnect();
  comforts_.chars = characters(text);
  backlog_.add(name, text);
  const auto row = screen_model::rowId(record);
  if (comforts_.skipOn) {
    if (row && readLines_.read(*row)) {
      view_.showLine(k);
    } else {
      comforts_.skipOn = false;  // an unread line stops the skip
      view_.setToggles(comforts_.autoOn, false);
    }
  }
  if (row) readLines_.mark(*row);
}

void screen::onWritten(int k) {
  if (comforts_.skipOn) advanceLater(k, kSkipMs);
  else if (comforts_.autoOn)
    advanceLater(k, (kAutoBaseMs + kAutoPerCharMs * static_cast<double>(comforts_.chars)) *
                        app_.readerSettings.autoWaitScale());
}

void screen::advanceLater(int k, double ms) {
  comforts_.advance = app_.rt.timers.performWithDelay(ms, visit()->guard([this, k](const platform::Timers::Fired&) {
      if (view_.waitingAt(k) && !panelOpen() && !overlayOpen()) onTap("next", k);
  }));
}

void screen::toggle(bool& mode) {
  mode = !mode;
  view_.setToggles(comforts_.autoOn, comforts_.skipOn);
  comforts_.advance.disconnect();
  const int k = view_.lineCounter() - 1;
  if (comforts_.skipOn && !view_.waitingAt(k)) {
    const json& image = app_.screen_model.image;
    const auto row = k >= 1 && k <= static_cast<int>(image.size()) ? screen_model::rowId(image[k - 1]) : std::nullopt;
    if (row && readLines_.read(*row)) view_.showLine(k);
  }
  if (view_.waitingAt(k)) onWritten(k);
}

bool screen::onKey(const std::string& key) {
  // An open overlay takes every key: Escape or its own key closes it.
  if (backlogView_.showing()) {
    if (key == "escape" || key == "b") backlogView_.hide();
    return true;
  }
  if (settingsView_.showing()) {
    if (key == "escape" || key == "o") settingsView_.hide();
    return true;
  }
  if (panelOpen()) return false;
  if (key == "space" || key == "enter") view_.tapWindow();
  else if (key == "b") backlogView_.show(visit()->view, backlog_);
  else if (key == "a") toggle(comforts_.autoOn);
  else if (key == "s") toggle(comforts_.skipOn);
  else if (key == "o") showSettings();
  else return false;
  return true;
}

bool screen::onWheel(float dy) {
  if (backlogView_.showing()) backlogView_.wheel(dy);
  else if (dy > 0 && !panelOpen() && !settingsView_.showing()) backlogView_.show(visit()->view, backlog_);
  else return false;
  return true;
}

void screen::onChoicePoint(const json& record) {
  // A main reading offers the entry `selected` counts to; a re-reading the entry of this choice
  // point's place in the story, so it offers the choices it had.
  const int number = reading_.params.contains("ss_id") ? screen_model::choiceOrder(record)
                                               : static_cast<int>(app_.playerInfo.num("selected"));
  const json entry = entries_ ? entries_->get(number) : json();
  if (entry.is_null()) return;  // no entry: the line reads as an ordinary one
  // A choice always stops the skip; auto-advance waits while the choice is open.
  comforts_.skipOn = false;
  view_.setToggles(comforts_.autoOn, false);
  choices_.show(visit()->view, entry);
}

void screen::onChoice(const std::string& value, const json& params) {
  if (value == "select1" || value == "select2" || value == "select3") return choices_.confirm(params);
  if (value == "no") return choices_.hide_confirm();
  if (value != "yes") return;
  auto& m = app_.screen_model;
  m.name = select_action_model::add_data(m.name, params, "name", reading_.splice);
  m.image = select_action_model::add_data(m.image, params, "image", reading_.splice);
  m.story = select_action_model::add_data(m.story, params, "story", reading_.splice);
  choices_.hide();
  auto grade = toNumber(params.is_object() ? params.value("response", json()) : json());
  const double g = grade ? grade->get<double>() : 0;
  auto& info = app_.playerInfo;
  info.assign("response", g == 1 || g == 2 || g == 3 ? static_cast<int>(g) : static_cast<int>(app_.rt.random.range(1, 3)));
  if (!reading_.params.contains("ss_id")) info.assign("selected", static_cast<int>(info.num("selected")) + 1);
  visit()->after(100, [this] { view_.moveStory(); });
}

void screen::onNames(const json& status) {
  saveNames(app_, status, visit()->guard([this] {
    naming_.hide_tutorial();
    app_.playerInfo.set("tutorial", 1);
  }));
}

void screen::reachStage(int stage) {
  app_.story_model.update(stage + 1);
  app_.story_model.updateSS(stage, 1);
}

void screen::onEnded() {
  auto& info = app_.playerInfo;
  if (reading_.params.is_object() && reading_.params.value("play", false) == true) {
    if (info.num("shortStory") < 10) {
      info.assign("shortStory", static_cast<int>(info.num("shortStory")) + 1);
    } else if (info.num("storyPhase") >= 14) {
      info.save();
      view_.showPopup();
      return;
    } else {
      const int stage = static_cast<int>(info.num("storyPhase"));
      const int still = app_.still_model.check(stage);
      if (still > 0) {
        app_.still_model.update(still);
        app_.rt.native.showAlert("☆スチルGET☆", "アルバムから見返しましょう", {"OK"});
      }
      info.assign("storyPhase", stage + 1);
      info.assign("shortStory", 1);
      reachStage(stage + 1);
    }
    info.save();
    json next = json::object();
    if (mission_ && !mission_->get_mission().is_null()) next["mission"] = true;
    app_.sceneFlow.changeScene(scenes::play, {0, next});
    return;
  }
  if (!reading_.params.is_null()) {
    info.erase("response");
    info.save();
    app_.sceneFlow.changeScene(scenes::album, {0, {{"type", "story"}}});
    return;
  }
  if (reading_.prologue) {
    info.assign("prologue", 1);
    reachStage(1);
    info.save();
    app_.strength.init();
    app_.sceneFlow.changeScene(scenes::play);
  }
}

void screen::endLap() {
  view_.hidePopup();
  app_.story_model.update(app_.config.max_stage + 1);
  auto& info = app_.playerInfo;
  // The whole end of a lap is applied in memory and saved once, then told: a kill in between
  // neither loses the bonus nor counts the lap twice.
  const int lap = static_cast<int>(info.num("lap")) + 1;
  info.assign("lap", lap);
  std::vector<std::string> bonuses;
  if (lap == 2 && info.num("iab_exp") < 2) {
    info.assign("iab_exp", 2);
    bonuses.push_back("経験値の本を手に入れました。\n\n常に経験値が2倍になります。");
  }
  if (lap == 3 && info.num("iab_rare") < 3) {
    info.assign("iab_rare", 3);
    bonuses.push_back("レア香水を手に入れました。\n\nレアなアイコンの出現率が3倍になります。");
  }
  info.restart();
  for (const auto& message : bonuses) app_.rt.native.showAlert("☆クリアボーナス☆", message, {"OK"});
  app_.strength.init();
  app_.sceneFlow.changeScene(scenes::play);
}

}  // namespace game
