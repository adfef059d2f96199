#pragma once
// Bookmark files: display-list files in the user folder whose header names the title set they
// belong to. One is current; its tree is the application's BookmarkRoot and is written back at
// the save points when it has changed. Identifiers are written under the prefix "1000" and
// read with a prefix length of 5.
//
// Relative names are taken in UserDir. Every write replaces the file as a whole (see
// CDBDispList), so a failed save leaves the previous file intact; the user is told and the
// tree stays marked modified, so the next save point tries again.

#include <memory>
#include <string>
#include <string_view>

#include "app/core/app_state.h"
#include "bookmarks/core/db_disp_list.h"

namespace tb::app {

inline constexpr const char* kDefaultBookmarkFile = "lkmarks.lkt";
inline constexpr size_t kBookmarkPrefixLength = 5;

// Writes BookmarkRoot to the current file when it is marked modified. False when a write was
// needed and failed.
bool SaveBookmarksIfModified(CtomeboxApp& app);
// The same without the test.
bool SaveBookmarks(CtomeboxApp& app);

// The name of the current bookmark file, as the option holds it.
std::string CurrentBookmarkFile(const CtomeboxApp& app);

// An opened database (header and first record read), or none.
std::unique_ptr<CDBDispList> OpenBookmarkFile(const CtomeboxApp& app, const std::string& name);
// `path` without a leading UserDir (compared without regard to case).
std::string MakeUserRelative(const CtomeboxApp& app, const std::string& path);

// A new, empty current bookmark file (written at the caller's next save). False, after telling
// the user, when a file of that name exists, the changes to the current file cannot be saved or
// the option that names the current file cannot be written.
bool CreateBookmarkFile(CtomeboxApp& app, std::string name);
// Makes an existing bookmark file of this title set the current one. False, after telling the
// user, when it cannot be opened, belongs to another title set or cannot be named in the
// option; nothing changes then.
bool SwitchBookmarkFile(CtomeboxApp& app, std::string path);
// Adds the items of any bookmark file under a new folder of BookmarkRoot; the folder, or none
// (also, after telling the user, when the items would nest too deep inside the folder).
CDispList* ImportBookmarkFile(CtomeboxApp& app, const std::string& path);
// Writes the descendants of `item` to a new file. An export never counts as saving the
// current file, and only the whole list may be exported onto it. False, after telling the user,
// when the file could not be written or is the current one.
bool ExportBookmarks(CtomeboxApp& app, CDispList* item, const std::string& path);

}  // namespace tb::app
