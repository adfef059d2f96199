// Layout speed on a real corpus: every chapter of the King James text (1,189 chapters, each a
// topic of one text object with a paragraph per verse, the verse number in bold) laid out at
// 800 px on the reference device, in display mode and in extraction mode, beside decoding the
// same chapters from their compressed "|TOPIC" blocks.
//
// Layout is measured on FCs decoded beforehand (each iteration lays out a copy), so the two
// figures add up to what a reader waits for when a chapter is opened. Items are chapters, so
// items_per_second is chapters per second.
//
// The text comes from TOMEBOX_KJV_TEXT or the `bible` program (see kjv_text.h).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/topic_writer.h"
#include "kjv_text.h"
#include "layout/layout.h"
#include "platform/recording_device.h"
#include "title/topic_store.h"

namespace tb {
namespace {

constexpr int kWidth = 800;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_layout: %s\n", why.c_str());
  std::exit(2);
}

// "12 And God said ..." becomes the number in font 1 and the verse in font 0.
builder::TopicSource ChapterTopic(const kjv::Chapter& chapter) {
  builder::TopicSource t;
  t.title = chapter.title;
  builder::TextObject text;
  for (const std::string& verse : chapter.verses) {
    const size_t space = verse.find(' ');
    if (space == std::string::npos) {
      text.font(0).addText(verse).paraEnd();
    } else {
      text.font(1).addText(std::string_view(verse).substr(0, space + 1)).font(0).addText(std::string_view(verse).substr(space + 1)).paraEnd();
    }
  }
  text.end();
  t.scrolling.push_back(std::move(text));
  return t;
}

FontTable Fonts() {
  FontTable t;
  t.faces = {"Times New Roman,0"};
  t.faceNames = {"Times New Roman"};
  t.faceMaps = {0};
  FontDescriptor body;
  body.height = 12;
  body.weight = 400;
  FontDescriptor number = body;
  number.weight = 700;
  t.descriptors = {body, number};
  return t;
}

struct Corpus {
  builder::TopicFile file;
  std::unique_ptr<TopicStore> store;
  std::vector<RecordAddress> chapters;  // each chapter's text record
  std::vector<FC> decoded;
  FontTable fonts = Fonts();
};

Corpus& Shared() {
  static std::unique_ptr<Corpus> corpus = [] {
    std::string why;
    auto books = kjv::LoadKjv(why);
    if (!books) Die(why);
    std::vector<builder::TopicSource> topics;
    for (const auto& book : *books)
      for (const auto& chapter : book.chapters) topics.push_back(ChapterTopic(chapter));
    builder::TopicFileOptions options;
    options.compressed = true;
    auto file = builder::WriteTopicFile(topics, options);
    if (!file) Die("cannot write the topics: " + file.status().where);
    auto c = std::make_unique<Corpus>();
    c->file = std::move(*file);
    c->store = std::make_unique<TopicStore>(MemoryTopicReader(c->file.bytes), uint32_t(c->file.bytes.size()), true,
                                            nullptr);
    for (const auto& t : c->file.topics) {
      c->chapters.push_back(t.scrolling);
      auto fc = c->store->LoadFcObject(t.scrolling);
      if (!fc) Die("cannot decode a chapter: " + fc.status().where);
      c->decoded.push_back(std::move(*fc));
    }
    return c;
  }();
  return *corpus;
}

void BM_DecodeChapters(benchmark::State& state) {
  Corpus& c = Shared();
  for (auto _ : state) {
    for (RecordAddress a : c.chapters) {
      auto fc = c.store->LoadFcObject(a);
      benchmark::DoNotOptimize(fc);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.chapters.size()));
}
BENCHMARK(BM_DecodeChapters)->Unit(benchmark::kMillisecond);

void LayOutChapters(benchmark::State& state, bool extraction) {
  Corpus& c = Shared();
  platform::RecordingDevice device;
  layout::LayoutSettings settings;
  settings.width = kWidth;
  layout::LayoutContext ctx(device, &c.fonts, settings);
  int64_t frames = 0;
  for (auto _ : state) {
    frames = 0;
    for (const FC& fc : c.decoded) {
      ctx.FreeAllLayoutItems();
      const int item = layout::LayOutFC(ctx, fc, false, extraction);
      if (item < 0) {
        state.SkipWithError("a chapter has more frames than an FC may hold");
        return;
      }
      frames += int64_t(ctx.item(item)->frames.size());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.decoded.size()));
  state.counters["frames"] = double(frames);
}

void BM_LayOutChaptersDisplay(benchmark::State& state) { LayOutChapters(state, false); }
void BM_LayOutChaptersExtraction(benchmark::State& state) { LayOutChapters(state, true); }
BENCHMARK(BM_LayOutChaptersDisplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutChaptersExtraction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tb
