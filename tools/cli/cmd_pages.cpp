// tomebox-cli pages / page: the printed-page tables ("vares.000", "vares.001") of a title set.
//
// The groups and their titles come from the title's type-13 system records (or from --entry
// records given by hand); `page` needs only the group keys, which "vares.000" itself names.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/command.h"
#include "cli/title_set.h"
#include "common/byte_cursor.h"
#include "common/cp1252.h"
#include "common/text_line.h"
#include "platform/paths.h"
#include "titleset/page_table_files.h"
#include "tomebox/handles.h"

namespace tb::cli {
namespace {

// A group (without title) for every key that "vares.000" names, read as the loader reads it.
app::GroupTable GroupsNamedByPageKeys(const std::string& dir) {
  // Each line of the file is a key; reading ends at the first empty or unreadable line or at the
  // end of the file. A file that is missing or cannot be opened gives an empty table and no error,
  // and RunPage then fails later with its own message.
  app::GroupTable groups;
  auto path = platform::ResolvePath(dir + "/vares.000");
  if (!path) return groups;
  auto in = TextStream::open(*path);
  if (!in) return groups;
  while (!in->atEnd()) {
    auto line = ReadTextLine(*in, 64);
    if (!line || line->empty()) break;
    app::DatabaseGroup g;
    // Keys are stored in upper case, and RunPage raises its argument in the same way. Without both
    // steps a group typed as "abc" would not match "ABC".
    g.key = platform::AsciiUpper(*line);
    // A key that occurs twice leaves one entry.
    groups.insert_or_assign(g.key, g);
  }
  return groups;
}

// The groups and the page-table image they point into, as the application keeps them.
struct PageTables {
  // Kept beside image because the page tables of the groups refer to its bytes. The image must
  // live, unchanged, as long as the groups are used.
  app::GroupTable groups;
  std::vector<uint8_t> image;
  bool available = false;
};

// Loads the page tables of `dir` into `tables`; false (after a message) when they are unusable.
bool Load(PageTables& tables, const std::string& dir) {
  // The groups must be in the table before this call, which attaches page data to them. Both
  // commands therefore fill tables.groups first and load second.
  const app::PageTableLoad r = app::ReadPageTables(dir + "/", tables.groups, tables.image, &tables.available);
  if (!r.ok()) {
    Fail("the page tables of " + dir + " are unusable: " + r.message + " (exit code " + std::to_string(r.code) + ")");
    return false;
  }
  return true;
}


// Fills the group table from --entry records or from the title, attaches the page tables and lists
// each group with its page range. Groups without pages are listed too.
int RunPages(const Args& args) {
  if (args.positional.size() != 1) return Fail("usage: pages DIR [--entry RECORD...]");
  std::vector<std::string> entries;
  // Command-line text is UTF-8 and the records are in Windows-1252, so entries are converted
  // before they are parsed.
  for (const std::string& e : args.values("--entry")) entries.push_back(Utf8ToCp1252(e));
  PageTables tables;
  // With --entry the title is not looked for or opened, so the directory then needs no title file.
  if (entries.empty()) {
    auto file = FindTitleFile(args.positional[0]);
    if (!file) return Fail("no title file found in " + args.positional[0]);
    TitlePtr title(TitleOpen(*file));
    if (!title) return Fail("cannot open the title " + *file);
    app::LoadGroups(tables.groups, GroupEntriesOf(title.get()));
  } else {
    app::LoadGroups(tables.groups, app::GroupEntriesFrom(std::move(entries)));
  }
  // Load has already printed the reason, so this returns the exit code without a second message.
  if (!Load(tables, args.positional[0])) return 1;

  Json list = Json::array();
  for (const auto& [key, g] : tables.groups) {
    Json o = Json::object();
    o.set("key", Json::text(key));
    o.set("title", Json::text(g.title));
    std::optional<int32_t> first, last;
    // The range is read from the start of the group's record: the first 32-bit number is the first
    // page and the next one the last. 1 followed by 250 is printed as "1-250". With no table, or
    // one in the empty form, both stay unset and become null or "no pages".
    if (g.pageTable && !g.pageTable->IsEmptyForm()) {
      ByteCursor cur(g.pageTable->record);
      first = cur.i32();
      last = cur.i32();
    }
    o.set("first", first ? Json(*first) : Json());
    o.set("last", last ? Json(*last) : Json());
    if (!args.json) {
      std::string range = first ? std::to_string(*first) + "-" + std::to_string(*last) : std::string("no pages");
      std::printf("%s  %s  %s\n", Cp1252ToUtf8(key).c_str(), range.c_str(), Cp1252ToUtf8(g.title).c_str());
    }
    list.push(std::move(o));
  }
  if (args.json) PrintJson(list);
  return 0;
}

// Finds the group by key, then looks up the page for the address in that group's table. An unknown
// group is an error, while a group without pages is a valid answer and returns 0.
int RunPage(const Args& args) {
  if (args.positional.size() != 3) return Fail("usage: page DIR GROUP ADDRESS");
  const std::string& dir = args.positional[0];
  std::string key = platform::AsciiUpper(args.text(1));
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: "500" and "0x1F4" are the same address, but "0764"
  // is read as octal, again 500. The value is held in 64 bits so that 0x100000000 can be seen as
  // too large instead of being cut down to 0.
  unsigned long long address = std::strtoull(args.positional[2].c_str(), &end, 0);
  if (!end || *end || address > 0xFFFFFFFFull) return Fail("ADDRESS must be a 32-bit RecordAddress");

  PageTables tables;
  tables.groups = GroupsNamedByPageKeys(dir);
  if (!Load(tables, dir)) return 1;
  // Tested before the group lookup, so a set without page tables gets this message and not a
  // complaint about the group.
  if (!tables.available) return Fail(dir + " has no page tables (no vares.001)");
  auto group = tables.groups.find(key);
  if (group == tables.groups.end()) return Fail("vares.000 names no group " + args.positional[1]);

  std::optional<int32_t> page;
  // The cast loses nothing, since larger values were refused above. page stays unset when the
  // group has no table.
  if (group->second.pageTable) page = app::PageOfTopic(uint32_t(address), *group->second.pageTable);
  if (args.json) {
    Json o = Json::object();
    o.set("page", page ? Json(*page) : Json());
    PrintJson(o);
  } else if (page) {
    std::printf("%d\n", *page);
  } else {
    std::printf("no page (group %s has no pages)\n", key.c_str());
  }
  return 0;
}

// The list at the end names --entry, the option RunPages reads with values; it may be given more
// than once.
CommandRegistration pages({"pages", "pages DIR [--entry RECORD...]",
                           "The groups of the title set in DIR with their printed page ranges. The groups are "
                           "the title's type-13 records (or the records given with --entry). --json: a list of "
                           "{key, title, first, last}; first and last are null for a group without pages.",
                           {"--entry"},
                           RunPages});

CommandRegistration page({"page", "page DIR GROUP ADDRESS",
                          "The printed page on which RecordAddress ADDRESS of group GROUP lies, from the page "
                          "tables in DIR. --json: {page} (null when the group has no pages).",
                          {},
                          RunPage});

}  // namespace
}  // namespace tb::cli
