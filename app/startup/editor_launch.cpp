/*
 * Starts an outside editor, named by an option or by a default, and tells the user if that fails.
 * The starting step is passed in as a function, so LaunchEditor works with the PATH-searching
 * starter or any other. An error number goes from the starter into the message and back to the
 * caller; 0 means success.
 */
#include "app/startup/editor_launch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/paths.h"
#include "platform/process_start.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

namespace fs = std::filesystem;

constexpr int kErrorNotFound = 2;
constexpr int kErrorNoMemory = 12;

// Compares only the last path component, so "/usr/bin/xdg-open" counts too.
bool IsOpener(const std::string& program) { return fs::path(program).filename() == "xdg-open"; }

// The notes document, created empty when missing (an empty RTF document for ".rtf").
std::string NotesDocument(const std::string& userDir, const char* name) {
  // Plain joining adds no separator between the folder and the name.
  fs::path path = platform::ResolveForCreate(userDir + name);
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    std::ofstream out(path, std::ios::binary);
    // A zero-byte file is not valid RTF, so this writes the smallest document.
    if (path.extension() == ".rtf") out << "{\\rtf1\\ansi\n}\n";
  }
  return path.string();
}

}  // namespace

ProgramStarter SystemProgramStarter() {
  return [](const std::string& program, const std::vector<std::string>& argv) {
    const char* searchPath = std::getenv("PATH");
    // getenv gives null when PATH is unset; an empty search path stands in.
    auto found = platform::FindProgram(program, searchPath ? searchPath : "");
    if (!found) return kErrorNotFound;
    return platform::StartDetached(*found, argv);
  };
}

std::string EditorStartMessage(int error, const std::string& displayName) {
  switch (error) {
    case kErrorNotFound: return "Couldn't find " + displayName + ". Check path settings in General Options";
    case kErrorNoMemory: return "Not enough memory to run " + displayName;
    // As unsigned, -1 reads 4294967295.
    default: return "Couldn't run " + displayName + ", error code=" + std::to_string(unsigned(error));
  }
}

int LaunchEditor(const Options& options, const EditorProgram& editor, const std::string& userDir,
                 const ProgramStarter& start) {
  std::string program = options.ReadOption(editor.optionKey);
  if (program.empty()) program = editor.fileName;
  // The first argument is the bare name: "/opt/bin/edit" gives "edit", while the starter still
  // gets the full path.
  std::vector<std::string> argv{fs::path(program).filename().string()};
  // Only the opener is given a document; other programs start without arguments.
  if (IsOpener(program)) argv.push_back(NotesDocument(userDir, editor.document));
  const int error = start(program, argv);
  if (error != 0)
    platform::Ui().messageBox(EditorStartMessage(error, editor.displayName), "Problem", platform::MsgIcon::Warning);
  return error;
}

}  // namespace tb::app
