#pragma once
// What the ledger benchmarks send as a game would: signed forms and timestamped grant types.
#include <httplib.h>

#include <ctime>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace bench {

inline const std::string kBase = "/side/ternoka/solvane/";

struct Account {
  std::string uid, token;
};

// The answer to a POST, or nothing when none came or it was not a 200.
inline std::optional<nlohmann::json> tryPost(httplib::Client& client, const std::string& route, const httplib::MultipartFormDataItems& form) {
  const auto res = client.Post(kBase + route, form);
  if (!res || res->status != 200) return std::nullopt;
  return nlohmann::json::parse(res->body);
}

inline httplib::MultipartFormDataItems signedForm(const Account& a, httplib::MultipartFormDataItems more) {
  more.push_back({"uid", a.uid, "", ""});
  more.push_back({"token", a.token, "", ""});
  return more;
}

// "rewarded_video-" and a distinct time for grant n of a client, each client `stride` seconds
// apart (from 2025-01-01).
inline std::string shareType(int client, int n, int stride) {
  const std::time_t at = 1'735'689'600 + static_cast<std::time_t>(client) * stride + n;
  std::tm parts{};
  gmtime_r(&at, &parts);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &parts);
  return std::string("rewarded_video-") + stamp;
}

}  // namespace bench
