#pragma once
// Reading a route's form fields, shared by the endpoints' files.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/Endpoints.hpp"

namespace server {

inline Reply jsonReply(const nlohmann::json& body) { return {200, body.dump()}; }

inline const std::string* field(const Form& form, std::string_view name) {
  const auto it = form.find(name);
  return it == form.end() ? nullptr : &it->second;
}

// A whole number written as plain decimal digits, no sign or spaces.
inline std::optional<std::int64_t> wholeNumber(const std::string* text) {
  constexpr std::size_t kMaxDigits = 18;  // always fits in 64 bits
  if (!text || text->empty() || text->size() > kMaxDigits) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size() || (*text)[0] == '-') return std::nullopt;
  return value;
}

inline constexpr std::string_view kInvalidAccount = "invalid account";

// The answer to a uid and token that do not match.
inline Reply invalidAccount() {
  Reply r = errorReply(200, kInvalidAccount);
  r.refused_account = true;
  return r;
}

}  // namespace server
