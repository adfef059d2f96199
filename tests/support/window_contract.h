#pragma once
// What every Window backing (the Qt one and the test fake) does when a window goes before the
// children it made: the children's windows go with it, as child windows do, and what is left
// of the child objects is inert until they are destroyed. They show nothing, have no size, no
// device context, no timers and no children of their own; messages still reach their handler
// (it belongs to the object, not to the window); destroying them afterwards is safe.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/window.h"

namespace tb::testing {

// `runTimers` gives the window's timers the chance to fire (an event loop's turn, or the fake's
// fireTimer on the ids used here: 7 and 8).
inline void ExpectChildrenGoWithTheirParent(std::unique_ptr<platform::Window> parent,
                                            const std::function<void(platform::Window&)>& runTimers) {
  using platform::Rect;
  std::unique_ptr<platform::Window> child = parent->createChild();
  ASSERT_TRUE(child);
  std::unique_ptr<platform::Window> grandchild = child->createChild();
  ASSERT_TRUE(grandchild);
  child->setGeometry({1, 2, 31, 42});
  child->setVisible(true);
  int ticks = 0;
  child->setTimer(7, 0, [&] { ++ticks; });
  child->setMessageHandler([](uint32_t message, intptr_t, void*) -> intptr_t { return message; });

  parent.reset();

  for (platform::Window* w : {child.get(), grandchild.get()}) {
    SCOPED_TRACE(w == child.get() ? "child" : "grandchild");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->clientRect(), Rect{});
    EXPECT_EQ(w->geometry(), Rect{});
    EXPECT_EQ(w->device(), nullptr);
    EXPECT_EQ(w->createChild(), nullptr);
    w->setGeometry({0, 0, 10, 10});
    w->setVisible(true);
    w->invalidate();
    w->scroll(1, 1);
    w->setCursor(platform::CursorShape::Hand);
    w->setCapture(true);
    w->setTimer(8, 0, [&] { ++ticks; });
    EXPECT_FALSE(w->hasCapture());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->clientRect(), Rect{});
    runTimers(*w);
    w->killTimer(8);
  }
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(child->sendMessage(0x706B), 0x706B);
  child.reset();
  grandchild.reset();
}

}  // namespace tb::testing
