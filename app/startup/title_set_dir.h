#pragma once
// Where the title set is: the folder named on the command line, normalised as the rest of the
// program keeps folders (lower case, ending with a separator), and the argument forms a desktop
// hands over when a title file or a contents list is opened from a file manager.

#include <filesystem>
#include <string>
#include <string_view>

namespace tb::app {

// SetTitleSetDir's normalisation: lower-cased; the first ":\\\\" becomes ":\\"; a separator is
// appended unless the text already ends with one. An empty argument becomes "/" (the root).
std::string NormaliseTitleSetDir(std::string_view argument);

// The folder an argument names: an existing regular file (the ".M14" title file, "contents.lkt")
// stands for the folder it lies in; anything else is taken as the folder itself. The result is
// absolute (relative to the current folder at the call), as start-up moves to the user folder
// before it opens the title. Empty stays empty.
std::string TitleSetFolderOf(std::string_view argument);

// Whether `folder` holds a contents list (any letter case), that is, looks like a title set.
bool LooksLikeTitleSet(const std::string& folder);

}  // namespace tb::app
