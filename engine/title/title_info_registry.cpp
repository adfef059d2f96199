/*
 * Keeps a process-wide table of provider functions, indexed by info code, and a list of steps to
 * run when a title opens. SetEngineModuleList stores the registration function, and the first
 * lookup or title open after that runs it to fill both. One mutex guards table and list. It is
 * held just while entries are copied in or out, so providers, steps and the registration function
 * run without it.
 */
#include "title/title_info_registry.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "tomebox/title.h"

namespace tb {
namespace {

constexpr int kFirst = TI_INDEX, kLast = TI_CHARMAPS;

struct Registry {
  std::mutex mutex;
  std::array<TitleInfoProvider, kLast - kFirst + 1> providers{};
  std::vector<TitleOpenStep> steps;
};

Registry& Get() {
  // Built on first use, so a registration made from a static object's constructor finds it ready.
  static Registry r;
  return r;
}

std::atomic<void (*)()> gModuleList{nullptr};
// Set once before main with the module list; read-only afterwards.
std::span<const TitlePartEntry> gTitleParts;

}  // namespace

void SetEngineModuleList(void (*registerAll)(), std::span<const TitlePartEntry> parts) {
  gTitleParts = parts;
  // Stored after the parts, so a thread that loads the non-null function also sees them.
  gModuleList = registerAll;
}

std::span<const TitlePartEntry> TitlePartList() { return gTitleParts; }

void EnsureEngineModules() {
  // A lookup before the list is known (a static object's constructor) registers nothing and
  // leaves the list for the next lookup.
  auto registerAll = gModuleList.load();
  if (!registerAll) return;
  static std::once_flag once;
  // Concurrent first callers wait here until registration finishes. registerAll must not do a
  // lookup itself, because that would re-enter call_once on the same flag.
  std::call_once(once, registerAll);
}

bool IsProvidedInfoCode(int code) {
  return code >= kFirst && code <= kLast && code != TI_CONTAINER && code != TI_PATH;
}

bool RegisterTitleInfoProvider(int code, TitleInfoProvider provider) {
  if (!IsProvidedInfoCode(code)) return false;
  std::lock_guard lock(Get().mutex);
  // A later registration for the same code replaces the earlier one.
  Get().providers[size_t(code - kFirst)] = provider;
  return true;
}

TitleInfoProvider FindTitleInfoProvider(int code) {
  if (!IsProvidedInfoCode(code)) return nullptr;
  EnsureEngineModules();
  std::lock_guard lock(Get().mutex);
  return Get().providers[size_t(code - kFirst)];
}

intptr_t TitleInfoFailureValue(int code) {
  switch (code) {
    case TI_INDEX:
    case TI_INDEX_HANDLE:
    case TI_BREAKERS:
    case TI_CONTAINER:
    case TI_OPERATORS:
    case TI_CHARMAPS:
      return 0;
    default:
      return -1;
  }
}

void RegisterTitleOpenStep(TitleOpenStep step) {
  std::lock_guard lock(Get().mutex);
  Get().steps.push_back(step);
}

Status RunTitleOpenSteps(Title& title) {
  EnsureEngineModules();
  std::vector<TitleOpenStep> steps;
  {
    std::lock_guard lock(Get().mutex);
    // Copied so the steps run unlocked: a step that looks up a provider takes this same
    // non-recursive mutex.
    steps = Get().steps;
  }
  for (TitleOpenStep step : steps)
    if (Status s = step(title); !s) return s;
  return Status::success();
}

}  // namespace tb
