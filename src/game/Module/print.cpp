/*
 * Formats debug values and writes them to the stream given to Print. Single lines go through line,
 * while table hands nested data to dump, which calls itself for each inner object or array with a
 * longer prefix.
 */
#include "Module/print.hpp"

#include <filesystem>

namespace game {

// Rebuilds objects and arrays entry by entry, so the caller's value stays unmasked.
json maskTokens(const json& value) {
  if (value.is_object()) {
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      out[it.key()] = it.key() == "token" ? json("***") : maskTokens(it.value());
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& v : value) out.push_back(maskTokens(v));
    return out;
  }
  return value;
}

std::string Print::toText(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_null()) return "nil";
  if (j.is_number_float()) {
    const double d = j.get<double>();
    char buf[32];
    // Fourteen significant digits hide binary rounding: 3.0 prints as 3 and 0.1 + 0.2 as 0.3.
    std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
  }
  // The replace handler substitutes invalid UTF-8; the default one would throw from a debug print.
  return maskTokens(j).dump(-1, ' ', false, json::error_handler_t::replace);
}

void Print::line(const SourcePlace& where, const std::vector<std::string>& fields) {
  if (!enabled_) return;
  std::string out = std::filesystem::path(where.file).filename().string() + ":" + std::to_string(where.line) + ":";
  // Missing fields leave empty columns, and fields past the ninth are dropped.
  for (std::size_t i = 0; i < 9; ++i) out += "\t" + (i < fields.size() ? fields[i] : std::string());
  *out_ << out << '\n';
}

void Print::table(const SourcePlace& where, const json& t) {
  if (!enabled_) return;
  *out_ << std::filesystem::path(where.file).filename().string() << ":" << where.line << ":\n";
  dump(t, "### ");
  out_->flush();
}

void Print::dump(const json& t, const std::string& prefix) {
  auto entry = [&](const std::string& key, const json& v) {
    if (v.is_object() || v.is_array()) {
      *out_ << prefix << key << '\n' << prefix << "{\n";
      dump(v, prefix + "   ");
      *out_ << prefix << "}\n";
    } else {
      *out_ << prefix << key << ": " << (key == "token" ? std::string("***") : toText(v)) << '\n';
    }
  };
  if (t.is_object()) {
    for (auto it = t.begin(); it != t.end(); ++it) entry(it.key(), it.value());
  } else if (t.is_array()) {
    // Array entries are labelled from 1, so t[0] prints as 1.
    for (std::size_t i = 0; i < t.size(); ++i) entry(std::to_string(i + 1), t[i]);
  }
}

}  // namespace game
