#pragma once
// Windows that other parts of the program supply: the frames ask for them here, so that this
// folder does not depend on theirs. A command whose window is not supplied stays disabled; a
// document window without supplied panes shows placeholders.

#include <functional>
#include <string_view>

class QWidget;

namespace tb::app {

class Application;
class CChildFrame;

// A topic view that can be told which topic to show (the command line's --topic).
class TopicPane {
 public:
  virtual ~TopicPane() = default;
  // False when the title has no topic of that context string.
  virtual bool showContext(std::string_view context) = 0;
};

struct WindowHooks {
  std::function<void(Application&)> openOptions;          // 32772, the options property sheet
  std::function<void(Application&)> openBookmarkManager;  // 1013
  // The panes of a new document window, parented to `parent`. The topic view must also be a
  // TopicPane.
  std::function<QWidget*(CChildFrame&, QWidget* parent)> makeLeftPane;
  std::function<QWidget*(CChildFrame&, QWidget* parent)> makeTopicView;
};

// The hooks of this run; set them before start-up.
WindowHooks& Hooks();

}  // namespace tb::app
