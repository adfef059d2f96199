#pragma once
// An 800 x 600 window whose device contexts draw with Qt on white 96-ppi images, as the
// viewer's windows do with the machine's fonts (bench_display, bench_display_first).

#include <QImage>
#include <memory>

#include "platform/fake_window.h"
#include "platform/qt/qt_device.h"

namespace tb::bench {

inline QImage Image(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(3780);  // 96 pixels per inch
  image.setDotsPerMeterY(3780);
  return image;
}

class QtImageWindow : public platform::FakeWindow {
 public:
  QtImageWindow() : FakeWindow({800, 600}) {}
  std::unique_ptr<platform::Device> device() override { return std::make_unique<platform::QtDevice>(Image(800, 600)); }
};

}  // namespace tb::bench
