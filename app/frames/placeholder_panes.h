#pragma once
// Stand-ins for the two panes of a document window until the contents tree and the topic
// display exist: they take focus (so pane switching works), and say plainly what is missing.
// The topic view shows only the title's name and the current topic's title.

#include <QLabel>
#include <QWidget>

#include <string>
#include <string_view>

#include "app/frames/window_hooks.h"

namespace tb {
struct Title;
}

namespace tb::app {

class PlaceholderPane : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPane(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  QLabel* heading_;
  QLabel* body_;
};

class LeftPanePlaceholder : public PlaceholderPane {
  Q_OBJECT
 public:
  LeftPanePlaceholder(const std::string& titleSetName, QWidget* parent);
};

class TopicViewPlaceholder : public PlaceholderPane, public TopicPane {
  Q_OBJECT
 public:
  // Shows the contents topic of `title`.
  TopicViewPlaceholder(Title* title, QWidget* parent);

  bool showContext(std::string_view context) override;
  QString topicTitle() const { return topicTitle_; }

 private:
  void showAddress(int64_t topicAddress, const QString& what);

  Title* title_;
  QString topicTitle_;
};

// The title's name (title information 1), empty when it has none.
std::string TitleName(Title* title);
// TopicAddress of the contents topic: "|SYSTEM" record 3, else topic 0 of the catalog; -1.
int64_t ContentsTopicAddress(Title* title);
// The title of the topic at a TopicAddress, or nothing.
std::optional<std::string> TopicTitleAt(Title* title, int64_t topicAddress);

}  // namespace tb::app
