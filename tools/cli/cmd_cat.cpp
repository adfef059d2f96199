// tomebox-cli cat TITLE NAME: the bytes of one internal file on standard output.

#include <cstdio>

#include "cli/command.h"
#include "cli/open_container.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

// Copies one internal file to standard output in blocks of up to 64 KiB, so its size does not
// decide how much memory is used. The container is opened first and stays open while the internal
// file is read. Errors go through Fail, and bytes already written stay written when a later read
// fails.
int RunCat(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: cat TITLE NAME");
  std::string message;
  diag::TitleContainerPtr c = OpenTitleContainer(args.positional[0], &message);
  if (!c) return Fail(message);
  const std::string name = args.text(1);
  uint16_t code = 0;
  diag::InternalFilePtr s = diag::InternalFileOpen(c.get(), name, &code);
  if (!s) {
    // A missing name gets its own message, so the user can tell a typing mistake from a damaged
    // container.
    if (code == diag::CONTAINER_ERR_NOT_FOUND) return Fail(args.positional[0] + ": no internal file named " + args.positional[1]);
    return Fail(args.positional[0] + ": internal file " + args.positional[1] + " is damaged (container error " +
                std::to_string(code) + ")");
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    int32_t n = diag::InternalFileRead(s.get(), buffer.data(), int32_t(buffer.size()), &code);
    if (n < 0)
      return Fail(args.positional[0] + ": reading " + args.positional[1] + " failed (container error " +
                  std::to_string(code) + ")");
    if (n == 0) break;
    if (std::fwrite(buffer.data(), 1, size_t(n), stdout) != size_t(n)) return Fail("write to standard output failed");
  }
  // A read that returns 0 ends the loop without proving that the whole file came out. Comparing
  // the position with the recorded size catches data that stops early.
  if (diag::InternalFileTell(s.get()) != diag::InternalFileSize(s.get()))
    return Fail(args.positional[0] + ": " + args.positional[1] + " is cut short");
  return 0;
}

const CommandRegistration kCat({"cat", "cat TITLE NAME",
                                "Write the bytes of the internal file NAME of TITLE to standard output.", {}, RunCat});

}  // namespace
}  // namespace tb::cli
