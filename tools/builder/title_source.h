#pragma once
// The title source format read by tomebox-build (documented in tools/build/FORMAT.md): one
// directive per line, filling a TitleSetBuilder.
//
// Directives are looked up in one table; new kinds of content (topics, fonts, indexes) join
// it with a line directive or a block ("begin KIND ... end") handler.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/title_set_builder.h"
#include "builder/topic_model.h"
#include "common/status.h"

namespace tb::builder {

struct SourceLine {
  int number = 0;
  std::string directive;
  std::vector<std::string> args;  // split at blanks; "double quoted" text is one argument
  std::string rest;               // everything after the directive, as written
};

struct SourceContext {
  TitleSetBuilder& builder;
  std::filesystem::path baseDir;  // relative file names in the source start here
  std::vector<SourceLine> block;  // the lines inside begin ... end, for block handlers
  std::vector<TopicSource> topics = {};  // from topic blocks, put in once the source is read
  // Topic blocks (their begin line and lines), read once the whole source is: their picture
  // references may name pictures defined further down.
  std::vector<std::pair<SourceLine, std::vector<SourceLine>>> topicBlocks = {};
  std::vector<SourceLine> fontLines = {};  // the font lines so far: "|FONT" is written from all of them
  std::map<std::string, ParagraphInfo> formats = {};  // named paragraph formats
  std::optional<std::vector<SourceLine>> contents = {};  // the contents-list block, written at the end
  std::vector<std::pair<int, std::vector<uint32_t>>> browse = {};  // line, topic numbers in order
};

// Topic lists: "1-10,12,15-17", appended to `out`.
Status ParseTopicList(const SourceLine& line, std::string_view list, std::vector<uint32_t>& out);

using DirectiveHandler = Status (*)(SourceContext& context, const SourceLine& line);

// Adds or replaces a directive; `block` handlers receive the lines up to the matching "end".
void RegisterSourceDirective(std::string name, DirectiveHandler handler, bool block = false);

// Reads a source text (UTF-8; converted to Windows-1252 for the title) into `builder`.
// Errors name the line: "line 7: unknown directive 'txt1'".
Status ReadTitleSource(std::string_view text, SourceContext& context);
Status ReadTitleSourceFile(const std::filesystem::path& file, TitleSetBuilder& builder);

}  // namespace tb::builder
