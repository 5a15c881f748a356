// The server-described popup: its elements, its actions, one popup at a time, and where the
// account's credentials may go.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/Fixture.hpp"
#include "support/ScriptedServer.hpp"
#include "support/Taps.hpp"

using namespace game;
using testing_support::AppFixture;
using testing_support::ScriptedServer;
using testing_support::serverAsset;
namespace fs = std::filesystem;

namespace {

// The paths in this file are appended straight onto this address, so its trailing slash is needed.
// It also fixes the origin the credential cases are measured against: scheme http, host h, no
// written port.
const std::string kBase = "http://h/side/ternoka/solvane/";

struct RemotePopupTest : AppFixture {
  ScriptedServer server;
  std::ostringstream trace;

  RemotePopupTest() {
    rt.trace.enable(trace);
    server.install(rt);
    server.replies["assets/reward.png"] = {200, serverAsset("reward.png"), 20};
    server.replies["assets/brinelle_icon.png"] = {200, serverAsset("brinelle_icon.png"), 20};
    app->config.urlBase = kBase;
    // The signed-in account gives the request layer something to send. Without it the later checks
    // that "token" and "uid" stay out of a form would pass whatever the code did.
    app->user_model.userInfoData = {{"id", 8}, {"token", "tk"}};
  }
  remote_popup& popup() { return app->remotePopup; }
  // Builds a description and lets it grow to full size.
  void build(const json& description) {
    // The popup takes its description as text, so the JSON is dumped first. The second that
    // follows covers the picture fetches, one frame per element and the growing. Tests that look
    // at the frames in between call ResourceManeger themselves.
    popup().ResourceManeger(description.dump());
    clock.advance(1000);
  }
  // Searches everything traced since the constructor switched the trace on, so a match may come
  // from any earlier step of the same test.
  bool traced(const std::string& line) const { return trace.str().find(line) != std::string::npos; }
  // Dereferences the popup's group without a check, so a test may call this only while the popup
  // has one. The group is gone again once the popup has closed.
  const platform::Group& group() { return *popup().group(); }
};

// Covers x 500 to 580 and y 100 to 180, so a press at (540, 140) lands in its centre. The release
// action is a plain string here, while other cases give a list of action objects; the popup takes
// both forms.
const json kClose = {{"type", "rect"}, {"x", 500}, {"y", 100}, {"width", 80}, {"height", 80}, {"releaseAction", "close"}};

}  // namespace

TEST_F(RemotePopupTest, EachElementIsAddedInListOrderOnePerFrameAndTheGroupShowsAfterTheLast) {
  const json description = {
      {{"type", "text"}, {"str", "おしらせ"}, {"x", 40}, {"y", 60}, {"size", 30}, {"r", 30}, {"g", 37}, {"b", 70}},
      {{"type", "rect"}, {"x", 20}, {"y", 20}},
      {{"type", "image"}, {"normalImage", kBase + "assets/reward.png"}, {"pushedImage", kBase + "assets/brinelle_icon.png"},
       {"x", 100}, {"y", 300}},
      {{"type", "web"}, {"x", 10}, {"y", 10}, {"url", "https://example.org/news"}},
      {{"type", "ads"}},
      {{"type", "id"}, {"id", 3}}};
  popup().ResourceManeger(description.dump());
  ASSERT_TRUE(popup().group());
  // The group exists as soon as the description is read but stays hidden while elements are still
  // being added, so a half-built popup is not seen.
  EXPECT_FALSE(group().isVisible);
  clock.advance(17);
  EXPECT_EQ(group().numChildren(), 1u) << "the text on the first frame";
  clock.advance(200);  // the pictures arrive; the rest follow a frame each
  EXPECT_TRUE(popup().showing());
  // Six elements leave four children, because "ads" and "id" complete without a display object.
  // Children keep the list order, which is why the indexes below can be tied to the description: 0
  // text, 1 rect, 2 image, 3 web.
  ASSERT_EQ(group().numChildren(), 4u) << "text, rect, image, web; nothing for ads and id";

  auto& text = dynamic_cast<platform::Text&>(*group().child(0));
  EXPECT_EQ(text.text(), "おしらせ");
  EXPECT_EQ(text.size(), 30);
  EXPECT_EQ(text.color.r, 30);
  auto& rect = dynamic_cast<platform::Rect&>(*group().child(1));
  EXPECT_EQ(rect.width(), 100) << "rect defaults to 100 × 100, white";
  EXPECT_EQ(rect.height(), 100);
  EXPECT_TRUE(rect.blocksTouches);
  // The bounds are measured only after the growing has ended, since they would come out smaller
  // than W × H while the popup is still scaled down.
  clock.advance(600);
  const auto full = group().child(3)->contentBounds();
  EXPECT_NEAR(full.xMax - full.xMin, app->config.W, 1) << "a web element without a size covers the content";
  EXPECT_NEAR(full.yMax - full.yMin, app->config.H, 1);
}

TEST_F(RemotePopupTest, OneTextAloneShowsOnTheSecondFrameAndStaysWithoutAWayToClose) {
  popup().ResourceManeger(json::array({{{"type", "text"}, {"str", "x"}}}).dump());
  // The first frame adds the only element and the second finds the list finished and shows the
  // group. That is the shortest way from description to popup.
  clock.advance(17);
  EXPECT_FALSE(popup().showing());
  clock.advance(17);
  EXPECT_TRUE(popup().showing());
  clock.advance(60000);
  EXPECT_TRUE(popup().showing());
}

TEST_F(RemotePopupTest, NothingIsShownForADescriptionThatIsNotAListOrForAPictureThatCannotBeFetched) {
  // The five texts fail in different ways: no text, an object instead of a list, a list with
  // nothing in it, text that does not parse, and a list whose entries are not objects.
  for (const std::string text : {"", "{}", "[]", "not json", "[1, 2]"}) {
    popup().ResourceManeger(text);
    clock.advance(100);
    EXPECT_FALSE(popup().showing()) << text;
  }
  // No reply is scripted for this picture. The close button beside it is a valid element, so the
  // check also shows that one failed picture drops the whole popup rather than just itself.
  build({{{"type", "image"}, {"normalImage", kBase + "assets/missing.png"}}, kClose});
  clock.advance(10000);
  EXPECT_FALSE(popup().busy()) << "a failed picture drops the popup, so the next one may show";
  build({{{"type", "text"}, {"str", "次"}}});
  EXPECT_TRUE(popup().showing());
}

TEST_F(RemotePopupTest, ClosingShrinksThePopupAwayAndBringsThePlacementsBackButTheActionsThatRemoveItDoNot) {
  struct Case {
    const char* what;
    json element;
    bool adsBack;
  };
  const json close = kClose;
  const json image = {{"type", "image"}, {"normalImage", kBase + "assets/reward.png"}, {"x", 500}, {"y", 100},
                      {"releaseAction", "close"}};
  const json closeAll = {{"type", "rect"}, {"x", 500}, {"y", 100}, {"width", 80}, {"height", 80},
                         {"releaseAction", json::array({{{"action", "closeAll"}}})}};
  // The list runs in order and "returnTrue" does not end it, so "closeGroup" behind it still
  // removes the popup.
  const json closeGroup = {{"type", "rect"}, {"x", 500}, {"y", 100}, {"width", 80}, {"height", 80},
                           {"releaseAction", json::array({{{"action", "returnTrue"}}, {{"action", "closeGroup"}}})}};
  for (const Case& c : {Case{"rect close", close, true}, Case{"image close", image, true},
                        Case{"closeAll", closeAll, false}, Case{"closeGroup", closeGroup, false}}) {
    SCOPED_TRACE(c.what);
    // Both ad tables are set anew each round, because the two removing actions leave "banner" in
    // the hidden set and the next round would otherwise start with it there.
    app->ads.showing_ads = {{"banner", json::object()}};
    app->ads.hidden.clear();
    // The web element is given a size because without one it would cover the whole content,
    // including the spot pressed below.
    build({{{"type", "web"}, {"width", 200}, {"height", 200}, {"url", "https://example.org/"}}, c.element});
    ASSERT_TRUE(popup().showing());
    EXPECT_EQ(app->ads.hidden.count("banner"), 1u) << "placements leave while it shows";
    testing_support::press(rt, 540, 140);
    // Checked before the clock moves: "close" brings the placements back at the press itself, not
    // at the end of the shrinking. For closeAll and closeGroup the hidden set must still hold
    // "banner".
    EXPECT_EQ(app->ads.hidden.empty(), c.adsBack);
    clock.advance(250);
    EXPECT_FALSE(popup().busy());
    EXPECT_FALSE(popup().group());
  }
}

TEST_F(RemotePopupTest, APressedPictureShowsOverTheNormalOneFor300Ms) {
  build({{{"type", "image"}, {"normalImage", kBase + "assets/reward.png"},
          {"pushedImage", kBase + "assets/brinelle_icon.png"}, {"x", 100}, {"y", 100}}});
  // A picture with a pushed version is a group of two: child 0 is the normal picture and child 1
  // the pushed one on top, hidden until a press.
  auto& holder = dynamic_cast<platform::Group&>(*group().child(0));
  ASSERT_EQ(holder.numChildren(), 2u);
  EXPECT_FALSE(holder.child(1)->isVisible);
  rt.pointerDown(120, 120);
  EXPECT_TRUE(holder.child(1)->isVisible);
  // The finger is still down here, so it is the 300 ms timer that hides the pushed picture and not
  // the release, which comes only afterwards.
  clock.advance(320);
  EXPECT_FALSE(holder.child(1)->isVisible);
  rt.pointerUp(120, 120);
}

TEST_F(RemotePopupTest, OpenSchemeOpensOnlyWebAddressesAndUnknownTypesAndActionsAreSkipped) {
  // One tap runs all three actions. The unknown one comes first, to show that skipping it does not
  // stop the rest, and the file address is refused while the https one opens.
  const json tap = json::array({{{"action", "tw_follow"}},
                                {{"action", "openScheme"}, {"parameter", {{"url", "https://example.org/page"}}}},
                                {{"action", "openScheme"}, {"parameter", {{"url", "file:///etc/passwd"}}}}});
  build({{{"type", "userimage"}},
         {{"type", "action"}, {"action", "res_popup"}},
         {{"type", "rect"}, {"x", 0}, {"y", 0}, {"width", 100}, {"height", 100}, {"releaseAction", tap}}});
  ASSERT_TRUE(popup().showing()) << "what is not supported is skipped, the rest shows";
  EXPECT_EQ(group().numChildren(), 1u);
  testing_support::press(rt, 50, 50);
  EXPECT_TRUE(traced("open-url /page"));
  EXPECT_TRUE(traced("open-url refused"));
  EXPECT_TRUE(popup().showing());
}

TEST_F(RemotePopupTest, CloseWebTakesTheWebPagesAwayAndTheAvatarFolderIsEmptiedWhenRead) {
  fs::create_directories(documents() / "avatar");
  std::ofstream(documents() / "avatar" / "1.png") << "x";
  // The order matters: the web page must stand before "closeWeb" for there to be something to take
  // away, and the text after it shows that the list goes on. One child is left of four elements.
  build({{{"type", "avatar"}},
         {{"type", "web"}, {"width", 200}, {"height", 200}, {"url", "https://example.org/"}},
         {{"type", "action"}, {"action", "closeWeb"}},
         {{"type", "text"}, {"str", "残る"}}});
  EXPECT_FALSE(fs::exists(documents() / "avatar" / "1.png"));
  ASSERT_TRUE(popup().showing());
  ASSERT_EQ(group().numChildren(), 1u);
  EXPECT_EQ(dynamic_cast<platform::Text&>(*group().child(0)).text(), "残る");
}

TEST_F(RemotePopupTest, ASecondPopupWhileOneIsUnderWayIsDropped) {
  server.answer("popup/a.php", json::array({{{"type", "text"}, {"str", "A"}}}));
  server.answer("popup/b.php", json::array({{{"type", "text"}, {"str", "B"}}}));
  popup().showRemotePopup(kBase + "popup/a.php");
  // This call comes before the first answer, and the one further down while popup A is showing.
  // Both are dropped without a request being sent, so b.php must not appear in the server's log at
  // all.
  popup().showRemotePopup(kBase + "popup/b.php");
  clock.advance(1000);
  popup().showRemotePopup(kBase + "popup/b.php");
  clock.advance(1000);
  EXPECT_TRUE(server.to("popup/b.php").empty());
  ASSERT_EQ(server.to("popup/a.php").size(), 1u);
  const auto form = server.to("popup/a.php")[0].form;
  EXPECT_EQ(form.at("width"), std::to_string(static_cast<int>(app->config.W)));
  EXPECT_EQ(form.at("platform"), rt.device().platformName);
  // The address lies on the server's own origin and an account is set, yet the request for a
  // description carries no token. Only the device's details go with it.
  EXPECT_EQ(form.count("token"), 0u);
  EXPECT_EQ(dynamic_cast<platform::Text&>(*group().child(0)).text(), "A");
}

TEST_F(RemotePopupTest, AnAnswerOfTheRequestLayerCarryingAnAddressShowsThePopup) {
  server.answer("user/set_story.php", {{"result", "success"}, {"remote_popup", kBase + "popup/a.php"}});
  server.answer("popup/a.php", json::array({{{"type", "text"}, {"str", "A"}}, kClose}));
  // The caller's callback does nothing, so it is the request layer that sees "remote_popup" in the
  // answer and opens the popup. The time allowed below covers two requests and the growing.
  app->fnetwork.request(kBase + "user/set_story.php", "POST", [](const Event&) {}, json::object());
  clock.advance(1500);
  ASSERT_TRUE(popup().showing());
  testing_support::tapValue(rt, "close");
  clock.advance(300);
  EXPECT_FALSE(popup().busy());
}

TEST_F(RemotePopupTest, ARequestCarriesTheAccountOnlyToTheServersOwnOrigin) {
  struct Case {
    std::string url;
    bool credentials;
  };
  for (const Case& c : {Case{kBase + "popup/ok.php", true}, Case{"HTTP://H:80/side/ternoka/solvane/popup/ok.php", true},
                        Case{"https://h/side/ternoka/solvane/popup/ok.php", false},
                        Case{"http://h:8080/side/ternoka/solvane/popup/ok.php", false},
                        Case{"http://evil.example/side/ternoka/solvane/popup/ok.php", false},
                        Case{"http://h@evil.example/side/ternoka/solvane/popup/ok.php", false},
                        Case{"http://h.evil.example/side/ternoka/solvane/popup/ok.php", false}}) {
    SCOPED_TRACE(c.url);
    // The log is emptied each round because all seven addresses end in the same path, and the
    // check below expects exactly one request.
    server.requests.clear();
    server.answer("popup/ok.php", {{"result", "success"}});
    build({{{"type", "url"}, {"url", c.url}, {"method", "POST"},
            {"params", json::array({{{"key", "campaign"}, {"value", 7}}})}, {"endAction", "close"}},
           {{"type", "text"}, {"str", "x"}}});
    clock.advance(500);
    const auto sent = server.to("popup/ok.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].form.at("campaign"), "7");
    // A foreign origin still gets the request and its own parameters, with the number 7 sent as
    // the text "7". Only the account's two fields are held back.
    EXPECT_EQ(sent[0].form.count("token"), c.credentials ? 1u : 0u);
    EXPECT_EQ(sent[0].form.count("uid"), c.credentials ? 1u : 0u);
    EXPECT_FALSE(popup().busy()) << "endAction close closes it when the answer arrives";
  }
}
