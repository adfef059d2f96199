/*
 * Queues the parts of a title in memory and creates the file only in write, which adds them in the
 * order queued. Once the container exists, the first failure stops the loop and the file is
 * removed, so that no half-written title is left to be used.
 */
#include "builder/title_file_writer.h"

#include <system_error>

namespace tb::builder {

void TitleFileWriter::addSubfile(std::string name, std::vector<uint8_t> bytes, bool aligned, bool read_only) {
  Item item;
  item.name = std::move(name);
  item.bytes = std::move(bytes);
  item.flags = (aligned ? fs::SF_ALIGNED : 0) | (read_only ? fs::SUBFILE_READ_ONLY : 0);
  items_.push_back(std::move(item));
}

void TitleFileWriter::addBtree(std::string name, BtreeSpec spec, std::vector<BtreeEntry> entries) {
  Item item;
  item.name = std::move(name);
  item.isTree = true;
  item.spec = std::move(spec);
  item.entries = std::move(entries);
  items_.push_back(std::move(item));
}

Status TitleFileWriter::write(const std::filesystem::path& path) const {
  fs::Container* c = fs::ContainerCreate(path.string(), directory_page_size_);
  if (!c) return Fail(fs::GetFsError(), "creating " + path.string());
  Status status;
  for (const Item& item : items_) {
    if (item.isTree) {
      status = WriteBtree(c, item.name, item.spec, item.entries);
    } else {
      fs::Subfile* s = fs::SubfileCreate(c, item.name, item.flags);
      if (!s) {
        status = Fail(fs::GetFsError(), "creating " + item.name);
      } else {
        int32_t n = fs::SubfileWrite(s, item.bytes.data(), int32_t(item.bytes.size()));
        uint16_t write_err = n == int32_t(item.bytes.size()) ? fs::FS_OK : fs::GetFsError();
        // Closed even after a short write, to release the subfile; the write error takes
        // precedence in the report.
        uint16_t close_err = fs::SubfileClose(s);
        if (write_err || close_err) status = Fail(write_err ? write_err : close_err, "writing " + item.name);
      }
    }
    if (!status.ok()) break;
  }
  // Closing comes before the removal below, and on failure too; its own error is reported only if
  // nothing went wrong earlier.
  uint16_t close_err = fs::ContainerClose(c);
  if (status.ok() && close_err) status = Fail(close_err, "closing " + path.string());
  if (!status.ok()) {
    // Taking an error code keeps a failed removal from throwing and hiding the first error.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  return status;
}

}  // namespace tb::builder
