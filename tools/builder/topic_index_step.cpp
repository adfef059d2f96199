/*
 * Builds the full-text index as a build step. When the step runs, it loads the title's word
 * breakers through the same table loader the engine uses, sorts the built topic records by topic,
 * breaks each topic into words and feeds them to an IndexWriter. The finished index, and a catalog
 * of topic addresses if none exists, go back into the builder as internal files. Stop lists must
 * already be in the builder when the step runs.
 */
#include "builder/topic_index_step.h"

#include "builder/breaker_record_writer.h"
#include "builder/catalog_writer.h"
#include "builder/index_words.h"
#include "builder/topic_writer.h"
#include "fts/breaker_table.h"
#include "title/topic_errors.h"

namespace tb::builder {
namespace {

// The title's breakers as the engine will load them from its records 12 and internal files.
Result<std::unique_ptr<fts::WordBreakerTable>> TitleBreakers(const TitleSetBuilder& set) {
  fts::TitleTableSource source;
  for (const TitleSetBuilder::Breaker& b : set.breakers()) {
    // The engine would read a missing stop list as none, silently indexing its words.
    if (!b.stopList.empty() && !set.internalFile(b.stopList))
      return Fail(TITLE_ERR_BAD_ARGUMENT, "index: the stop list " + b.stopList + " is not in the title");
    auto record = WriteBreakerRecord(BreakerRecord{unsigned(b.dataType), b.name, b.stopList});
    source.breakerRecords.emplace_back(record.begin(), record.end());
  }
  // Lets the loader read stop lists straight from the builder, which holds them only in memory so
  // far. It refers to `set` and so must not outlive it.
  source.readFile = [&set](const std::string& name) -> std::optional<std::vector<uint8_t>> {
    if (const auto* bytes = set.internalFile(name)) return *bytes;
    return std::nullopt;
  };
  auto table = fts::LoadBreakerTable(source);
  if (!table) return Fail(table.code(), "index: word-breaker records: " + table.status().where);
  return table;
}

Status BuildIndex(TitleSetBuilder& set, const IndexWriterOptions& options) {
  const TopicFile* topics = set.builtTopics();
  if (!topics) return Fail(TITLE_ERR_BAD_ARGUMENT, "index: the title has no topics from AddTopicFiles");
  auto breakers = TitleBreakers(set);
  if (!breakers) return breakers.status();

  // One slot per topic, so a topic without text keeps its place and the slot index stays the topic
  // number. Records with region 0 or a topic number outside the list are left out.
  std::vector<std::vector<IndexTextRecord>> records(topics->topics.size());
  for (const BuiltRecord& r : topics->records)
    if (r.region != 0 && r.topic >= 0 && size_t(r.topic) < records.size())
      records[size_t(r.topic)].push_back(IndexRecordOf(r));

  IndexWriter writer(options);
  for (size_t t = 0; t < records.size(); ++t) {
    auto words = TopicIndexWords(records[t], **breakers);
    if (!words) return Fail(words.code(), "index: topic " + std::to_string(t) + ": " + words.status().where);
    writer.addTopic(uint32_t(t), *words);
  }
  auto index = writer.finish(uint32_t(records.size()));
  if (!index) return Fail(index.code(), "index: " + index.status().where);
  set.addInternalFile("|MVINDEX", std::move(*index));

  // A catalog the title already has is kept. Otherwise the addresses are listed in topic order, so
  // the position in the list is the topic number.
  if (!set.hasInternalFile("|CATALOG")) {
    std::vector<uint32_t> addresses;
    for (const BuiltTopic& t : topics->topics) addresses.push_back(t.topicAddress);
    set.addInternalFile("|CATALOG", WriteAddressCatalog(addresses));
  }
  return Status::success();
}

}  // namespace

void AddTopicIndexStep(TitleSetBuilder& set, IndexWriterOptions options) {
  // The options are moved into the step because it runs long after this call has returned.
  set.addStep([options = std::move(options)](TitleSetBuilder& s) { return BuildIndex(s, options); });
}

}  // namespace tb::builder
