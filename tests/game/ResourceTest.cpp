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

// Each test lists what the transport should answer, starts a run and then reads three records: the
// addresses fetched, the events sent and the files left in the documents directory.
struct ResourceTest : AppFixture {
  std::vector<std::string> fetched;        // addresses asked for, in order
  std::map<std::string, int> status;       // by address ending; 200 when not named, -1 a transport failure
  std::vector<Event> events;
  Listener listener = makeListener([this](const Event& e) { events.push_back(e); });

  ResourceTest() {
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      fetched.push_back(r.url);
      platform::HttpResponse a;
      a.isError = false;
      a.status = 200;
      // Endings are tried in the map's order and a later match overwrites an earlier one, so a
      // test should not name two endings that fit the same address.
      for (const auto& [end, code] : status)
        if (r.url.ends_with(end)) a.status = code;
      // A negative status stands for a failure below HTTP, which the request layer tries again. A
      // 404 is an answer like any other and is not an error in this sense.
      a.isError = a.status < 0;
      // Addresses other than pictures answer with an empty JSON list, so a resource list fetched
      // through this transport is valid and has nothing to do.
      a.body = r.url.ends_with(".png") ? "PNG:" + r.url : "[]";
      return std::pair{a, 20.0};
    }));
    // Tests start their runs on objects made by make(), but the events arrive at
    // app->imageManager, so one listener there hears them all.
    app->imageManager.addEventListener(listener);
  }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.name);
    return out;
  }
  bool inPerson(const std::string& name) const { return fs::exists(documents() / "person" / name); }
  // The lines the run of `list` writes on the debug output in `ms`.
  std::string debugOf(const std::string& list, double ms) {
    testing::internal::CaptureStderr();
    auto run = app->imageManager.make();
    run->ResourceManager(list);
    clock.advance(ms);
    return testing::internal::GetCapturedStderr();
  }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The finish name is a prefix of the loading name, so the two can be told apart only by comparing
// whole strings, as the tests do.
constexpr const char* kLoading = "imageManager-ResourceManager-finish-loading";
constexpr const char* kFinish = "imageManager-ResourceManager-finish";

}  // namespace

TEST_F(ResourceTest, OneElementAFrameThenTheResultRecord) {
  auto run = app->imageManager.make();
  run->ResourceManager(R"([{"type":"colorScheme","name":"accent","g":10}])", 7, 42);
  // Nothing is sent during the call itself; the first element completes on the next frame, so a
  // caller still has time to add a listener.
  EXPECT_TRUE(events.empty());
  clock.frame();
  ASSERT_EQ(names(), std::vector<std::string>{kLoading});
  // "count" is the number of completed elements plus one, so it reads 2 after the first, while
  // "countNum" is the length of the list, here 1.
  EXPECT_EQ(events[0]["count"], 2);
  EXPECT_EQ(events[0]["countNum"], 1);
  clock.frame();
  ASSERT_EQ(names(), (std::vector<std::string>{kLoading, kFinish}));
  EXPECT_EQ(events[1]["id"], 7);
  EXPECT_EQ(events[1]["uid"], 42);
  // The element gives only "g", so the two colours left out come back as 255. The response is text
  // holding JSON and has to be parsed before it is compared.
  EXPECT_EQ(json::parse(events[1].text("response")), json::parse(R"({"accent":{"r":255,"g":10,"b":255}})"));
  clock.advance(100);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(ResourceTest, FilesAlreadyThereAndElementsWithoutFilesFetchNothing) {
  fs::create_directories(documents() / "person");
  // Both files of the series are put in place beforehand, so a fetch would mean that the check for
  // existing files was skipped.
  for (const char* n : {"1.png", "2.png"}) std::ofstream(documents() / "person" / n) << "x";
  auto run = app->imageManager.make();
  run->ResourceManager(R"([{"type":"documentsImage","base_url":"http://h/a/","num":2,"subDir":"person"},
                          {"type":"image","name":"frontGoods","image_url":0,"x":3},
                          {"type":"image","name":"headGoods"},
                          {"type":"id","id":5},{"type":"action","action":"x"}])");
  // Five elements take a frame each and the sixth frame brings the result record, which makes six
  // events in all.
  for (int i = 0; i < 6; ++i) clock.frame();
  EXPECT_TRUE(fetched.empty());
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[4]["count"], 6);
  const json result = json::parse(events[5].text("response"));
  // Elements named "frontGoods" are gathered in a list under the name with "es" added. Their own
  // fields are kept, and a frameIndex of 1 is filled in where the element gives none.
  EXPECT_EQ(result["frontGoodses"].size(), 1u);
  EXPECT_EQ(result["frontGoodses"][0]["x"], 3);
  EXPECT_EQ(result["frontGoodses"][0]["frameIndex"], 1);
  EXPECT_EQ(result["headGoodses"].size(), 1u);
}

TEST_F(ResourceTest, AWaitingElementHoldsBackTheRestAndAFailedFileCompletesInItsTurn) {
  status["/2.png"] = 404;
  auto run = app->imageManager.make();
  // The "id" element needs no file, yet it must wait behind the picture because elements complete
  // in list order. Files of an image element land in "avatar" under the last part of their
  // address, those of a series in its "subDir".
  run->ResourceManager(R"([{"type":"image","name":"body","image_url":"http://h/x/b.png","pushed_url":"http://h/x/p.png"},
                          {"type":"id","id":1},
                          {"type":"documentsImage","base_url":"http://h/a/","num":2,"subDir":"person","pushed_url":"y"}])");
  clock.frame();
  EXPECT_TRUE(events.empty()) << "the first element waits for both its files";
  clock.advance(100);
  EXPECT_TRUE(fs::exists(documents() / "avatar" / "b.png"));
  EXPECT_TRUE(fs::exists(documents() / "avatar" / "p.png"));
  // The series needs two files; its second answered 404, was not kept, and holds nothing back.
  EXPECT_TRUE(inPerson("1.png"));
  EXPECT_FALSE(inPerson("2.png"));
  EXPECT_EQ(names(), (std::vector<std::string>{kLoading, kLoading, kLoading, kFinish}));
}

TEST_F(ResourceTest, AnElementTheListGetsWrongCompletesInItsTurnWithOneDebugLine) {
  status["gone.png"] = 404;
  status["down.png"] = -1;
  struct Case {
    const char* element;
    std::size_t fetches;
  };
  // The first seven elements are refused before anything is fetched: unknown type, not an object,
  // fields of the wrong type, no address, a file name of "..", a folder outside the documents, and
  // no folder. A 404 is final after one fetch, while a transport failure is tried eight times.
  const Case cases[] = {
      {R"({"type":"sprite"})", 0},
      {R"(5)", 0},
      {R"({"type":5,"name":7,"image_url":[1]})", 0},
      {R"({"type":"image","name":"body"})", 0},
      {R"({"type":"image","name":"body","image_url":"http://h/x/.."})", 0},
      {R"({"type":"documentsImage","base_url":"http://h/a/","num":2,"subDir":"../up"})", 0},
      {R"({"type":"documentsImage","base_url":"http://h/a/","num":2})", 0},
      {R"({"type":"image","name":"body","image_url":"http://h/x/gone.png"})", 1},
      {R"({"type":"image","name":"body","image_url":"http://h/x/down.png"})", 8},  // the request layer's tries
  };
  for (const auto& [element, fetches] : cases) {
    events.clear();
    fetched.clear();
    // A valid colour element follows each wrong one, so its entry in the response shows that the
    // run went on past the mistake.
    const std::string list = std::string("[") + element + R"(,{"type":"colorScheme","name":"after"}])";
    const std::string debug = debugOf(list, 10000);
    EXPECT_EQ(occurrences(debug, "imageManager: element"), 1u) << element << "\n" << debug;
    // Elements are numbered from 1 in the debug output, so the wrong one at the head of the list
    // is element 1.
    EXPECT_NE(debug.find("imageManager: element\t1\t"), std::string::npos) << element;
    ASSERT_EQ(names(), (std::vector<std::string>{kLoading, kLoading, kFinish})) << element;
    EXPECT_TRUE(json::parse(events[2].text("response")).contains("after")) << element;
    EXPECT_EQ(fetched.size(), fetches) << element;
  }
  // Looks through the whole test directory, not only the documents, so that a file written under a
  // name with ".." would be found wherever it went.
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".."), std::string::npos) << entry.path();
  EXPECT_FALSE(fs::exists(documents() / "1.png")) << "a series names its folder";
}

TEST_F(ResourceTest, CountsAndNamesFromTheServerNeverThrowOrRunAway) {
  // The first element is named like the list that the second one creates. The entry stored under
  // that key is replaced by the list, which then holds just the second element.
  json list = json::parse(R"([{"type":"image","name":"frontGoodses","image_url":0},
                              {"type":"image","name":"frontGoods","image_url":0,"x":"left"}])");
  // The counts are the largest int, a number far beyond int, a number written as text, and 400.
  // All four are cut, so the text is read as a number and the limit of one series lies below 400.
  // Putting the count into the address keeps the four series from sharing files.
  for (const json& num : {json(2147483647), json(1e300), json("5000"), json(400)})
    list.push_back(
        {{"type", "documentsImage"}, {"base_url", "http://h/" + num.dump() + "/"}, {"num", num}, {"subDir", "person"}});
  while (list.size() < imageManager::kMaxElements + 100) list.push_back({{"type", "id"}});
  const std::string debug = debugOf(list.dump(), 20000);
  EXPECT_EQ(occurrences(debug, "files cut to"), 4u);
  EXPECT_EQ(occurrences(debug, "elements cut to"), 1u);
  EXPECT_EQ(fetched.size(), imageManager::kMaxFiles);
  // Element 6 is the last of the four series, after the two images. The ones before it have used
  // up the list's file limit, so it completes with a debug line instead of more fetches.
  EXPECT_NE(debug.find("imageManager: element\t6\tpast the list's file limit"), std::string::npos);
  // One loading event for each element kept, and one finish event. The "id" elements that pad the
  // list past its limit are cut off and send nothing.
  ASSERT_EQ(names().size(), imageManager::kMaxElements + 1);
  EXPECT_EQ(events[0]["countNum"], imageManager::kMaxElements);
  const json result = json::parse(events.back().text("response"));
  ASSERT_EQ(result["frontGoodses"].size(), 1u) << "an element named like the list is replaced by it";
  EXPECT_EQ(result["frontGoodses"][0]["x"], "left");
}

TEST_F(ResourceTest, OneDownloadForTwoCallersAndNoneForOtherAddressesOrUnsafeNames) {
  int called = 0;
  for (int i = 0; i < 2; ++i) app->lib.checkDownload2("http://h/a/3.png", [&] { ++called; }, "person");
  app->lib.checkDownload2("https://h/a/4.png", [&] { ++called; }, "person");
  app->lib.checkDownload2("local.png", [&] { ++called; }, "person");
  app->lib.checkDownload2("http://h/a/..", [&] { ++called; }, "person");
  // The plain name and the ".." address call back before checkDownload2 returns, so a caller must
  // be ready for its callback to run inside the call.
  EXPECT_EQ(called, 2) << "addresses that are not fetched, and a refused name, answer at once";
  clock.advance(40);
  // Two calls at once, two for the address shared by both callers and one for the https file make
  // five, from only two fetches.
  EXPECT_EQ(called, 5);
  EXPECT_EQ(fetched, (std::vector<std::string>{"http://h/a/3.png", "https://h/a/4.png"}));
  EXPECT_TRUE(inPerson("3.png"));
  EXPECT_TRUE(inPerson("4.png"));
  // Counts the entries directly under the documents directory. The one allowed is the "person"
  // folder, so nothing was written beside it.
  EXPECT_EQ(std::count_if(fs::directory_iterator(documents()), fs::directory_iterator(), [](auto&) { return true; }), 1);
}

TEST_F(ResourceTest, ATransportFailureIsTriedAgainUntilTheRequestLayersLimit) {
  status["/5.png"] = -1;
  int called = 0;
  app->lib.checkDownload2("http://h/a/5.png", [&] { ++called; }, "person");
  clock.advance(1000);
  EXPECT_EQ(called, 0) << "still being tried";
  // The next try now gets status 200, so the download completes without a new call to
  // checkDownload2.
  status.clear();
  clock.advance(1000);
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(inPerson("5.png"));

  status["/6.png"] = -1;
  app->lib.checkDownload2("http://h/a/6.png", [&] { ++called; }, "person");
  clock.advance(60000);
  // The callback also comes when all tries have failed, so it tells that the fetch is over, not
  // that the file exists. A caller who needs the file has to look for it.
  EXPECT_EQ(called, 2);
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "http://h/a/6.png"), 8) << "as often as a request";
  EXPECT_FALSE(inPerson("6.png"));
}

TEST_F(ResourceTest, TheStartSceneFetchesThePortraitsBeforeTheRecordAndTheAccount) {
  app->config.urlBase = "http://h/side/ternoka/solvane/";
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
    // Keeps what follows "solvane/", which is eight characters long, so
    // ".../solvane/user/register.php" is recorded as "user/register.php".
    fetched.push_back(r.url.substr(r.url.find("solvane/") + 8));
    platform::HttpResponse a;
    a.isError = false;
    a.status = 200;
    a.body = r.url.ends_with("res.php") ? R"([{"type":"documentsImage","base_url":"http://h/side/ternoka/solvane/assets/","num":2,"subDir":"person"}])"
             : r.url.ends_with(".png")  ? "PNG"
                                        : "{}";
    // Pictures take ten times as long as the rest. At 100 ms the list has been answered but its
    // pictures have not, and that gap is where the record and the registration must still be
    // absent.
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
  // The entry registers for pushes; the start scene's first request is the list.
  ASSERT_GE(fetched.size(), 2u);
  EXPECT_EQ(fetched[0], "notification/init.php");
  EXPECT_EQ(fetched[1], "assets/res.php");
}

// A listed picture's answer, and how long the boot waits for it behind the modal.
struct PictureCase {
  const char* name;
  int status;
  double delay;
  double waited;
};
// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// PictureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }
struct StartWaitTest : ResourceTest, testing::WithParamInterface<PictureCase> {};

TEST_P(StartWaitTest, TheStartSceneWaitsForAFileOnlyWhileItsFetchRuns) {
  const PictureCase c = GetParam();
  app->config.urlBase = "http://h/side/ternoka/solvane/";
  // The case is captured by copy because the transport belongs to the fixture's runtime and
  // outlives the test body's local variable.
  rt.setHttp(std::make_unique<platform::ScriptedTransport>([this, c](const platform::HttpRequest& r) {
    fetched.push_back(r.url);
    platform::HttpResponse a;
    a.isError = false;
    a.status = r.url.ends_with(".png") ? c.status : 200;
    a.body = r.url.ends_with("res.php") ? R"([{"type":"documentsImage","base_url":"http://h/p/","num":1,"subDir":"person"}])" : "{}";
    return std::pair{a, r.url.ends_with(".png") ? c.delay : 20.0};
  }));
  app->run();
  // The two checks stand 100 ms either side of the expected moment. For NotFound with 150 they
  // fall at 50 ms and 250 ms after the start.
  clock.advance(c.waited - 100);
  EXPECT_FALSE(fs::exists(documents() / "playerInfo.txt"));
  EXPECT_TRUE(app->lib.modalShowing());
  clock.advance(200);
  EXPECT_TRUE(fs::exists(documents() / "playerInfo.txt"));
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "http://h/side/ternoka/solvane/user/register.php"), 1);
}

// A 404 lets the boot go on as soon as it arrives. The other picture would take 100000 ms, so
// there it is the stall limit that ends the wait.
INSTANTIATE_TEST_SUITE_P(Pictures, StartWaitTest,
                         testing::Values(PictureCase{"NotFound", 404, 20, 150},
                                         PictureCase{"StillComing", 200, 100000, start::kStallMs}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceTest, AResourceListThatCannotBeFetchedIsAskedForAgainAfterTheAlert) {
  status["res.php"] = 500;
  app->run();
  clock.advance(70000);
  ASSERT_EQ(rt.native.topAlertTitle(), "通信エラー");
  EXPECT_FALSE(fs::exists(documents() / "playerInfo.txt"));
  // The failure is lifted before the alert is answered, because the button starts the next
  // request. That one gets the empty list.
  status.clear();
  rt.native.answerAlert(1);
  clock.advance(100);
  EXPECT_TRUE(fs::exists(documents() / "playerInfo.txt")) << "an empty list goes on at once";
}
