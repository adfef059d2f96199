// Painting, hit testing, selection and highlights on the reference device: hand-made FCs with
// known metrics, and a golden topic with the hits of a query.

#include <gtest/gtest.h>

#include <algorithm>

#include "layout/copy.h"
#include "layout/topic_view.h"
#include "layout_fixture.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb::layout {
namespace {

using builder::TextObject;
using platform::Point;
using platform::Rect;
using testing::AsRaw;
using testing::MakeFc;

// Reference metrics of font 0: letters 8 px, capitals 10, space and . , ' 4; line height 18.
class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : fonts_(testing::TestFonts()) { Reset(200); }

  void Reset(int width) {
    view_.reset();
    ctx_ = std::make_unique<LayoutContext>(device_, &fonts_, LayoutSettings{.width = width});
    view_ = std::make_unique<TopicView>(*ctx_);
  }
  // Lays the objects out one below the other at 100, 200, ..., `width` pixels wide.
  void LayOut(const std::vector<TextObject>& objects, int width = 200) {
    Reset(width);
    fcs_.clear();
    int y = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
      FC fc = MakeFc(AsRaw(objects[i]), RecordAddress(100 * (i + 1)));
      fc.next = i + 1 < objects.size() ? RecordAddress(100 * (i + 2)) : kNoAddress;
      fcs_[fc.address] = fc;
      const int index = LayOutFC(*ctx_, std::move(fc), false, false);
      ASSERT_GE(index, 0);
      ctx_->item(index)->y = y;
      y += ctx_->item(index)->height;
    }
  }
  // The plain text of the view's selection, through copy.
  std::string Selected() {
    auto sel = view_->selection();
    if (!sel) return "<none>";
    platform::RecordingDevice d;
    LayoutContext copyCtx(d, &fonts_, {.width = 2000});
    CopySource src{[this](RecordAddress a) -> Result<FC> { return fcs_.at(a); }, &fonts_, 100, kNoAddress};
    auto r = CopyRange(copyCtx, src, sel, CopyFormat::PlainOnly);
    return r ? r->plain : "<failed>";
  }
  std::string SelectAt(int action, Point p) {
    EXPECT_EQ(view_->selectAt(action, p, false), 0);
    return Selected();
  }

  platform::RecordingDevice device_;
  FontTable fonts_;
  std::unique_ptr<LayoutContext> ctx_;
  std::unique_ptr<TopicView> view_;
  std::map<RecordAddress, FC> fcs_;
};

TEST_F(ViewTest, WordRuleKeepsHyphensAndApostrophesInsideWordsAndRunsAcrossHotspots) {
  // "A well-known, un[known]ly 'x' end." on one line of 400 px.
  LayOut({TextObject().font(0).addText("A well-known, un").jump("X").addText("known").hotspotEnd().addText("ly it's end.")
              .paraEnd().end()},
         400);
  const int y = 5;
  // x: "A " = 14, "well-known" starts at 14.
  EXPECT_EQ(SelectAt(SELECT_WORD, {20, y}), "well-known");
  // "un" + hotspot "known" + "ly": one word across the hotspot's commands.
  HitTestResult hit;
  HotspotRecord record;
  const Rect hot = [&] {
    for (const Frame& f : ctx_->item(ctx_->firstItem())->frames)
      if (f.flags & FRAME_FLAG_HOT) return Rect{f.x, f.y, f.right(), f.bottom()};
    return Rect{};
  }();
  ASSERT_FALSE(hot.empty());
  EXPECT_EQ(SelectAt(SELECT_WORD, {hot.left + 2, y}), "unknownly");
  EXPECT_EQ(SelectAt(SELECT_WORD, {hot.left - 3, y}), "unknownly");
  ASSERT_TRUE(view_->hitTest({hot.left + 2, y}, &hit, &record));
  EXPECT_EQ(record.kind, HOTSPOT_JUMP_HASH);
  EXPECT_EQ(record.rect, hot);
  EXPECT_TRUE(hit.flags & HIT_HOTSPOT);
  EXPECT_TRUE(hit.flags & HIT_TEXT);
  EXPECT_TRUE(hit.flags & HIT_IN_SELECTION);
  EXPECT_EQ(hit.what, HitWhat::Text);
  EXPECT_FALSE(view_->hitTest({hot.left - 3, y}, &hit, &record));
  EXPECT_EQ(hit.flags & HIT_HOTSPOT, 0u);
  // An apostrophe followed by a letter is inside the word; a full stop at the end is not.
  EXPECT_EQ(SelectAt(SELECT_WORD, {hot.right + 8 * 2 + 4 + 2, y}), "it's");
  EXPECT_EQ(SelectAt(SELECT_WORD, {hot.right + 8 * 2 + 4 + 8 * 3 + 4 + 4 + 2, y}), "end");
}

TEST_F(ViewTest, SelectionAtLineEndsAndOverSoftHyphens) {
  // 200 px: "alpha beta gamma delta" wraps; the soft hyphen splits "cooperate" at a line end.
  LayOut({TextObject().font(0).addText("aaaa bbbb cccc dddd eeee ffff").paraEnd().end(),
          TextObject().font(0).addText("xxxxxxxxxxxxxxxxxx co").softHyphen().addText("operate, yes.").paraEnd().end()});
  const LayoutItem& first = *ctx_->item(ctx_->firstItem());
  // The first line's last text frame ends before 200 px; a click far right of it is after its
  // last character.
  const Frame* line1 = nullptr;
  for (const Frame& f : first.frames)
    if (f.type == FRAME_TEXT && f.y == first.frames[0].y) line1 = &f;
  ASSERT_TRUE(line1);
  HitTestResult hit;
  view_->hitTest({199, line1->y + 2}, &hit, nullptr);
  EXPECT_EQ(hit.fc, 100u);
  EXPECT_EQ(hit.pos, line1->charPos + int32_t(line1->count));
  EXPECT_EQ(hit.flags & HIT_TEXT, 0u);  // beside the text, not over it
  // The word at a line end stops at the line's end; its trailing space selects nothing.
  const int eeeeRight = line1->x + 5 * 32 + 4 * 4;
  EXPECT_EQ(SelectAt(SELECT_WORD, {eeeeRight - 2, line1->y + 2}), "eeee");
  EXPECT_EQ(SelectAt(SELECT_WORD, {eeeeRight + 1, line1->y + 2}), "<none>");
  // Character selection from the start of line 1 to a point past its end, extended.
  ASSERT_EQ(view_->selectAt(SELECT_CHAR, {0, line1->y + 2}, false), 0);
  ASSERT_EQ(view_->selectAt(SELECT_CHAR, {199, line1->y + 2}, true), 0);
  EXPECT_EQ(Selected(), "aaaa bbbb cccc dddd eeee ");
  // Word selection on either half of the hyphenated word gives the whole word, without the
  // optional hyphen in the copied text, and stops at the comma.
  const LayoutItem& second = *ctx_->item(first.next);
  std::vector<const Frame*> text;
  for (const Frame& f : second.frames)
    if (f.type == FRAME_TEXT) text.push_back(&f);
  ASSERT_GE(text.size(), 2u);
  const Frame* co = nullptr;
  const Frame* operate = nullptr;
  for (const Frame* f : text) {
    const auto t = second.fc.text().subspan(f->textOffset, f->count);
    const std::string s(t.begin(), t.end());
    if (s.ends_with(" co")) co = f;  // the optional hyphen is a frame of its own
    if (s.starts_with("operate")) operate = f;
  }
  ASSERT_TRUE(co && operate) << "the soft hyphen should break the line";
  EXPECT_NE(co->y, operate->y);
  EXPECT_EQ(SelectAt(SELECT_WORD, {operate->x + 2, second.y + operate->y + 2}), "cooperate");
  EXPECT_EQ(SelectAt(SELECT_WORD, {co->right() - 10, second.y + co->y + 2}), "cooperate");
  EXPECT_EQ(SelectAt(SELECT_WORD, {co->right() + 2, second.y + co->y + 2}), "cooperate");  // on the hyphen
}

TEST_F(ViewTest, SentenceParagraphAllAndOutside) {
  LayOut({TextObject().font(0).addText("One two. Three four? five. Six").paraEnd().addText("Next para").paraEnd().end(),
          TextObject().font(0).addText("Last").paraEnd().end()});
  const int y = 5;
  // "One two. " = 10+8+8 +4 +8*3 +4 +4 = x of "Three" is 62.
  EXPECT_EQ(SelectAt(SELECT_SENTENCE, {70, y}), "Three four? five.");
  EXPECT_EQ(SelectAt(SELECT_SENTENCE, {2, y}), "One two.");
  EXPECT_EQ(SelectAt(SELECT_PARAGRAPH, {70, y}), "One two. Three four? five. Six\r\n");
  EXPECT_EQ(SelectAt(SELECT_ALL, {70, y}), "One two. Three four? five. Six\r\nNext para\r\nLast\r\n");
  EXPECT_TRUE(view_->HasSelection());
  EXPECT_EQ(view_->selectAt(SELECT_WORD, {5, 5000}, false), VIEW_ERR_OUTSIDE);
  EXPECT_FALSE(view_->HasSelection());
}

TEST_F(ViewTest, PaintingDrawsTextHighlightsAndSelectionAndHonoursTheBusyFlag) {
  EXPECT_EQ(view_->paint({0, 0, 200, 200}), VIEW_ERR_NO_LAYOUT);
  LayOut({TextObject().font(0).addText("Hello ").font(1).addText("World").paraEnd().end()});
  const LayoutItem& item = *ctx_->item(ctx_->firstItem());
  // A hit over "lo Wor" crosses the font change: two rectangles of one height.
  const uint32_t block = RecordBlock(100);
  view_->setHighlights({{MakeTopicAddress(block, 4), 0, 0, 6}, {MakeTopicAddress(block + 1, 0), 0, 0, 3}});
  const auto* rects = view_->highlightsOf(ctx_->firstItem());
  ASSERT_TRUE(rects);
  ASSERT_EQ(rects->size(), 2u);
  const Rect a = rects->begin()->second, b = std::next(rects->begin())->second;
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.bottom, b.bottom);
  const auto width = [&](int32_t font, std::string_view s) {
    ctx_->SelectFont(font);
    return ctx_->MeasureText({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  };
  EXPECT_EQ(a.left, width(0, "Hel"));
  EXPECT_EQ(a.right, b.left);  // "lo " ends where "World" begins
  EXPECT_EQ(b.right - b.left, width(1, "Wor"));
  EXPECT_TRUE(view_->highlightRect(0));
  EXPECT_FALSE(view_->highlightRect(1));  // its block is not laid out

  ASSERT_EQ(view_->selectAt(SELECT_WORD, {2, item.frames[0].y + 2}, false), 0);
  device_.clearLog();
  ASSERT_EQ(view_->paint({0, 0, 200, 200}), 0);
  const auto texts = device_.logLines("text");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("Hello"), std::string::npos);
  EXPECT_NE(texts[1].find("World"), std::string::npos);
  EXPECT_EQ(device_.logLines("rect").size(), 2u);  // the highlight, XOR, after the text
  const auto inverts = device_.logLines("invert");
  ASSERT_EQ(inverts.size(), 1u);  // the selected word
  view_->busy().store(true);
  EXPECT_EQ(view_->paint({0, 0, 200, 200}), VIEW_ERR_BUSY);
  view_->busy().store(false);
}

TEST_F(ViewTest, FocusMovesOverAHotspotOnTwoLinesOnce) {
  LayOut({TextObject().font(0).addText("a ").jump("A").addText("bbbbbbbb cccccccc dddddddd").hotspotEnd().addText(" e ")
              .jump("B").addText("f").hotspotEnd().paraEnd().end()});
  int hotFrames = 0;
  for (const Frame& f : ctx_->item(ctx_->firstItem())->frames) hotFrames += (f.flags & FRAME_FLAG_HOT) && !f.marker();
  ASSERT_GE(hotFrames, 3);  // the first hotspot wraps
  ASSERT_TRUE(view_->focusNext(true));
  const uint32_t first = view_->focusedHotspot();
  ASSERT_TRUE(view_->focusNext(true));
  EXPECT_EQ(view_->focusedHotspot(), first + 1);
  uint16_t error = 0;
  EXPECT_FALSE(view_->focusNext(true, &error));
  EXPECT_EQ(error, VIEW_ERR_NO_HOTSPOT);
  EXPECT_EQ(view_->focusedHotspot(), 0u);
  ASSERT_TRUE(view_->focusNext(false));
  EXPECT_EQ(view_->focusedHotspot(), first + 1);
  ASSERT_TRUE(view_->focusNext(false));
  EXPECT_EQ(view_->focusedHotspot(), first);
}

// Freeing an item takes the focus and highlight rectangles with it, even when its slot and
// its hotspot numbers come back for the next layout.
TEST_F(ViewTest, FreedItemsTakeTheirFocusAndHighlightsWithThem) {
  const TextObject object = TextObject().font(0).addText("a ").jump("A").addText("b").hotspotEnd().paraEnd().end();
  LayOut({object});
  const int index = ctx_->firstItem();
  ASSERT_TRUE(view_->focusNext(true));
  const uint32_t focused = view_->focusedHotspot();
  ASSERT_NE(focused, 0u);
  const RecordAddress address = ctx_->item(index)->fc.address;
  view_->setHighlights({HighlightEntry{.address = MakeTopicAddress(RecordBlock(address), ctx_->item(index)->baseCount + 1), .length = 1}});
  ASSERT_NE(view_->highlightsOf(index), nullptr);

  ctx_->FreeAllLayoutItems();
  const int again = LayOutFC(*ctx_, FC(fcs_.at(address)), false, false);
  ASSERT_EQ(again, index);  // the same slot, and the counter gives the same hotspot numbers
  EXPECT_EQ(view_->highlightsOf(again), nullptr);
  EXPECT_EQ(view_->focusedHotspot(), 0u);
  ASSERT_TRUE(view_->focusNext(true));  // from nothing: the first hotspot again
  EXPECT_EQ(view_->focusedHotspot(), focused);
}

// A golden topic with the hits of a query: every highlight covers exactly the word searched,
// as hit testing, word selection and copy read it back.
TEST(TopicViewGolden, HighlightsOfAQueryCoverItsWords) {
  auto opened = OpenTitle(std::string(TOMEBOX_GOLDEN_DIR) + "/letters1/LETTERS1.M14");
  ASSERT_TRUE(opened);
  std::unique_ptr<Title, void (*)(Title*)> title(*opened, [](Title* t) { TitleClose(t); });
  TopicStore* store = TitleTopicStore(title.get());
  const FontTable* fonts = TitleFontTable(title.get());
  auto topics = ListTopics(*store);
  ASSERT_TRUE(topics);
  const TopicEntry& topic = (*topics)[4];
  ASSERT_EQ(topic.number, 4u);

  fts::HitListHandle* hits = nullptr;
  QueryError qe;
  TopicList* result = QueryRun(title.get(), 0, "report", nullptr, 8, &hits, &qe);
  ASSERT_TRUE(result);
  HighlightList* list = HitsOfTopic(hits, 4);
  ASSERT_TRUE(list);
  const std::vector<HighlightEntry> entries = list->entries;
  HighlightListFree(list);
  TopicListFree(result);
  ASSERT_EQ(entries.size(), 2u);

  platform::RecordingDevice device;
  LayoutContext ctx(device, fonts, {.width = 600});
  auto chain = RecordChain(*store, topic.header.scrollingStart(), topic.header.topicEnd());
  ASSERT_TRUE(chain);
  int y = 0;
  for (RecordAddress r : *chain) {
    auto fc = store->LoadFcObject(r);
    ASSERT_TRUE(fc);
    const int index = LayOutFC(ctx, std::move(*fc), false, false);
    ASSERT_GE(index, 0);
    ctx.item(index)->y = y;
    y += ctx.item(index)->height;
  }
  TopicView view(ctx);
  view.setHighlights(entries);
  for (size_t n = 0; n < entries.size(); ++n) {
    auto rect = view.highlightRect(n);
    ASSERT_TRUE(rect) << n;
    EXPECT_EQ(rect->width(), 6 * 8) << "six lower-case letters on the reference device";
    ASSERT_EQ(view.selectAt(SELECT_WORD, {rect->left + 1, (rect->top + rect->bottom) / 2}, false), 0);
    auto sel = view.selection();
    ASSERT_TRUE(sel);
    // The selection starts at the hit's address.
    const LayoutItem* item = nullptr;
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next)
      if (ctx.item(i)->fc.address == sel->start.fc) item = ctx.item(i);
    ASSERT_TRUE(item);
    EXPECT_EQ(MakeTopicAddress(RecordBlock(item->fc.address), item->baseCount + uint32_t(sel->start.pos)),
              entries[n].address);
    EXPECT_EQ(sel->end.pos - sel->start.pos, entries[n].length);
    platform::RecordingDevice d;
    LayoutContext copyCtx(d, fonts, {.width = 2000});
    CopySource src{[store](RecordAddress a) { return store->LoadFcObject(a); }, fonts, (*chain)[0], kNoAddress};
    auto copied = CopyRange(copyCtx, src, sel, CopyFormat::PlainOnly);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->plain, "report");
  }

  // Showing a highlight beyond the laid-out items: with only one FC of the region laid out
  // (the last when the hit is in the first, else the first), the FCs before or after it are
  // laid out until the hit's FC is, and the rectangle is where the full layout has it
  // (relative to that FC).
  for (size_t n = 0; n < entries.size(); ++n) {
    SCOPED_TRACE(n);
    size_t hitFc = 0, k = 0;
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next, ++k) {
      const LayoutItem& item = *ctx.item(i);
      const uint32_t chars = entries[n].address % 32768;
      if (entries[n].address / 32768 == RecordBlock(item.fc.address) && chars >= item.baseCount &&
          chars < item.baseCount + item.charCount)
        hitFc = k;
    }
    const size_t middle = hitFc == 0 ? chain->size() - 1 : 0;
    ASSERT_NE(middle, hitFc);
    LayoutContext part(device, fonts, {.width = 600});
    auto fc = store->LoadFcObject((*chain)[middle]);
    ASSERT_TRUE(fc);
    const int index = LayOutFC(part, std::move(*fc), false, false);
    ASSERT_GE(index, 0);
    TopicView partView(part);
    partView.setHighlights(entries);
    EXPECT_FALSE(partView.highlightRect(n)) << "without a source only what is laid out counts";
    TopicRegionSource source(*store, topic.header.scrollingStart(), topic.header.topicEnd());
    auto rect = partView.highlightRect(n, &source);
    ASSERT_TRUE(rect);
    int middleY = 0;
    for (int i = ctx.firstItem(); i >= 0; i = ctx.item(i)->next)
      if (ctx.item(i)->fc.address == (*chain)[middle]) middleY = ctx.item(i)->y;
    EXPECT_EQ(*rect, view.highlightRect(n)->translated(0, -middleY));
    EXPECT_GT(part.itemCount(), 1u);
  }
}

}  // namespace
}  // namespace tb::layout
