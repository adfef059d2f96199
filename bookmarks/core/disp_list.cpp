/*
 * Keeps display lists as trees in memory and carries them to and from record files and a tree
 * control. Loading takes records in pre-order and rebuilds the nesting from the number of
 * components in each identifier; saving walks the tree in that same order and numbers the items
 * afresh from their positions. Edits relink items between the vectors that own them and set the
 * flag at the root, which a successful ExportTo clears.
 */
#include "bookmarks/core/disp_list.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "bookmarks/core/db_disp_list.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

using platform::ShowWarning;
using platform::Ui;

constexpr int kMaxDepth = kMaxDisplayListDepth;

// Nesting past what a file can hold would be written but dropped on the next load, so the edits
// that would get there are refused instead.
void TellTooDeep() { Ui().messageBox(kTooDeepMessage, "Problem", platform::MsgIcon::Warning); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks an identifier (prefix already removed) of four-digit components separated by full
// stops. Warns once for every component from the first faulty one on, as the user needs to see
// which item stopped the reading. Returns the depth, or 0 when invalid.
int IdentifierDepth(std::string_view rest, const std::string& whole) {
  // One more than the number of stops: "0001.0002" gives 2.
  int depth = 1;
  bool valid = true;
  while (!rest.empty()) {
    if (rest.size() < 4) valid = false;
    // substr stops at the end of the text, so a short last component is taken as it is and every
    // round uses up at least one character.
    std::string_view component = rest.substr(0, 4);
    rest.remove_prefix(component.size());
    if (!rest.empty()) {
      if (rest.front() == '.') {
        rest.remove_prefix(1);
        ++depth;
      } else {
        valid = false;
      }
    }
    for (size_t i = 0; i < 4; ++i)
      if (i >= component.size() || !IsDigit(component[i])) valid = false;
    // valid is not set back to true, so "0001.00x2.0003" passes its first component and warns for
    // the second and the third.
    if (!valid) ShowWarning("Invalid display list item ID [" + whole + "]");
  }
  return valid ? depth : 0;
}

}  // namespace

// Sets only the link up to the parent. The item is not in the parent's Children until its maker
// puts it there, as AddChild does.
CDispList::CDispList(CDispList* parent, std::string id, std::string kind, std::string ref, int32_t topicNo,
                     std::string label, std::string annotation, uint32_t address, uint32_t offset, int32_t page,
                     std::string context)
    : Id(std::move(id)),
      Kind(std::move(kind)),
      Ref(std::move(ref)),
      Annotation(std::move(annotation)),
      Context(std::move(context)),
      TopicNo(topicNo),
      Page(page),
      Address(address),
      Offset(offset),
      Parent(parent),
      Label(std::move(label)) {}

CDispList* CDispList::root() {
  CDispList* p = this;
  while (p->Parent) p = p->Parent;
  return p;
}

CDispList* CDispList::AddChild(std::string id, std::string kind, std::string ref, int32_t topicNo, std::string label,
                               std::string annotation, uint32_t address, uint32_t offset, int32_t page,
                               std::string context) {
  // The vector holds pointers, so items keep their addresses when it grows, and the pointer
  // returned below lasts as long as the item. Depth is not checked here; InputRelDB and
  // CopyChildrenTo test it before calling.
  Children.push_back(std::make_unique<CDispList>(this, std::move(id), std::move(kind), std::move(ref), topicNo,
                                                 std::move(label), std::move(annotation), address, offset, page,
                                                 std::move(context)));
  Modified = true;
  // Only the root's flag decides whether a tree is saved: an item added to a folder must
  // reach it too, or the addition would never be written.
  MarkModified();
  return Children.back().get();
}

int CDispList::depth() const {
  int depth = 0;
  for (const CDispList* p = Parent; p; p = p->Parent) ++depth;
  return depth;
}

int CDispList::height() const {
  int height = 0;
  for (const auto& child : Children) height = std::max(height, 1 + child->height());
  return height;
}

void CDispList::MarkModified() { root()->Modified = true; }

// Compares addresses, not identifiers, so two items with equal Ids are still told apart.
int CDispList::FindParentIndex() const {
  if (!Parent) return -1;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this) return int(i);
  ShowWarning("Failed in FindParentIndex routine");
  return -1;
}

void CDispList::DeleteTree() {
  // Must come first: once the item is destroyed there is no way from it to the root.
  MarkModified();
  while (!Children.empty()) Children.pop_back();
  if (!Parent) return;
  int index = FindParentIndex();
  if (index < 0) {
    ShowWarning("Failed to properly delete object in ~CDispList");
    return;
  }
  Parent->Children.erase(Parent->Children.begin() + index);  // destroys this item
}

// Picks the next selection in this order: the first child, else the following sibling, else the
// parent.
CDispList* CDispList::DeleteKeepChildren() {
  if (!Parent) return nullptr;
  int index = FindParentIndex();
  if (index < 0) return nullptr;
  CDispList* parent = Parent;
  CDispList* result = parent;
  bool last = size_t(index) + 1 == parent->Children.size();
  if (!Children.empty() || !last) {
    // Taken before MoveChildrenUp empties Children. The pointer stays good because only ownership
    // moves, not the item.
    CDispList* firstChild = Children.empty() ? nullptr : Children.front().get();
    MoveChildrenUp();
    // The children now stand in front of this item, so its index has grown: from 1 to 4 with three
    // children.
    int now = FindParentIndex();
    if (now < 0) return nullptr;
    // Without children this branch is entered only when a sibling follows, so now + 1 exists.
    result = firstChild ? firstChild : parent->Children[size_t(now) + 1].get();
  }
  // Children is empty by now, so this removes the item alone. The item is gone afterwards; only
  // locals may be used.
  DeleteTree();
  return result;
}

void CDispList::MoveChildrenUp() {
  if (!Parent) return;
  MarkModified();
  int index = FindParentIndex();
  if (index < 0) {
    ShowWarning("Failed in MoveChildrenUp routine");
    return;
  }
  auto& siblings = Parent->Children;
  auto at = siblings.begin() + index;
  for (auto& child : Children) child->Parent = Parent;
  // Inserts in front of this item: with x and y in F, the siblings A, F, B become A, x, y, F, B.
  siblings.insert(at, std::make_move_iterator(Children.begin()), std::make_move_iterator(Children.end()));
  // The moved-from pointers are null; left in place, they would be dereferenced by the next walk
  // over Children.
  Children.clear();
}

// An item counts as its own ancestor here, which is how MoveItem also refuses a drop onto itself.
bool CDispList::isAncestorOf(const CDispList* item) const {
  for (const CDispList* p = item; p; p = p->Parent)
    if (p == this) return true;
  return false;
}

CDispList* CDispList::MoveItem(CDispList* target, bool after) {
  MarkModified();
  int s = FindParentIndex();
  // A root has index -1, so the test below turns away a root on either side as well as a missing
  // target.
  int t = target ? target->FindParentIndex() : -1;
  // Dropping an item onto itself or into its own subtree would cut the subtree off the tree
  // and lose it.
  if (s < 0 || t < 0 || isAncestorOf(target)) {
    Ui().messageBox("*** Problem moving item! [MoveItem routine]", "Problem", platform::MsgIcon::Warning);
    return nullptr;
  }
  // Stays 0 when the target is not a folder; `after` then picks the side.
  int choice = 0;
  if (target->isFolder()) {
    choice = Ui().askDropPoint();
    if (choice != platform::kDropIntoFolder && choice != platform::kDropBeforeFolder &&
        choice != platform::kDropAfterFolder)
      return nullptr;
  }
  CDispList* into = choice == platform::kDropIntoFolder ? target : target->Parent;
  // Tested before anything is detached, so a refusal leaves the tree in shape. An item of height 1
  // fits into a folder at depth 12 (12 + 1 + 1 = 14) but not at depth 13.
  if (!into->canTake(height())) {
    TellTooDeep();
    return nullptr;
  }
  CDispList* oldParent = Parent;
  // Takes ownership first, so that erasing the emptied slot does not destroy this item.
  std::unique_ptr<CDispList> self = std::move(oldParent->Children[size_t(s)]);
  oldParent->Children.erase(oldParent->Children.begin() + s);
  // Removing an earlier sibling shifts the target down: moving item 1 to target 3 leaves the
  // target at 2, and "after" then inserts at 3.
  if (s < t && oldParent == target->Parent) --t;

  size_t at = size_t(t);
  if (choice == platform::kDropIntoFolder) {
    // Read after the removal, so it is also right when the item already was in this folder.
    at = target->Children.size();
  } else if (choice == platform::kDropAfterFolder || (choice == 0 && after)) {
    at = size_t(t) + 1;
  }
  self->Parent = into;
  into->Children.insert(into->Children.begin() + std::ptrdiff_t(at), std::move(self));
  return this;
}

bool CDispList::CopyChildrenTo(CDispList* destination) const {
  // This item itself is not copied, so the tallest child has height() - 1 levels below it.
  if (!Children.empty() && !destination->canTake(height() - 1)) {
    TellTooDeep();
    return false;
  }
  for (const auto& child : Children) {
    CDispList* copy = destination->AddChild(child->Id, child->Kind, child->Ref, child->TopicNo, child->Label,
                                            child->Annotation, child->Address, child->Offset, child->Page, {});
    // The result can be ignored: the test at the top covered the whole subtree, so the deeper ones
    // pass too.
    child->CopyChildrenTo(copy);
  }
  return true;
}

void CDispList::SetLabel(std::string text) {
  MarkModified();
  Label = std::move(text);
}

void CDispList::SetAnnotation(std::string_view text) {
  MarkModified();
  Annotation.assign(text);
  for (char& c : Annotation)
    if (c == '\n') c = '\x01';
}

std::string CDispList::GetAnnotation() const {
  std::string text = Annotation;
  for (char& c : text)
    if (c == '\x01') c = '\n';
  return text;
}

// Searches depth first in display order. A leaf is whatever is not a folder by its Kind; folders
// without leaves are passed over.
CDispList* CDispList::FirstLeaf() {
  for (auto& child : Children) {
    if (!child->isFolder()) return child.get();
    if (CDispList* leaf = child->FirstLeaf()) return leaf;
  }
  return nullptr;
}

CDispList* CDispList::LastLeaf() {
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    if (!(*it)->isFolder()) return it->get();
    if (CDispList* leaf = (*it)->LastLeaf()) return leaf;
  }
  return nullptr;
}

// Looks through the later siblings, then through those of each ancestor in turn; the item's own
// children are not searched. From x in the list F(x), G(), y it climbs to F, finds nothing in G
// and returns y.
CDispList* CDispList::NextLeaf() {
  for (CDispList* cur = this; cur->Parent; cur = cur->Parent) {
    int index = cur->FindParentIndex();
    if (index < 0) return nullptr;
    auto& siblings = cur->Parent->Children;
    for (size_t j = size_t(index) + 1; j < siblings.size(); ++j) {
      if (!siblings[j]->isFolder()) return siblings[j].get();
      if (CDispList* leaf = siblings[j]->FirstLeaf()) return leaf;
    }
  }
  return nullptr;
}

CDispList* CDispList::PrevLeaf() {
  for (CDispList* cur = this; cur->Parent; cur = cur->Parent) {
    int index = cur->FindParentIndex();
    if (index < 0) return nullptr;
    auto& siblings = cur->Parent->Children;
    // The index is signed so that a first child starts at -1 and the loop is skipped; an unsigned
    // one would wrap.
    for (int j = index - 1; j >= 0; --j) {
      if (!siblings[size_t(j)]->isFolder()) return siblings[size_t(j)].get();
      if (CDispList* leaf = siblings[size_t(j)]->LastLeaf()) return leaf;
    }
  }
  return nullptr;
}

// Expects the first record to be read already, as OpenDB does. A bad identifier ends the loop but
// still returns 0, and the items added before it stay.
int CDispList::InputRelDB(CDBDispList& db, size_t prefixLength) {
  try {
    // parents[d] is the item that takes children of depth d + 1.
    CDispList* parents[kMaxDepth + 1] = {this};
    CDispList* last = this;
    int previousDepth = 0;
    while (!db.AtEnd() && db.record().id != "!") {
      const DispRecord& r = db.record();
      std::string_view rest = r.id;
      // The clamp matters: remove_prefix past the end of the view is undefined.
      rest.remove_prefix(std::min(prefixLength, rest.size()));
      int depth = IdentifierDepth(rest, r.id);
      if (depth == 0) break;
      // A level deeper than the loader keeps, or a skipped level, has no parent to go under:
      // such a file is treated like one with a bad identifier.
      if (depth > kMaxDepth || depth > previousDepth + 1) {
        ShowWarning("Invalid display list item ID [" + r.id + "]");
        break;
      }
      // Depth grows by one at most, so the item added last is the new parent. For 0001, 0001.0001,
      // 0002 the second goes under the first, and the third finds this item still in parents[0].
      if (previousDepth < depth) parents[previousDepth] = last;
      // AddChild marks the root modified, so a freshly loaded tree counts as changed until the
      // flag is cleared.
      last = parents[depth - 1]->AddChild(r.id, r.kind, r.ref, int32_t(r.topicNo), r.label, r.annotation, r.address,
                                          r.offset, int32_t(r.page), r.context);
      previousDepth = depth;
      db.ReadRecord();
    }
  } catch (const std::exception&) {
    ShowWarning("Error in InputRelDB, file [" + db.fileName() + "]");
    return 1000;
  }
  return 0;
}

void CDispList::SaveChildren(const std::string& prefix, CDBDispList& db) const {
  platform::WaitCursor wait;
  for (size_t i = 0; i < Children.size(); ++i) {
    const CDispList& child = *Children[i];
    char number[16];
    // Positions count from 1. With prefix "X" the first child of the second item becomes
    // "X.0002.0001"; a prefixLength of 2, covering the stop as well, reads it back as depth 2.
    std::snprintf(number, sizeof number, ".%04u", unsigned(i + 1));
    std::string id = prefix + number;
    db.ClearRecord();
    // All levels share this one record, so it is filled and written before the recursion below
    // reuses it.
    DispRecord& r = db.record();
    r.id = id;
    r.kind = child.Kind;
    r.ref = child.Ref;
    r.context = child.Context;
    r.annotation = child.Annotation;
    r.label = child.Label;
    r.address = child.Address;
    r.offset = child.Offset;
    // Negative numbers survive the trip: -1 is written as 4294967295 and cast back to -1 by
    // InputRelDB.
    r.page = uint32_t(child.Page);
    r.topicNo = uint32_t(child.TopicNo);
    db.WriteRecord();
    child.SaveChildren(id, db);
  }
}

bool CDispList::ExportTo(const std::string& prefix, const std::string& fileName, std::string_view header,
                         const std::filesystem::path& baseDir) {
  CDBDispList db(fileName, baseDir);
  if (!db.CreateDB(header)) return false;
  SaveChildren(prefix, db);
  // WriteRecord returns nothing, so only this result tells whether the file was written.
  if (!db.CloseDB(true)) return false;
  root()->Modified = false;
  return true;
}

void CDispList::AddTreeItems(std::string_view rootText, TreeControl& tree, TreeControl::Entry parentEntry,
                             bool withImages) {
  try {
    addTreeItemsUnguarded(rootText, tree, parentEntry, withImages);
  } catch (const std::exception&) {
    ShowWarning("Threw exception in AddTreeItems");
  }
}

void CDispList::addTreeItemsUnguarded(std::string_view rootText, TreeControl& tree, TreeControl::Entry parentEntry,
                                      bool withImages) {
  // Only a call with a root text makes an entry of its own; the recursion passes none and fills
  // the entry just inserted for the child.
  if (!rootText.empty()) parentEntry = tree.insertText(rootText);
  TreeItem = parentEntry;
  // With entry 0 there is nothing to attach this item to, and its children go in at the top level.
  if (parentEntry) tree.setItemData(parentEntry, this);
  for (auto& child : Children) {
    int image = TreeControl::kNoImage, selected = TreeControl::kNoImage;
    if (withImages) {
      char k = child->Kind.empty() ? '\0' : child->Kind[0];
      if (k == '+') {
        image = kImageFolder;
        selected = kImageFolderOpen;
      } else if (k == 'B' || k == 'T') {
        image = selected = kImageTopic;
      } else {
        image = kImageItem;
        selected = kImageItemSelected;
      }
    }
    TreeControl::Entry entry = tree.insertItem(parentEntry, child.get(), image, selected);
    child->addTreeItemsUnguarded({}, tree, entry, withImages);
  }
}

void CDispList::SelectInTree(TreeControl& tree) const {
  // Unset until AddTreeItems has run. Filling another control overwrites it, so `tree` must be the
  // one filled last.
  if (!TreeItem) return;
  tree.ensureVisible(TreeItem);
  tree.select(TreeItem);
  tree.redraw();
}

}  // namespace tb::app
