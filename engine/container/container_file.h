#pragma once
// The compound title file: a container of named internal files (subfiles).
// (Format tables at the top of container_file.cpp.)
//
// Functions return their failure value (nullptr, -1, false) and leave the reason in the
// calling thread's slot (GetFsError). Every operation sets the slot, to FS_OK on success.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "container/fs_error.h"

namespace tb::fs {

class Storage;
struct Container;
struct Subfile;

// Container open flags.
constexpr int CONTAINER_READ_ONLY = 2;

// Subfile open flags.
constexpr int SF_READ_ONLY = 2;
constexpr int SF_DIRECTORY = 4;
constexpr int SF_TEMPORARY = 8;
constexpr int SF_NEW = 16;
constexpr int SF_ALIGNED = 32;

// Stored subfile flag.
constexpr uint8_t SUBFILE_READ_ONLY = 1;

// The most bytes one operating-system read of a subfile asks for; a longer read is issued in
// pieces of this size, each a system call of its own.
constexpr int32_t kSubfileReadPiece = 65534;

// LocateFile search flags.
constexpr int SEARCH_CURRENT_DIR = 1;
constexpr int SEARCH_MODULE_DIR = 4;
constexpr int SEARCH_WINDOWS_DIR = 8;   // here: the configuration folder
constexpr int SEARCH_SYSTEM_PATH = 16;  // here: the folders of $PATH

// A located file: `path` opens it (its real, case-resolved name); `key` is the canonical
// PathName (full path in upper case) that identifies it, e.g. for sharing open titles.
struct PathName {
  std::string path;
  std::string key;
  bool operator==(const PathName& o) const { return key == o.key; }
};

Container* ContainerOpen(std::string_view path, int flags);
// Opens a container over a storage of the caller's (bytes in memory for tests and fuzzing).
Container* ContainerOpenStorage(std::unique_ptr<Storage> storage, int flags);
uint16_t ContainerClose(Container* container);

Subfile* SubfileOpen(Container* container, std::string_view name, int flags);
// The same, for a caller that knows how much of a read-only subfile it reads first: those
// bytes (up to a page) come with the header in the one read, and no more. SubfileOpen takes
// a page's worth.
Subfile* SubfileOpenWithHead(Container* container, std::string_view name, int flags, int32_t headBytes);
int32_t SubfileRead(Subfile* subfile, void* buffer, int32_t count);
int32_t SubfileSeek(Subfile* subfile, int32_t offset, int origin);
int32_t SubfileTell(Subfile* subfile);
int32_t SubfileSize(Subfile* subfile);
bool SubfileAtEnd(Subfile* subfile);
// Offset of the subfile's 9-byte header in the container (-1 while a new subfile is unstored).
int32_t SubfileHeaderOffset(Subfile* subfile);
bool SubfileExists(Container* container, std::string_view name);
// Every subfile name in directory order.
bool ContainerListSubfiles(Container* container, std::vector<std::string>* names);
uint16_t SubfileClose(Subfile* subfile);

std::unique_ptr<PathName> LocateFile(std::string_view name, int search_flags);
std::unique_ptr<PathName> LocateTitleFile(std::string_view name);

// Write half (builder and tests; the viewer never writes titles).
Container* ContainerCreate(std::string_view path, uint16_t page_size = 0);
Subfile* SubfileCreate(Container* container, std::string_view name, int flags);
int32_t SubfileWrite(Subfile* subfile, const void* buffer, int32_t count);
uint16_t SubfileDelete(Container* container, std::string_view name);
uint16_t SubfileRename(Container* container, std::string_view old_name, std::string_view new_name);
// Progress callback for commit copies: non-zero stops the copy with FS_CANCELLED.
void SubfileSetProgress(Subfile* subfile, std::function<int()> progress);

// RAII owners for callers that prefer them.
struct ContainerCloser {
  void operator()(Container* c) const { ContainerClose(c); }
};
struct SubfileCloser {
  void operator()(Subfile* s) const { SubfileClose(s); }
};
using ContainerPtr = std::unique_ptr<Container, ContainerCloser>;
using SubfilePtr = std::unique_ptr<Subfile, SubfileCloser>;

// Reads a whole subfile (helper for small internal files); empty optional-like result with
// the error in the slot on failure. Refuses subfiles larger than `limit` bytes.
bool SubfileReadAll(Container* container, std::string_view name, std::string& out,
                    int32_t limit = 64 * 1024 * 1024);

}  // namespace tb::fs
