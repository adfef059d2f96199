#pragma once
// One error value for every layer: the numeric code of our formats plus where it was found.
// Codes keep their on-disk/API numbers (FS_INVALID = 4, TITLE_ERR_BUSY = 1041, ERR_BAD_FORMAT = 2007, ...);
// each layer declares its own named constants. Damage in an input is raised through Corrupt(),
// every other failure through Fail(), so that every place that detects a bad file can be found
// (and broken on) in one spot, and a caller can tell a damaged file from a wrong request even
// where a layer uses one code for both. Each layer's error slot or record (the container's
// per-thread slot, the full-text layer's record, the interface's error location) is filled
// from a Status.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tb {

// Where a failure was raised: the calling source file and line, filled in as a default
// argument. (std::source_location would do, but the clang of the fuzzing builds lacks it.)
struct RaisedAt {
  const char* file = "";
  int line = 0;
  static constexpr RaisedAt here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
};

struct Status {
  uint16_t code = 0;       // 0 is success in every layer
  std::string where;       // file / internal file / page / offset, for messages and tests
  uint32_t position = 0;   // offset in the request's text (a query) the failure is tied to
  bool damaged = false;    // raised through Corrupt(): the input is damaged
  const char* file = "";   // the engine source that raised it
  int line = 0;

  bool ok() const { return code == 0; }
  explicit operator bool() const { return ok(); }
  static Status success() { return {}; }
  // The same failure tied to `at` in the request's text.
  Status& at(uint32_t offset) & {
    position = offset;
    return *this;
  }
  Status&& at(uint32_t offset) && { return std::move(at(offset)); }
};

// The single funnel for "this input is damaged". Kept out of line so a debugger can stop here.
Status Corrupt(uint16_t code, std::string where, RaisedAt raised = RaisedAt::here());
// Every other failure: a missing file, a wrong argument, no memory, a limit reached.
Status Fail(uint16_t code, std::string where = {}, RaisedAt raised = RaisedAt::here());

// A value, a Status, or both: a walk or a search that fails half-way keeps what it had read
// next to the failure (Result(value, status)). ok() is true only with a value and no failure;
// has_value() tells whether a value came back either way. A small stand-in for std::expected.
template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}        // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {} // NOLINT
  Result(T partial, Status status) : value_(std::move(partial)), status_(std::move(status)) {}
  bool ok() const { return value_.has_value() && status_.ok(); }
  explicit operator bool() const { return ok(); }
  bool has_value() const { return value_.has_value(); }
  T& value() & { return checked(); }
  const T& value() const& { return const_cast<Result*>(this)->checked(); }
  T&& value() && { return std::move(checked()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  // The failure; success() when a value came back without one.
  const Status& status() const { return status_; }
  uint16_t code() const { return status_.code; }

 private:
  T& checked() {
    // Reading the value of a plain failure is a fault in the caller, as with std::get.
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  std::optional<T> value_;
  Status status_;
};

}  // namespace tb
