#pragma once
// A small JSON value for tomebox-cli's --json output. Strings are UTF-8: convert engine text
// with Cp1252ToUtf8 (or use Json::text) before storing it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tb::cli {

class Json {
 public:
  using Array = std::vector<Json>;
  // Keys keep insertion order, which reads better than sorted keys.
  using Object = std::vector<std::pair<std::string, Json>>;

  Json() : v_(nullptr) {}
  Json(std::nullptr_t) : v_(nullptr) {}
  Json(bool b) : v_(b) {}
  Json(int v) : v_(int64_t(v)) {}
  Json(long v) : v_(int64_t(v)) {}
  Json(long long v) : v_(int64_t(v)) {}
  Json(unsigned v) : v_(int64_t(v)) {}
  Json(unsigned long v) : v_(int64_t(v)) {}
  Json(unsigned long long v) : v_(int64_t(v)) {}
  Json(double d) : v_(d) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(Object o) : v_(std::move(o)) {}

  // Engine text (Windows-1252) as a JSON string.
  static Json text(std::string_view cp1252);
  static Json array() { return Json(Array{}); }
  static Json object() { return Json(Object{}); }

  // Appends to an array / sets a key of an object (replacing an existing one).
  Json& push(Json v);
  Json& set(std::string key, Json v);

  std::string dump(int indent = 1) const;

 private:
  void dumpTo(std::string& out, int indent, int depth) const;
  std::variant<std::nullptr_t, bool, int64_t, double, std::string, Array, Object> v_;
};

}  // namespace tb::cli
