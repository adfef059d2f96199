// Topic lists, QueryRun and HitsOfTopic: the title programming interface over groups, the
// query parser and index search.

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/guard.h"
#include "fts/evaluate.h"
#include "fts/query.h"
#include "fts/query_run.h"
#include "fts/query_tree.h"
#include "fts/search_api.h"
#include "fts/title_search.h"
#include "fts/title_tables.h"
#include "title/group_loader.h"
#include "title/title_state.h"
#include "title/topic_group.h"
#include "tomebox/navigation.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {

struct TopicList {
  uint32_t stamp = TOPIC_LIST_STAMP;
  std::optional<TopicGroup> group;
  fts::HitListHandle* hits = nullptr;  // owned
  uint32_t titleTopics = 0;
  // A group file not yet read: the title (or null for a disk path) and the name.
  bool pending = false;
  Title* title = nullptr;
  std::string name;
  uint32_t reference = 0;  // 0: none given out yet
  ~TopicList() { fts::FreeHitList(hits); }
};

namespace {

// Topic-group references of query text name lists through this table, never by address, so
// a reference from the text can only reach a live list.
struct ReferenceTable {
  std::mutex lock;
  std::unordered_map<uint32_t, TopicList*> lists;
  uint32_t next = 1;
};
ReferenceTable& References() {
  static ReferenceTable table;
  return table;
}

TopicList* Valid(TopicList* l) { return l && l->stamp == TOPIC_LIST_STAMP ? l : nullptr; }

// Reads a pending group file; false when it cannot be read.
bool Resolve(TopicList& l) {
  if (!l.pending) return true;
  auto g = l.title ? LoadTitleGroup(l.title, l.name) : LoadGroupFile(l.name);
  if (!g.ok()) return false;
  l.group = std::move(g).value();
  l.pending = false;
  return true;
}

// The list as a bit set: its own group, or one of capacity = topic count made in `made` from
// its hits; null when neither can be had.
const TopicGroup* GroupOf(TopicList& l, std::optional<TopicGroup>& made) {
  if (!Resolve(l)) return nullptr;
  if (l.group) return &*l.group;
  if (!l.hits) return nullptr;
  auto g = MakeTopicGroup(l.titleTopics);
  if (!g.ok()) return nullptr;
  std::vector<uint8_t> bits = std::move(g->bits);
  if (!fts::HitListToGroup(l.hits, bits)) return nullptr;
  g->bits = std::move(bits);
  NormaliseGroup(*g);
  made = std::move(g).value();
  return &*made;
}

// A copy, for a caller that cannot hold on to the list.
std::optional<TopicGroup> AsGroup(TopicList& l) {
  std::optional<TopicGroup> made;
  const TopicGroup* g = GroupOf(l, made);
  if (!g) return std::nullopt;
  if (made) return made;
  return *g;
}

TopicList* NewList() { return new (std::nothrow) TopicList; }

// The topics of the list a query text's group reference names; none for a reference that no
// live list holds.
std::optional<TopicGroup> GroupOfReference(uint32_t reference) {
  ReferenceTable& t = References();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.lists.find(reference);
  if (it == t.lists.end()) return std::nullopt;
  return AsGroup(*it->second);
}

}  // namespace

void HighlightListFree(HighlightList* list) { delete list; }

TopicList* TopicListOfGroup(Title* title, std::string_view name) {
  if (title && !TitleIsValid(title)) return nullptr;
  TopicList* l = NewList();
  if (!l) return nullptr;
  l->pending = true;
  l->title = title;
  l->name = std::string(name);
  return l;
}

TopicList* TopicListOfTopic(Title* title, int32_t topic) {
  if (!TitleIsValid(title)) return nullptr;
  intptr_t count = TitleGetInfo(title, TI_TOPIC_COUNT, 0, nullptr);
  if (topic < 0 || count < 0 || topic >= count) return nullptr;
  auto g = MakeTopicGroup(uint32_t(count));
  if (!g.ok()) return nullptr;
  g->bits[size_t(topic) >> 3] |= uint8_t(1u << (topic & 7));
  NormaliseGroup(*g);
  g->capacity = uint32_t(count);
  TopicList* l = NewList();
  if (!l) return nullptr;
  l->group = std::move(g).value();
  l->titleTopics = uint32_t(count);
  return l;
}

namespace fts {

Result<TopicList*> RunQuery(const QueryRunRequest& request, HitListHandle** hits) {
  if (hits) *hits = nullptr;
  QueryParams params;
  params.text = request.text.data();
  params.length = request.text.size();
  params.breakers = request.breakers;
  params.nearDistance = request.nearDistance;
  params.flags = uint16_t(request.flags & 1);
  params.operators = request.operators;
  Status parseError;
  std::unique_ptr<Query> query = ParseQuery(params, parseError);
  if (!query) return parseError;
  auto tree = BuildSearchTree(*query);
  if (!tree.ok()) return tree.status();
  // A GROUP operator in the text names the query's group, in place of the caller's limit.
  std::optional<TopicGroup> textGroup;
  const TopicGroup* limit = request.limit;
  if (query->group) {
    textGroup = GroupOfReference(*query->group);
    if (!textGroup) return Fail(ERR_BAD_ARGUMENT, "GROUP names no topic list").at(query->groupPosition);
    limit = &*textGroup;
  }
  SearchQuery sq;
  sq.root = tree->get();
  sq.nearDistance = query->nearDistance;
  if (limit) {
    sq.group = limit->bits;
    sq.limitToGroup = true;
  }
  std::vector<uint8_t> setBits;
  Status searchError;
  HitListHandle* list = SearchIndex(request.index, sq, request.flags & 0x0F00, &setBits, &searchError);
  if (!list) return searchError;
  TopicList* result = NewList();
  if (!result) {
    FreeHitList(list);
    return Fail(ERR_OUT_OF_MEMORY);
  }
  result->hits = list;
  result->titleTopics = uint32_t(std::max<int64_t>(0, HitListTitleTopicCount(list)));
  if (request.flags & QUERY_SET_GROUP) {
    auto g = MakeTopicGroup(result->titleTopics);
    if (g.ok()) {
      for (size_t i = 0; i < g->bits.size() && i < setBits.size(); ++i) g->bits[i] = setBits[i];
      NormaliseGroup(*g);
      g->capacity = result->titleTopics;
      result->group = std::move(g).value();
    }
  }
  if (hits) *hits = list;
  return {result, std::move(searchError)};  // ok, or 2008 with the partial list
}

}  // namespace fts

TopicList* QueryRun(Title* title, uint16_t flags, std::string_view text, TopicList* limit, uint16_t nearDistance,
                    fts::HitListHandle** hits, QueryError* error) {
  if (hits) *hits = nullptr;
  Result<TopicList*> run = GuardResult<TopicList*>(fts::ERR_OUT_OF_MEMORY, [&]() -> Result<TopicList*> {
    if (!TitleIsValid(title)) return Fail(QUERY_ERR_NOT_AVAILABLE, "no open title");
    fts::QueryRunRequest request;
    request.index = fts::TitleIndex(title);
    request.breakers = fts::TitleWordBreakers(title);
    request.operators = fts::TitleOperators(title);
    if (!request.index || !request.breakers || !request.operators)
      return Fail(QUERY_ERR_NOT_AVAILABLE, "no index, breaker table or operator table");

    std::optional<TopicGroup> madeLimit;
    if (limit) {
      if (!Valid(limit)) return Fail(fts::ERR_BAD_ARGUMENT, "the limit is no topic list");
      request.limit = GroupOf(*limit, madeLimit);
      if (!request.limit) return Fail(fts::ERR_BAD_ARGUMENT, "the limit's group cannot be read");
    }
    request.text = text;
    request.flags = flags;
    request.nearDistance = nearDistance;
    return fts::RunQuery(request, hits);
  });
  // The interface's record: the code and query position of the one Status the run ended with.
  if (error) *error = {run.code(), run.status().position, 0};
  return run.has_value() ? *run : nullptr;
}

int32_t TopicListCount(TopicList* list) {
  TopicList* l = Valid(list);
  if (!l || !Resolve(*l)) return -1;
  if (l->hits) return fts::HitListTopicCount(l->hits);
  return l->group ? int32_t(l->group->count) : -1;
}

int32_t TopicListItem(TopicList* list, int32_t n) {
  TopicList* l = Valid(list);
  if (!l || n < 0 || !Resolve(*l)) return -1;
  if (l->hits) {
    uint32_t topic = 0;
    return fts::HitListTopicAt(l->hits, uint32_t(n), &topic, nullptr) ? int32_t(topic) : -1;
  }
  if (!l->group || uint32_t(n) >= l->group->count) return -1;
  return TopicGroupItem(*l->group, uint32_t(n));
}

TopicList* TopicListCombine(int operation, TopicList* a, TopicList* b) {
  if (operation < 0 || operation > 2 || !Valid(a) || !Valid(b)) return nullptr;
  std::optional<TopicGroup> madeA, madeB;
  const TopicGroup* ga = GroupOf(*a, madeA);
  const TopicGroup* gb = GroupOf(*b, madeB);
  if (!ga || !gb) return nullptr;
  Result<TopicGroup> r = TopicGroup{};
  if (operation == 0) {
    r = GroupIntersection(*ga, *gb);
  } else if (operation == 1) {
    r = GroupUnion(*ga, *gb);
  } else {
    // a without b, bit by bit over a's topics.
    TopicGroup g = *ga;
    for (size_t i = 0; i < g.bits.size(); ++i) g.bits[i] &= uint8_t(i < gb->bits.size() ? ~gb->bits[i] : 0xFF);
    uint32_t capacity = g.capacity;
    NormaliseGroup(g);
    g.capacity = capacity;
    r = std::move(g);
  }
  if (!r.ok()) return nullptr;
  TopicList* l = NewList();
  if (!l) return nullptr;
  l->group = std::move(r).value();
  l->titleTopics = std::max(a->titleTopics, b->titleTopics);
  return l;
}

void TopicListFree(TopicList* list) {
  TopicList* l = Valid(list);
  if (!l) return;
  if (l->reference) {
    ReferenceTable& t = References();
    std::lock_guard<std::mutex> hold(t.lock);
    t.lists.erase(l->reference);
  }
  l->stamp = 0;
  delete l;
}

uint32_t TopicListReference(TopicList* list) {
  TopicList* l = Valid(list);
  if (!l) return 0;
  ReferenceTable& t = References();
  std::lock_guard<std::mutex> hold(t.lock);
  if (!l->reference) {
    // Numbers are not reused while a list holds them; 0 is never one.
    while (t.next == 0 || t.lists.count(t.next)) ++t.next;
    l->reference = t.next++;
    t.lists.emplace(l->reference, l);
  }
  return l->reference;
}

HighlightList* HitsOfTopic(fts::HitListHandle* hits, uint32_t topic) {
  if (fts::HitListTopicCount(hits) < 0) return nullptr;
  int64_t index = hits->lastTopic == int64_t(topic) ? hits->lastIndex : fts::HitListFindTopic(hits, topic);
  if (index < 0) return nullptr;
  hits->lastTopic = topic;
  hits->lastIndex = index;
  uint32_t number = 0, count = 0;
  if (!fts::HitListTopicAt(hits, uint32_t(index), &number, &count)) return nullptr;
  auto* list = new (std::nothrow) HighlightList;
  if (!list) return nullptr;
  list->topic = number;
  list->occurrenceCount = count;
  for (uint32_t j = 0; j < count; ++j) {
    fts::HitRecord r;
    if (!fts::HitListOccurrenceAt(hits, uint32_t(index), j, &r)) break;
    list->entries.push_back({r.address, r.value1, r.value2, r.length});
  }
  std::stable_sort(list->entries.begin(), list->entries.end(),
                   [](const HighlightEntry& x, const HighlightEntry& y) { return x.address < y.address; });
  return list;
}

int64_t TitleLookupTopic(Title* title, int32_t topic) {
  if (topic < 0) return -1;
  auto a = fts::TitleCatalogAddress(title, uint32_t(topic));
  return a ? int64_t(*a) : -1;
}

// Topic numbers live in the topic list, so this lookup sits here rather than with the others.
int64_t TitleAddressOfTopic(Title* title, int32_t topic) {
  const int64_t a = TitleLookupTopic(title, topic);
  return a < 0 ? -1 : TitleRecordOfAddress(title, uint32_t(a));
}

}  // namespace tb
