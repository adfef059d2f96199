// Internal files of a title file for the diagnostic views: the container interface as it is.

#include "container/container_file.h"
#include "container/fs_error.h"
#include "tomebox/diagnostics.h"

namespace tb::diag {

// GetFsError's codes go out unchanged, so the public not-found constant must equal the internal
// one, or a caller testing for it would miss the case.
static_assert(CONTAINER_ERR_NOT_FOUND == fs::FS_NOT_FOUND);

// Owns the open container: deleting the handle through TitleContainerClose releases it along with
// its ContainerPtr.
struct TitleContainer {
  fs::ContainerPtr container;
};
struct InternalFile {
  fs::SubfilePtr subfile;
};

void TitleContainerClose(TitleContainer* container) { delete container; }
void InternalFileClose(InternalFile* file) { delete file; }

TitleContainerPtr TitleContainerOpen(const std::string& path, uint16_t* error) {
  fs::ContainerPtr c(fs::ContainerOpen(path, fs::CONTAINER_READ_ONLY));
  if (!c) {
    if (error) *error = fs::GetFsError();
    return nullptr;
  }
  return TitleContainerPtr(new TitleContainer{std::move(c)});
}

bool TitleContainerList(TitleContainer* container, std::vector<std::string>* names, uint16_t* error) {
  if (!container || !fs::ContainerListSubfiles(container->container.get(), names)) {
    if (error) *error = fs::GetFsError();
    return false;
  }
  return true;
}

InternalFilePtr InternalFileOpen(TitleContainer* container, std::string_view name, uint16_t* error) {
  // A null container skips the open and leaves s null, so the one test below covers both that and
  // a file that cannot be opened.
  fs::SubfilePtr s(container ? fs::SubfileOpen(container->container.get(), name, fs::SF_READ_ONLY) : nullptr);
  if (!s) {
    if (error) *error = fs::GetFsError();
    return nullptr;
  }
  return InternalFilePtr(new InternalFile{std::move(s)});
}

// Returns SubfileRead's count, or -1 for a null file. Only a negative result sets error, so its
// value means nothing after a result of 0 or more.
int32_t InternalFileRead(InternalFile* file, void* buffer, int32_t count, uint16_t* error) {
  const int32_t n = file ? fs::SubfileRead(file->subfile.get(), buffer, count) : -1;
  if (n < 0 && error) *error = fs::GetFsError();
  return n;
}

int32_t InternalFileSize(InternalFile* file) { return file ? fs::SubfileSize(file->subfile.get()) : -1; }
int32_t InternalFileTell(InternalFile* file) { return file ? fs::SubfileTell(file->subfile.get()) : -1; }

}  // namespace tb::diag
