#pragma once
// The arithmetic of the topic panel, without windows: how the two regions share the panel,
// the scroll bars' settings from the engine's ranges and estimated extents, where a popup goes
// on the screen, and which cursor a hit test asks for. Kept apart so that it can be checked
// against the engine's numbers directly.

#include <QRect>
#include <QSize>

namespace tb::views {

// The height the non-scrolling region gets: all it needs, but at most three quarters of the
// panel (a tall heading must leave room for the text below it).
int NonScrollingHeight(int panelHeight, int laidOutHeight);

// Minimum is always 0. A page of 0 with maximum 1 shows a scroll bar that cannot move.
struct ScrollBarSetting {
  int maximum = 1;
  int page = 0;
  bool operator==(const ScrollBarSetting&) const = default;
};
// `range` is the engine's scroll range on the axis (32767 or 0), `extent` its estimated extent
// in pixels, `client` the window's size on that axis.
ScrollBarSetting ScrollBarFor(int range, int extent, int client);

// Size and place of a popup: the pane lays its content out for `client` (400 x 100) and
// reports `content`; the popup takes the content's height up to 80 % of the screen, its width
// plus 8 up to the client width, and moves back inside the screen with a 10-pixel margin when
// its bottom or right edge would reach that margin. `at` is its top-left corner on the screen
// (the click point), `screen` the screen's size.
QRect PlacePopup(QPoint at, QSize client, QSize content, QSize screen);

// The cursors of the panes.
enum class PaneCursor { Arrow, IBeam, Hand130, Hand131, Hand132, Hand133 };
// Over a hotspot the kind of thing under the point picks one of the four hands (0 text -> 132,
// 1 another frame -> 133, 2 an embedded window -> 131, anything else -> 130); elsewhere text
// gives the I-beam and everything else the arrow.
PaneCursor CursorFor(bool overHotspot, int what);

// The graphic viewer's zoom: the new display rectangle of a picture of base size `base` (its
// size at 100 %) now shown at `shown` within a drawing area of size `area`, for zoom factor
// `z` (1.0 = 100 %). The point of the picture at the centre of the area stays there.
struct ImageRect {
  float left = 0, top = 0, width = 0, height = 0;
};
ImageRect ZoomKeepingCentre(float baseWidth, float baseHeight, const ImageRect& shown, float areaWidth,
                            float areaHeight, float z);

// Fitting a picture of `pictureWidth` x `pictureHeight` on a printed page: H x V is the page
// in device pixels, m the width of the left margin, t the height of the banner above the
// picture. Portrait: the picture starts at m and has H - m by V - t; landscape: it starts at 1
// and has H by V - m - t. Integer arithmetic throughout.
QRect FitPictureOnPage(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight, int margin, int banner,
                       bool landscape);

}  // namespace tb::views
