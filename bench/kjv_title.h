#pragma once
// The King James title as bench_kjv and bench_topics build it: one topic per chapter, in canon
// order (topic number = chapter index), each verse a paragraph.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "builder/font_writer.h"
#include "builder/title_set_builder.h"
#include "builder/topic_model.h"
#include "builder/topic_set_step.h"
#include "common/status.h"
#include "title/font_table.h"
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
      for (const std::string& verse : chapter.verses) text.addText(verse).paraEnd();
      text.end();
      t.scrolling.push_back(std::move(text));
      topics.push_back(std::move(t));
    }
  }
  return topics;
}

// The same chapters as a reader sees them: the chapter title in the non-scrolling region and
// one record per verse, its number in bold, so scrolling adds and drops records. `longest` is
// the topic number of the chapter with the most verses.
inline std::vector<builder::TopicSource> VerseTopics(const std::vector<Book>& books, int* longest) {
  std::vector<builder::TopicSource> topics;
  topics.reserve(kChapters);
  size_t most = 0;
  for (const Book& book : books) {
    for (const Chapter& chapter : book.chapters) {
      builder::TopicSource t;
      t.title = chapter.title;
      const int n = int(topics.size());
      t.browsePrevious = n > 0 ? n - 1 : -1;
      t.browseNext = n + 1 < int(kChapters) ? n + 1 : -1;
      builder::TextObject heading;
      heading.font(1).addText(chapter.title).paraEnd().end();
      t.nonScrolling.push_back(std::move(heading));
      for (const std::string& verse : chapter.verses) {
        builder::TextObject text;
        const size_t space = verse.find(' ');
        if (space == std::string::npos) {
          text.font(0).addText(verse).paraEnd();
        } else {
          text.font(1).addText(std::string_view(verse).substr(0, space + 1)).font(0);
          text.addText(std::string_view(verse).substr(space + 1)).paraEnd();
        }
        text.end();
        t.scrolling.push_back(std::move(text));
      }
      if (chapter.verses.size() > most) {
        most = chapter.verses.size();
        if (longest) *longest = n;
      }
      topics.push_back(std::move(t));
    }
  }
  return topics;
}

// Fonts for VerseTopics: 0 the text, 1 bold for titles and verse numbers.
inline builder::FontTableSource VerseFonts() {
  builder::FontTableSource src;
  src.faces = {"Times New Roman,0"};
  FontDescriptor body;
  body.height = 12;
  body.weight = 400;
  FontDescriptor bold = body;
  bold.weight = 700;
  src.descriptors = {body, bold};
  return src;
}

// The VerseTopics title set, compressed, written to `dir` as "KJV.M14".
inline Status BuildVerseTitle(const std::vector<Book>& books, const std::filesystem::path& dir, int* longest) {
  std::vector<builder::TopicSource> topics = VerseTopics(books, longest);
  builder::TitleSetBuilder set("KJV.M14");
  set.setText1("The Holy Bible, King James Version");
  set.addInternalFile("|FONT", builder::WriteFontTable(VerseFonts()));
  builder::TopicSetOptions options;
  options.file.compressed = true;
  if (Status s = builder::AddTopicFiles(set, topics, options); !s) return s;
  return set.build(dir);
}

}  // namespace tb::kjv
