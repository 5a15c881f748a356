// The desktop's web view: what it reads of a page, where its links lead, and the navigations it
// reports (taps, a failed load, the script driver's command).
#include <gtest/gtest.h>

#include "platform/ScriptDriver.hpp"
#include "support/Fixture.hpp"
#include "support/Taps.hpp"

using namespace platform;
using testing_support::RuntimeFixture;

// The base page has a folder path, a query and a fragment, so each form of link shows what it
// replaces: "#close" only the fragment, "?y=2" the query and the fragment, "next.html" all after
// the last slash. "../../store.php" climbs from /side/ads/pages/ to /side/. An empty result means
// there is no address to follow.
TEST(WebViewPage, LinksResolveAgainstThePageAndOnlyWebAddressesAreKept) {
  const std::string page = "http://h:8080/side/ads/pages/wall.html?x=1#top";
  struct Case {
    const char* href;
    std::string resolved;
  } cases[] = {
      {"../../store.php?from=wall", "http://h:8080/side/store.php?from=wall"},
      {"#close", "http://h:8080/side/ads/pages/wall.html?x=1#close"},
      {"?y=2", "http://h:8080/side/ads/pages/wall.html?y=2"},
      {"/top/./a/../b.html", "http://h:8080/top/b.html"},
      {"next.html", "http://h:8080/side/ads/pages/next.html"},
      {"//cdn.test/x.png", "http://cdn.test/x.png"},
      {"https://store.test/app", "https://store.test/app"},
      {"javascript:alert(1)", ""},
      {"mailto:a@b.c", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveLink(page, c.href), c.resolved) << c.href;
  EXPECT_EQ(resolveLink("file:///etc/passwd", "a.html"), "") << "nothing resolves against a page that is not on the web";
  // The host comes back in lower case, without the user, the password or the port.
  EXPECT_EQ(hostOf("https://user:pw@Store.Test:443/a"), "store.test");
  EXPECT_EQ(hostOf("no address"), "");
}

TEST(WebViewPage, TheTitleAndTheLinksAreReadFromThePage) {
  // The markup varies on purpose: an upper-case tag, a line break inside the title, and href in
  // double quotes, in single quotes and without quotes. Of the four a elements two count as links,
  // since one has no href and one resolves to nothing; abbr must not pass for an a.
  const PageSummary page = summarisePage(R"(<!doctype html><html><head><TITLE> 春の
      花束 &amp; 手紙 </TITLE></head><body>
      <a class="b" href="../../store.php?product=1&amp;x=2"><b>くわしく</b> 見る</a>
      <a href='#close'>とじる</a> <a name="anchor">no href</a> <a href=javascript:void(0)>x</a>
      <abbr href="nope">not a link</abbr></body></html>)",
                                         "http://h/ads/pages/affiliate.html");
  // A run of white space becomes one space, the ends are trimmed and &amp; is decoded.
  EXPECT_EQ(page.title, "春の 花束 & 手紙");
  ASSERT_EQ(page.links.size(), 2u);
  // The address is decoded before it is resolved, so &amp; ends up as a plain & in the query.
  EXPECT_EQ(page.links[0].url, "http://h/store.php?product=1&x=2");
  EXPECT_EQ(page.links[0].text, "くわしく 見る");
  EXPECT_EQ(page.links[1].url, "http://h/ads/pages/affiliate.html#close");
  EXPECT_EQ(summarisePage("<title>never closed", "http://h/").title, "");
}

namespace {

// Every view made here reports into the one list heard, in order of arrival, so a test tells views
// apart by their addresses.
struct WebViewTest : RuntimeFixture {
  std::vector<Navigation> heard;
  Connections held;
  // The listener is attached before load, so a navigation reported during the load is heard too.
  // All views share the tag "page".
  std::shared_ptr<WebView> make(bool fetch, const std::string& url) {
    auto view = rt.webViews.create(nullptr, 40, 100, 560, 400, {"page", fetch});
    held += view->addNavigationListener([this](const Navigation& n) { heard.push_back(n); });
    view->load(url);
    return view;
  }
  // Gives every later request the same answer; a negative status stands for a failed transport.
  void answer(int status, std::string body) {
    rt.setHttp(std::make_unique<ScriptedTransport>([status, body](const HttpRequest&) {
      HttpResponse r;
      r.status = status;
      r.body = body;
      r.isError = status < 0;
      return std::pair{r, 20.0};
    }));
  }
};

}  // namespace

// A page fetched shows its title and its links as buttons; a tap on a button follows that link
// and a tap elsewhere on the panel the first one. Not fetched, the panel leads to its own address.
TEST_F(WebViewTest, TapsAreLinkNavigations) {
  answer(200, R"(<title>おすすめ</title><a href="../store.php">ストア</a><a href="#close">とじる</a>)");
  auto view = make(true, "http://h/ads/wall.html");
  EXPECT_EQ(view->title(), "h") << "the host until the page comes";
  clock.advance(100);
  EXPECT_EQ(view->title(), "おすすめ");
  // The second link is tapped first, so heard[0] is #close; the press at (320, 150) lands on the
  // panel beside the buttons and follows the first link.
  testing_support::tapValue(rt, "webview-page-link2");
  testing_support::press(rt, 320, 150);
  // This view carries the tag of the one before, and the tap on the tag reaches the newer. Its
  // title shows only the host, while the navigation keeps the whole address with its query.
  auto own = make(false, "http://other.test/a.html?session=secret");
  EXPECT_EQ(own->title(), "other.test");
  testing_support::tapValue(rt, "webview-page");
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].url, "http://h/ads/wall.html#close");
  EXPECT_EQ(heard[1].url, "http://h/store.php");
  EXPECT_EQ(heard[2].url, "http://other.test/a.html?session=secret");
  for (const auto& n : heard) EXPECT_EQ(std::pair(n.kind, n.error), std::pair(std::string("link"), 0));
}

// A page that cannot be fetched is a navigation of kind "other" with its error; a view taken
// away reports nothing more, and the script driver reaches the newest view of a tag.
TEST_F(WebViewTest, AFailedLoadIsReportedAndTheScriptDriverNavigates) {
  answer(404, "missing");
  auto view = make(true, "http://h/gone.html");
  // The answer is handled only as the clock moves, so without this step nothing would have been
  // heard.
  clock.advance(100);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(std::tuple(heard[0].url, heard[0].kind, heard[0].error), std::tuple(std::string("http://h/gone.html"), std::string("other"), 404));

  heard.clear();
  // Ties the driver's time to the fixture's clock, so a script that waits moves the same time as
  // the web views.
  struct Host : ScriptHost {
    Headless& clock;
    explicit Host(Headless& c) : clock(c) {}
    void advance(double ms) override { clock.advance(ms); }
    bool screenshot(const std::filesystem::path&) override { return false; }
  } host(clock);
  ScriptDriver driver(rt, host);
  // The first command names neither kind nor error and is heard as link with 0. load and run
  // return something that tests true when they fail.
  ASSERT_FALSE(driver.load("webview-navigate page http://h/wall.html#close\n"
                           "webview-navigate page http://h/x other 500\n"));
  EXPECT_FALSE(driver.run());
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(std::tuple(heard[0].url, heard[0].kind, heard[0].error), std::tuple(std::string("http://h/wall.html#close"), std::string("link"), 0));
  EXPECT_EQ(std::tuple(heard[1].url, heard[1].kind, heard[1].error), std::tuple(std::string("http://h/x"), std::string("other"), 500));

  view->remove();
  view->navigate({"http://h/after", "link", 0});
  EXPECT_EQ(heard.size(), 2u);
  ScriptDriver gone(rt, host);
  // The script itself is well formed, so load accepts it; the missing view shows only when the
  // command runs.
  ASSERT_FALSE(gone.load("webview-navigate page http://h/y\n"));
  EXPECT_TRUE(gone.run()) << "no web view tagged page";
  // With a view present again, the failure below can only come from the kind.
  auto fresh = make(false, "http://h/f");
  ScriptDriver sideways(rt, host);
  ASSERT_FALSE(sideways.load("webview-navigate page http://h/y sideways\n"));
  EXPECT_TRUE(sideways.run()) << "the kind is link or other";
  EXPECT_EQ(heard.size(), 2u);
}
