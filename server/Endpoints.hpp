#pragma once
// What each of the game's routes answers, apart from HTTP: a form in, a status and a JSON
// body out.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/Store.hpp"

namespace server {

// A form's fields by name; a name sent twice keeps its first value.
using Form = std::map<std::string, std::string, std::less<>>;

struct Reply {
  int status = 200;
  std::string body;  // JSON text, or the file for a picture
  std::string type = "application/json";
};

Reply errorReply(int status, std::string_view reason);

// Registration text fields are stored, so they get a tighter limit than other fields.
inline constexpr std::size_t kMaxStoredField = 256;

inline constexpr std::int64_t kFirstStory = 1;
inline constexpr std::int64_t kLastStory = 17;

class Endpoints {
 public:
  Endpoints(nlohmann::json profileSettings, std::filesystem::path content, Store& store);

  Reply registerUser(const Form& form) const;
  Reply login(const Form& form) const;
  Reply setStory(const Form& form) const;
  // A JSON list kept in the content directory, as it is; "[]" when there is none.
  Reply contentList(std::string_view file) const;
  // A picture from the content directory's "assets" folder; only plain file names are served.
  Reply asset(std::string_view name) const;

 private:
  // The user named by the form's uid when its token matches; nothing otherwise.
  std::optional<User> authenticate(const Form& form) const;
  nlohmann::json profile(const User& user, std::string_view token) const;

  nlohmann::json profileSettings_;
  std::filesystem::path content_;
  Store& store_;
};

}  // namespace server
