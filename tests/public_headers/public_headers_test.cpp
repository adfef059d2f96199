// Built with only the public include folder and platform/ on the include path: the
// application's header set stands on its own, without engine internals or Qt.
#include "tomebox/baggage.h"
#include "tomebox/diagnostics.h"
#include "tomebox/display.h"
#include "tomebox/keyword_index.h"
#include "tomebox/navigation.h"
#include "tomebox/search.h"
#include "tomebox/title.h"
#include "tomebox/title_stream.h"

#ifdef QT_VERSION
#error "the public headers must not pull in Qt"
#endif

int main() {
  uint16_t error = 0;
  // Every display operation refuses a missing display object.
  tb::DisplayPtr d = tb::DisplayCreate(nullptr, &error);
  tb::DisplayObject* none = nullptr;
  const bool refused = tb::DisplayTopicNumber(none) == -1 && tb::DisplayVPosition(none) == -1 &&
                       !tb::DisplayHasSelection(none) && tb::TitleContentsAddress(nullptr) == -1;
  return refused ? 0 : 1;
}
