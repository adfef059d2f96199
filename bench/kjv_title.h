#pragma once
// The King James title as bench_kjv and bench_topics build it: one topic per chapter, in canon
// order (topic number = chapter index), each verse a paragraph.

#include <string>
#include <utility>
#include <vector>

#include "builder/topic_model.h"
#include "kjv_text.h"

namespace tb::kjv {

inline std::vector<builder::TopicSource> ChapterTopics(const std::vector<Book>& books) {
  std::vector<builder::TopicSource> topics;
  topics.reserve(kChapters);
  for (const Book& book : books) {
    for (const Chapter& chapter : book.chapters) {
      builder::TopicSource t;
      t.title = chapter.title;
      const int n = int(topics.size());
      t.browsePrevious = n > 0 ? n - 1 : -1;
      t.browseNext = n + 1 < int(kChapters) ? n + 1 : -1;
      builder::TextObject text;
      for (const std::string& verse : chapter.verses) text.Text(verse).ParaEnd();
      text.End();
      t.scrolling.push_back(std::move(text));
      topics.push_back(std::move(t));
    }
  }
  return topics;
}

}  // namespace tb::kjv
