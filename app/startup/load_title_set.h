#pragma once
// The set-up routine of start-up: from the title-set folder to an open title with its contents
// list, bookmarks, groups and page tables, in this order:
//
//   1-3  the contents list "contents.lkt" of TitleSetDir; its header is TitleSetName and names
//        the title file (TitlePath = TitleSetDir + TitleSetName)
//   4-5  the user folders: UserRootDir = current folder + "/mvs", UserDir = UserRootDir + "/" +
//        TitleSetName + "/", created when missing; UserDir becomes the current folder
//   6    default options
//   7-9  the current bookmark file into BookmarkRoot
//   10   TitleOpen(TitlePath)
//   11   the title's groups
//   12   the printed-page tables
//
// Every fatal condition has told the user (message box or warning) and comes back as the exit
// code for main; nothing here ends the process itself.

#include <functional>
#include <string>

#include "app/core/app_state.h"
#include "titleset/groups.h"

namespace tb::app {

inline constexpr int kExitNoContentsList = 100;
inline constexpr int kExitTitleOpen = 1000;

// Writes each default whose option reads empty: the print margins, NEAR_SEARCH and WordPadPath.
// The word processor's default is the desktop's own, reached through "xdg-open".
void WriteDefaultOptions(const Options& options);
inline constexpr const char* kDefaultWordPadPath = "xdg-open";

// The name of the folder below UserRootDir that holds a title set's user files: TitleSetName as
// it stands, unless it could leave that folder (a separator, "." or ".."), which the contents
// list of a damaged or hostile disc might hold; such a name is used with those characters
// replaced by "_".
std::string UserFolderName(const std::string& titleSetName);

// The bookmark file to open first: the option CurMarkFileKey, or "lkmarks.lkt" (written back)
// when it is empty or names a file below the old per-user root ("mvs\" or "mvs/").
std::string ChooseBookmarkFile(CtomeboxApp& app);

// The type-13 records of an open title, read as LoadGroups wants them.
GroupEntrySource TitleGroupEntries(Title* title);

StartupResult LoadTitleSet(CtomeboxApp& app);

}  // namespace tb::app
