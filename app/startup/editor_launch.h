#pragma once
// LaunchEditor: the dialog bar's "Word Pad" and "Note Pad" buttons start an external program
// for the reader's notes, named by an option or, when that is empty, by its default file name.
//
// On this system both defaults are "xdg-open", which hands a notes document in the user folder
// to the desktop's own program for its type: "notes.rtf" to the word processor, "notes.txt"
// to the text editor. (The document is created empty when it does not exist.) A program the
// reader names in the options is started with no argument but its own name.

#include <functional>
#include <string>
#include <vector>

#include "app/core/options.h"

namespace tb::app {

struct EditorProgram {
  const char* optionKey;    // WordPadPath, NotePadPath
  const char* fileName;     // started when the option is empty
  const char* displayName;  // in the messages
  const char* document;     // handed to "xdg-open": the notes document in the user folder
};

inline constexpr EditorProgram kWordPad{"WordPadPath", "xdg-open", "wordpad", "notes.rtf"};
inline constexpr EditorProgram kNotePad{"NotePadPath", "xdg-open", "notepad", "notes.txt"};

// Starts a program (a name or a path, searched as the platform does) with an argument vector;
// returns 0 or the system's error number.
using ProgramStarter = std::function<int(const std::string& program, const std::vector<std::string>& argv)>;
// The real one: FindProgram along PATH (error 2 when nothing is found), then StartDetached.
ProgramStarter SystemProgramStarter();

// The message shown for an error number: 2 "Couldn't find %s. Check path settings in General
// Options", 12 "Not enough memory to run %s", else "Couldn't run %s, error code=%u".
std::string EditorStartMessage(int error, const std::string& displayName);

// Starts the editor; on failure tells the user (caption "Problem", warning icon). Returns the
// error number (0 on success). `userDir` is where the notes document lives.
int LaunchEditor(const Options& options, const EditorProgram& editor, const std::string& userDir,
                 const ProgramStarter& start);

}  // namespace tb::app
