#include "container/fs_error.h"

namespace tb::fs {
namespace {

// One record per thread; the thread itself is the key, so no lock is needed.
thread_local Status t_error;

}  // namespace

uint16_t GetFsError() { return t_error.code; }

const Status& LastFsError() { return t_error; }

uint16_t SetFsError(uint16_t code, RaisedAt raised) {
  // Kept free of allocation: the slot is also set when memory has run out.
  t_error.code = code;
  t_error.where.clear();
  t_error.damaged = false;
  t_error.file = raised.file;
  t_error.line = raised.line;
  return code;
}

uint16_t SetFsError(const Status& status) {
  t_error.code = status.code;
  t_error.where.clear();
  t_error.damaged = status.damaged;
  t_error.file = status.file;
  t_error.line = status.line;
  return status.code;
}

}  // namespace tb::fs
