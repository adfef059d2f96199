#include "common/status.h"

namespace tb {

Status Corrupt(uint16_t code, std::string where) { return Status{code, std::move(where)}; }
Status Fail(uint16_t code, std::string where) { return Status{code, std::move(where)}; }

}  // namespace tb
