#include "common/status.h"

namespace tb {

Status Corrupt(uint16_t code, std::string where, std::source_location raised) {
  return Status{code, std::move(where), 0, true, raised.file_name(), int(raised.line())};
}

Status Fail(uint16_t code, std::string where, std::source_location raised) {
  return Status{code, std::move(where), 0, false, raised.file_name(), int(raised.line())};
}

}  // namespace tb
