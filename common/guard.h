#pragma once
// The guard every public entry point runs its body in: an exception that escapes the engine
// (std::bad_alloc from a growing container, std::length_error from a size a damaged file asks
// for) ends the call with the entry's failure value and the layer's out-of-memory code, and
// never crosses the interface; other exceptions are faults and pass on. `report` receives the
// code: it fills the per-thread slot or the caller's error location the entry point already
// uses (nothing when it has none).

#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "common/status.h"

namespace tb {

// The programming interface's out-of-memory code; layers with their own (the full-text layer's
// 2004, the container's 8) pass theirs.
inline constexpr uint16_t kEntryOutOfMemory = 1001;

template <typename R, typename Fn, typename Report>
R GuardEntry(R fallback, uint16_t outOfMemoryCode, Report&& report, Fn&& fn) {
  static_assert(std::is_nothrow_copy_constructible_v<R> || std::is_nothrow_move_constructible_v<R>);
  try {
    return std::forward<Fn>(fn)();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  report(outOfMemoryCode);
  return fallback;
}

// For entry points whose body gives a Result: running out of memory becomes its failure.
template <typename T, typename Fn>
Result<T> GuardResult(uint16_t outOfMemoryCode, Fn&& fn) {
  try {
    return std::forward<Fn>(fn)();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Fail(outOfMemoryCode);
}

// For entry points whose failure value is the whole report.
template <typename R, typename Fn>
R GuardEntry(R fallback, Fn&& fn) {
  return GuardEntry(std::move(fallback), kEntryOutOfMemory, [](uint16_t) {}, std::forward<Fn>(fn));
}

}  // namespace tb
