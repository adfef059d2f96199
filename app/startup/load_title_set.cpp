/*
 * Takes start-up from a title-set folder to an open title, filling the shared CtomeboxApp on the
 * way. LoadTitleSet runs the steps, and later ones use what earlier ones stored: the header of the
 * contents list gives TitleSetName, from which the title path, the user folder and the bookmark
 * option key are built. Entering the user folder changes the current folder of the whole process,
 * so relative names resolve differently afterwards.
 */
#include "app/startup/load_title_set.h"

#include <filesystem>
#include <system_error>

#include "app/core/page_table_loader.h"
#include "app/core/bookmark_files.h"
#include "bookmarks/core/db_disp_list.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "tomebox/title.h"

namespace tb::app {
namespace {

namespace fs = std::filesystem;
using platform::MsgIcon;
using platform::Ui;

// TitleGetInfo's buffer for one group record.
constexpr int32_t kGroupEntryBuffer = 256;

struct DefaultOption {
  const char* key;
  const char* value;
};
constexpr DefaultOption kDefaults[] = {
    {"LeftPrintMargin", "0.5"}, {"RightPrintMargin", "1.0"}, {"TopPrintMargin", "1.0"},
    {"BottomPrintMargin", "1.0"}, {"NEAR_SEARCH", "8"},       {"WordPadPath", kDefaultWordPadPath},
};

std::string CurrentDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string("/") : cwd.string();
}

// Makes `path` the current folder; its existing components are matched without regard to
// case, as the stored folder names are lower-cased.
bool ChangeDir(const std::string& path) {
  std::error_code ec;
  fs::current_path(platform::ResolveForCreate(path), ec);
  return !ec;
}

void MakeDir(const std::string& path) {
  std::error_code ec;
  // Only the last folder of the path is made, so its parent must exist; EnterUserDir therefore
  // makes the root first.
  fs::create_directory(platform::ResolveForCreate(path), ec);
}

// Steps 4 and 5: the user folders, and UserDir as the current folder.
void EnterUserDir(CtomeboxApp& app) {
  std::string root = CurrentDir();
  // A root of "/" already ends in the separator and would otherwise give "//mvs". The whole path
  // is lower-cased below, so "/home/Ann" gives "/home/ann/mvs".
  if (root.empty() || root.back() != '/') root += '/';
  app.UserRootDir = platform::AsciiLower(root + "mvs");
  MakeDir(app.UserRootDir);
  ChangeDir(app.UserRootDir);
  // Made in lower case, as UserDir names it: relative bookmark names resolve below UserDir.
  const std::string folder = app.UserRootDir + "/" + platform::AsciiLower(UserFolderName(app.TitleSetName));
  if (!ChangeDir(folder)) {
    MakeDir(folder);
    ChangeDir(folder);
  }
  app.UserDir = platform::AsciiLower(folder + "/");
}

// Steps 7 to 9. A fatal read of the file (exit 1000) comes back as its code.
StartupResult LoadBookmarks(CtomeboxApp& app) {
  app.BookmarkRoot = std::make_unique<CDispList>();
  // The key holds the title set's name, so each set remembers its own bookmark file; it must be
  // set before ChooseBookmarkFile reads it.
  app.CurMarkFileKey = "CurMarkFile_" + app.TitleSetName;
  std::unique_ptr<CDBDispList> db = OpenBookmarkFile(app, ChooseBookmarkFile(app));
  if (!db) {
    app.options.WriteOption(app.CurMarkFileKey, kDefaultBookmarkFile);
    db = OpenBookmarkFile(app, kDefaultBookmarkFile);
  }
  int exitCode = 0;
  if (db) {
    // A file made for another title set is left unread: BookmarkRoot stays empty, exitCode stays 0
    // and start-up goes on.
    if (db->header() != app.TitleSetName)
      Ui().messageBox("Bookmark file is associated with [" + db->header() + "], cannot open", "Problem",
                      MsgIcon::Error);
    else
      exitCode = app.BookmarkRoot->InputRelDB(*db, kBookmarkPrefixLength);
    db->CloseDB(false);
  }
  app.BookmarkRoot->Modified = false;
  app.SelectedBookmark = nullptr;
  return {exitCode};
}

}  // namespace

void WriteDefaultOptions(const Options& options) {
  for (const auto& d : kDefaults)
    if (options.ReadOption(d.key).empty()) options.WriteOption(d.key, d.value);
}

std::string UserFolderName(const std::string& titleSetName) {
  if (titleSetName == "." || titleSetName == "..") return "_";
  std::string name = titleSetName;
  // Separators are replaced one for one: "a/b\c" becomes "a_b_c" and "../x" becomes ".._x".
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  return name;
}

std::string ChooseBookmarkFile(CtomeboxApp& app) {
  std::string name = app.options.ReadOption(app.CurMarkFileKey);
  // Files below the old per-user root are named relative to UserDir now.
  if (name.empty() || name.compare(0, 4, "mvs\\") == 0 || name.compare(0, 4, "mvs/") == 0) {
    name = kDefaultBookmarkFile;
    app.options.WriteOption(app.CurMarkFileKey, name);
  }
  return name;
}

// The returned function keeps the bare title pointer, so it may be called only while that title is
// open.
GroupEntrySource TitleGroupEntries(Title* title) {
  return [title](uint16_t n) -> std::optional<std::string> {
    char buffer[kGroupEntryBuffer] = {};
    // The record number goes in the upper 16 bits and the buffer size in the lower: n = 2 gives
    // 0x00020100. Shifting as unsigned avoids signed overflow for numbers from 0x8000 up.
    const int32_t p = int32_t((uint32_t(n) << 16) | uint32_t(kGroupEntryBuffer));
    if (TitleGetInfo(title, SYSREC_APP_STRING, p, buffer) == -1) return std::nullopt;
    buffer[kGroupEntryBuffer - 1] = 0;
    return std::string(buffer);
  };
}

StartupResult LoadTitleSet(CtomeboxApp& app) {
  app.DisplayListRoot = std::make_unique<CDispList>();
  CDBDispList contents("contents.lkt", app.TitleSetDir);
  if (!contents.OpenDB()) {
    Ui().messageBox("Unable to open display list database. Aborting.", "Problem", MsgIcon::Error);
    return {kExitNoContentsList};
  }
  if (int code = app.DisplayListRoot->InputRelDB(contents, 0)) return {code};
  app.TitleSetName = contents.header();
  app.TitlePath = app.TitleSetDir + app.TitleSetName;
  contents.CloseDB(false);

  EnterUserDir(app);
  WriteDefaultOptions(app.options);
  if (StartupResult r = LoadBookmarks(app); !r.ok()) return r;
  app.GroupTable.clear();

  // The current folder has moved by now, so a relative TitleSetDir would be looked up below the
  // user folder.
  app.TitleHandle = TitleOpen(app.TitlePath);
  if (!app.TitleHandle) {
    Ui().messageBox("Unable to open specified title [" + app.TitlePath + "]", "Fatal error", MsgIcon::Error);
    return {kExitTitleOpen};
  }
  LoadGroups(app.GroupTable, TitleGroupEntries(app.TitleHandle));
  return LoadPageTables(app);
}

}  // namespace tb::app
