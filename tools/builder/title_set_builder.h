#pragma once
// Assembles a whole title set: the compound title file with its internal files, and the
// companion files beside it.
//
// The builder knows the system information and groups itself; everything else arrives as
// internal files, written by the writer for that file, either added directly or produced by a
// build step. Steps run first, in the order they were added, and may change the builder (a
// topic writer sets the topic count and contents address and adds "|TOPIC"; a font writer
// adds "|FONT"; ...). A title without "|TOPIC" gets an empty one, as readers require it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/group_writer.h"
#include "builder/system_writer.h"
#include "common/status.h"

namespace tb::builder {

struct TopicFile;

struct GroupDefinition {
  std::string key;    // upper-cased into the file name KEY.GRP
  std::string title;  // display title, in the record 13 text KEY.GRP "title"
  GroupFileSpec file; // capacity 0: the title's topic count
};

class TitleSetBuilder {
 public:
  using Step = std::function<Status(TitleSetBuilder&)>;

  // `titleFileName` as it will lie in the set's folder, e.g. "LETTERS.M14".
  explicit TitleSetBuilder(std::string titleFileName);

  const std::string& titleFileName() const { return titleFileName_; }
  void setTitleFileName(std::string name) { titleFileName_ = std::move(name); }

  // System information (text in Windows-1252).
  void setText1(std::string text) { text1_ = std::move(text); }
  void setText2(std::string text) { text2_ = std::move(text); }
  void setContentsAddress(uint32_t address) { contents_ = address; }
  void setTopicCount(uint32_t count) { topicCount_ = count; }
  uint32_t topicCount() const { return topicCount_; }
  void setCompressed(bool on) { compressed_ = on; }
  bool compressed() const { return compressed_; }
  void addBreaker(int dataType, std::string breaker, std::string stopList);
  struct Breaker {
    int dataType;
    std::string name, stopList;
  };
  const std::vector<Breaker>& breakers() const { return breakers_; }
  void setWindow(uint8_t byte1, std::string name);
  void addDllAlias(std::string alias, std::string fileName);
  // Records of any type, written after the ones above in the order given.
  void addSystemRecord(uint16_t type, std::vector<uint8_t> data);

  // A group: its record 13 and its ".GRP" file.
  void addGroup(GroupDefinition group);
  const std::vector<GroupDefinition>& groups() const { return groups_; }

  // Internal files by name; a second file of one name replaces the first. `flags` are the
  // container's subfile creation flags (SF_ALIGNED, ...). A "|SYSTEM" given here replaces the
  // one the builder would write.
  void addInternalFile(std::string name, std::vector<uint8_t> bytes, int flags = 0);
  bool hasInternalFile(const std::string& name) const { return internal_.count(name) != 0; }
  // The bytes of an internal file added so far, or null.
  const std::vector<uint8_t>* internalFile(const std::string& name) const;
  // Files beside the title file (contents list, page tables, tips ...).
  void addCompanionFile(std::string name, std::vector<uint8_t> bytes);
  void addStep(Step step) { steps_.push_back(std::move(step)); }

  // The topics as the topic writer laid them out (set by AddTopicFiles), for steps that work
  // from the topics' records; null before.
  void setBuiltTopics(std::shared_ptr<const TopicFile> topics) { builtTopics_ = std::move(topics); }
  const TopicFile* builtTopics() const { return builtTopics_.get(); }

  // "|SYSTEM" as it would be written now.
  Result<std::vector<uint8_t>> systemBytes() const;

  // Runs the steps and writes the set into `dir` (created when missing). The title file is
  // replaced if it exists.
  Status build(const std::filesystem::path& dir);

 private:
  struct InternalFile {
    std::vector<uint8_t> bytes;
    int flags = 0;
  };
  Status writeContainer(const std::filesystem::path& path, const std::map<std::string, InternalFile>& files) const;

  std::string titleFileName_;
  std::optional<std::string> text1_, text2_;
  std::optional<uint32_t> contents_;
  uint32_t topicCount_ = 0;
  bool compressed_ = false;
  std::vector<Breaker> breakers_;
  std::optional<std::pair<uint8_t, std::string>> window_;
  std::vector<std::pair<std::string, std::string>> dllAliases_;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> extraRecords_;
  std::vector<GroupDefinition> groups_;
  std::map<std::string, InternalFile> internal_;
  std::map<std::string, std::vector<uint8_t>> companions_;
  std::vector<Step> steps_;
  std::shared_ptr<const TopicFile> builtTopics_;
};

}  // namespace tb::builder
