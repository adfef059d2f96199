// tomebox-cli export DIR OUTDIR: a title set as a static web site.

#include <cstdio>

#include "cli/command.h"
#include "cli/title_set.h"
#include "export/html_export.h"

namespace tb::cli {
namespace {

// Finds the title file in a directory, passes it to the exporter and reports what was written.
// ExportTitleSet does all the work and fills the summary, from which the report is made. Warnings
// do not make the command fail: it still returns 0.
int Run(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli export TITLE-SET-DIR OUTDIR [--json]");
  const std::string& dir = args.positional[0];
  auto titleFile = FindTitleFile(dir);
  if (!titleFile) return Fail("no title file found in '" + dir + "'");
  exporter::ExportSummary summary;
  std::string error;
  if (!exporter::ExportTitleSet(*titleFile, dir, args.positional[1], &summary, &error)) return Fail(error);
  // Warnings go to standard error in both output modes, so standard output holds just the JSON
  // document or the one summary line.
  for (const std::string& w : summary.warnings) std::fprintf(stderr, "tomebox-cli: warning: %s\n", w.c_str());
  if (args.json) {
    Json o = Json::object();
    o.set("pages", int(summary.pages));
    o.set("pictures", int(summary.pictures));
    Json warnings = Json::array();
    // The JSON repeats the warnings as a list, so a program reading it need not capture standard
    // error as well.
    for (const std::string& w : summary.warnings) warnings.push(Json::text(w));
    o.set("warnings", std::move(warnings));
    PrintJson(o);
  } else {
    std::printf("%zu topic pages, %zu pictures, %zu warnings; open %s/index.html\n", summary.pages, summary.pictures,
                summary.warnings.size(), args.positional[1].c_str());
  }
  return 0;
}

// The file names in this help text describe what the exporter writes, and the keys after --json
// are those Run sets. A change to either has to be repeated here.
CommandRegistration exportCommand(
    {"export", "export TITLE-SET-DIR OUTDIR",
     "writes the title set in TITLE-SET-DIR as a static web site into OUTDIR (made when missing): a page "
     "t<N>.html per topic with both regions, pictures as p<N>.png with their hot regions as image maps, jumps as "
     "links, popups as notes at the foot of the page; index.html with the contents list and topics.html with every "
     "topic by volume, search.html that finds words in the browser (search-data.js holds the text). Nothing is "
     "fetched from the network. --json: {pages, pictures, warnings}",
     {},
     Run});

}  // namespace
}  // namespace tb::cli
