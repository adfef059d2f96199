/*
 * Opens a title, lists its topics and returns the first that matches the user's argument, together
 * with the open title. Each failure sets the error text and returns empty.
 */
#include "cli/chosen_topic.h"

#include <strings.h>

#include <cstdlib>

#include "cli/open_title.h"
#include "common/cp1252.h"

namespace tb::cli {

std::optional<ChosenTopic> ChooseTopic(const std::string& titleName, const std::string& topic, std::string* error) {
  ChosenTopic chosen;
  chosen.title = OpenTitleFor(titleName, Utf8ToCp1252(titleName), error);
  if (!chosen.title) return std::nullopt;
  diag::DiagFailure failure;
  auto topics = diag::ListTitleTopics(chosen.title.get(), &failure);
  if (!topics) {
    *error = failure.where + " (error " + std::to_string(failure.code) + ")";
    return std::nullopt;
  }
  char* end = nullptr;
  const long number = std::strtol(topic.c_str(), &end, 10);
  // The whole argument must parse as a non-negative number; "12abc" or "-1" is looked up as a
  // context string instead.
  const bool isNumber = !topic.empty() && *end == '\0' && number >= 0;
  const std::string context = Utf8ToCp1252(topic);
  for (diag::TopicSummary& e : *topics) {
    if (isNumber ? e.number == uint32_t(number) : strcasecmp(e.context.c_str(), context.c_str()) == 0) {
      chosen.topic = std::move(e);
      return chosen;
    }
  }
  *error = "no topic '" + topic + "' in the title";
  return std::nullopt;
}

}  // namespace tb::cli
