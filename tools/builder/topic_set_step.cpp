/*
 * Turns a list of topics into the internal files a title needs and hands them to the set builder.
 * The topic file is written first, because the entries of both B-trees are computed from its
 * result; each tree is then made into bytes through a scratch container. The early error returns
 * all come before the first change to the builder.
 */
#include "builder/topic_set_step.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "container/container_file.h"
#include "title/topic_errors.h"

namespace tb::builder {

Result<std::vector<uint8_t>> BtreeBytes(const std::string& name, const BtreeSpec& spec,
                                        const std::vector<BtreeEntry>& entries) {
  // The process id keeps two running builders apart and the counter keeps calls within one process
  // apart, so no two of them share a scratch path.
  static std::atomic<int> serial{0};
  std::error_code ec;
  const auto path = std::filesystem::temp_directory_path(ec) /
                    ("tomebox-btree-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".m14");
  if (ec) return Fail(fs::FS_CANT_CREATE, "no temporary folder");
  fs::Container* c = fs::ContainerCreate(path.string());
  if (!c) return Fail(fs::GetFsError(), "cannot create a scratch container");
  Status s = WriteBtree(c, name, spec, entries);
  // Closed even when the write failed, and before the file is opened again for reading. The close
  // code is looked at only if the write succeeded, so the first error is the one reported.
  const uint16_t closed = fs::ContainerClose(c);
  std::string bytes;
  if (s && closed == fs::FS_OK) {
    fs::ContainerPtr back(fs::ContainerOpen(path.string(), fs::CONTAINER_READ_ONLY));
    if (!back || !fs::SubfileReadAll(back.get(), name, bytes)) s = Fail(fs::GetFsError(), "cannot read back " + name);
  } else if (s) {
    s = Fail(closed, "cannot finish the scratch container");
  }
  std::filesystem::remove(path, ec);
  if (!s) return s;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

Status AddTopicFiles(TitleSetBuilder& set, const std::vector<TopicSource>& topics, const TopicSetOptions& options,
                     TopicFile* built) {
  auto file = WriteTopicFile(topics, options.file);
  if (!file) return file.status();
  auto contexts = ContextBtreeEntries(*file, options.anchors);
  if (!contexts) return contexts.status();
  auto contextBytes = BtreeBytes("|CONTEXT", ContextBtreeSpec(options.contextPageSize), *contexts);
  if (!contextBytes) return contextBytes.status();
  auto titleBytes = BtreeBytes("|TTLBTREE", TitleBtreeSpec(options.titlePageSize), TitleBtreeEntries(*file));
  if (!titleBytes) return titleBytes.status();

  set.setCompressed(options.file.compressed);
  set.setTopicCount(uint32_t(topics.size()));
  set.setContentsAddress(file->topics.front().topicAddress);
  set.addInternalFile("|TOPIC", file->bytes);
  if (options.file.phrases) set.addInternalFile("|Phrases", options.file.phrases->writeSubfile());
  set.addInternalFile("|CONTEXT", std::move(*contextBytes));
  set.addInternalFile("|TTLBTREE", std::move(*titleBytes));
  // From here on `*file` is moved from, so its address and bytes have to be read above.
  auto shared = std::make_shared<const TopicFile>(std::move(*file));
  set.setBuiltTopics(shared);
  if (built) *built = *shared;
  return Status::success();
}

}  // namespace tb::builder
