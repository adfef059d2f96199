#include "container/fs_error.h"

namespace tb::fs {
namespace {

// One record per thread; the thread itself is the key, so no lock is needed.
struct FsErrorRecord {
  uint16_t code = FS_OK;
  const char* module = "";
  int line = 0;
};
thread_local FsErrorRecord t_error;

}  // namespace

uint16_t GetFsError() { return t_error.code; }

uint16_t SetFsError(uint16_t code, const char* module, int line) {
  t_error.code = code;
  t_error.module = module ? module : "";
  t_error.line = line;
  return code;
}

}  // namespace tb::fs
