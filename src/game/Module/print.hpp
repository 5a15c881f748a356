#pragma once
// The debug output. Whether it writes is fixed when it is made (from the debug flag at that
// moment). A line names the caller's file and line, then nine tab-separated fields; a table is
// dumped key by key. A `token` never prints: its value shows as "***".
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace game {

using json = nlohmann::json;

// Where a debug line was written. The compiler's built-ins fill it at the call, as
// std::source_location would; they also work where a compiler's library lacks that type.
struct SourcePlace {
  const char* file;
  unsigned line;
  static SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) { return {file, line}; }
};

// A copy of `value` with every `token` entry, at any depth, replaced by "***".
json maskTokens(const json& value);

class Print {
 public:
  explicit Print(bool enabled, std::ostream& out = std::cerr) : enabled_(enabled), out_(&out) {}
  bool enabled() const { return enabled_; }
  void line(const SourcePlace& where, const std::vector<std::string>& fields);
  void table(const SourcePlace& where, const json& t);

  static std::string toText(std::string_view s) { return std::string(s); }
  static std::string toText(const std::string& s) { return s; }
  static std::string toText(const char* s) { return s ? std::string(s) : std::string("nil"); }
  static std::string toText(bool b) { return b ? "true" : "false"; }
  static std::string toText(std::nullptr_t) { return "nil"; }
  static std::string toText(const json& j);
  template <class N, std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, bool>, int> = 0>
  static std::string toText(N n) {
    return toText(json(n));
  }

 private:
  void dump(const json& t, const std::string& prefix);
  bool enabled_;
  std::ostream* out_;
};

// dprint(app.print, "deleteDocument: file removed", name);  dprint(app.print, someTable);
template <class... Args>
struct dprint {
  dprint(Print& p, const Args&... args, SourcePlace where = SourcePlace::current()) {
    if (!p.enabled()) return;
    if constexpr (sizeof...(Args) >= 1) {
      if (firstIsTable(args...)) {
        p.table(where, first(args...));
        return;
      }
    }
    p.line(where, {Print::toText(args)...});
  }

 private:
  template <class F, class... R>
  static bool firstIsTable(const F& f, const R&...) {
    if constexpr (std::is_same_v<F, json>) return f.is_object() || f.is_array();
    return false;
  }
  template <class F, class... R>
  static const json& first(const F& f, const R&...) {
    if constexpr (std::is_same_v<F, json>) return f;
    static const json none;
    return none;
  }
};
template <class... Args>
dprint(Print&, const Args&...) -> dprint<Args...>;

}  // namespace game
