#pragma once
// A game server scripted per path for tests: each request is answered with the body set for the
// end of its address (status 200), a status of its own, or 404 when nothing is set; the
// requests are kept with their form fields.
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/Http.hpp"
#include "platform/Runtime.hpp"

namespace testing_support {

// A picture of the server's shipped content, as the server sends it.
inline std::string serverAsset(const std::string& name) {
  std::ifstream in(std::string(SOLVANE_TEST_SERVER_CONTENT) + "/assets/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct ScriptedServer {
  struct Reply {
    int status = 200;
    std::string body;
    double delayMs = 20;
  };
  struct Request {
    std::string path;  // the address after the last "solvane/" (the whole address otherwise)
    std::map<std::string, std::string> form;
  };

  std::map<std::string, Reply> replies;  // by the end of the address
  std::vector<Request> requests;
  // Runs as each request arrives, before its reply is chosen.
  std::function<void(const Request&)> onRequest;

  void install(platform::Runtime& rt) {
    rt.setHttp(std::make_unique<platform::ScriptedTransport>([this](const platform::HttpRequest& r) {
      Request got{r.url.substr(r.url.rfind("solvane/") == std::string::npos ? 0 : r.url.rfind("solvane/") + 8),
                  form(r.body)};
      requests.push_back(got);
      if (onRequest) onRequest(got);
      platform::HttpResponse a;
      a.status = 404;
      double delay = 20;
      for (const auto& [end, reply] : replies) {
        if (!r.url.ends_with(end)) continue;
        a.status = reply.status;
        a.body = reply.body;
        delay = reply.delayMs;
      }
      a.isError = a.status < 0;
      return std::pair{a, delay};
    }));
  }
  void answer(const std::string& end, const nlohmann::json& body, double delayMs = 20) {
    replies[end] = {200, body.dump(), delayMs};
  }
  // The requests to an address ending so, in the order sent.
  std::vector<Request> to(const std::string& end) const {
    std::vector<Request> out;
    for (const Request& r : requests)
      if (r.path.ends_with(end)) out.push_back(r);
    return out;
  }

  static std::map<std::string, std::string> form(const std::string& body) {
    static const std::regex field("name=\"([^\"]+)\"\r\n\r\n([^\r]*)\r\n--");
    std::map<std::string, std::string> out;
    for (std::sregex_iterator it(body.begin(), body.end(), field), end; it != end; ++it) out[(*it)[1]] = (*it)[2];
    return out;
  }
};

}  // namespace testing_support
