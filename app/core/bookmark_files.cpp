#include "app/core/bookmark_files.h"

#include "platform/paths.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

using platform::MsgIcon;
using platform::Ui;

std::string Lower(std::string s) { return platform::AsciiLower(s); }

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Whether two names (relative ones taken in UserDir) would write the same file.
bool SameFile(const CtomeboxApp& app, const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  fs::path pa = platform::WriteTarget(platform::ResolveForCreate(a, app.UserDir));
  fs::path pb = platform::WriteTarget(platform::ResolveForCreate(b, app.UserDir));
  // Names are resolved without regard to case, so two spellings of a file not made yet would
  // end up as one; equivalent() covers hard links.
  std::error_code ec;
  return platform::EqualsNoCase(pa.string(), pb.string()) || fs::equivalent(pa, pb, ec);
}

bool WriteCurrent(CtomeboxApp& app) {
  std::string name = CurrentBookmarkFile(app);
  if (app.BookmarkRoot->ExportTo("1000", name, app.TitleSetName, app.UserDir)) return true;
  Ui().messageBox("Unable to save the bookmark file [" + name + "]; your changes are kept and will be saved later",
                  "Problem", MsgIcon::Warning);
  return false;
}

}  // namespace

std::string CurrentBookmarkFile(const CtomeboxApp& app) {
  std::string name = app.options.ReadOption(app.CurMarkFileKey);
  // An empty name would mean the contents file of the title set; never write there.
  return name.empty() ? std::string(kDefaultBookmarkFile) : name;
}

bool SaveBookmarksIfModified(CtomeboxApp& app) {
  if (!app.BookmarkRoot->Modified) return true;
  return WriteCurrent(app);
}

bool SaveBookmarks(CtomeboxApp& app) { return WriteCurrent(app); }

std::unique_ptr<CDBDispList> OpenBookmarkFile(const CtomeboxApp& app, const std::string& name) {
  auto db = std::make_unique<CDBDispList>(name, app.UserDir);
  if (!db->OpenDB()) return nullptr;
  return db;
}

std::string MakeUserRelative(const CtomeboxApp& app, const std::string& path) {
  // UserDir is kept lower-cased while the folder on disk may not be: names are compared as the
  // file system is searched, without regard to case (and to the kind of separator).
  const std::string& dir = app.UserDir;
  if (dir.empty() || path.size() < dir.size()) return path;
  if (platform::EqualsNoCase(platform::NormaliseSeparators(std::string_view(path).substr(0, dir.size())),
                             platform::NormaliseSeparators(dir)))
    return path.substr(dir.size());
  return path;
}

bool CreateBookmarkFile(CtomeboxApp& app, std::string name) {
  // The caller saves first; if that failed, replacing the tree would lose the changes.
  if (!SaveBookmarksIfModified(app)) return false;
  name = Lower(std::move(name));
  if (!EndsWith(name, ".lkt")) name += ".lkt";
  if (platform::ResolvePath(name, app.UserDir)) {
    Ui().messageBox("A bookmark file of that name already exists", "Problem", MsgIcon::Warning);
    return false;
  }
  // The option says where the list is saved: if it cannot name the new file, the new (empty)
  // list would later be saved over the old one.
  if (!app.options.WriteOption(app.CurMarkFileKey, MakeUserRelative(app, name))) return false;
  app.BookmarkRoot = std::make_unique<CDispList>();
  app.BookmarkRoot->Modified = true;
  app.SelectedBookmark = nullptr;
  return true;
}

bool SwitchBookmarkFile(CtomeboxApp& app, std::string path) {
  path = Lower(std::move(path));
  // Replacing a tree whose changes could not be written would lose them.
  if (!SaveBookmarksIfModified(app)) return false;
  std::string name = MakeUserRelative(app, path);
  auto db = OpenBookmarkFile(app, name);
  if (!db) {
    Ui().messageBox("Unable to open bookmark database", "Problem", MsgIcon::Error);
    return false;
  }
  if (db->header() != app.TitleSetName) {
    Ui().messageBox("Bookmark file is associated with [" + db->header() + "], cannot open", "Problem", MsgIcon::Error);
    return false;
  }
  // Named first, as in CreateBookmarkFile: a list the option does not name is never current.
  if (!app.options.WriteOption(app.CurMarkFileKey, name)) return false;
  app.SelectedBookmark = nullptr;
  app.BookmarkRoot = std::make_unique<CDispList>();
  int exitCode = app.BookmarkRoot->InputRelDB(*db, kBookmarkPrefixLength);
  db->CloseDB(false);
  if (exitCode) {
    app.FatalExitCode = exitCode;
    return false;
  }
  app.BookmarkRoot->Modified = false;
  app.LimitToBookmark = false;
  return true;
}

CDispList* ImportBookmarkFile(CtomeboxApp& app, const std::string& path) {
  auto db = OpenBookmarkFile(app, path);
  if (!db) {
    platform::ShowWarning("** Problem importing bookmarks");
    return nullptr;
  }
  // Read aside first: a file nested as deep as a file can be would go one level too deep
  // inside the folder, and is refused whole rather than cut.
  auto folder = std::make_unique<CDispList>(nullptr, std::string(), "+", std::string(), 0,
                                            "Import Folder (" + BaseName(path) + ")", std::string(), 0, 0, 0,
                                            std::string());
  int exitCode = folder->InputRelDB(*db, kBookmarkPrefixLength);
  db->CloseDB(false);
  if (exitCode) app.FatalExitCode = exitCode;
  CDispList* root = app.BookmarkRoot.get();
  if (!exitCode && !root->canTake(folder->height())) {
    Ui().messageBox(kTooDeepMessage, "Problem", MsgIcon::Warning);
    return nullptr;
  }
  folder->Parent = root;
  root->Children.push_back(std::move(folder));
  root->MarkModified();
  return root->Children.back().get();
}

bool ExportBookmarks(CtomeboxApp& app, CDispList* item, const std::string& path) {
  // Part of the list written over the current file would replace the rest of it there.
  if (item != app.BookmarkRoot.get() && SameFile(app, path, CurrentBookmarkFile(app))) {
    Ui().messageBox("[" + path + "] is the current bookmark file; export to another file", "Problem",
                    MsgIcon::Warning);
    return false;
  }
  bool wasModified = app.BookmarkRoot->Modified;
  bool ok = item->ExportTo("1000", path, app.TitleSetName, app.UserDir);
  app.BookmarkRoot->Modified = wasModified;
  if (!ok) Ui().messageBox("Unable to write the bookmark file [" + path + "]", "Problem", MsgIcon::Warning);
  return ok;
}

}  // namespace tb::app
