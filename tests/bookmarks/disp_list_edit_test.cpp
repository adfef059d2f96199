// Editing, walking and showing display-list trees.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "bookmarks/core/disp_list.h"
#include "platform/scripted_ui.h"

namespace tb::app {
namespace {

using platform::Prompt;

// Only label and kind matter to these tests. The item is appended to the parent, which owns it;
// the returned pointer is valid until the item is deleted from the tree.
CDispList* Add(CDispList* parent, const std::string& label, const std::string& kind = "B") {
  return parent->AddChild("", kind, "", 0, label, "", 0, 0, 0, "");
}

// Writes the tree on one line, with folders in brackets even when empty: a folder E without
// children gives "E()", a plain item just its label. Comparing this string checks order and
// nesting at once.
std::string Shape(const CDispList& item) {
  std::string s;
  for (const auto& c : item.Children) {
    if (c != item.Children.front()) s += ",";
    s += c->Label;
    if (!c->Children.empty() || c->isFolder()) s += "(" + Shape(*c) + ")";
    EXPECT_EQ(c->Parent, &item) << c->Label;  // links stay consistent after every edit
  }
  return s;
}

// root: a, F(f1, f2), b, c, E()
struct SampleTree {
  SampleTree() {
    a = Add(&root, "a");
    F = Add(&root, "F", "+");
    f1 = Add(F, "f1");
    f2 = Add(F, "f2");
    b = Add(&root, "b");
    c = Add(&root, "c");
    E = Add(&root, "E", "+");
    // Building the tree sets the flag, so it is cleared here for tests to see the effect of their
    // own edits.
    root.Modified = false;
  }
  CDispList root;
  // Plain pointers into the tree under root. After a test deletes an item, its pointer must not be
  // used again.
  CDispList *a, *F, *f1, *f2, *b, *c, *E;
};

// The sample tree is a base class, so each test starts with a new tree and can name its items
// directly.
class DispListEditTest : public ::testing::Test, public SampleTree {
 protected:
  platform::ScriptedUi ui;
  // Refers to ui, so it is declared after it and destroyed before it.
  platform::ScopedUi useUi{ui};
};

TEST_F(DispListEditTest, MoveOntoAnItemLandsBeforeOrAfterIt) {
  EXPECT_EQ(a->MoveItem(c, false), a);  // a sibling further down: directly before it
  EXPECT_EQ(Shape(root), "F(f1,f2),b,a,c,E()");
  // The item already stands directly after b. Moving it there changes nothing but still counts as
  // a success and returns the item.
  EXPECT_EQ(a->MoveItem(b, true), a);
  EXPECT_EQ(Shape(root), "F(f1,f2),b,a,c,E()");
  // Here c leaves the root's children and becomes a child of F, between f1 and f2.
  EXPECT_EQ(c->MoveItem(f1, true), c);  // into another parent, after the target
  EXPECT_EQ(Shape(root), "F(f1,c,f2),b,a,E()");
  EXPECT_TRUE(root.Modified);
  EXPECT_TRUE(ui.prompts.empty());  // no question for a non-folder target
}

TEST_F(DispListEditTest, MoveOntoAFolderAsksWhere) {
  struct Case {
    int answer;
    const char* shape;
    bool moved;
  } cases[] = {
      {platform::kDropIntoFolder, "F(f1,f2,a),b,c,E()", true},
      {platform::kDropBeforeFolder, "a,F(f1,f2),b,c,E()", true},
      {platform::kDropAfterFolder, "F(f1,f2),a,b,c,E()", true},
      {platform::kDialogCancel, "a,F(f1,f2),b,c,E()", false},
      {-1, "a,F(f1,f2),b,c,E()", false},  // the dialog could not be shown
  };
  for (const Case& k : cases) {
    // A new tree and a new scripted UI for every answer, so neither shape nor prompts carry over.
    // The inner ScopedUi takes the place of the fixture's while it lives.
    SampleTree fresh;
    platform::ScriptedUi asked;
    platform::ScopedUi useAsked(asked);
    asked.answers = {k.answer};
    // The second argument is false throughout, yet the item can land after the folder: for a
    // folder target the user's answer decides. Cancel and a failed dialog return null and leave
    // the tree alone.
    CDispList* moved = fresh.a->MoveItem(fresh.F, false);
    EXPECT_EQ(moved, k.moved ? fresh.a : nullptr) << k.answer;
    EXPECT_EQ(Shape(fresh.root), k.shape) << k.answer;
    ASSERT_EQ(asked.prompts.size(), 1u);
    EXPECT_EQ(asked.prompts[0].kind, Prompt::Kind::DropPoint);
  }
}

TEST_F(DispListEditTest, MoveIntoItsOwnSubtreeOrFromOutsideTheTreeIsRefused) {
  ui.answers = {platform::kDropIntoFolder};
  // A folder put below its own child would be cut off from the root and form a ring, so the move
  // must be refused before anything is unlinked.
  EXPECT_EQ(F->MoveItem(f1, false), nullptr);
  EXPECT_EQ(F->MoveItem(F, false), nullptr);
  EXPECT_EQ(root.MoveItem(a, false), nullptr);  // a root has no place to leave
  EXPECT_EQ(Shape(root), "a,F(f1,f2),b,c,E()");
  EXPECT_THAT(ui.texts(Prompt::Kind::MessageBox),
              ::testing::Each(std::string("*** Problem moving item! [MoveItem routine]")));
  // Three refused moves give three prompts. The count is needed because Each also passes on an
  // empty list.
  EXPECT_EQ(ui.prompts.size(), 3u);
}

TEST_F(DispListEditTest, DeleteKeepChildrenMovesChildrenUpAndSaysWhatToSelect) {
  // The result is the item to select next: the first child if there is one, otherwise the next
  // sibling, and the parent if neither exists. f1 and f2 take the folder's place between a and b
  // in their old order.
  EXPECT_EQ(F->DeleteKeepChildren(), f1);  // children take the folder's place
  EXPECT_EQ(Shape(root), "a,f1,f2,b,c,E()");
  CDispList* only = Add(E, "only");
  EXPECT_EQ(only->DeleteKeepChildren(), E);  // last, empty child: its parent
  CDispList* empty = Add(&root, "G", "+");
  Add(&root, "z");
  // z was added after the empty folder, so it is its next sibling. It is the last child before and
  // after the deletion, so the order in which the two arguments are evaluated does not matter.
  EXPECT_EQ(empty->DeleteKeepChildren(), root.Children.back().get());  // an empty folder: the next sibling
  EXPECT_EQ(Shape(root), "a,f1,f2,b,c,E(),z");
  // A root has no parent to give its children to, so the call returns null and the shape stays the
  // same.
  EXPECT_EQ(root.DeleteKeepChildren(), nullptr);
  EXPECT_EQ(Shape(root), "a,f1,f2,b,c,E(),z");
  EXPECT_TRUE(root.Modified);
}

TEST_F(DispListEditTest, DeleteTreeRemovesTheSubtree) {
  // f1 and f2 go with the folder, so all three pointers are dead from here on.
  F->DeleteTree();
  EXPECT_EQ(Shape(root), "a,b,c,E()");
  root.DeleteTree();  // a root only loses its children
  EXPECT_EQ(Shape(root), "");
  EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(DispListEditTest, BrokenParentLinkIsReportedAndNothingHappens) {
  // The item sits on the stack and is no child of F, so looking it up there fails and gives -1.
  CDispList stray(F, "", "B", "", 0, "stray", "", 0, 0, 0, "");  // claims F as parent, not among its children
  EXPECT_EQ(stray.FindParentIndex(), -1);
  stray.MoveChildrenUp();
  EXPECT_EQ(Shape(root), "a,F(f1,f2),b,c,E()");
  // The direct call gives the first warning. MoveChildrenUp looks up the index again, which gives
  // the second, and then reports its own failure as the third. It must stop there, as an index of
  // -1 is no place to put children.
  EXPECT_THAT(ui.texts(Prompt::Kind::Warning),
              ::testing::ElementsAre("Failed in FindParentIndex routine", "Failed in FindParentIndex routine",
                                     "Failed in MoveChildrenUp routine"));
}

TEST_F(DispListEditTest, LeafWalksSkipEmptyFoldersAndDescendIntoFullOnes) {
  // Added behind the empty folder, so that a walk has something to reach on the far side of E.
  CDispList* z = Add(&root, "z");
  EXPECT_EQ(root.FirstLeaf(), a);
  EXPECT_EQ(root.LastLeaf(), z);
  EXPECT_EQ(a->NextLeaf(), f1);
  EXPECT_EQ(f2->NextLeaf(), b);
  EXPECT_EQ(c->NextLeaf(), z);  // past the empty folder E
  EXPECT_EQ(z->NextLeaf(), nullptr);
  EXPECT_EQ(b->PrevLeaf(), f2);
  EXPECT_EQ(f1->PrevLeaf(), a);
  EXPECT_EQ(z->PrevLeaf(), c);
  EXPECT_EQ(a->PrevLeaf(), nullptr);
  // A folder without items has no leaf to offer, so the result is null and not the folder itself.
  EXPECT_EQ(E->FirstLeaf(), nullptr);
}

TEST_F(DispListEditTest, CopyKeepsEverythingButContexts) {
  f1->Context = "VOL1_tp_1";
  f1->Address = 77;
  f1->Offset = 5;
  f1->TopicNo = 3;
  f1->Page = 9;
  f1->SetAnnotation("note");
  CDispList other;
  CDispList* dest = Add(&other, "dest", "+");
  // Adding dest has set the flag; it is cleared so that the last check sees the effect of the copy
  // alone.
  other.Modified = false;
  // Only the children are copied, each with its subtree; root itself does not appear under dest.
  root.CopyChildrenTo(dest);
  EXPECT_EQ(Shape(other), "dest(a,F(f1,f2),b,c,E())");
  // Children[1] is the copy of F, and its first child the copy of f1, the item filled in above.
  const CDispList& copy = *dest->Children[1]->Children[0];
  EXPECT_EQ(copy.Context, "");
  EXPECT_EQ(copy.Address, 77u);
  EXPECT_EQ(copy.Offset, 5u);
  EXPECT_EQ(copy.TopicNo, 3);
  EXPECT_EQ(copy.Page, 9);
  EXPECT_EQ(copy.Annotation, "note");
  EXPECT_TRUE(other.Modified);  // additions deep in a tree reach the root's flag
}

class RecordingTree final : public TreeControl {
 public:
  struct Row {
    Entry parent;
    std::string fixedText;
    CDispList* item;
    int image, selectedImage;
  };
  std::vector<Row> rows;  // entry n is rows[n - 1]
  std::map<Entry, CDispList*> data;
  std::vector<std::string> calls;

  Entry insertText(std::string_view text) override {
    rows.push_back({0, std::string(text), nullptr, kNoImage, kNoImage});
    // The size after the insertion is the number of the new entry, counting from 1. That leaves 0
    // free to mean that there is no parent.
    return rows.size();
  }
  Entry insertItem(Entry parent, CDispList* item, int image, int selectedImage) override {
    rows.push_back({parent, {}, item, image, selectedImage});
    return rows.size();
  }
  void setItemData(Entry entry, CDispList* item) override { data[entry] = item; }
  void ensureVisible(Entry e) override { calls.push_back("visible " + std::to_string(e)); }
  void select(Entry e) override { calls.push_back("select " + std::to_string(e)); }
  void redraw() override { calls.push_back("repaint"); }
};

TEST_F(DispListEditTest, FillsATreeControlWithImagesByKind) {
  Add(&root, "t", "T");
  Add(&root, "g", "G");
  RecordingTree tree;
  root.AddTreeItems("Bookmarks", tree, 0, true);
  // One row for the heading and nine for the items: the seven of the sample tree, t and g.
  ASSERT_EQ(tree.rows.size(), 10u);
  EXPECT_EQ(tree.rows[0].fixedText, "Bookmarks");
  EXPECT_EQ(root.TreeItem, 1u);
  EXPECT_EQ(tree.data[1], &root);
  struct Want {
    const CDispList* item;
    TreeControl::Entry parent;
    int image, selected;
  } want[] = {{a, 1, 4, 4}, {F, 1, 2, 3}, {f1, 3, 4, 4}, {f2, 3, 4, 4}, {b, 1, 4, 4},
              {c, 1, 4, 4}, {E, 1, 2, 3}, {root.Children[5].get(), 1, 4, 4}, {root.Children[6].get(), 1, 0, 1}};
  for (size_t i = 0; i < std::size(want); ++i) {
    // Row 0 is the heading, so item i is in row i + 1 and has entry number i + 2. F, at i = 1, is
    // entry 3, which is why f1 and f2 expect 3 as their parent.
    EXPECT_EQ(tree.rows[i + 1].item, want[i].item) << i;
    EXPECT_EQ(tree.rows[i + 1].parent, want[i].parent) << i;
    EXPECT_EQ(tree.rows[i + 1].image, want[i].image) << i;
    EXPECT_EQ(tree.rows[i + 1].selectedImage, want[i].selected) << i;
    EXPECT_EQ(want[i].item->TreeItem, i + 2);
  }
  f2->SelectInTree(tree);
  // f2 is at i = 3 and so has entry 5. It is brought into view first, then selected, then the
  // control is redrawn.
  EXPECT_THAT(tree.calls, ::testing::ElementsAre("visible 5", "select 5", "repaint"));

  RecordingTree plain;
  // With an empty heading F gets no row of its own and its two children go directly under entry 0.
  // The last argument switches the images off.
  F->AddTreeItems({}, plain, 0, false);
  ASSERT_EQ(plain.rows.size(), 2u);
  EXPECT_EQ(plain.rows[0].image, TreeControl::kNoImage);
  EXPECT_EQ(plain.rows[0].parent, 0u);
}

}  // namespace
}  // namespace tb::app
