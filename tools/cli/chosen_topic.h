#pragma once
// Opening a title and finding one topic named by number or context string, for the commands
// that show a single topic through the public interface (text, rtf).

#include <optional>
#include <string>

#include "tomebox/diagnostics.h"
#include "tomebox/handles.h"

namespace tb::cli {

struct ChosenTopic {
  TitlePtr title;
  diag::TopicSummary topic;
};

// `titleName` and `topic` as given on the command line (UTF-8). A topic is a number, else a
// context string (compared without regard to case). Empty with `error` set when not found.
std::optional<ChosenTopic> ChooseTopic(const std::string& titleName, const std::string& topic, std::string* error);

}  // namespace tb::cli
