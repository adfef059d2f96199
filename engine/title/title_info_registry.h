#pragma once
// How engine modules answer TitleGetInfo codes whose data they own, and join the open
// sequence, without the title core knowing them.
//
// Codes 100-111 other than TI_CONTAINER and TI_PATH (index, catalog, topic titles, breakers,
// operators, character maps) are answered by a provider registered for the code; without
// one the query gives its failure value. A module registers from its own source file:
//
//   static tb::TitleInfoRegistration breakers(tb::TI_BREAKERS, &BreakersInfo);
//
// Note: the engine is a static library, so a source file is linked only when something
// references it; put the registration beside a function the rest of the program calls.
// Open steps run in registration order after "|TOPIC" is open (phrase table, block cache);
// a failing step makes the open fail and everything is released.

#include <cstdint>

#include "common/status.h"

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

struct TitleInfoRegistration {
  TitleInfoRegistration(int code, TitleInfoProvider provider) { RegisterTitleInfoProvider(code, provider); }
};
struct TitleOpenStepRegistration {
  explicit TitleOpenStepRegistration(TitleOpenStep step) { RegisterTitleOpenStep(step); }
};

}  // namespace tb
