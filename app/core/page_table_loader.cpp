/*
 * Hands the state's group table and page image to ReadPageTables and turns a failed load into a
 * warning and an exit code.
 */
#include "app/core/page_table_loader.h"

#include "platform/ui_services.h"

namespace tb::app {

StartupResult LoadPageTables(CtomeboxApp& app) {
  const PageTableLoad load = ReadPageTables(app.TitleSetDir, app.GroupTable, app.PageTableImage, &app.PagesAvailable);
  if (load.ok()) return {};
  platform::ShowWarning(load.message);
  return {load.code};
}

}  // namespace tb::app
