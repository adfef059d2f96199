#pragma once
// The graphic viewer: a modal, resizable dialog (template 150, "Graphic Viewer") that shows a
// picture of the title set's GRAPHICS folder, zooms it from 50 % to 500 % about the centre of
// the drawing area, and prints it fitted to one page below a one-line banner.
//
// CImageControl stands in for the picture control the dialog was designed around: it loads a
// picture with Qt's image readers, shows it at a display rectangle (floating-point, in the
// control's coordinates) and draws it into a printer's page.

#include <QDialog>
#include <QImage>
#include <QPagedPaintDevice>
#include <QWidget>

#include <filesystem>
#include <string>

#include "views/panel_geometry.h"
#include "views/up_down.h"

namespace tb::views {

// The picture `name` (a hotspot's text after its "p") in the GRAPHICS folder of the title set
// in `titleSetDir`, each component matched case-insensitively. Empty when the name would leave
// that folder (an absolute name, a ".." component, a link pointing elsewhere) or names nothing.
std::filesystem::path PicturePath(const std::string& titleSetDir, const std::string& name);

class CImageControl : public QWidget {
  Q_OBJECT
 public:
  explicit CImageControl(QWidget* parent);

  // Loads the picture and shows it at its own size, centred when it fits; false (and an empty
  // control) when it cannot be read.
  bool load(const std::filesystem::path& path);
  bool loaded() const { return !image_.isNull(); }
  float displayLeft() const { return shown_.left; }
  float displayTop() const { return shown_.top; }
  float displayWidth() const { return shown_.width; }
  float displayHeight() const { return shown_.height; }
  float areaWidth() const { return float(width()); }
  float areaHeight() const { return float(height()); }
  void setDisplayRect(const ImageRect& r) { shown_ = r; }
  void refresh() { update(); }
  int pictureWidth() const { return image_.width(); }
  int pictureHeight() const { return image_.height(); }
  // Draws the whole picture into `target` on `painter` (a printer's page).
  void draw(QPainter& painter, const QRect& target) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  ImageRect shown_;
};

class CGraphicViewerDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kZoomLow = 50, kZoomHigh = 500, kZoomStep = 10;

  CGraphicViewerDlg(std::filesystem::path picture, QWidget* parent);

  const std::filesystem::path& picture() const { return picture_; }
  CImageControl* image() const { return image_; }
  UpDown* zoom() const { return zoom_; }
  // The zoom step of the spin control: v = position + change, ignored outside 50..500.
  void onZoom(int position, int change);
  // Prints through the print dialog.
  void onPrint();
  // Prints the picture with its banner on one page of `device`; false when printing could not
  // start.
  bool printTo(QPagedPaintDevice& device, bool landscape);
  // Where the picture went on the last page printed.
  QRect lastPrintedRect() const { return printed_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::filesystem::path picture_;
  CImageControl* image_;
  UpDown* zoom_;
  bool layoutReady_ = false;
  QSize initialClient_;
  QRect controlRect_;
  float baseWidth_ = 0, baseHeight_ = 0;
  QRect printed_;
};

}  // namespace tb::views
