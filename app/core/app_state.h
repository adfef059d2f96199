#pragma once
// CtomeboxApp: the run-wide state of the application, as plain data. Start-up fills it; the
// windows read it and change only what is theirs to change (the bookmark tree, the selected
// bookmark, the limit flags, the groups' selected flags, LastQuery).
//
// Window-bound members of the application object (the document template, the bookmark
// manager window, the view registry and the shared image list) belong to the Qt application
// object that embeds this state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "titleset/groups.h"
#include "app/core/options.h"
#include "bookmarks/core/disp_list.h"

namespace tb {
struct Title;  // an open title of the engine's programming interface
}

namespace tb::app {

// A fatal condition as a value, so that main (not a library) ends the process.
struct StartupResult {
  int exitCode = 0;
  bool ok() const { return exitCode == 0; }
};

struct CtomeboxApp {
  explicit CtomeboxApp(Options opts) : options(std::move(opts)) {}
  CtomeboxApp(const CtomeboxApp&) = delete;
  CtomeboxApp& operator=(const CtomeboxApp&) = delete;

  std::string TitleSetDir;     // lower-case, ends with a separator
  std::string TitleSetName;    // first line of "contents.lkt"; header of every bookmark file
  std::string TitlePath;       // TitleSetDir + TitleSetName
  std::string UserRootDir;
  std::string UserDir;         // ends with a separator; bookmark files live here
  std::string CurMarkFileKey;  // "CurMarkFile_" + TitleSetName
  std::string LastQuery;
  Title* TitleHandle = nullptr;  // opened at start-up, shared by every window, never closed early

  std::unique_ptr<CDispList> DisplayListRoot = std::make_unique<CDispList>();
  std::unique_ptr<CDispList> BookmarkRoot = std::make_unique<CDispList>();
  CDispList* SelectedBookmark = nullptr;
  bool LimitToGroups = false;
  bool LimitToBookmark = false;

  app::GroupTable GroupTable;  // the title's groups by upper-cased key
  bool PagesAvailable = false;
  // The whole of "vares.001"; the groups' page tables point into it, so it is never resized
  // once they are assigned.
  std::vector<uint8_t> PageTableImage;

  Options options;

  // Set when a fatal condition is met after start-up (a display list that cannot be read);
  // the event loop then ends the process with this code.
  int FatalExitCode = 0;
};

}  // namespace tb::app
