// What a reader of the sample title set sees, checked on its layout (tomebox-cli layout, the
// reference device): words after a tab never run into the words before it, and the text of a
// boxed paragraph stays inside its box.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/mini_json.h"
#include "support/run_cli.h"

namespace tb {
namespace {

constexpr int kText = 1, kBorder = 5, kMarkTab = 53;
// A border line is drawn at least this far inside its frame.
constexpr int kBorderInset = 2;

const std::string kSampleTitle = std::string(TOMEBOX_BINARY_DIR) + "/samples/letters/LETTERS.M14";

struct Box {
  int x, y, width, height;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
};

Box BoxOf(const test::JsonValue& f) {
  return {int(f["x"].integer()), int(f["y"].integer()), int(f["width"].integer()), int(f["height"].integer())};
}

TEST(SampleTitleLayout, TabbedWordsKeepApartAndBoxedTextStaysInItsBox) {
  ASSERT_TRUE(std::filesystem::exists(kSampleTitle));
  for (const int width : {600, 800}) {
    const auto run = test::RunCli("layout '" + kSampleTitle + "' --device reference --width " +
                                      std::to_string(width) + " --json",
                                  false);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto json = test::JsonReader(run.out).parse();
    const auto& topics = json["topics"];
    ASSERT_GT(topics.size(), 20u);
    int tabs = 0, boxes = 0;
    for (size_t t = 0; t < topics.size(); ++t) {
      for (const char* region : {"nsr", "sr"}) {
        const auto& fcs = topics[t]["regions"][region];
        for (size_t i = 0; i < fcs.size(); ++i) {
          const auto& frames = fcs[i]["frames"];
          const std::string where = "topic " + std::to_string(topics[t]["number"].integer()) + " " + region +
                                    " FC " + std::to_string(i) + " width " + std::to_string(width);
          // Words after a tab start to the right of the words before it on the same line.
          const test::JsonValue* before = nullptr;
          bool tabbed = false;
          for (size_t k = 0; k < frames.size(); ++k) {
            const auto& f = frames[k];
            const int type = int(f["type"].integer());
            if (type == kMarkTab && before) tabbed = true;
            if (type != kText) continue;
            if (tabbed && f["y"].integer() == (*before)["y"].integer()) {
              ++tabs;
              EXPECT_GT(BoxOf(f).x, BoxOf(*before).right())
                  << where << ": \"" << f["text"].str << "\" runs into \"" << (*before)["text"].str << "\"";
            }
            tabbed = false;
            before = &f;
          }
          // Text that starts inside a box ends inside it, clear of its lines.
          for (size_t b = 0; b < frames.size(); ++b) {
            if (frames[b]["type"].integer() != kBorder) continue;
            // Only a drawn bottom line can cross text: the whole box (bit 0) or the bottom
            // (bit 3), in a style that draws (bits 5-7 below 5).
            const int word = int(frames[b]["border"].integer());
            if ((word >> 5 & 7) >= 5 || (word & 0x9) == 0) continue;
            ++boxes;
            const Box box = BoxOf(frames[b]);
            for (size_t k = 0; k < frames.size(); ++k) {
              if (frames[k]["type"].integer() != kText) continue;
              const Box text = BoxOf(frames[k]);
              if (text.y < box.y || text.y >= box.bottom() || text.x < box.x || text.x >= box.right()) continue;
              EXPECT_LE(text.bottom(), box.bottom() - kBorderInset)
                  << where << ": \"" << frames[k]["text"].str << "\" crosses the bottom of its box";
            }
          }
        }
      }
    }
    // The sample has tabbed figures and boxed notes: the checks above saw them.
    EXPECT_GT(tabs, 10);
    EXPECT_GE(boxes, 2);
  }
}

}  // namespace
}  // namespace tb
