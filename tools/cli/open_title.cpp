/*
 * Opens a title and, on failure, joins the reason and code into one message, provided the caller
 * passed a message pointer.
 */
#include "cli/open_title.h"

namespace tb::cli {

TitlePtr OpenTitleFor(const std::string& shown, std::string_view name, std::string* message) {
  TitleOpenFailure why;
  TitlePtr title(TitleOpenWithReason(name, &why));
  if (!title && message)
    *message = "cannot open title '" + shown + "': " + why.reason + " (error " + std::to_string(why.code) + ")";
  return title;
}

}  // namespace tb::cli
