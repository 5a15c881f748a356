// The ad dispatcher's adapters: the routing by service, the house ads (the interstitial's
// preloading and its links, the coupling that moves the other placements away, the wall and the
// affiliate panel at a change of scene), the web-view ads (a banner's link, the wall network's
// flow) and hide/display.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"
#include "support/Taps.hpp"

using namespace game;
using testing_support::AppFixture;

namespace {

const std::string kPages = "http://ads.test/pages/";

struct AdAdaptersTest : AppFixture {
  std::ostringstream trace;
  testing_support::ScriptedServer server;
  std::vector<Event> heard;
  Listener listener = makeListener([this](const Event& e) { heard.push_back(e); });
  explicit AdAdaptersTest(std::string platformName = platform::DeviceInfo{}.platformName)
      : AppFixture(std::move(platformName)) {
    rt.trace.enable(trace);
    server.install(rt);
    app->config.urlBase = "http://h/side/ternoka/solvane/";
    app->user_model.userInfoData["id"] = 1;
    app->ads.addEventListener(listener);
  }
  // The settings answer whose `ads` list is `list`, as the server sends it.
  void settings(const json& list) {
    server.replies["ads/init.php"] = {200, json{{"ads", list}}.dump()};
    app->ads.init();
    clock.advance(100);
    ASSERT_TRUE(app->ads.initialised);
  }
  bool traced(const std::string& text, std::size_t from = 0) const { return trace.str().find(text, from) != std::string::npos; }
  std::vector<std::string> house() const {
    std::vector<std::string> out;
    for (const Event& e : heard)
      if (e.text("type") == vomelAds::kType) out.push_back(e.text("phase") + " " + e.name);
    return out;
  }
  std::vector<std::string> analytics(const std::string& name) {
    std::vector<std::string> out;
    std::ifstream in(documents() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
      const json e = json::parse(line);
      if (e["name"] == name) out.push_back(e["params"].dump());
    }
    return out;
  }
  platform::Bounds bounds(const std::shared_ptr<platform::WebView>& view) const {
    return view->group()->contentBounds();
  }
};

}  // namespace

// Preloaded at the start, shown 800 ms after it is asked, once at a time; closed, it reports at
// once and the next showing uses the page loaded after the close.
TEST_F(AdAdaptersTest, HouseInterstitialShowsOnceAndTheNextShowingUsesThePageLoadedAfterTheClose) {
  settings(json::array({{{"type", "interstitial"}, {"service", "vomel"}, {"url", kPages + "interstitial.html"}}}));
  auto& house = app->ads.vomel;
  const auto first = house.preloadedInterstitial();
  ASSERT_TRUE(first);
  app->ads.show("interstitial");
  clock.advance(700);
  EXPECT_FALSE(house.interstitialShown());
  clock.advance(400);
  ASSERT_TRUE(house.interstitialShown());
  EXPECT_EQ(house.view("interstitial"), first);
  EXPECT_EQ(this->house(), std::vector<std::string>{"showed interstitial"});

  house.show("interstitial", json::object());
  clock.advance(1000);
  EXPECT_EQ(this->house(), std::vector<std::string>{"showed interstitial"}) << "a show while shown does nothing";
  EXPECT_EQ(house.view("interstitial"), first);

  testing_support::tapValue(rt, "vomel-interstitial-close");
  EXPECT_FALSE(house.interstitialShown());
  EXPECT_EQ(this->house(), (std::vector<std::string>{"showed interstitial", "closed interstitial"}));
  EXPECT_FALSE(app->ads.showing_ads.count("interstitial"));
  clock.advance(300);
  const auto next = house.preloadedInterstitial();
  ASSERT_TRUE(next);
  EXPECT_NE(next, first);
  EXPECT_TRUE(first->removed());
  app->ads.show("interstitial");
  clock.advance(1100);
  EXPECT_EQ(house.view("interstitial"), next);
  const auto at = bounds(next);
  EXPECT_EQ(std::tuple(at.xMin, at.yMin, at.xMax, at.yMax), std::tuple(20.f, 374.f, 620.f, 874.f))
      << "600 × 500 about (W/2, H/2 + 56)";
}

// Links in the house interstitial: one within the page ("html#") closes it only when it names
// "close"; any other opens the browser and closes it.
TEST_F(AdAdaptersTest, HouseInterstitialLinks) {
  settings(json::array({{{"type", "interstitial"}, {"service", "vomel"}, {"url", kPages + "interstitial.html"}}}));
  struct Case {
    std::string url, kind;
    bool opens, closes;
  };
  for (const Case& c : {Case{kPages + "interstitial.html#close", "link", false, true},
                        Case{"http://store.test/close-sale", "link", true, true},
                        Case{kPages + "interstitial.html#more", "link", false, false},
                        Case{"http://store.test/app", "link", true, true},
                        Case{"http://store.test/app", "other", false, false}}) {
    SCOPED_TRACE(c.url + " " + c.kind);
    app->ads.vomel.show("interstitial", json::object());
    clock.advance(300);
    ASSERT_TRUE(app->ads.vomel.interstitialShown());
    const std::size_t before = trace.str().size();
    app->ads.vomel.view("interstitial")->navigate({c.url, c.kind, 0});
    EXPECT_EQ(traced("open-url " + platform::urlPath(c.url), before), c.opens);
    EXPECT_EQ(app->ads.vomel.interstitialShown(), !c.closes);
    app->ads.vomel.remove("interstitial");
    clock.advance(300);
  }
}

// A web-view banner: a tapped link opens the browser and the placement shows again, a fresh page
// at the same rectangle; links within the page and navigations that are not taps change nothing.
TEST_F(AdAdaptersTest, AWebViewBannerLinkOpensTheBrowserAndReloadsThePlacementInPlace) {
  settings(json::array({{{"type", "footer"}, {"service", "nend"}, {"url", kPages + "banner.html"}}}));
  app->ads.show("footer", {{"x", 0}, {"y", 918}, {"width", 640}, {"height", 100}, {"service", "nend"}});
  const auto first = app->ads.webview.view("footer");
  ASSERT_TRUE(first);
  const auto at = bounds(first);
  EXPECT_EQ(std::tuple(at.xMin, at.yMin, at.xMax, at.yMax), std::tuple(0.f, 918.f, 640.f, 1018.f));
  EXPECT_EQ(analytics("ads-show"), std::vector<std::string>{R"({"type":"footer","url":"banner.html"})"});

  first->navigate({"http://store.test/app?id=3", "link", 0});
  EXPECT_TRUE(traced("open-url /app"));
  EXPECT_EQ(analytics("ads-action"), std::vector<std::string>{R"({"type":"footer","url":"app"})"});
  const auto again = app->ads.webview.view("footer");
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_TRUE(first->removed());
  EXPECT_EQ(again->url(), kPages + "banner.html");
  const auto now = bounds(again);
  EXPECT_EQ(std::tuple(now.xMin, now.yMin, now.xMax, now.yMax), std::tuple(0.f, 918.f, 640.f, 1018.f));

  again->navigate({kPages + "banner.html#top", "link", 0});
  again->navigate({"http://store.test/app", "other", 0});
  EXPECT_EQ(app->ads.webview.view("footer"), again);

  // A tap on the page itself is a link to it.
  testing_support::tapValue(rt, "webview-footer");
  EXPECT_TRUE(traced("open-url /pages/banner.html"));
  EXPECT_NE(app->ads.webview.view("footer"), again);
}

// Routing: a placement the settings give the house ads that is none of their four types shows
// nothing (and is still recorded); with an empty list only the defaults route, so the
// full-screen formats are shown by nobody and a default banner without a page reports "fail".
TEST_F(AdAdaptersTest, HouseAdsServeOnlyTheirTypesAndAnEmptyListLeavesTheDefaults) {
  const std::map<std::string, std::string> defaults{
      {"banner", "nend"}, {"header", "nend"}, {"footer", "nend"}, {"icon", "nend"}, {"wall", "applipromotion"}};
  settings(json::array());
  EXPECT_EQ(app->ads.service, defaults);
  app->ads.show("interstitial");
  app->ads.show("rewardedVideo");
  app->ads.show("footer", {{"x", 0}, {"y", 918}, {"width", 640}, {"height", 100}});
  clock.advance(1000);
  EXPECT_FALSE(app->ads.interstitialCard());
  EXPECT_FALSE(app->ads.videoCard());
  EXPECT_TRUE(rt.webViews.live().empty());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].name, webviewAds::kEvent);
  EXPECT_EQ(heard[1].fields, (json{{"phase", "fail"}, {"response", "fail"}, {"ads_type", "footer"}}));

  settings(json::array({{{"type", "album_footer"}, {"service", "vomel"}, {"url", kPages + "footer.html"}}}));
  heard.clear();
  app->ads.show("album_footer", {{"x", 0}, {"y", 918}, {"width", 640}, {"height", 100}});
  clock.advance(1000);
  EXPECT_TRUE(app->ads.showing_ads.count("album_footer"));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(rt.webViews.live().empty());
}

// `hide` moves every other placement away (a web view and the corner ad off the screen, a banner
// panel out of view) and `display` puts each back where it was. A house wall does the same while
// it shows; after its close it is forgotten.
TEST_F(AdAdaptersTest, HideAndDisplayAndTheHouseWallMoveTheOthersAwayAndBack) {
  settings(json::array({{{"type", "footer"}, {"service", "nend"}, {"url", kPages + "banner.html"}},
                        {{"type", "still_footer"}, {"service", "admob"}},
                        {{"type", "pomkari"}, {"service", "vomel"}, {"url", kPages + "pomkari.html"}},
                        {{"type", "wall"}, {"service", "vomel"}, {"url", kPages + "wall.html"}}}));
  app->ads.show("footer", {{"x", 0}, {"y", 918}, {"width", 640}, {"height", 100}});
  app->ads.show("still_footer", {{"x", 0}, {"y", 0}, {"width", 640}, {"height", 100}});
  app->ads.show("pomkari");
  const auto footer = app->ads.webview.view("footer");
  const auto pomkari = app->ads.vomel.view("pomkari");
  const auto panel = app->ads.panel("still_footer");
  ASSERT_TRUE(footer && pomkari && panel);
  const auto pomkariAt = bounds(pomkari);
  EXPECT_EQ(std::tuple(pomkariAt.xMin, pomkariAt.yMin, pomkariAt.xMax, pomkariAt.yMax), std::tuple(10.f, 115.f, 190.f, 265.f));
  const auto away = [&] { return footer->left() >= 640 && pomkari->left() >= 640 && !panel->isVisible; };
  const auto back = [&] {
    return footer->left() == 0 && footer->top() == 918 && pomkari->left() == 10 && pomkari->top() == 115 && panel->isVisible;
  };

  app->ads.hide("interstitial");
  EXPECT_TRUE(away());
  app->ads.display("interstitial");
  EXPECT_TRUE(back());

  app->ads.show("wall", {{"direction", "bottom"}});
  EXPECT_EQ(house(), (std::vector<std::string>{"showed pomkari", "showed wall"}));
  EXPECT_TRUE(away());
  const auto wall = app->ads.vomel.view("wall");
  ASSERT_TRUE(wall);
  clock.advance(100);
  EXPECT_GT(bounds(wall).yMin, 0) << "sliding in from below";
  clock.advance(150);
  EXPECT_EQ(bounds(wall).yMin, 0);
  wall->navigate({kPages + "wall.html#close", "link", 0});
  clock.advance(100);
  EXPECT_TRUE(away()) << "until it has slid away";
  clock.advance(150);
  EXPECT_EQ(house().back(), "closed wall");
  EXPECT_TRUE(back());
  EXPECT_FALSE(app->ads.showing_ads.count("wall"));
  EXPECT_TRUE(wall->removed());
}

// The wall network's pages show only while the player is inside its wall: a tapped "wall" page
// of its host lets the player in (other navigations do not count on the desktop); an "open" page
// goes to the browser and out again, and so does a load error.
TEST_F(AdAdaptersTest, TheWallNetworksPagesShowOnlyInsideItsWall) {
  app->ads.webview.wallHost = "adnet.test";
  settings(json::array({{{"type", "wall"}, {"service", "nend"}, {"url", "http://adnet.test/wall/index.html"}},
                        {{"type", "icon"}, {"service", "nend"}, {"url", kPages + "icon.html"}}}));
  auto& web = app->ads.webview;
  app->ads.show("wall");
  EXPECT_FALSE(web.view("wall"));
  app->ads.show("icon");
  const auto icon = web.view("icon");
  ASSERT_TRUE(icon);
  const auto at = bounds(icon);
  EXPECT_EQ(std::tuple(at.xMin, at.yMin, at.xMax, at.yMax), std::tuple(0.f, 578.f, 640.f, 698.f)) << "the icon's default";

  icon->navigate({"http://adnet.test/wall/enter", "other", 0});
  EXPECT_FALSE(web.wallFlow());
  icon->navigate({"http://adnet.test/wall/enter", "link", 0});
  EXPECT_TRUE(web.wallFlow());
  EXPECT_FALSE(traced("open-url")) << "a page of the wall network is not the browser's";
  EXPECT_EQ(web.view("icon"), icon);
  app->ads.show("wall");
  const auto wall = web.view("wall");
  ASSERT_TRUE(wall);
  wall->navigate({"http://adnet.test/open/app7", "link", 0});
  EXPECT_TRUE(traced("open-url /open/app7"));
  EXPECT_FALSE(web.wallFlow());
  EXPECT_FALSE(web.view("wall"));
  EXPECT_TRUE(wall->removed());

  icon->navigate({"http://adnet.test/wall/enter", "link", 0});
  app->ads.show("wall");
  ASSERT_TRUE(web.view("wall"));
  web.view("wall")->navigate({"http://adnet.test/wall/p2", "other", 404});
  EXPECT_FALSE(web.wallFlow());
  EXPECT_FALSE(web.view("wall"));
}

// The affiliate panel: a "product" link opens the browser and closes it, a "close" link and the
// close button close it; closing takes 230 ms. The wall and the panel stay through `remove`, but
// no house ad outlives a change of scene.
TEST_F(AdAdaptersTest, TheAffiliatePanelClosesByItsLinksAndButtonAndNoHouseAdOutlivesItsScene) {
  settings(json::array({{{"type", "affiliate"}, {"service", "vomel"}, {"url", kPages + "affiliate.html"}},
                        {{"type", "wall"}, {"service", "vomel"}, {"url", kPages + "wall.html"}}}));
  struct Case {
    std::string link;  // empty: the close button
    bool opens;
  };
  for (const Case& c : {Case{"http://store.test/product/9", true}, Case{kPages + "affiliate.html#close", false}, Case{"", false}}) {
    SCOPED_TRACE(c.link);
    heard.clear();
    app->ads.show("affiliate");
    clock.advance(300);
    const auto view = app->ads.vomel.view("affiliate");
    ASSERT_TRUE(view);
    const auto at = bounds(view);
    EXPECT_EQ(std::tuple(at.xMin, at.yMin, at.xMax, at.yMax), std::tuple(50.f, 150.f, 590.f, 1086.f));
    const std::size_t before = trace.str().size();
    if (c.link.empty()) testing_support::tapValue(rt, "vomel-affiliate-close");
    else view->navigate({c.link, "link", 0});
    EXPECT_EQ(traced("open-url", before), c.opens);
    EXPECT_EQ(house(), std::vector<std::string>{"showed affiliate"}) << "closing";
    clock.advance(250);
    EXPECT_EQ(house(), (std::vector<std::string>{"showed affiliate", "closed affiliate"}));
    EXPECT_TRUE(view->removed());
  }

  app->sceneFlow.makeScene("Controller.a");
  app->ads.show("affiliate");
  app->ads.show("wall");
  clock.advance(300);
  app->ads.remove("wall");
  app->ads.remove("affiliate");
  EXPECT_TRUE(app->ads.vomel.view("wall"));
  EXPECT_TRUE(app->ads.vomel.view("affiliate"));
  app->sceneFlow.changeScene("Controller.a");
  EXPECT_FALSE(app->ads.vomel.view("wall"));
  EXPECT_FALSE(app->ads.vomel.view("affiliate"));
  EXPECT_TRUE(rt.webViews.live().empty());
}

namespace {

struct AdAdaptersOnIosTest : AdAdaptersTest {
  AdAdaptersOnIosTest() : AdAdaptersTest("iPhone OS") {}
};

}  // namespace

// On iOS a banner network's ad shown puts every other placement out of view for 500 ms.
TEST_F(AdAdaptersOnIosTest, ABannerNetworkAdShownMovesTheOthersAwayForHalfASecond) {
  settings(json::array({{{"type", "footer"}, {"service", "nend"}, {"url", kPages + "banner.html"}},
                        {{"type", "charge_footer"}, {"service", "admob"}}}));
  app->ads.show("footer", {{"x", 0}, {"y", 918}, {"width", 640}, {"height", 100}});
  const auto footer = app->ads.webview.view("footer");
  ASSERT_TRUE(footer);
  app->ads.show("charge_footer", {{"x", 0}, {"y", 0}, {"width", 640}, {"height", 100}});
  EXPECT_GE(footer->left(), 640);
  clock.advance(450);
  EXPECT_GE(footer->left(), 640);
  clock.advance(100);
  EXPECT_EQ(std::pair(footer->left(), footer->top()), std::pair(0.f, 918.f));
  EXPECT_TRUE(app->ads.hidden.empty());
}
