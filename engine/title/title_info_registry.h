#pragma once
// How engine modules answer TitleGetInfo codes whose data they own, and join the open
// sequence, without the title core knowing them.
//
// Codes 100-111 other than TI_CONTAINER and TI_PATH (index, catalog, topic titles, breakers,
// operators, character maps) are answered by a provider registered for the code; without
// one the query gives its failure value. A module offers a `RegisterXxx()` function that calls
// RegisterTitleInfoProvider / RegisterTitleOpenStep, and the engine's module list
// (engine/engine_modules.cpp, above every module) calls every such function once, in a fixed
// order, before the first lookup. The list hands itself to SetEngineModuleList when the program
// starts; the engine target links its object file into every program, so it cannot be dropped
// the way an unreferenced member of a static library is.
// Open steps run in registration order after "|TOPIC" is open (phrase table, block cache);
// a failing step makes the open fail and everything is released.

#include <cstdint>
#include <span>

#include "common/status.h"
#include "title/title_part.h"

namespace tb {

struct Title;

using TitleInfoProvider = intptr_t (*)(Title& title, int32_t p, void* buffer);
using TitleOpenStep = Status (*)(Title& title);

// False when the code is not one that providers answer (see above).
bool RegisterTitleInfoProvider(int code, TitleInfoProvider provider);
bool IsProvidedInfoCode(int code);
TitleInfoProvider FindTitleInfoProvider(int code);
// The failure value of a code: 0 for handle results and TI_INDEX, -1 otherwise.
intptr_t TitleInfoFailureValue(int code);

void RegisterTitleOpenStep(TitleOpenStep step);
// Runs every registered step; the first failure is returned.
Status RunTitleOpenSteps(Title& title);

// The module list's registration function and its title parts in opening order (see
// title_part.h); the title core calls the function once through EnsureEngineModules (lookups
// call that), and needs no link to the modules above it.
void SetEngineModuleList(void (*registerAll)(), std::span<const TitlePartEntry> parts);
void EnsureEngineModules();
// The module list's title parts; a Title closes them from the last to the first. Empty before
// the list is known.
std::span<const TitlePartEntry> TitlePartList();

}  // namespace tb
