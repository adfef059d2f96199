// tomebox-cli search: runs a full-text query over a title as the viewer does (QueryRun) and
// lists the hit topics in hit-list order with their titles and occurrence addresses.

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/open_title.h"
#include "common/cp1252.h"
#include "tomebox/handles.h"

namespace tb::cli {
namespace {

// Joins the volumes into one limit, runs the query, then prints each hit topic as it goes or, with
// --json, collects them for a single document at the end.
int RunSearch(const Args& args) {
  if (args.positional.size() != 2)
    return Fail("usage: tomebox-cli search TITLE QUERY [--or] [--near N] [--group KEY]... [--json]");
  std::string message;
  TitlePtr title = OpenTitleFor(args.positional[0], args.text(0), &message);
  if (!title) return Fail(message);
  Title* t = title.get();
  uint16_t near = 8;
  if (args.has("--near")) {
    std::string v = args.value("--near");
    char* end = nullptr;
    unsigned long n = std::strtoul(v.c_str(), &end, 10);
    // The bound is tested before the value is narrowed to 16 bits, where 65544 would turn into 8.
    if (v.empty() || *end || n > 0xFFFF) return Fail("--near needs a number of words (0-65535)");
    near = uint16_t(n);
  }
  // Volumes to search, joined as the viewer joins a multiple selection.
  TopicListPtr limit;
  for (const std::string& key : args.values("--group")) {
    TopicListPtr g(TopicListOfGroup(t, Utf8ToCp1252(key)));
    // A negative count is how an unknown group shows itself here, so it is tested before the list
    // can become part of the limit.
    if (TopicListCount(g.get()) < 0) return Fail("no group '" + key + "' in the title");
    if (!limit) {
      limit = std::move(g);
      continue;
    }
    // The combined list is computed before reset() lets go of the old limit, which is one of its
    // inputs. With groups A, B and C, A becomes the limit, B is joined with A, and C with that
    // result.
    limit.reset(TopicListCombine(1, g.get(), limit.get()));
  }
  uint16_t flags = args.has("--or") ? QUERY_DEFAULT_OR : 0;
  fts::HitListHandle* hits = nullptr;
  QueryError error;
  // Without --group the limit is a null pointer.
  TopicListPtr result(QueryRun(t, flags, args.text(1), limit.get(), near, &hits, &error));

  Json topics = Json::array();
  // A null result counts as no topics, so the loop is skipped and the error is still reported
  // below.
  int32_t count = result ? TopicListCount(result.get()) : 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t topic = TopicListItem(result.get(), i);
    // This string hides the outer title handle, hence the use of t inside the loop.
    std::string title;
    // A topic whose title cannot be read stays in the list with an empty title.
    if (TitleGetInfo(t, TI_TOPIC_TITLE, topic, &title) < 0) title.clear();
    Json hitsJson = Json::array();
    HighlightListPtr h(HitsOfTopic(hits, uint32_t(topic)));
    const std::vector<HighlightEntry> none;
    // Refers to the entries inside h, or to the empty list when the topic has no highlights, so
    // both output forms can loop without a null test.
    const std::vector<HighlightEntry>& entries = h ? h->entries : none;
    for (const HighlightEntry& e : entries) {
      Json pair = Json::array();
      pair.push(e.address);
      pair.push(e.length);
      hitsJson.push(std::move(pair));
    }
    if (args.json) {
      Json item = Json::object();
      item.set("number", topic);
      item.set("title", Json::text(title));
      item.set("hits", std::move(hitsJson));
      topics.push(std::move(item));
    } else {
      std::printf("%5d  %s\n", topic, Cp1252ToUtf8(title).c_str());
      std::string line = "       hits:";
      for (const HighlightEntry& e : entries) line += " " + std::to_string(e.address) + "+" + std::to_string(e.length);
      std::printf("%s\n", line.c_str());
    }
  }
  if (args.json) {
    Json doc = Json::object();
    doc.set("error", error.code);
    doc.set("position", error.position);
    doc.set("topics", std::move(topics));
    PrintJson(doc);
  } else if (error.code) {
    std::printf("error %u at position %u\n", error.code, error.position);
  } else if (count == 0) {
    std::printf("** No hits **\n");
  }
  // Status 2 is kept for an error that left no result at all. An error that comes with a result
  // returns 0, and so does a query without hits.
  return error.code && !result ? 2 : 0;
}

CommandRegistration search({"search", "search TITLE QUERY [--or] [--near N] [--group KEY]...",
                            "Runs a full-text query (default operator AND, NEAR distance 8) and lists the hit "
                            "topics in hit-list order: number, title and the occurrences (TopicAddress+length). "
                            "--group limits the search to a volume (repeat for several). A rejected query "
                            "prints its error code and position. --json: {\"error\", \"position\", \"topics\": "
                            "[{\"number\", \"title\", \"hits\": [[address, length]...]}]}.",
                            {"--near", "--group"},
                            &RunSearch});

}  // namespace
}  // namespace tb::cli
