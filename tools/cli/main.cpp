// tomebox-cli: the engine from the command line, for scripting, checking and preserving titles.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/command.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

// A local static is built on first use, so a registration made during static initialisation finds
// a live vector whatever order the source files initialise in.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

void PrintHelp() {
  std::printf(
      "tomebox-cli - read compiled reference titles from the command line\n\n"
      "usage: tomebox-cli COMMAND ARGS... [--json]\n\n"
      "Every command that prints facts takes --json and then prints one JSON document\n"
      "(strings in UTF-8). Text arguments are UTF-8.\n\ncommands:\n");
  // Sorts a copy, so the registry itself keeps its registration order.
  auto commands = Registry();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const Command& c : commands) std::printf("  %s\n      %s\n", c.usage, c.help);
}

}  // namespace

CommandRegistration::CommandRegistration(Command command) { Registry().push_back(std::move(command)); }
const std::vector<Command>& Commands() { return Registry(); }

bool Args::has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(), [&](auto& o) { return o.first == name; });
}

// Searches backwards so that the last occurrence wins: "--x 1 --x 2" gives 2. An option stored
// without a value yields an empty string, not the fallback.
std::string Args::value(std::string_view name, std::string fallback) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == name) return it->second;
  return fallback;
}

std::vector<std::string> Args::values(std::string_view name) const {
  std::vector<std::string> out;
  for (auto& o : options)
    if (o.first == name) out.push_back(o.second);
  return out;
}

std::string Args::text(size_t i) const { return i < positional.size() ? Utf8ToCp1252(positional[i]) : std::string(); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "tomebox-cli: %s\n", message.c_str());
  return 1;
}

void PrintJson(const Json& doc) {
  std::string s = doc.dump();
  std::fwrite(s.data(), 1, s.size(), stdout);
}

}  // namespace tb::cli

int main(int argc, char** argv) {
  using namespace tb::cli;
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    PrintHelp();
    // A bare invocation is a usage error with status 2, while help that was asked for succeeds
    // with 0.
    return argc < 2 ? 2 : 0;
  }
  const Command* cmd = nullptr;
  for (const Command& c : Commands())
    if (!std::strcmp(c.name, argv[1])) cmd = &c;
  if (!cmd) return Fail(std::string("unknown command '") + argv[1] + "' (see tomebox-cli --help)");

  Args args;
  bool options_done = false;
  // Starts after the program and command names. Options are stored as typed, dashes included, so
  // lookups through Args must pass "--name" and not "name".
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // After a bare "--" the remaining arguments are positional, so a title whose name begins with
    // dashes can still be given.
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a == "--json") {
      args.json = true;
    } else if (!options_done && a.size() > 2 && a.rfind("--", 0) == 0) {
      // A declared value option takes the next argument whatever it looks like, even one that
      // starts with dashes. Other options are kept with an empty value and not refused here.
      bool takes_value = std::find(cmd->valueOptions.begin(), cmd->valueOptions.end(), a) != cmd->valueOptions.end();
      if (takes_value) {
        if (i + 1 >= argc) return Fail("option " + a + " needs a value");
        args.options.emplace_back(a, argv[++i]);
      } else {
        args.options.emplace_back(a, "");
      }
    } else {
      args.positional.push_back(a);
    }
  }
  return cmd->run(args);
}
