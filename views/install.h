#pragma once
// Supplies the reading windows to the frames: every new document window gets the contents pane
// and the topic view. Call once before the application starts.

namespace tb::views {

void InstallViewWindows();

}  // namespace tb::views
