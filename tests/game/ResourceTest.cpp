// The resource list at start: files fetched once into the documents directory, one element
// completed a frame in list order, and the start scene going on when the list is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "Controller/start.hpp"
#include "support/Fixture.hpp"

using namespace game;
using testing_support::AppFixture;
namespace fs = std::filesystem;

namespace {

struct ResourceTest : AppFixture {
  std::vector<std::string> fetched;        // addresses asked for, in order
  std::map<std::string, int> status;       // by address ending; 200 when not named
  std::vector<Event> events;
  Listener listener = makeListener([this](const Event& e) { events.push_back(e); });

  ResourceTest() {
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      fetched.push_back(r.url);
      platform::HttpResponse a;
      a.isError = false;
      a.status = 200;
      for (const auto& [end, code] : status)
        if (r.url.ends_with(end)) a.status = code;
      a.body = r.url.ends_with(".png") ? "PNG:" + r.url : "[]";
      return std::pair{a, 20.0};
    }));
    app->imageManager.addEventListener(listener);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.name);
    return out;
  }
  bool inPerson(const std::string& name) const { return fs::exists(documents() / "person" / name); }
};

constexpr const char* kLoading = "imageManager-ResourceManager-finish-loading";
constexpr const char* kFinish = "imageManager-ResourceManager-finish";

}  // namespace

TEST_F(ResourceTest, OneElementAFrameThenTheResultRecord) {
  auto run = app->imageManager.make();
  run->ResourceManager(R"([{"type":"colorScheme","name":"accent","g":10}])", 7, 42);
  EXPECT_TRUE(events.empty());
  clock.frame();
  ASSERT_EQ(names(), std::vector<std::string>{kLoading});
  EXPECT_EQ(events[0]["count"], 2);
  EXPECT_EQ(events[0]["countNum"], 1);
  clock.frame();
  ASSERT_EQ(names(), (std::vector<std::string>{kLoading, kFinish}));
  EXPECT_EQ(events[1]["id"], 7);
  EXPECT_EQ(events[1]["uid"], 42);
  EXPECT_EQ(json::parse(events[1].text("response")), json::parse(R"({"accent":{"r":255,"g":10,"b":255}})"));
  clock.advance(100);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(ResourceTest, FilesAlreadyThereAndElementsWithoutFilesFetchNothing) {
  fs::create_directories(documents() / "person");
  for (const char* n : {"1.png", "2.png"}) std::ofstream(documents() / "person" / n) << "x";
  auto run = app->imageManager.make();
  run->ResourceManager(R"([{"type":"documentsImage","base_url":"http://h/a/","num":2,"subDir":"person"},
                          {"type":"image","name":"frontGoods","image_url":0,"x":3},
                          {"type":"image","name":"headGoods"},
                          {"type":"id","id":5},{"type":"action","action":"x"}])");
  for (int i = 0; i < 6; ++i) clock.frame();
  EXPECT_TRUE(fetched.empty());
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[4]["count"], 6);
  const json result = json::parse(events[5].text("response"));
  EXPECT_EQ(result["frontGoodses"].size(), 1u);
  EXPECT_EQ(result["frontGoodses"][0]["x"], 3);
  EXPECT_EQ(result["frontGoodses"][0]["frameIndex"], 1);
  EXPECT_EQ(result["headGoodses"].size(), 1u);
}

TEST_F(ResourceTest, AWaitingElementHoldsBackTheRestAndAFailedFileStopsTheList) {
  status["/2.png"] = 404;
  auto run = app->imageManager.make();
  run->ResourceManager(R"([{"type":"image","name":"body","image_url":"http://h/x/b.png","pushed_url":"http://h/x/p.png"},
                          {"type":"id","id":1},
                          {"type":"documentsImage","base_url":"http://h/a/","num":2,"subDir":"person","pushed_url":"y"}])");
  clock.frame();
  EXPECT_TRUE(events.empty()) << "the first element waits for both its files";
  clock.advance(100);
  EXPECT_TRUE(fs::exists(documents() / "avatar" / "b.png"));
  EXPECT_TRUE(fs::exists(documents() / "avatar" / "p.png"));
  ASSERT_EQ(events.size(), 2u);
  // The series needs two files; its second answered 404 and was not kept.
  clock.advance(1000);
  EXPECT_TRUE(inPerson("1.png"));
  EXPECT_FALSE(inPerson("2.png"));
  EXPECT_EQ(names(), (std::vector<std::string>{kLoading, kLoading}));
}

TEST_F(ResourceTest, OneDownloadForTwoCallersAndNoneForOtherAddressesOrUnsafeNames) {
  int called = 0;
  for (int i = 0; i < 2; ++i) app->lib.checkDownload2("http://h/a/3.png", [&] { ++called; }, "person");
  app->lib.checkDownload2("https://h/a/4.png", [&] { ++called; }, "person");
  app->lib.checkDownload2("local.png", [&] { ++called; }, "person");
  app->lib.checkDownload2("http://h/a/..", [&] { ++called; }, "person");
  EXPECT_EQ(called, 3) << "addresses that are not fetched, and a refused name, answer at once";
  clock.advance(40);
  EXPECT_EQ(called, 5);
  EXPECT_EQ(fetched, std::vector<std::string>{"http://h/a/3.png"});
  EXPECT_TRUE(inPerson("3.png"));
  EXPECT_EQ(std::count_if(fs::directory_iterator(documents()), fs::directory_iterator(), [](auto&) { return true; }), 1);
}

TEST_F(ResourceTest, TheStartSceneFetchesThePortraitsBeforeTheRecordAndTheAccount) {
  app->config.urlBase = "http://h/side/ternoka/solvane/";
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
    fetched.push_back(r.url.substr(r.url.find("solvane/") + 8));
    platform::HttpResponse a;
    a.isError = false;
    a.status = 200;
    a.body = r.url.ends_with("res.php") ? R"([{"type":"documentsImage","base_url":"http://h/side/ternoka/solvane/assets/","num":2,"subDir":"person"}])"
             : r.url.ends_with(".png")  ? "PNG"
                                        : "{}";
    return std::pair{a, r.url.ends_with(".png") ? 200.0 : 20.0};
  }));
  app->run();
  clock.advance(100);
  EXPECT_FALSE(inPerson("1.png"));
  EXPECT_FALSE(fs::exists(documents() / "playerInfo.txt")) << "the record waits for the list";
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "user/register.php"), 0);
  clock.advance(300);
  EXPECT_TRUE(inPerson("2.png"));
  EXPECT_TRUE(fs::exists(documents() / "playerInfo.txt"));
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "user/register.php"), 1);
  EXPECT_EQ(fetched.front(), "assets/res.php");
}

TEST_F(ResourceTest, TheStartSceneGoesOnWithoutAFileThatNeverComes) {
  app->config.urlBase = "http://h/side/ternoka/solvane/";
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
    fetched.push_back(r.url);
    platform::HttpResponse a;
    a.isError = false;
    a.status = r.url.ends_with(".png") ? 404 : 200;
    a.body = r.url.ends_with("res.php") ? R"([{"type":"documentsImage","base_url":"http://h/p/","num":1,"subDir":"person"}])" : "{}";
    return std::pair{a, 20.0};
  }));
  app->run();
  clock.advance(start::kStallMs - 100);
  EXPECT_FALSE(fs::exists(documents() / "playerInfo.txt"));
  EXPECT_TRUE(app->lib.modalShowing());
  clock.advance(200);
  EXPECT_TRUE(fs::exists(documents() / "playerInfo.txt"));
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "http://h/side/ternoka/solvane/user/register.php"), 1);
}

TEST_F(ResourceTest, AResourceListThatCannotBeFetchedIsAskedForAgainAfterTheAlert) {
  status["res.php"] = 500;
  app->run();
  clock.advance(70000);
  ASSERT_EQ(rt.native.topAlertTitle(), "通信エラー");
  EXPECT_FALSE(fs::exists(documents() / "playerInfo.txt"));
  status.clear();
  rt.native.answerAlert(1);
  clock.advance(100);
  EXPECT_TRUE(fs::exists(documents() / "playerInfo.txt")) << "an empty list goes on at once";
}
