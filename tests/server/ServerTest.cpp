/*
 * Drives the game server over real HTTP on the loopback address and checks its answers, its
 * database rows, its files and its log. Most tests use a fixture that builds a temporary folder, a
 * database, a started server and a client in that order; account tests repeat on every storage
 * backend. Tests that need their own settings, a restart or injected faults build their servers
 * themselves from testConfig. Content files are written while the server runs, so these tests also
 * depend on content being read at the first request for it and not at start.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "platform/Crypto.hpp"
#include "server/Backends.hpp"
#include "server/Endpoints.hpp"
#include "server/Server.hpp"
#include "server/Store.hpp"
#include "server/Token.hpp"
#include "support/Fixture.hpp"

using nlohmann::json;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Small limits let the tests cross them with little data, but a form that sits at the field limits
// must still fit in the body limit.
constexpr std::size_t kMaxBody = 4096;
constexpr std::size_t kMaxField = 512;
// Ends with a slash, so routes are appended without one. A route that starts with a slash gives a
// doubled slash in the path, which several tests do on purpose.
const std::string kBase = "/side/ternoka/solvane/";

// With no db given the store is the SQLite file users.db under root, so two calls with the same
// root describe two servers over the same accounts. The listening port keeps its default; callers
// ask the started server for the real one. The content folder need not exist.
server::Config testConfig(const fs::path& root, const std::string& db = {}) {
  server::Config c;
  c.db = db.empty() ? root / "users.db" : fs::path(db);
  c.content = root / "content";
  c.max_body = kMaxBody;
  c.max_field = kMaxField;
  c.log_requests = false;
  c.profile_defaults["ads_type"] = "video";
  return c;
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string upperCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// True for an empty string as well, so callers check the length separately.
bool isLowerHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); });
}

// A running server over a fresh database, and a client for it.
class ServerApi : public ::testing::Test {
 protected:
  // The whole fixture, server included, is built before SetUp can run, so this must succeed even
  // for a backend that is not available here.
  explicit ServerApi(std::string_view backend = "sqlite") : database(backend, dir.path()) {}

  // The JSON answer to a form posted to a route, expected with HTTP status `status`.
  json post(const std::string& route, const httplib::MultipartFormDataItems& form, int status = 200) {
    // Only a call that expects 400 is sent again: repeating an accepted one could do its work
    // twice, such as registering a second account. With status 200 a broken connection goes
    // straight to the throw below.
    auto res = client.Post(kBase + route, form);
    // A refused body may still be on its way when the server answers and closes, and the reset
    // can reach the client before the answer; a second try reads it.
    for (int retry = 0; !res && status == 400 && retry < 20; ++retry) res = client.Post(kBase + route, form);
    // gtest's ASSERT macros return without a value, which a function answering json cannot do. The
    // exception ends the test as failed instead, before the null result is read.
    if (!res) throw std::runtime_error("no answer from " + route);
    EXPECT_EQ(res->status, status) << route << ": " << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << route;
    return json::parse(res->body);
  }

  // An error answer has no profile, so at throws and the test stops here rather than going on with
  // an account that does not exist.
  json registerUser(const httplib::MultipartFormDataItems& form = {{"app_ver", "1.0", "", ""}}) { return post("user/register.php", form).at("profile"); }

  // Returns the whole answer and not just the profile, so that callers can look at the result and
  // type too. The profile passed in is left as it was; its login_num is that of the time of
  // registration.
  json login(const json& profile) {
    return post("user/init.php", {{"uid", std::to_string(profile.at("uid").get<std::int64_t>()), "", ""},
                                  {"token", profile.at("token").get<std::string>(), "", ""}});
  }

  // Opens a store apart from the server's own over the same database, so a test sees what was
  // really written and not what the server answered.
  std::optional<server::User> stored(std::int64_t uid) { return server::openStore(where(), 1)->findUser(uid); }
  // Falls back to a SQLite file when the backend is not ready, which lets the server member be
  // built until SetUp skips the test.
  std::string where() const { return database.ready() ? database.where() : (dir.path() / "users.db").string(); }

  // Lets the client member start the server from its own initializer: the port is known only after
  // start. Tests with a second server use it the same way.
  static int started(server::Server& s) {
    s.start();
    return s.port();
  }

  // A GET under the game's prefix that must answer JSON.
  std::string getJson(const std::string& route) {
    // A missing answer becomes a text that no route is expected to give, so the caller's
    // comparison fails instead of a null result being read.
    const auto res = client.Get((kBase + route).c_str());
    if (!res) return "no answer";
    EXPECT_EQ(res->status, 200) << route;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    return res->body;
  }

  // The order of these members matters. The database lives in dir, the server needs the database's
  // address, and the client needs the started server's port. Destruction goes the other way, so
  // the server is gone before its database and folder are.
  TempDir dir;
  testing_support::Database database;
  // The member has the name of the namespace, yet server::Server still works in the tests: a name
  // before :: is looked up among namespaces and types only.
  server::Server server{testConfig(dir.path(), where())};
  httplib::Client client{"127.0.0.1", started(server)};
};

// The account suites, on both storage backends.
class ServerAccounts : public ServerApi, public ::testing::WithParamInterface<const char*> {
 protected:
  ServerAccounts() : ServerApi(GetParam()) {}
  // Skipping from SetUp keeps the test body from running; the constructor has no way to do that.
  void SetUp() override {
    if (!database.ready()) GTEST_SKIP() << database.whyNot();
  }
};

// The story is text so that malformed numbers can be sent too. It stays the last field, because a
// test drops it with pop_back to get a form without a story.
httplib::MultipartFormDataItems pairFor(const json& profile, const std::string& story) {
  return {{"uid", std::to_string(profile.at("uid").get<std::int64_t>()), "", ""},
          {"token", profile.at("token").get<std::string>(), "", ""},
          {"story_id", story, "", ""}};
}

}  // namespace

TEST_P(ServerAccounts, RegisterAnswersAFreshAccountWithTheProfileSettings) {
  const json answer = post("user/register.php", {{"app_ver", "1.0", "", ""}});
  EXPECT_EQ(answer.at("result"), "success");
  EXPECT_EQ(answer.at("type"), "register");
  const json profile = answer.at("profile");
  const std::string token = profile.at("token");
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(isLowerHex(token)) << token;
  EXPECT_TRUE(profile.at("uid").is_number_integer());

  // Comparing whole objects catches a missing or an unexpected setting as well as a wrong one. The
  // ads_type is the one testConfig puts in profile_defaults; uid and token cannot be foretold and
  // are copied from the answer.
  json expected = server::defaultProfileSettings();
  expected.update({{"ads_type", "video"}, {"item", 0}, {"login_num", 0}, {"uid", profile.at("uid")}, {"token", token}});
  EXPECT_EQ(profile, expected);

  const json other = registerUser();
  EXPECT_NE(other.at("uid"), profile.at("uid"));
  EXPECT_NE(other.at("token"), token);
}

TEST_P(ServerAccounts, StoresRegistrationFieldsAndOnlyTheTokensHash) {
  const json profile = registerUser({{"app_ver", "1.2", "", ""},
                                     {"platform", "linux", "", ""},
                                     {"model", "desktop", "", ""},
                                     {"platform_ver", "6.1", "", ""},
                                     {"__device_id", "dev-42", "", ""}});
  const std::string token = profile.at("token");
  const auto user = stored(profile.at("uid"));
  ASSERT_TRUE(user);
  // The answer to the registration is where the clear token is seen; the row is compared by
  // applying the server's own hash to it.
  EXPECT_EQ(user->token_hash, server::token::hash(token));
  EXPECT_EQ(user->device.app_ver, "1.2");
  EXPECT_EQ(user->device.platform, "linux");
  EXPECT_EQ(user->device.model, "desktop");
  EXPECT_EQ(user->device.platform_ver, "6.1");
  EXPECT_EQ(user->device.device_id, "dev-42");
  EXPECT_GT(user->created, 0);

  if (std::string_view(GetParam()) != "sqlite") return;  // the rest looks at the database file
  // Searched in both letter cases, since a hexadecimal token written in capitals would give it
  // away just as well.
  const std::string upper = upperCase(token);
  // Counts the files looked at, so that the loop cannot pass by finding nothing to check.
  int files = 0;
  // The server is still running here, so journal files beside the database are checked as well if
  // there are any.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string bytes = fileText(entry.path());
    EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find(upper), std::string::npos) << entry.path();
    // The mask keeps the nine read, write and execute bits, and what remains must be exactly 0600.
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << entry.path() << ": the database and its journals are the owner's only";
  }
  EXPECT_GE(files, 1);
}

TEST_P(ServerAccounts, LoginCountsLoginsAndAnswersTheWholeProfile) {
  const json registered = registerUser();
  // Registration answers login_num 0, so the two rounds expect 1 and then 2. All other fields, the
  // token included, must be those of the registration: a login does not issue a new token.
  for (int n = 1; n <= 2; ++n) {
    const json answer = login(registered);
    EXPECT_EQ(answer.at("result"), "success");
    EXPECT_EQ(answer.at("type"), "login");
    json expected = registered;
    expected["login_num"] = n;
    EXPECT_EQ(answer.at("profile"), expected);
  }
}

TEST_P(ServerAccounts, LoginRefusesAnythingButTheRightPair) {
  const json mine = registerUser();
  const json other = registerUser();
  const std::string uid = std::to_string(mine.at("uid").get<std::int64_t>());
  const std::string token = mine.at("token");
  // Each form departs from the right pair in one way. All of them must get the same reason, so an
  // answer does not tell an unknown uid from a wrong token.
  const struct {
    const char* what;
    httplib::MultipartFormDataItems form;
  } cases[] = {
      {"wrong token", {{"uid", uid, "", ""}, {"token", std::string(64, '0'), "", ""}}},
      {"another user's token", {{"uid", uid, "", ""}, {"token", other.at("token"), "", ""}}},
      {"token in upper case", {{"uid", uid, "", ""}, {"token", upperCase(token), "", ""}}},
      {"unknown uid", {{"uid", "999999", "", ""}, {"token", token, "", ""}}},
      {"uid not a number", {{"uid", uid + "x", "", ""}, {"token", token, "", ""}}},
      {"negative uid", {{"uid", "-" + uid, "", ""}, {"token", token, "", ""}}},
      {"no token", {{"uid", uid, "", ""}}},
      {"empty token", {{"uid", uid, "", ""}, {"token", "", "", ""}}},
      {"no uid", {{"token", token, "", ""}}},
  };
  // value with a default turns a missing key into a failed expectation that names the case, where
  // at would throw and end the loop.
  for (const auto& c : cases) {
    const json answer = post("user/init.php", c.form);
    EXPECT_EQ(answer.value("result", ""), "error") << c.what;
    EXPECT_EQ(answer.value("reason", ""), "invalid account") << c.what;
    EXPECT_FALSE(answer.contains("profile")) << c.what;
  }
  // The first accepted login counts 1, so none of the refusals above was counted. It also needs
  // the default lockout to tolerate that many failures.
  EXPECT_EQ(login(mine).at("profile").at("login_num"), 1);
}

TEST_P(ServerAccounts, SetStoryNeedsTheRightPairAndAStoryFrom1To17) {
  const json mine = registerUser();
  // The same uid with a token that is well formed but not the account's, so the refusal rests on
  // the token alone.
  json stranger = mine;
  stranger["token"] = std::string(64, 'f');
  const struct {
    const json* who;
    const char* story;
    bool stored;
  } steps[] = {
      {&mine, "5", true},      {&stranger, "9", false}, {&mine, "1", true},  {&mine, "17", true},
      {&mine, "0", false},     {&mine, "18", false},    {&mine, "", false},  {&mine, "abc", false},
      {&mine, "3.5", false},   {&mine, "+3", false},    {&mine, " 3", false},
  };
  // Carries the last accepted story across refused steps. It goes 0, then 5, stays 5 after the
  // stranger's 9, then 1 and 17, and stays 17 through the malformed and out-of-range values that
  // follow.
  std::int64_t expected = 0;
  for (const auto& s : steps) {
    const json answer = post("user/set_story.php", pairFor(*s.who, s.story));
    EXPECT_EQ(answer.at("result") == "success", s.stored) << s.story << ": " << answer.dump();
    if (s.stored) expected = std::stoll(s.story);
    // Read from the database after every step, since a refusal could answer an error and still
    // have changed the row.
    EXPECT_EQ(stored(mine.at("uid"))->story_id, expected) << s.story;
  }
  // A form without the field is a different case from the empty story sent in the steps above.
  auto noStory = pairFor(mine, "");
  noStory.pop_back();
  EXPECT_NE(post("user/set_story.php", noStory).at("result"), "success");
}

TEST_P(ServerAccounts, PushRegistrationKeepsOneIdPerDeviceAndAnswersItsTagsAndTexts) {
  fs::create_directories(dir.path() / "content");
  std::ofstream(dir.path() / "content" / "push.json") << R"({"alert": {"roulette": "回せるよ"}})";
  // Sends the three usual fields followed by the extra ones, so a call with no extra is a device
  // that has no id yet.
  auto registered = [&](const httplib::MultipartFormDataItems& extra, const std::string& platform) {
    httplib::MultipartFormDataItems form{{"platform", platform, "", ""}, {"language", "ja", "", ""}, {"app_ver", "1", "", ""}};
    form.insert(form.end(), extra.begin(), extra.end());
    return post("notification/init.php", form);
  };
  // The answer carries the alert texts from push.json as they are, and as tags the three fields
  // that were sent.
  const json first = registered({}, "Android");
  const std::string id = first.at("id");
  EXPECT_EQ(id.size(), 64u);
  EXPECT_TRUE(isLowerHex(id)) << id;
  EXPECT_EQ(first.at("recovery"), true);
  EXPECT_EQ(first.at("alert"), json({{"roulette", "回せるよ"}}));
  EXPECT_EQ(first.at("tags"), json({{"platform", "Android"}, {"language", "ja"}, {"app_ver", "1"}}));

  // The known id comes back with the device's fields brought up to date; any other gets a new one.
  EXPECT_EQ(registered({{"id", id, "", ""}}, "iPhone OS").at("id"), id);
  // Each entry misses the known id in another way. The path replaces the first three characters
  // with three others, so it keeps the length of 64 and fails on its characters; the last one has
  // 63 valid digits and fails on its length.
  const struct {
    const char* what;
    std::string id;
  } strangers[] = {{"an id the registry never gave", std::string(64, 'a')},
                   {"upper-case digits", upperCase(id)},
                   {"a path", "../" + id.substr(3)},
                   {"too short", id.substr(1)}};
  for (const auto& s : strangers) EXPECT_NE(registered({{"id", s.id, "", ""}}, "Android").at("id"), id) << s.what;
  // The condition on the placeholder holds for the 1 passed along, so it filters nothing. The
  // platform must be the one from the second registration, which shows that the row was updated
  // and not added to.
  const auto kept = database.rows("SELECT id, platform FROM push_registrations WHERE id = '" + id + "' AND ? > 0", 1);
  EXPECT_EQ(kept, std::vector<std::string>{id + "|iPhone OS"});
  // One row from the first registration and one for each of the four strangers; the return with
  // the known id adds none.
  EXPECT_EQ(database.rows("SELECT count(*) FROM push_registrations WHERE ? > 0", 1), std::vector<std::string>{"5"});

  // 300 characters are well under the 512 that testConfig allows for a field, so a lower limit for
  // this value is what refuses it.
  EXPECT_EQ(post("notification/init.php", {{"platform", std::string(300, 'x'), "", ""}}, 400).at("reason"), "field too large");
}

TEST_F(ServerApi, DoubledSlashesRouteTheSame) {
  // The leading slash follows the one that ends kBase, giving two in a row; the last call of this
  // test gives three. A login_num of 1 shows that the doubled form reached the real login and not
  // just some route that answers.
  const json profile = post("/user/register.php", {{"app_ver", "1.0", "", ""}}).at("profile");
  const auto uid = std::to_string(profile.at("uid").get<std::int64_t>());
  const json answer = post("user//init.php", {{"uid", uid, "", ""}, {"token", profile.at("token"), "", ""}});
  EXPECT_EQ(answer.at("profile").at("login_num"), 1);
  EXPECT_EQ(post("//user/set_story.php", pairFor(profile, "2")).at("result"), "success");
}

TEST_F(ServerApi, StoryServesTheContentFileAsIs) {
  // Asked before the file exists. The empty list must not be remembered, or the file written next
  // would not be served.
  EXPECT_EQ(getJson("resource/story.php"), "[]");
  // The two spaces and the final line break would be lost if the server parsed the file and wrote
  // it out again, so equality proves that the bytes are passed through.
  const std::string rows = "[{\"id\": 1,  \"title\": \"\xE5\x88\x9D\xE6\x81\x8B\"}]\n";
  fs::create_directories(dir.path() / "content");
  std::ofstream(dir.path() / "content" / "story.json", std::ios::binary) << rows;
  for (const char* route : {"resource/story.php", "/resource/story.php", "resource//story.php"}) EXPECT_EQ(getJson(route), rows) << route;

  // Served from memory with a tag: a client holding it is answered 304, and the file as first
  // read stays what is served.
  const auto first = client.Get((kBase + "resource/story.php").c_str());
  ASSERT_TRUE(first && first->has_header("ETag"));
  const auto again = client.Get((kBase + "resource/story.php").c_str(), {{"If-None-Match", first->get_header_value("ETag")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_EQ(again->body, "");
  // Replaces the file after it has been read once. The next request must still give the old rows,
  // so a changed file needs a new server to show.
  std::ofstream(dir.path() / "content" / "story.json", std::ios::binary) << "[]";
  EXPECT_EQ(getJson("resource/story.php"), rows);
  // A tag that does not match must bring the whole answer, not a 304.
  const auto stale = client.Get((kBase + "resource/story.php").c_str(), {{"If-None-Match", "\"0\""}});
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->status, 200);
}

TEST_F(ServerApi, UnacceptableFormsAnswer400WithTheReason) {
  const std::string atLimit(kMaxField, 'a');
  const std::string overLimit(kMaxField + 1, 'a');
  const std::string part(kMaxField - 100, 'a');
  httplib::MultipartFormDataItems tooMuch;
  // Each part has 412 bytes, below the field limit. The loop stops at 10 * 412 = 4120, past the
  // limit of 4096, so ten fields that are fine alone make a body that is too large.
  for (std::size_t i = 0; i * part.size() <= kMaxBody; ++i) tooMuch.push_back({"f" + std::to_string(i), part, "", ""});

  // Both values sit exactly on their limits and must pass. The longer one goes in a field the
  // route does not store, because a stored field has the smaller limit.
  const httplib::MultipartFormDataItems atLimits = {{"unused", atLimit, "", ""}, {"model", std::string(server::kMaxStoredField, 'm'), "", ""}};
  EXPECT_EQ(post("user/register.php", atLimits).at("result"), "success");
  const struct {
    const char* what;
    httplib::MultipartFormDataItems form;
    const char* reason;
  } forms[] = {
      {"field over the limit", {{"token", overLimit, "", ""}}, "field too large"},
      {"stored field over its limit", {{"model", std::string(server::kMaxStoredField + 1, 'm'), "", ""}}, "field too large"},
      {"body over the limit", tooMuch, "body too large"},
  };
  for (const auto& f : forms) EXPECT_EQ(post("user/register.php", f.form, 400).at("reason"), f.reason) << f.what;

  // These bodies are sent raw with a content type of the test's choosing. The first two are
  // refused for the type; the last two claim to be multipart but hold no part, which is another
  // reason.
  const struct {
    const char* what;
    std::string body;
    const char* type;
    const char* reason;
  } bodies[] = {
      {"url-encoded", "app_ver=1", "application/x-www-form-urlencoded", "form must be multipart/form-data"},
      {"JSON", "{}", "application/json", "form must be multipart/form-data"},
      {"broken multipart", "no parts here", "multipart/form-data; boundary=xyz", "malformed request"},
      {"multipart without parts", "--xyz--\r\n", "multipart/form-data; boundary=xyz", "malformed request"},
  };
  for (const auto& b : bodies) {
    const auto res = client.Post((kBase + "user/register.php").c_str(), b.body, b.type);
    ASSERT_TRUE(res) << b.what;
    EXPECT_EQ(res->status, 400) << b.what;
    EXPECT_EQ(json::parse(res->body).at("reason"), b.reason) << b.what;
  }

  // Refused before it is read, so the reset of the unread body may beat the answer: try again.
  const auto sendChunked = [this] {
    // Given a provider and no length, httplib sends the body in chunks without a Content-Length
    // header, which is what the server must refuse.
    return client.Post(
        (kBase + "user/register.php").c_str(),
        [](std::size_t, httplib::DataSink& sink) {
          // The closing boundary line is 7 bytes long, line break included.
          sink.write("--x--\r\n", 7);
          sink.done();
          return true;
        },
        "multipart/form-data; boundary=x");
  };
  auto chunked = sendChunked();
  for (int attempt = 0; !chunked && attempt < 20; ++attempt) chunked = sendChunked();
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 400);
  EXPECT_EQ(json::parse(chunked->body).at("reason"), "body length must be declared");
}

TEST_F(ServerApi, UnknownPathsAnswer404) {
  // Within the prefix an unknown path gets the JSON error, and a known route with the wrong method
  // gets 405. The last two paths lie outside the prefix, the second merely for lack of the final
  // slash, and must not get a JSON answer.
  const struct {
    std::string path;
    const char* method;
    int status;
    const char* reason;  // nullptr: not a JSON answer
  } cases[] = {
      {kBase + "user/nothing.php", "POST", 404, "unknown path"},
      {kBase + "resource/later.php", "GET", 404, "unknown path"},
      {kBase, "GET", 404, "unknown path"},
      {kBase + "user/init.php", "GET", 405, "method not allowed"},
      {"/elsewhere/user/init.php", "POST", 404, nullptr},
      {"/side/ternoka/solvane", "GET", 404, nullptr},
  };
  for (const auto& c : cases) {
    const auto res = std::string(c.method) == "GET" ? client.Get(c.path.c_str()) : client.Post(c.path.c_str(), httplib::MultipartFormDataItems{{"a", "b", "", ""}});
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    if (c.reason)
      EXPECT_EQ(json::parse(res->body), json({{"result", "error"}, {"reason", c.reason}})) << c.path;
    else
      EXPECT_NE(res->get_header_value("Content-Type"), "application/json") << c.path;
  }
}

TEST(ServerLifecycle, RefusesABadStoreAndAPortInUse) {
  TempDir dir;
  server::Config noDb = testConfig(dir.path());
  noDb.db.clear();
  server::Config badDb = testConfig(dir.path());
  // The folder in between does not exist, and the server must refuse to start rather than create
  // it.
  badDb.db = dir.path() / "missing" / "users.db";
  EXPECT_THROW(server::Server{noDb}, std::runtime_error);
  EXPECT_THROW(server::Server{badDb}, std::runtime_error);

  server::Server first(testConfig(dir.path()));
  first.start();
  EXPECT_GT(first.port(), 0);
  server::Config samePort = testConfig(dir.path());
  samePort.listen_port = first.port();
  // Building a second server over the same database file is allowed. The port is taken in start,
  // so the conflict shows there and not in the constructor.
  server::Server second(samePort);
  EXPECT_THROW(second.start(), std::runtime_error);
  first.stop();
  // A second stop must do nothing, so that an explicit stop can be followed by another one.
  first.stop();
}

TEST(ServerLog, OneLinePerRequestWithNoTokenOrFormValue) {
  TempDir dir;
  server::Config c = testConfig(dir.path());
  c.log_requests = true;
  server::Server srv(c);
  srv.start();
  httplib::Client client("127.0.0.1", srv.port());
  // Capturing begins after start, so anything written while starting is not counted among the
  // request lines.
  testing::internal::CaptureStderr();
  const auto reg = client.Post((kBase + "user/register.php").c_str(), httplib::MultipartFormDataItems{{"__device_id", "device-secret", "", ""}});
  ASSERT_TRUE(reg);
  const json profile = json::parse(reg->body).at("profile");
  const std::string token = profile.at("token");
  // The token is put in the query as well as in the form: the logged path must end before the
  // question mark. The extra slash checks that the path is logged as it was sent.
  client.Post((kBase + "/user/init.php?token=" + token).c_str(),
              httplib::MultipartFormDataItems{{"uid", std::to_string(profile.at("uid").get<std::int64_t>()), "", ""}, {"token", token, "", ""}});
  // Stopping first makes sure that both requests have been logged before the captured text is
  // taken.
  srv.stop();
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(std::regex_search(log, std::regex(R"(^POST /side/ternoka/solvane/user/register\.php 200 [0-9.]+ms\n)"))) << log;
  // With the final line break and the end of the text, this ties the login to the last line;
  // together with the count of two line breaks, nothing else can have been logged.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\nPOST /side/ternoka/solvane//user/init\.php 200 [0-9.]+ms\n$)"))) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find("device-secret"), std::string::npos);
}

TEST_F(ServerApi, ServesContentListsAndPlainlyNamedPictures) {
  fs::create_directories(dir.path() / "content" / "assets");
  std::ofstream(dir.path() / "content" / "select_action.json") << R"([{"id":1}])";
  std::ofstream(dir.path() / "content" / "avatar.json") << R"([[1,2,"x"]])";
  std::ofstream(dir.path() / "content" / "assets" / "1.png", std::ios::binary) << "PNGDATA";
  // Lies one folder above the pictures. The encoded slash in the list below would reach this
  // existing file if the name were used as a path, so its 404 is a refusal and not a missing file.
  std::ofstream(dir.path() / "content" / "secret.txt") << "no";
  EXPECT_EQ(getJson("/resource/select_action.php"), R"([{"id":1}])");
  EXPECT_EQ(getJson("/resource/avatar.php"), R"([[1,2,"x"]])");
  auto png = client.Get("/side/ternoka/solvane//assets/1.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->body, "PNGDATA");
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  for (const char* path : {"/assets/missing.png", "/assets/..%2Fsecret.txt", "/assets/.hidden.png", "/assets/1.gif",
                           "/assets/"}) {
    auto r = client.Get(std::string("/side/ternoka/solvane") + path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }
}

TEST_F(ServerApi, ResourceListAndAdSettingsNameTheAddressTheGameUsed) {
  fs::create_directories(dir.path() / "content");
  std::ofstream(dir.path() / "content" / "res.json") << R"([{"type":"documentsImage","base_url":"{base}assets/","num":2}])";
  std::ofstream(dir.path() / "content" / "ads.json") << R"({"hidden_wall":false,"ads_native_icon":[{"image":"{base}assets/i.png"}]})";
  std::ofstream(dir.path() / "content" / "share.json") << R"({"still":{"comment":"x","url":"{base}sc.php"}})";
  // What {base} must become for the fixture's own client, whose Host header is the loopback
  // address and port.
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + kBase;

  EXPECT_EQ(json::parse(getJson("assets/res.php")).at(0).at("base_url"), base + "assets/");
  const json ads = post("ads/init.php", {{"uid", "1", "", ""}});
  EXPECT_EQ(ads.at("result"), "success");
  EXPECT_EQ(ads.at("hidden_wall"), false);
  EXPECT_EQ(ads.at("ads_native_icon").at(0).at("image"), base + "assets/i.png");
  // share.json is a file of its own, and its content comes back under the key share of the
  // advertising answer.
  EXPECT_EQ(ads.at("share").at("still").at("url"), base + "sc.php");

  // A Host header that could carry markup or a path is not copied into addresses.
  const auto forged = client.Get((kBase + "assets/res.php").c_str(), {{"Host", "evil\"/x"}});
  ASSERT_TRUE(forged);
  // The refused Host is replaced by the address and port the server listens on.
  EXPECT_EQ(json::parse(forged->body).at(0).at("base_url"), base + "assets/");

  // A configured public address wins over the Host header.
  TempDir other;
  // The public address is part of the configuration, so this needs another server. It gets its own
  // folder with a copy of the content file.
  auto config = testConfig(other.path());
  config.public_url = "https://games.example/side/ternoka/solvane/";
  fs::create_directories(other.path() / "content");
  fs::copy_file(dir.path() / "content" / "res.json", other.path() / "content" / "res.json");
  server::Server configured(config);
  httplib::Client to("127.0.0.1", started(configured));
  const auto res = to.Get((kBase + "assets/res.php").c_str());
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body).at(0).at("base_url"), "https://games.example/side/ternoka/solvane/assets/");

  // Behind a TLS-terminating proxy: its forwarded scheme and host count only when it is listed,
  // and only when they are well formed.
  const auto baseVia = [&](bool trusted, const httplib::Headers& headers) {
    TempDir proxied;
    auto c = testConfig(proxied.path());
    if (trusted) c.trusted_proxies = {"127.0.0.1"};
    fs::create_directories(proxied.path() / "content");
    fs::copy_file(dir.path() / "content" / "res.json", proxied.path() / "content" / "res.json");
    server::Server s(c);
    httplib::Client via("127.0.0.1", started(s));
    const auto answer = via.Get((kBase + "assets/res.php").c_str(), headers);
    return answer ? json::parse(answer->body).at(0).at("base_url").get<std::string>() : "no answer";
  };
  const httplib::Headers tls = {{"Host", "10.0.0.5:8080"}, {"X-Forwarded-Proto", "https"}, {"X-Forwarded-Host", "play.example"}};
  EXPECT_EQ(baseVia(true, tls), "https://play.example" + kBase + "assets/");
  // A proxy may also pass the original Host on and forward just the scheme.
  EXPECT_EQ(baseVia(true, {{"Host", "play.example"}, {"X-Forwarded-Proto", "https"}}), "https://play.example" + kBase + "assets/");
  EXPECT_EQ(baseVia(false, tls), "http://10.0.0.5:8080" + kBase + "assets/");
  // The forwarded host is well formed here, but the bad scheme discards both values. The last case
  // is the reverse: a bad host makes the good https count for nothing.
  EXPECT_EQ(baseVia(true, {{"Host", "10.0.0.5:8080"}, {"X-Forwarded-Proto", "gopher"}, {"X-Forwarded-Host", "play.example"}}),
            "http://10.0.0.5:8080" + kBase + "assets/");
  EXPECT_EQ(baseVia(true, {{"Host", "10.0.0.5:8080"}, {"X-Forwarded-Proto", "https"}, {"X-Forwarded-Host", "evil\"/x"}}),
            "http://10.0.0.5:8080" + kBase + "assets/");
}

TEST_F(ServerApi, MissingContentAnswersEmptyListsAndSettings) {
  EXPECT_EQ(getJson("assets/res.php"), "[]");
  // Just the result: without the files there is neither an advertising setting nor an empty share
  // object.
  EXPECT_EQ(post("ads/init.php", {{"uid", "1", "", ""}}), json({{"result", "success"}}));
  const auto page = client.Get((kBase + "sc.php").c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 404);
}

// The ads' pages and stylesheet are served by plain names only; an operator's ad order rides on
// the JSON object answers of the routes it names.
TEST_F(ServerApi, AdPagesAndAdOrders) {
  fs::create_directories(dir.path() / "content" / "pages" / "ads");
  std::ofstream(dir.path() / "content" / "pages" / "ads" / "wall.html") << "<title>wall</title>";
  std::ofstream(dir.path() / "content" / "pages" / "ads" / "ads.css") << "body {}";
  // Exists one folder above the advertising pages, so the 404 for the encoded path to it is a
  // refusal of the name.
  std::ofstream(dir.path() / "content" / "pages" / "sc.html") << "<p>landing</p>";
  struct Case {
    const char* path;
    int status;
    const char* type;
  };
  for (const Case& c : {Case{"ads/pages/wall.html", 200, "text/html; charset=utf-8"},
                        Case{"ads/pages/ads.css", 200, "text/css; charset=utf-8"},
                        Case{"ads/pages/missing.html", 404, nullptr}, Case{"ads/pages/..%2Fsc.html", 404, nullptr},
                        Case{"ads/pages/.wall.html", 404, nullptr}, Case{"ads/pages/wall.txt", 404, nullptr}}) {
    const auto r = client.Get((kBase + c.path).c_str());
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    if (c.type) {
      EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    }
  }

  // Keys are routes as they follow kBase. The value comes back as ads_type in an object; the story
  // route also has an order here, but its answer is a list with no place for one.
  std::ofstream(dir.path() / "content" / "ads_orders.json") << R"({"ads/init.php": "wall", "resource/story.php": "pomkari"})";
  EXPECT_EQ(post("ads/init.php", {{"uid", "1", "", ""}}).value("ads_type", ""), "wall");
  EXPECT_EQ(getJson("resource/story.php"), "[]") << "a list carries no order";
}

TEST_F(ServerApi, LandingPagesAndTheLineRedirect) {
  fs::create_directories(dir.path() / "content" / "pages");
  std::ofstream(dir.path() / "content" / "pages" / "sc.html") << "<p>landing</p>";
  const auto page = client.Get((kBase + "sc.php?s=ab1").c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>landing</p>");
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");

  // Line breaks, quotes and markup in the message stay escaped in the header and the page (the
  // client decodes the Location it reads, so the escaped link is looked for in the page).
  const std::string message = "好き\r\nLocation: x\"<b>";
  const auto line = client.Get((kBase + "line.php?line_message=" + httplib::detail::encode_query_param(message)).c_str());
  ASSERT_TRUE(line);
  EXPECT_EQ(line->status, 302);
  const std::string target = "line://msg/text/%E5%A5%BD%E3%81%8D%0D%0ALocation%3A%20x%22%3Cb%3E";
  EXPECT_EQ(line->get_header_value_count("Location"), 1u);
  EXPECT_EQ(line->get_header_value("Location"), "line://msg/text/" + message);
  ASSERT_NE(line->body.find(target), std::string::npos) << line->body;
  // The first opening bracket after the link must be that of the closing tag, so the one in the
  // message did not survive as markup.
  EXPECT_EQ(line->body.find('<', line->body.find(target)), line->body.find("</a>"));

  // One character over the limit is refused outright instead of being cut to fit.
  const auto tooLong = client.Get((kBase + "line.php?line_message=" + std::string(server::kMaxLineMessage + 1, 'a')).c_str());
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 400);
}

TEST(ServerLockout, FailedLoginsLockTheAccountAndThenTheAddress) {
  TempDir dir;
  auto config = testConfig(dir.path());
  // The account limit is lower than the address limit, so the test can lock one account and still
  // reach the server for another.
  config.lockout = {.account_failures = 3, .address_failures = 5, .window_seconds = 600};
  server::Server srv(config);
  srv.start();
  httplib::Client client("127.0.0.1", srv.port());
  const auto call = [&](const std::string& route, const std::string& uid, const std::string& token) {
    const auto res = client.Post((kBase + route).c_str(), httplib::MultipartFormDataItems{{"uid", uid, "", ""}, {"token", token, "", ""}});
    // A missing answer counts as status 0, which matches none of the expected ones.
    return res ? res->status : 0;
  };
  const auto account = [&] {
    const auto res = client.Post((kBase + "user/register.php").c_str(), httplib::MultipartFormDataItems{{"app_ver", "1", "", ""}});
    const json p = json::parse(res->body).at("profile");
    return std::pair{std::to_string(p.at("uid").get<std::int64_t>()), p.at("token").get<std::string>()};
  };
  const auto [uid, token] = account();
  const auto [other, otherToken] = account();
  const std::string wrong(64, '0');

  // A refused login still answers HTTP status 200 with an error in the JSON; 429 appears once the
  // limit has been reached.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(call("user/init.php", uid, wrong), 200) << n;
  // Locked: even the right token waits, on every path that names the account, with a pause given.
  EXPECT_EQ(call("user/init.php", uid, token), 429);
  EXPECT_EQ(call("item/get_item.php", uid, token), 429);
  const auto locked = client.Post((kBase + "user/init.php").c_str(), httplib::MultipartFormDataItems{{"uid", uid, "", ""}, {"token", token, "", ""}});
  ASSERT_TRUE(locked);
  // The failures have just happened, so the pause is the whole window of 600 seconds.
  EXPECT_EQ(locked->get_header_value("Retry-After"), "600");
  EXPECT_EQ(json::parse(locked->body).at("reason"), "too many failed logins");
  // Another account from the same address is still served, until the address has failed too often.
  EXPECT_EQ(call("user/init.php", other, otherToken), 200);
  // The address has 3 failures so far, and these two make 5. The requests refused while locked did
  // not count, or the address would have been locked before now, and the good login in between did
  // not clear the count. Two different uids keep either one below its own limit.
  EXPECT_EQ(call("user/init.php", "999999", wrong), 200);
  EXPECT_EQ(call("user/init.php", "999998", wrong), 200);
  EXPECT_EQ(call("user/init.php", other, otherToken), 429);

  // The counts are the database's, so another process over the same file sees them.
  srv.stop();
  server::Server again(config);
  again.start();
  httplib::Client second("127.0.0.1", again.port());
  const auto res = second.Post((kBase + "user/init.php").c_str(), httplib::MultipartFormDataItems{{"uid", other, "", ""}, {"token", otherToken, "", ""}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 429);
}

// Runs the account tests once per backend. gtest pairs the two when the program starts, so the
// TEST_P further down is included although it comes later.
INSTANTIATE_TEST_SUITE_P(Backends, ServerAccounts, ::testing::ValuesIn(testing_support::kBackends));

// The monkey's server faults, each as a client sees it; with none drawn the server answers.
TEST(ServerFaults, EachDrawnFaultReachesTheClientAsItsKind) {
  TempDir dir;
  // Atomic because pick is called on the server's threads while the test owns the variable.
  std::atomic<int> next = 0;
  // One entry is used up by each request, so the six requests below must keep this order; an extra
  // one would shift the faults after it.
  const server::Fault order[] = {server::Fault::Refuse, server::Fault::Cut, server::Fault::Empty, server::Fault::Error,
                                 server::Fault::Hold, server::Fault::None};
  server::Server srv(testConfig(dir.path()));
  // A hold far longer than the client waits: it ends when the client hangs up.
  srv.injectFaults({.pick = [&] { return order[next++ % std::size(order)]; }, .hold = std::chrono::minutes(2)});
  srv.start();
  httplib::Client client("127.0.0.1", srv.port());
  const std::string path = kBase + "resource/story.php";

  const auto refused = client.Get(path.c_str());
  ASSERT_FALSE(refused) << "refused, answered " << refused->status;
  EXPECT_EQ(refused.error(), httplib::Error::Read) << "closed before a byte of the answer";
  const auto cut = client.Get(path.c_str());
  EXPECT_FALSE(cut) << "the answer's body never comes";
  const auto empty = client.Get(path.c_str());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "");
  const auto error = client.Get(path.c_str());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status, 500);

  // Set after the other faults, so that the short wait applies to the hold and to the plain
  // request that follows it.
  client.set_read_timeout(std::chrono::milliseconds(300));
  const auto held = client.Get(path.c_str());
  EXPECT_FALSE(held) << "held past the client's time-out";
  const auto hungUp = std::chrono::steady_clock::now();
  while (srv.holding() > 0 && std::chrono::steady_clock::now() - hungUp < std::chrono::seconds(5)) std::this_thread::yield();
  // The hold itself would last two minutes, so reaching zero within the five seconds allowed above
  // can only come from noticing the closed connection.
  EXPECT_EQ(srv.holding(), 0u) << "the hold ends when the client hangs up";
  const auto plain = client.Get(path.c_str());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, "[]");
}

namespace {

// The watch page's return link for a session, split into its solt and hash.
struct Minted {
  std::string solt, hash;
};
// Gives two empty strings when there is no answer, a status other than 200, no link, or a link for
// another session. Callers must check for that, since two failures would otherwise compare as
// equal.
Minted mintedFor(httplib::Client& client, const std::string& session) {
  const auto page = client.Get((kBase + "video/watch.php?session=" + session).c_str());
  if (!page || page->status != 200) return {};
  static const std::regex link("solvane://reward\\?session=([a-z0-9]+)&solt=([a-z0-9]+)&hash=([a-z0-9]+)\"");
  std::smatch m;
  if (!std::regex_search(page->body, m, link) || m[1] != session) return {};
  return {m[2], m[3]};
}

// The server fills {return_link} in this page. Without the file there is no link for mintedFor to
// find, so tests call this before asking for one.
void writeWatchPage(const fs::path& root) {
  fs::create_directories(root / "content" / "pages");
  std::ofstream(root / "content" / "pages" / "video.html") << "<a href=\"{return_link}\">back</a>";
}

}  // namespace

TEST_F(ServerApi, TheWatchPageOffersTheReturnLinkWithTheProofForItsSession) {
  writeWatchPage(dir.path());
  const Minted minted = mintedFor(client, "ab12cd3");
  EXPECT_EQ(minted.solt.size(), 32u);
  EXPECT_TRUE(isLowerHex(minted.solt)) << minted.solt;
  // The rule a game checks by: the hash is SHA-256 of the session followed by the solt.
  EXPECT_EQ(minted.hash, platform::crypto::sha256Hex("ab12cd3" + minted.solt));
  // The solt depends on the session, so a proof cannot be carried over by swapping the session in
  // the link.
  EXPECT_NE(mintedFor(client, "ab12cd4").solt, minted.solt);
  // An empty session, capitals, an encoded bracket, and 36 characters that are valid one by one
  // but too many together.
  for (const char* session : {"", "AB12CD3", "ab12%3Ccd", "abcdefghijklmnopqrstuvwxyz0123456789"}) {
    const auto page = client.Get((kBase + "video/watch.php?session=" + session).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 400) << session;
  }
}

// Verify on both stores: a genuine proof pays its session once; a solt the server did not mint,
// a malformed form or another account's token pays nothing.
TEST_P(ServerAccounts, VerifyPaysAGenuineSessionOnce) {
  writeWatchPage(dir.path());
  const json profile = registerUser();
  const std::string uid = std::to_string(profile.at("uid").get<std::int64_t>()), token = profile.at("token");
  const Minted good = mintedFor(client, "ab12cd3");
  ASSERT_FALSE(good.solt.empty());
  // Has the length and the digits of a real solt. Its case below also sends the hash that fits it,
  // so a check of the hash alone would let it pass; the server must recognise its own solt.
  const std::string forged = std::string(32, 'a');
  struct Case {
    const char* what;
    std::string token, session, solt, hash;
    const char* reason;  // nullptr: paid
  };
  // The order matters. The refused tries come first and must not use up the session, so that the
  // good one is still paid; the replay repeats that same form and must then fail.
  const Case cases[] = {
      {"wrong token", std::string(64, '0'), "ab12cd3", good.solt, good.hash, "invalid account"},
      {"forged solt", token, "ab12cd3", forged, platform::crypto::sha256Hex("ab12cd3" + forged), "invalid proof"},
      {"upper-case hash", token, "ab12cd3", good.solt, upperCase(good.hash), "invalid proof"},
      {"another session's proof", token, "ab12cd4", good.solt, good.hash, "invalid proof"},
      {"malformed session", token, "ab12cd3;", good.solt, good.hash, "invalid session"},
      {"good", token, "ab12cd3", good.solt, good.hash, nullptr},
      {"replay", token, "ab12cd3", good.solt, good.hash, "session already used"},
  };
  for (const Case& c : cases) {
    const json answer = post("video/verify.php", {{"uid", uid, "", ""}, {"token", c.token, "", ""}, {"session", c.session, "", ""},
                                                  {"solt", c.solt, "", ""}, {"hash", c.hash, "", ""}});
    if (c.reason) EXPECT_EQ(answer, json({{"result", "error"}, {"reason", c.reason}})) << c.what;
    else EXPECT_EQ(answer, json({{"result", "success"}})) << c.what;
  }
  // With solt and hash left out the reason is about the form, although the session has been paid
  // by now: the shape is checked before the use.
  EXPECT_EQ(post("video/verify.php", {{"uid", uid, "", ""}, {"token", token, "", ""}, {"session", "ab12cd3", "", ""}}).at("reason"),
            "invalid session");
}

// The key is made once and kept in the database: a restarted server mints the same proofs. A key
// file is made readable by its owner only, and one others may read is refused; a configured key
// is used as given.
TEST(ServerVideoKey, KeptByTheDatabaseOrAPrivateFileOrGiven) {
  TempDir dir;
  writeWatchPage(dir.path());
  // The solt follows from the key and the session, so with a fixed session equal solts mean equal
  // keys. The server is gone when this returns, so each call is a real restart.
  const auto soltOf = [](const server::Config& config) {
    server::Server srv(config);
    srv.start();
    httplib::Client client("127.0.0.1", srv.port());
    return mintedFor(client, "ab12cd3").solt;
  };
  const std::string kept = soltOf(testConfig(dir.path()));
  // An empty result would make the comparison below pass for two failed requests.
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(soltOf(testConfig(dir.path())), kept);

  auto withFile = testConfig(dir.path());
  // Neither the folder nor the file exists yet; the server creates both at the first start and
  // reads the key back at the second.
  withFile.video_key_file = dir.path() / "keys" / "video.key";
  const std::string fromFile = soltOf(withFile);
  // The database still holds the first key, so a different solt shows that the key file comes
  // before it.
  EXPECT_NE(fromFile, kept);
  EXPECT_EQ(soltOf(withFile), fromFile);
  const fs::path keyFile = withFile.video_key_file;
  EXPECT_EQ(fs::status(keyFile).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  const std::string key = fileText(keyFile);
  // 64 characters of key and one more after them, which substr leaves out further down.
  EXPECT_EQ(key.size(), 65u);
  // One extra read bit for others is enough for the constructor to throw, before the server
  // listens at all.
  fs::permissions(keyFile, fs::perms::others_read, fs::perm_options::add);
  EXPECT_THROW(server::Server{withFile}, std::runtime_error);

  auto given = testConfig(dir.path());
  given.video_key = key.substr(0, 64);
  // The key as text gives the same solt as the file did, so the file holds it in the form the
  // setting takes.
  EXPECT_EQ(soltOf(given), fromFile);
}

// A cut answer's request was carried out all the same, as when a connection breaks on the way
// back: the registration it made is there, and the next one is another account.
TEST(ServerFaults, ACutAnswersWorkIsDone) {
  TempDir dir;
  std::atomic<int> next = 0;
  server::Server srv(testConfig(dir.path()));
  // Cuts the first answer and leaves later ones alone, so the second registration can be read.
  srv.injectFaults({.pick = [&] { return next++ == 0 ? server::Fault::Cut : server::Fault::None; }, .hold = {}});
  srv.start();
  httplib::Client client("127.0.0.1", srv.port());
  const auto reg = [&] { return client.Post((kBase + "user/register.php").c_str(), httplib::MultipartFormDataItems{{"app_ver", "1", "", ""}}); };
  EXPECT_FALSE(reg()) << "cut";
  const auto second = reg();
  ASSERT_TRUE(second);
  // Accounts in a fresh database are numbered from 1. The answer that was cut took uid 1, so the
  // one that arrives must carry 2.
  EXPECT_EQ(json::parse(second->body).at("profile").at("uid"), 2) << second->body;
}

// Stopping the server ends a hold at once.
TEST(ServerFaults, StoppingEndsAHold) {
  TempDir dir;
  server::Server srv(testConfig(dir.path()));
  srv.injectFaults({.pick = [] { return server::Fault::Hold; }, .hold = std::chrono::minutes(2)});
  srv.start();
  std::thread waiting([port = srv.port()] {
    httplib::Client client("127.0.0.1", port);
    // Longer than the hold, so the client does not end it by hanging up and the stop is what does.
    client.set_read_timeout(std::chrono::minutes(3));
    (void)client.Get((kBase + "resource/story.php").c_str());
  });
  while (srv.holding() == 0) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  // Called only once the request is known to be held; an earlier stop could finish before there
  // was a hold to end.
  srv.stop();
  // An EXPECT and not an ASSERT, because returning here would destroy a thread that has not been
  // joined, and that ends the whole program.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  waiting.join();
}
