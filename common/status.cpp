/*
 * Builds failure Status values; both functions leave position at 0 and differ only in the damaged
 * flag.
 */
#include "common/status.h"

namespace tb {

Status Corrupt(uint16_t code, std::string where, RaisedAt raised) {
  return Status{code, std::move(where), 0, true, raised.file, raised.line};
}

Status Fail(uint16_t code, std::string where, RaisedAt raised) {
  return Status{code, std::move(where), 0, false, raised.file, raised.line};
}

}  // namespace tb
