/*
 * Gathers the parts of a title set in memory and writes them to a folder in one pass. The add and
 * set calls only store values; build() runs the steps, which may still change them, then merges a
 * copy of the internal files with the system and group files it generates. The container is
 * written from that merged map, and the companion files follow once it is complete. The first
 * error ends the build and is returned.
 */
#include "builder/title_set_builder.h"

#include <system_error>

#include "builder/file_io.h"
#include "container/container_file.h"
#include "platform/paths.h"
#include "tomebox/title.h"

namespace tb::builder {
namespace {

// A container error code of 0 is returned as FS_FAILURE, while the message still shows the 0 that
// was read.
Status FsFailure(const std::string& what) {
  uint16_t code = fs::GetFsError();
  return Fail(code ? code : uint16_t(fs::FS_FAILURE), what + " (container error " + std::to_string(code) + ")");
}

}  // namespace

TitleSetBuilder::TitleSetBuilder(std::string titleFileName) : titleFileName_(std::move(titleFileName)) {}

void TitleSetBuilder::addBreaker(int dataType, std::string breaker, std::string stopList) {
  breakers_.push_back(Breaker{dataType, std::move(breaker), std::move(stopList)});
}

void TitleSetBuilder::setWindow(uint8_t byte1, std::string name) { window_.emplace(byte1, std::move(name)); }

void TitleSetBuilder::addDllAlias(std::string alias, std::string fileName) {
  dllAliases_.emplace_back(std::move(alias), std::move(fileName));
}

void TitleSetBuilder::addSystemRecord(uint16_t type, std::vector<uint8_t> data) {
  extraRecords_.emplace_back(type, std::move(data));
}

// The key is upper-cased once here, so the record text and the file name made from it agree. Two
// groups with one key leave two records but one file, that of the later group.
void TitleSetBuilder::addGroup(GroupDefinition group) {
  group.key = platform::AsciiUpper(group.key);
  groups_.push_back(std::move(group));
}

void TitleSetBuilder::addInternalFile(std::string name, std::vector<uint8_t> bytes, int flags) {
  internal_[std::move(name)] = InternalFile{std::move(bytes), flags};
}

// The pointer leads into the map: adding other names leaves it valid, while a new file under this
// name changes the bytes it shows.
const std::vector<uint8_t>* TitleSetBuilder::internalFile(const std::string& name) const {
  auto it = internal_.find(name);
  return it == internal_.end() ? nullptr : &it->second.bytes;
}

void TitleSetBuilder::addCompanionFile(std::string name, std::vector<uint8_t> bytes) {
  companions_[std::move(name)] = std::move(bytes);
}

Result<std::vector<uint8_t>> TitleSetBuilder::systemBytes() const {
  SystemWriter w;
  w.setCompressed(compressed_);
  if (text1_) w.addString(SYSREC_TEXT_1, *text1_);
  if (text2_) w.addString(SYSREC_TEXT_2, *text2_);
  if (contents_) w.addU32(SYSREC_CONTENTS, *contents_);
  w.addU32(SYSREC_TOPIC_COUNT, topicCount_);
  for (const Breaker& b : breakers_) w.addBreaker(b.dataType, b.name, b.stopList);
  for (const GroupDefinition& g : groups_) w.addString(SYSREC_APP_STRING, g.key + ".GRP \"" + g.title + "\"");
  if (window_) w.addWindow(window_->first, window_->second);
  for (const auto& [alias, file] : dllAliases_) w.addDllAlias(alias, file);
  for (const auto& [type, data] : extraRecords_) w.addRecord(type, data);
  return w.write();
}

Status TitleSetBuilder::build(const std::filesystem::path& dir) {
  for (Step& step : steps_)
    if (Status s = step(*this); !s) return s;

  // Copied only after the steps have run, since they may add files. Working on a copy keeps the
  // generated files out of internal_.
  std::map<std::string, InternalFile> files = internal_;
  // A "|SYSTEM" added as a raw internal file stands as given (for damaged test titles).
  if (!files.count("|SYSTEM")) {
    auto system = systemBytes();
    if (!system) return system.status();
    files["|SYSTEM"] = InternalFile{std::move(*system), 0};
  }
  for (const GroupDefinition& g : groups_) {
    GroupFileSpec spec = g.file;
    // The topic count is final only after the steps, so the default capacity is filled in here and
    // not in addGroup.
    if (spec.capacity == 0) spec.capacity = topicCount_;
    auto bytes = WriteGroupFile(spec);
    if (!bytes) return Fail(bytes.code(), "group " + g.key + ": " + bytes.status().where);
    files[g.key + ".GRP"] = InternalFile{std::move(*bytes), 0};
  }
  if (!files.count("|TOPIC")) files["|TOPIC"] = InternalFile{};

  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Fail(fs::FS_CANT_CREATE, "cannot create " + dir.string() + ": " + ec.message());
  std::filesystem::path titlePath = dir / titleFileName_;
  std::filesystem::remove(titlePath, ec);
  if (Status s = writeContainer(titlePath, files); !s) {
    // Drops a partly written title, so that a failed build does not leave one that looks finished.
    std::filesystem::remove(titlePath, ec);
    return s;
  }
  for (const auto& [name, bytes] : companions_)
    if (Status s = WriteFileBytes(dir / name, bytes); !s) return s;
  return Status::success();
}

Status TitleSetBuilder::writeContainer(const std::filesystem::path& path,
                                       const std::map<std::string, InternalFile>& files) const {
  fs::Container* raw = fs::ContainerCreate(path.string());
  if (!raw) return FsFailure("cannot create " + path.string());
  Status result = Status::success();
  // The map hands the files over sorted by name, not in the order they were added.
  for (const auto& [name, file] : files) {
    fs::Subfile* sf = fs::SubfileCreate(raw, name, file.flags);
    if (!sf) {
      result = FsFailure("cannot create internal file " + name);
      break;
    }
    int32_t n = int32_t(file.bytes.size());
    // An empty file skips the write but is still created and closed, so its name exists in the
    // container.
    bool wrote = n == 0 || fs::SubfileWrite(sf, file.bytes.data(), n) == n;
    if (!wrote) result = FsFailure("cannot write internal file " + name);
    // The subfile is closed after a failed write too; the earlier error is the one kept.
    if (fs::SubfileClose(sf) != fs::FS_OK && result) result = FsFailure("cannot store internal file " + name);
    if (!result) break;
  }
  uint16_t closed = fs::ContainerClose(raw);
  if (result && closed != fs::FS_OK) result = Fail(closed, "cannot finish " + path.string());
  return result;
}

}  // namespace tb::builder
