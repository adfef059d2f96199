#pragma once
// CDispList: one item of a display list (the contents list, bookmarks, folders, search sets,
// result lists, histories). The root of a tree is an item of the same class with empty fields.
// An item owns its children; `Parent` points back, so an item is in exactly one parent's
// `Children` and the order there is both the display and the stored order.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bookmarks/core/tree_control.h"

namespace tb::app {

class CDBDispList;

// Images of the shared image list, by the first character of an item's kind.
inline constexpr int kImageItem = 0, kImageItemSelected = 1, kImageFolder = 2, kImageFolderOpen = 3,
                     kImageTopic = 4;

// Deepest nesting a display-list file can hold (its reader keeps one parent per level).
inline constexpr int kMaxDisplayListDepth = 14;
inline constexpr const char* kTooDeepMessage =
    "Bookmarks can be nested at most 14 levels deep; this would go deeper, so nothing was changed";

class CDispList {
 public:
  std::string Id;          // as loaded or given by its maker; files get fresh ones
  std::string Kind;        // "+" folder, "B" context bookmark, "T" topic number, "G" group
  std::string Ref;         // for "G": the group key
  std::string Annotation;  // line feeds held as 0x01
  std::string Context;     // for "B": the topic's context string
  int32_t TopicNo = 0;
  int32_t Page = 0;        // printed page when the item was made, 0 if unknown
  uint32_t Address = 0;    // for "B": RecordAddress of the position, 0 = not yet known
  uint32_t Offset = 0;     // for "B": scroll offset (16.16 fraction of the first item)
  bool Modified = false;   // only the root's flag is consulted
  CDispList* Parent = nullptr;
  std::vector<std::unique_ptr<CDispList>> Children;
  std::string Label;
  TreeControl::Entry TreeItem = 0;

  CDispList() = default;  // an empty root
  CDispList(CDispList* parent, std::string id, std::string kind, std::string ref, int32_t topicNo,
            std::string label, std::string annotation, uint32_t address, uint32_t offset, int32_t page,
            std::string context);
  CDispList(const CDispList&) = delete;
  CDispList& operator=(const CDispList&) = delete;

  bool isFolder() const { return !Kind.empty() && Kind[0] == '+'; }
  CDispList* root();
  // Levels above this item (0 for a root) and below it (0 for an item without children).
  int depth() const;
  int height() const;
  // Whether an item with `height` levels below it may go into this one without nesting past
  // what a file can hold.
  bool canTake(int height) const { return depth() + 1 + height <= kMaxDisplayListDepth; }

  // Appends a new child and marks the tree modified.
  CDispList* AddChild(std::string id, std::string kind, std::string ref, int32_t topicNo, std::string label,
                      std::string annotation, uint32_t address, uint32_t offset, int32_t page, std::string context);
  void MarkModified();
  // Position in the parent's Children; -1 for a root (or, with a warning, a broken link).
  int FindParentIndex() const;

  // Deletes the item and everything below it. The item is destroyed unless it is a root (a
  // root only loses its children): do not use it afterwards.
  void DeleteTree();
  // "Delete folder and move items up": the children take the item's place. Returns what to
  // select next. Does nothing to a root (returns none).
  CDispList* DeleteKeepChildren();
  void MoveChildrenUp();
  // Moves this item (dragged) next to or, after asking, into `target`. Returns the moved item,
  // or none when nothing moved (a move that would nest past kMaxDisplayListDepth is refused
  // with kTooDeepMessage).
  CDispList* MoveItem(CDispList* target, bool after);
  // Appends copies of the children (and their subtrees) to `destination`; contexts are not copied.
  // False, with kTooDeepMessage and nothing copied, when they would nest too deep there.
  bool CopyChildrenTo(CDispList* destination) const;

  void SetLabel(std::string text);
  void SetAnnotation(std::string_view text);
  std::string GetAnnotation() const;

  CDispList* FirstLeaf();
  CDispList* LastLeaf();
  CDispList* NextLeaf();
  CDispList* PrevLeaf();

  // Reads the rest of an open database into this item's tree; identifiers lose their first
  // `prefixLength` characters. Returns 0, or the exit code 1000 when reading failed in a way
  // that must end the process (the user has been told).
  int InputRelDB(CDBDispList& db, size_t prefixLength);
  // Writes the descendants as records with identifiers generated under `prefix`.
  void SaveChildren(const std::string& prefix, CDBDispList& db) const;
  // Writes the descendants to a new file (`header` first) and clears the root's Modified flag.
  // False, with the flag left alone, when the file could not be written; an existing file of
  // that name then stays as it was.
  bool ExportTo(const std::string& prefix, const std::string& fileName, std::string_view header,
                const std::filesystem::path& baseDir);

  void AddTreeItems(std::string_view rootText, TreeControl& tree, TreeControl::Entry parentEntry, bool withImages);
  void SelectInTree(TreeControl& tree) const;

 private:
  void addTreeItemsUnguarded(std::string_view rootText, TreeControl& tree, TreeControl::Entry parentEntry,
                             bool withImages);
  bool isAncestorOf(const CDispList* item) const;
};

}  // namespace tb::app
