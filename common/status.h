#pragma once
// One error value for every layer: the numeric code of our formats plus where it was found.
// Codes keep their on-disk/API numbers (FS_INVALID = 4, TITLE_ERR_BUSY = 1041, ERR_BAD_FORMAT = 2007, ...);
// each layer declares its own named constants and raises damage through Corrupt() so that
// every place that detects a bad file can be found (and broken on) in one spot.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tb {

struct Status {
  uint16_t code = 0;     // 0 is success in every layer
  std::string where;     // file / internal file / page / offset, for messages and tests

  bool ok() const { return code == 0; }
  explicit operator bool() const { return ok(); }
  static Status Ok() { return {}; }
};

// The single funnel for "this input is damaged". Keep it out of line so a debugger can stop here.
Status Corrupt(uint16_t code, std::string where);
Status Fail(uint16_t code, std::string where = {});

// A value or a Status; a small stand-in for std::expected (C++23).
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}            // NOLINT: implicit by design
  Result(Status status) : v_(std::move(status)) {}     // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The failure; Ok() when a value is held.
  Status status() const { return ok() ? Status::Ok() : std::get<1>(v_); }
  uint16_t code() const { return ok() ? 0 : std::get<1>(v_).code; }

 private:
  std::variant<T, Status> v_;
};

}  // namespace tb
