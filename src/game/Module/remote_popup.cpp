/*
 * Shows a popup that a server describes as a JSON list of elements. The description is fetched
 * from an address or handed straight to ResourceManeger, which starts the picture downloads and a
 * frame listener; that listener adds the elements in order to a hidden group and then shows it.
 * state_ tracks the stage, and another popup is dropped while one is busy. Callbacks that may come
 * late hold a weak pointer to generation_, which reset() replaces, so an answer meant for an
 * earlier popup cannot touch a later one.
 */
#include "Module/remote_popup.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "App.hpp"
#include "Module/display.hpp"
#include "Module/utils.hpp"

namespace game {

namespace {

// A value of the wrong type counts as missing: a width given as the string "12" yields the
// fallback.
double numberOr(const json& desc, const char* key, double fallback) {
  auto it = desc.find(key);
  return it != desc.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string textOr(const json& desc, const char* key, const std::string& fallback = {}) {
  auto it = desc.find(key);
  return it != desc.end() && it->is_string() ? it->get<std::string>() : fallback;
}

float coord(const json& desc, const char* key, double fallback) { return static_cast<float>(numberOr(desc, key, fallback)); }

// Clamps before the cast, then drops the fraction: 300 becomes 255, -5 becomes 0 and 127.9 becomes
// 127.
int channel(const json& desc, const char* key, int fallback) {
  return static_cast<int>(std::clamp(numberOr(desc, key, fallback), 0.0, 255.0));
}

// Two origins are equal when all three parts match as text, so originOf lowercases the scheme and
// host and fills in the port first.
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

// Scheme, host and port of an http(s) address (the port filled in from the scheme); nothing for
// any other address or one whose authority holds user information.
std::optional<Origin> originOf(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return std::nullopt;
  Origin o;
  o.scheme = url.substr(0, colon);
  std::transform(o.scheme.begin(), o.scheme.end(), o.scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (o.scheme != "http" && o.scheme != "https") return std::nullopt;
  const auto start = colon + 3;
  // The authority ends at the first slash, question mark or hash, or at the end of the address
  // when there is none.
  const auto end = url.find_first_of("/?#", start);
  const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  const auto bracket = authority.rfind(']');
  const auto portColon = authority.rfind(':');
  // The colons inside a bracketed IPv6 host belong to the host; only a colon after the closing
  // bracket starts a port.
  if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
    o.host = authority.substr(0, portColon);
    o.port = authority.substr(portColon + 1);
  } else {
    o.host = authority;
  }
  // This also covers a colon with nothing after it. An https address without a port therefore
  // equals the same host with port 443.
  if (o.port.empty()) o.port = o.scheme == "https" ? "443" : "80";
  std::transform(o.host.begin(), o.host.end(), o.host.begin(), [](unsigned char c) { return std::tolower(c); });
  return o;
}

// The types and actions this game has nothing for (they need parts it does not have).
bool shownAsNothing(const std::string& type) { return type == "ads" || type == "id"; }

}  // namespace

remote_popup::~remote_popup() = default;

// An address that originOf cannot read matches nothing, not even itself.
bool remote_popup::sameOrigin(const std::string& url, const std::string& base) {
  const auto a = originOf(url), b = originOf(base);
  return a && b && *a == *b;
}

void remote_popup::showRemotePopup(const std::string& url) {
  if (busy()) {
    dprint(app_.print, "remote_popup: one is already showing, dropped", url);
    return;
  }
  state_ = State::Fetching;
  // Expires when reset() replaces generation_ or this object is destroyed, so the callbacks test
  // it before they touch any member.
  const std::weak_ptr<int> generation = generation_;
  const json fields = {{"width", app_.config.W}, {"height", app_.config.H}, {"platform", app_.rt.device().platformName}};
  app_.fnetwork.request(
      url, "POST",
      [this, generation](const Event& e) {
        if (generation.expired()) return;
        // Back to Idle before the description is handed on, because ResourceManeger turns it away
        // while busy() holds.
        state_ = State::Idle;
        ResourceManeger(e.text("response"));
      },
      fields,
      [this, generation] {
        // An abandoned request must also free the state, or every later popup would be dropped as
        // a second one.
        if (!generation.expired()) state_ = State::Idle;
      });
}

// Entries that are not objects are left out. If none remain, the function returns before changing
// any state, and `shown` is not called.
void remote_popup::ResourceManeger(const std::string& text, std::function<void()> shown) {
  if (busy()) {
    dprint(app_.print, "remote_popup: one is already showing, description dropped");
    return;
  }
  const json description = decodeOutside(text);
  std::vector<Element> elements;
  if (description.is_array())
    for (const auto& desc : description)
      if (desc.is_object()) elements.push_back({desc, textOr(desc, "type")});
  if (elements.empty()) {
    dprint(app_.print, "remote_popup: not a list of elements, nothing shown");
    return;
  }
  // Must come before the new members are set, since it clears them all. It also starts the
  // generation that the downloads begun in prepare() belong to.
  reset();
  state_ = State::Building;
  shown_ = std::move(shown);
  elements_ = std::move(elements);
  group_ = app_.rt.display.newGroup();
  // Hidden until show(), so a half-built popup is not seen while pictures are still arriving.
  group_->isVisible = false;
  prepare();
  held_ += app_.rt.addFrameListener([this](double) { step(); });
}

// Starts all downloads at once, while step() adds the elements one by one. Each picture raises its
// element's waiting count, so an image with a normal and a pushed picture waits for two answers.
void remote_popup::prepare() {
  const std::weak_ptr<int> generation = generation_;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    Element& e = elements_[i];
    if (e.type == "avatar") {
      app_.lib.cleanDirectory("avatar");
    } else if (e.type == "image") {
      for (const char* key : {"normalImage", "pushedImage"}) {
        const std::string url = textOr(e.desc, key);
        if (url.empty()) {
          // The normal picture is required and its absence fails the element; a pushed picture is
          // optional.
          if (std::string(key) == "normalImage") e.failed = true;
          continue;
        }
        // Counted before the fetch starts, so that even an immediate callback would find the count
        // raised.
        ++e.waiting;
        // The callback keeps the index, not a reference to the element, because elements_ may be
        // cleared before the answer comes.
        fetchImage(app_, url, [this, generation, i](bool present) {
          if (generation.expired() || i >= elements_.size()) return;
          --elements_[i].waiting;
          if (!present) elements_[i].failed = true;
        });
      }
    }
  }
}

// Runs on each frame and adds at most one element, in list order, so later elements are drawn
// after earlier ones. Three ready elements take three frames and the fourth shows the popup. A
// picture still loading holds back everything behind it.
void remote_popup::step() {
  if (state_ != State::Building) return;
  if (turn_ < elements_.size()) {
    Element& e = elements_[turn_];
    // A failure is noticed only at the element's turn. Earlier elements have been added by then,
    // and a request from an earlier url element has already been sent.
    if (e.failed) {
      dprint(app_.print, "remote_popup: a picture could not be fetched, the popup is not shown");
      removeNow();
      return;
    }
    if (e.waiting > 0) return;
    add(e);
    ++turn_;
    app_.rt.markDirty();
    return;
  }
  show();
}

void remote_popup::add(const Element& e) {
  const json& desc = e.desc;
  auto& display = app_.rt.display;
  if (e.type == "image") {
    addImage(desc);
  } else if (e.type == "text") {
    auto text = display.newText(group_.get(), textOr(desc, "str"), coord(desc, "x", 0), coord(desc, "y", 0),
                                coord(desc, "size", 24));
    text->setFillColor(channel(desc, "r", 0), channel(desc, "g", 0), channel(desc, "b", 0));
  } else if (e.type == "rect") {
    addRect(desc);
  } else if (e.type == "web") {
    addWeb(desc);
  } else if (e.type == "url") {
    sendRequest(desc);
  } else if (e.type == "action") {
    const std::string action = textOr(desc, "action");
    // Of the actions, just these two run while the popup is being built; here closeWeb removes the
    // web views added by earlier elements.
    if (action == "returnTrue" || action == "closeWeb") runAction(action, nullptr);
    else dprint(app_.print, "remote_popup: action not run here", action);
  } else if (e.type != "avatar" && !shownAsNothing(e.type)) {
    dprint(app_.print, "remote_popup: element type not supported, skipped", e.type);
  }
}

void remote_popup::addImage(const json& desc) {
  const float x = coord(desc, "x", 0), y = coord(desc, "y", 0);
  auto holder = app_.rt.display.newGroup(group_.get());
  auto normal = newImage(app_, holder.get(), textOr(desc, "normalImage"), platform::Base::Temporary, x, y);
  if (const std::string pushed = textOr(desc, "pushedImage"); !pushed.empty()) {
    auto pressed = newImage(app_, holder.get(), pushed, platform::Base::Temporary, x, y);
    pressed->isVisible = false;
    // Held weakly, so neither the touch listener nor the timer keeps the picture alive once the
    // popup is gone.
    std::weak_ptr<platform::DisplayObject> weak = pressed;
    held_ += normal->addTouchListener([this, weak](const platform::TouchEvent& t) {
      if (t.phase != platform::TouchPhase::Began) return false;
      auto p = weak.lock();
      if (!p) return false;
      p->isVisible = true;
      // The pressed picture hides after kPressedMs from the start of the touch, however long the
      // finger stays down.
      held_ += app_.rt.timers.performWithDelay(kPressedMs, [weak](const platform::Timers::Fired&) {
        if (auto q = weak.lock()) q->isVisible = false;
      });
      return false;
    });
  }
  if (desc.contains("releaseAction")) onRelease(normal, desc["releaseAction"]);
}

void remote_popup::addRect(const json& desc) {
  auto& display = app_.rt.display;
  const float x = coord(desc, "x", 0), y = coord(desc, "y", 0), w = coord(desc, "width", 100), h = coord(desc, "height", 100);
  auto rect = display.newRect(group_.get(), x, y, w, h);
  // Without colours the rectangle is opaque white.
  rect->setFillColor(channel(desc, "r", 255), channel(desc, "g", 255), channel(desc, "b", 255), channel(desc, "alpha", 255));
  rect->blocksTouches = true;
  rect->isHitTestable = true;
  const json release = desc.contains("releaseAction") ? desc["releaseAction"] : json();
  // "close" gets its own hit area over the rectangle, while a list of actions listens on the
  // rectangle itself. Any other value adds no tap listener.
  if (release == "close") {
    auto closer = newHitArea(app_, group_.get(), x, y, w, h, "close");
    onRelease(closer, release);
  } else if (release.is_array()) {
    onRelease(rect, release);
  }
}

void remote_popup::addWeb(const json& desc) {
  // A web view of the page's rectangle (the platform draws it as a panel with the page's host
  // and address); a tap on it opens the address in the browser.
  const float x = coord(desc, "x", 0), y = coord(desc, "y", 0);
  const float w = coord(desc, "width", app_.config.W), h = coord(desc, "height", app_.config.H);
  auto web = app_.rt.webViews.create(group_.get(), x, y, w, h, {"remote_popup", false});
  web->load(textOr(desc, "url"));
  held_ += web->addNavigationListener([this](const platform::Navigation& n) {
    // Other kinds of navigation are ignored.
    if (n.kind != "link") return;
    app_.sound.play(app_.sound.entry("push"));
    app_.rt.openURL(n.url);
  });
  // Listed apart from the group so that closeWebs() can remove the pages while the rest of the
  // popup stays.
  webs_.push_back(web);
}

// Turns params, a list of key and value pairs, into form fields: the key "n" with the value 3 is
// sent as n=3. Malformed pairs are skipped, and a repeated key keeps its last value.
void remote_popup::sendRequest(const json& desc) {
  const std::string url = textOr(desc, "url");
  if (url.empty()) return;
  json fields = json::object();
  if (auto params = desc.find("params"); params != desc.end() && params->is_array())
    for (const auto& p : *params)
      if (p.is_object() && p.contains("key") && p["key"].is_string() && p.contains("value"))
        fields[p["key"].get<std::string>()] = fieldText(p["value"]);
  // The account's credentials go to the game server only, never to an address elsewhere.
  if (sameOrigin(url, app_.config.urlBase)) {
    // Written after the params, so the account's own token and id replace fields named token and
    // uid from the description.
    const json& user = app_.user_model.userInfoData;
    if (user.contains("token") && !user["token"].is_null()) fields["token"] = fieldText(user["token"]);
    if (user.contains("id") && !user["id"].is_null()) fields["uid"] = fieldText(user["id"]);
  }
  const bool closes = desc.contains("endAction") && desc["endAction"] == "close";
  // The request can outlast the popup; without this check a late answer could close the next one.
  const std::weak_ptr<int> generation = generation_;
  app_.fnetwork.request(url, textOr(desc, "method", "POST"), [this, generation, closes](const Event&) {
    if (closes && !generation.expired()) close();
  }, fields);
}

// The listener holds its own copy of `release`, so it does not depend on the element's
// description. "close" takes the animated way through close(); anything else goes to runActions.
void remote_popup::onRelease(const platform::ObjectPtr& target, const json& release) {
  target->isHitTestable = true;
  held_ += target->addTapListener([this, release](const platform::TapEvent&) {
    if (release == "close") {
      app_.sound.play(app_.sound.entry("push"));
      close();
    } else {
      runActions(release);
    }
    return true;
  });
}

void remote_popup::runActions(const json& actions) {
  if (!actions.is_array()) return;
  for (const auto& a : actions) {
    // An action such as closeAll removes the popup and leaves the state Idle, so the actions after
    // it in the list are skipped.
    if (!a.is_object() || state_ == State::Idle) continue;
    runAction(textOr(a, "action"), a.contains("parameter") ? a["parameter"] : json());
  }
}

void remote_popup::runAction(const std::string& action, const json& parameter) {
  app_.sound.play(app_.sound.entry("push"));
  if (action == "closeAll") {
    // Unlike close(), this removes the popup without the closing animation.
    removeNow();
  } else if (action == "closeGroup") {
    // The popup goes at once; the web pages stay with it only as its children, so they go too.
    removeNow();
  } else if (action == "openScheme") {
    app_.rt.openURL(parameter.is_object() ? textOr(parameter, "url") : std::string());
  } else if (action == "closeWeb") {
    closeWebs();
  } else if (action != "returnTrue") {
    dprint(app_.print, "remote_popup: action not supported, skipped", action);
  }
}

void remote_popup::show() {
  state_ = State::Shown;
  group_->isVisible = true;
  app_.ads.hide("");
  // Grows about its centre from a fifth of its height, from transparent.
  group_->setReferencePoint(platform::ReferencePoint::Center);
  group_->yScale = 0.2f;
  group_->alpha = 0;
  platform::Tween grow;
  grow.yScale = 1.f;
  grow.alpha = 255.f;
  grow.time = kOpenMs;
  grow.easing = platform::easing::outExpo;
  held_ += app_.rt.transitions.to(group_, std::move(grow));
  app_.rt.trace.line("remote_popup shown " + std::to_string(group_->numChildren()));
  // Called last, so the callback finds the state Shown and the group visible.
  if (shown_) shown_();
}

// Animates only a popup that is Shown. One still Building is invisible and is removed at once; in
// any other state the call does nothing, so a second tap during the closing animation does not
// start another.
void remote_popup::close() {
  if (state_ != State::Shown) {
    if (state_ == State::Building) removeNow();
    return;
  }
  state_ = State::Closing;
  app_.ads.display();
  held_ += closeToThin(app_.rt, group_, [this] { removeNow(); });
}

void remote_popup::closeWebs() {
  for (auto& web : webs_) web->remove();
  webs_.clear();
}

void remote_popup::removeNow() {
  if (state_ == State::Shown || state_ == State::Closing) app_.rt.trace.line("remote_popup closed");
  // The web views and the group must be removed before reset(), which only lets go of its pointers
  // to them.
  closeWebs();
  if (group_) group_->removeSelf();
  reset();
  app_.rt.markDirty();
}

// Forgets everything about the current popup and returns to Idle, without removing anything from
// the display itself; removeNow() does that first.
void remote_popup::reset() {
  held_.clear();
  group_.reset();
  elements_.clear();
  turn_ = 0;
  // A popup dropped before it was shown thus never calls its callback.
  shown_ = {};
  webs_.clear();
  // Replacing the only owner expires the weak pointers held by pending downloads and requests.
  generation_ = std::make_shared<int>(0);
  state_ = State::Idle;
}

}  // namespace game
