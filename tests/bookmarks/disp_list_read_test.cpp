// Reading and writing display-list files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bookmarks/core/db_disp_list.h"
#include "bookmarks/core/disp_list.h"
#include "builder/contents_lkt_writer.h"
#include "platform/scripted_ui.h"
#include "support/temp_dir.h"

namespace tb::app {
namespace {

using platform::Prompt;
using ::testing::ElementsAre;

// A record with the given identifier and label, as the file holds it.
std::string Record(const std::string& id, const std::string& label, const std::string& kind = "B") {
  // The four numbers differ so that a test can tell which line filled which field: address 1,
  // offset 2, page 3, topic number 4.
  return "@\r\n" + id + "\r\n" + kind + "\r\n\r\nctx\r\n\r\n\r\n" + label + "\r\n1\r\n2\r\n3\r\n4\r\n";
}

struct Loaded {
  CDispList root;
  std::string header;
  int exitCode = 0;
};

// The result is on the heap because children point back to their parent, so the root must keep its
// address. The text is read from memory; opening takes the header line, and InputRelDB then builds
// the tree from the records that follow.
std::unique_ptr<Loaded> Load(const std::string& contents, size_t prefixLength) {
  auto out = std::make_unique<Loaded>();
  CDBDispList db("memory");
  db.OpenDB(TextStream(std::vector<uint8_t>(contents.begin(), contents.end())));
  out->header = db.header();
  out->exitCode = out->root.InputRelDB(db, prefixLength);
  return out;
}

// "label(child,child)" of the tree, for comparing shapes in one line.
std::string Shape(const CDispList& item) {
  std::string s;
  for (const auto& c : item.Children) {
    if (c != item.Children.front()) s += ",";
    s += c->Label;
    // Without children no brackets are written, so an empty folder looks like a plain item in this
    // version.
    if (!c->Children.empty()) s += "(" + Shape(*c) + ")";
  }
  return s;
}

class DispListReadTest : public ::testing::Test {
 protected:
  platform::ScriptedUi ui;
  platform::ScopedUi useUi{ui};
};

TEST_F(DispListReadTest, HeaderAndEndMarkerOnlyIsAnEmptyTree) {
  auto l = Load("LETTERS1.M14\r\n!\r\n", 0);
  EXPECT_EQ(l->header, "LETTERS1.M14");
  EXPECT_TRUE(l->root.Children.empty());
  EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(DispListReadTest, DepthComesFromTheComponentsAfterThePrefix) {
  // Four digits make one level, with a full stop between levels: "0001.0001.0001" is the third
  // level and goes under the item read before it.
  auto plain = Load("H\r\n" + Record("0001", "a") + Record("0001.0001", "a1") + Record("0001.0001.0001", "a11") +
                        Record("0002", "b") + Record("0002.0001", "b1") + "!\r\n",
                    0);
  EXPECT_EQ(Shape(plain->root), "a(a1(a11)),b(b1)");
  const CDispList& a11 = *plain->root.Children[0]->Children[0]->Children[0];
  EXPECT_EQ(a11.Id, "0001.0001.0001");
  EXPECT_EQ(a11.Context, "ctx");
  EXPECT_EQ(a11.Address, 1u);
  EXPECT_EQ(a11.Offset, 2u);
  EXPECT_EQ(a11.Page, 3);
  EXPECT_EQ(a11.TopicNo, 4);
  // Any five characters may stand in front of the components.
  auto prefixed = Load("H\r\n" + Record("1000.0001", "a") + Record("XYZW.0002", "b") + Record("1000.0002.0001", "b1") +
                           "!\r\n",
                       5);
  // The prefix length of 5 covers four characters and the full stop. What stands there is not
  // compared, so "1000.0002.0001" goes under b although that was read as "XYZW.0002".
  EXPECT_EQ(Shape(prefixed->root), "a,b(b1)");
  EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(DispListReadTest, BadIdentifiersWarnPerComponentAndStopTheReading) {
  struct Case {
    const char* id;
    int warnings;
  } cases[] = {
      {"00a1", 1},
      {"00a1.0001.0001", 3},  // from the faulty component to the end
      {"0001.12", 1},
      {"00011234", 2},  // no full stop between components
      {"0001.0001.0001", 1},  // a skipped level has no parent to go under
  };
  for (const Case& c : cases) {
    ui.prompts.clear();
    // A good record stands on both sides of the faulty one. Only "kept" may appear, which proves
    // that the reading stops and does not just skip the bad record.
    auto l = Load("H\r\n" + Record("0001", "kept") + Record(c.id, "bad") + Record("0002", "after") + "!\r\n", 0);
    EXPECT_EQ(Shape(l->root), "kept") << c.id;
    // Every warning quotes the whole identifier, not the component at fault, so "00a1.0001.0001"
    // gives the same text three times.
    EXPECT_EQ(ui.texts(Prompt::Kind::Warning),
              std::vector<std::string>(size_t(c.warnings), "Invalid display list item ID [" + std::string(c.id) + "]"))
        << c.id;
  }
}

TEST_F(DispListReadTest, NestingDeeperThanFourteenLevelsIsRefused) {
  std::string file = "H\r\n";
  std::string id;
  for (int depth = 1; depth <= 15; ++depth) {
    // Each record is one level deeper than the last: "0001", then "0001.0001", and so on to
    // fifteen components.
    id += depth == 1 ? "0001" : ".0001";
    file += Record(id, "d" + std::to_string(depth));
  }
  auto l = Load(file + "!\r\n", 0);
  const CDispList* deepest = &l->root;
  int levels = 0;
  while (!deepest->Children.empty()) deepest = deepest->Children[0].get(), ++levels;
  // Every item has a single child, so the walk down the first children counts the levels that were
  // accepted.
  EXPECT_EQ(levels, 14);
  // The fifteenth record gives one warning, unlike a faulty component, which brings one for each
  // component up to the end.
  EXPECT_EQ(ui.texts(Prompt::Kind::Warning).size(), 1u);
}

TEST_F(DispListReadTest, UnexpectedLineEndsTheReadingWithAMessage) {
  // The stray line stands where a record should begin with "@". What was read before it is kept,
  // and the good record after it is not looked at.
  auto l = Load("H\r\n" + Record("0001", "kept") + "garbage\r\n" + Record("0002", "lost") + "!\r\n", 0);
  EXPECT_EQ(Shape(l->root), "kept");
  ASSERT_EQ(ui.prompts.size(), 1u);
  EXPECT_EQ(ui.prompts[0].text, "Invalid bookmark file");
  EXPECT_EQ(ui.prompts[0].caption, "Problem");
  EXPECT_EQ(ui.prompts[0].icon, platform::MsgIcon::Warning);
  // A file that stops where a record should start is taken as complete.
  EXPECT_EQ(Shape(Load("H\r\n" + Record("0001", "x"), 0)->root), "x");
  // The count is still 1, so the missing end marker brought no message.
  EXPECT_EQ(ui.prompts.size(), 1u);
}

TEST_F(DispListReadTest, WrittenTreeReadsBackWithFreshIdentifiers) {
  tb::testing::TempDir tmp;
  CDispList root;
  CDispList* folder = root.AddChild("", "+", "", 0, "Folder", "", 0, 0, 0, "");
  // Values at the edges: an empty label, a topic number of -1, an address with its top bit set,
  // and an offset one above the 16-bit range.
  CDispList* b = folder->AddChild("TNUM", "B", "", -1, "", "", 0x80000001u, 65536, 12, "VOL1_tp_3");
  b->SetAnnotation("first\r\nsecond");
  folder->AddChild("", "G", "VOL2", 0, "\tTabbed label", "", 0, 0, 0, "");
  CDispList* late = root.AddChild("", "T", "", 7, "Topic", "", 0, 0, 0, "");
  late->SetAnnotation("\r\nafter an empty line");
  ASSERT_TRUE(root.ExportTo("1000", "out.lkt", "SET.M14", tmp.path()));
  // A successful export clears the flag, as the tree and the file now agree.
  EXPECT_FALSE(root.Modified);
  EXPECT_GE(ui.waitCursors, 1);
  // The wait cursor was shown at least once and every use of it has ended.
  EXPECT_EQ(ui.waitDepth, 0);

  std::string bytes = tmp.Read("out.lkt");
  EXPECT_EQ(bytes.rfind("SET.M14\r\n@\r\n1000.0001\r\n+\r\n", 0), 0u);
  EXPECT_NE(bytes.find("1000.0001.0002\r\n"), std::string::npos);
  // The line feed inside the annotation is stored as character 1, so the text does not break into
  // two lines and the reader still finds one field per line.
  EXPECT_NE(bytes.find("first\r\x01second\r\n"), std::string::npos);  // one line in the file
  // The address 0x80000001 is written unsigned as 2147483649, and -1 as 4294967295, its 32-bit
  // unsigned form. Reading must turn the latter back into -1.
  EXPECT_NE(bytes.find("\r\n2147483649\r\n65536\r\n12\r\n4294967295\r\n"), std::string::npos);

  // Written as "out.lkt" and opened as "OUT.LKT": the file must be found whatever the case of its
  // name.
  CDBDispList db("OUT.LKT", tmp.path());
  ASSERT_TRUE(db.OpenDB());
  CDispList back;
  // The export put "1000." in front of every identifier, so five characters are skipped.
  ASSERT_EQ(back.InputRelDB(db, 5), 0);
  ASSERT_EQ(Shape(back), "Folder(,Tabbed label),Topic");
  const CDispList& rb = *back.Children[0]->Children[0];
  // Identifiers are made from the position at writing: the first child of the first item under the
  // prefix 1000.
  EXPECT_EQ(rb.Id, "1000.0001.0001");
  EXPECT_EQ(rb.Kind, "B");
  EXPECT_EQ(rb.Label, "");
  EXPECT_EQ(rb.Context, "VOL1_tp_3");
  EXPECT_EQ(rb.GetAnnotation(), "first\r\nsecond");
  EXPECT_EQ(rb.Address, 0x80000001u);
  EXPECT_EQ(rb.Offset, 65536u);
  EXPECT_EQ(rb.Page, 12);
  EXPECT_EQ(rb.TopicNo, -1);
  EXPECT_EQ(back.Children[0]->Children[1]->Ref, "VOL2");
  // A line's leading control character is lost on reading: the tab, and the carriage return
  // of an annotation that begins with an empty line.
  EXPECT_EQ(back.Children[1]->GetAnnotation(), "\nafter an empty line");
  EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(DispListReadTest, LongAnnotationsSurviveAndDoNotDisturbLaterItems) {
  tb::testing::TempDir tmp;
  CDispList root;
  std::string note(5000, 'n');
  // The line break sits 4000 characters in, so both the length and a break far into the text are
  // tested.
  note[4000] = '\n';
  root.AddChild("", "B", "", 1, "long", "", 0, 0, 0, "")->SetAnnotation(note);
  root.AddChild("", "B", "", 2, "after", "", 0, 0, 0, "");
  ASSERT_TRUE(root.ExportTo("1000", "long.lkt", "SET.M14", tmp.path()));
  CDBDispList db("long.lkt", tmp.path());
  ASSERT_TRUE(db.OpenDB());
  CDispList back;
  ASSERT_EQ(back.InputRelDB(db, 5), 0);
  // The second item shows that the long line was read to its end; a rest left over would be taken
  // for the next fields.
  EXPECT_EQ(Shape(back), "long,after");
  EXPECT_EQ(back.Children[0]->GetAnnotation(), note);
  EXPECT_TRUE(ui.prompts.empty());
}

// Labels and contexts come from the title's data and may hold line breaks of any kind.
TEST_F(DispListReadTest, LineBreaksInsideFieldsStayInsideTheirRecord) {
  tb::testing::TempDir tmp;
  CDispList root;
  // Line breaks in reference, label and context. Written raw, any of them would end its field
  // early and push the later lines of the record into the wrong fields.
  CDispList* item = root.AddChild("", "B", "ref\nx", 1, "first\nsecond", "", 0, 0, 0, "ctx\r\nx");
  item->Annotation = "raw\nbreak";  // set directly, not through SetAnnotation
  // All three kinds in one label: carriage return with line feed, line feed alone and carriage
  // return alone. Each must come back as it was, not changed into another kind.
  root.AddChild("", "G", "", 2, "cr\r\nlf\rlone", "", 0, 0, 0, "");
  root.AddChild("", "B", "", 3, "after", "", 0, 0, 0, "");
  ASSERT_TRUE(root.ExportTo("1000", "breaks.lkt", "SET.M14", tmp.path()));
  CDBDispList db("breaks.lkt", tmp.path());
  ASSERT_TRUE(db.OpenDB());
  CDispList back;
  ASSERT_EQ(back.InputRelDB(db, 5), 0);
  EXPECT_TRUE(ui.prompts.empty());
  ASSERT_EQ(back.Children.size(), 3u);
  const CDispList& b = *back.Children[0];
  EXPECT_EQ(b.Label, "first\nsecond");
  EXPECT_EQ(b.Ref, "ref\nx");
  EXPECT_EQ(b.Context, "ctx\r\nx");
  EXPECT_EQ(b.GetAnnotation(), "raw\nbreak");
  EXPECT_EQ(back.Children[1]->Label, "cr\r\nlf\rlone");
  EXPECT_EQ(back.Children[2]->Label, "after");
  // The topic number is among the last lines of the last record, so a shift anywhere before it
  // would show here.
  EXPECT_EQ(back.Children[2]->TopicNo, 3);
}

TEST_F(DispListReadTest, BuilderOutputReadsAsTheTreeItDescribes) {
  using builder::DisplayListItem;
  DisplayListItem vol{"+", "Volume", "", "", "", 0, 0, 0, 0, {}};
  vol.children.push_back({"B", "Letter", "", "VOL1_tp_1", "Note\nmore", 0, 0, 0, 1, {}});
  vol.children.push_back({"G", "All of it", "VOL1", "", "", 0, 0, 0, 0, {}});
  // The builder and the reader share no tree type, only the file format; this test holds the two
  // together.
  std::string file = builder::WriteDisplayList("LETTERS.M14", {{"T", "Contents", "", "", "", 0, 0, 0, 0, {}}, vol});
  // The builder writes identifiers without a prefix, so nothing is skipped.
  auto l = Load(file, 0);
  EXPECT_EQ(l->header, "LETTERS.M14");
  EXPECT_EQ(Shape(l->root), "Contents,Volume(Letter,All of it)");
  // Letter is the first child of the second top item, hence 0002.0001.
  EXPECT_EQ(l->root.Children[1]->Children[0]->Id, "0002.0001");
  EXPECT_EQ(l->root.Children[1]->Children[0]->GetAnnotation(), "Note\nmore");
  EXPECT_TRUE(ui.prompts.empty());
}

}  // namespace
}  // namespace tb::app
