#pragma once
// tomebox-cli commands. Each cmd_*.cpp defines one or more commands and registers them with a
// static CommandRegistration; main() dispatches on the first argument.
//
// Conventions: text arguments arrive as UTF-8 and go to the engine as Windows-1252
// (Args::text); facts go to standard output, as text or, with --json, one JSON document;
// failures print "tomebox-cli: ..." to standard error and return a non-zero status.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json.h"

namespace tb::cli {

struct Args {
  std::vector<std::string> positional;  // UTF-8 as given, command name removed
  std::vector<std::pair<std::string, std::string>> options;  // "--name value" / "--flag" ("")
  bool json = false;

  bool has(std::string_view name) const;
  // Last value of an option, or `fallback`.
  std::string value(std::string_view name, std::string fallback = {}) const;
  // Every value of a repeated option.
  std::vector<std::string> values(std::string_view name) const;
  // Positional argument i converted to Windows-1252 for the engine.
  std::string text(size_t i) const;
};

struct Command {
  const char* name;
  const char* usage;      // e.g. "ls TITLE"
  const char* help;       // one paragraph, including the --json keys
  std::vector<std::string> valueOptions;  // options that take a value, e.g. {"--near", "--group"}
  int (*run)(const Args&);
};

struct CommandRegistration {
  explicit CommandRegistration(Command command);
};

const std::vector<Command>& Commands();

// Writes "tomebox-cli: message" to stderr and returns 1, for `return Fail(...)`.
int Fail(const std::string& message);
// Prints a JSON document to stdout.
void PrintJson(const Json& doc);

}  // namespace tb::cli
