/*
 * Builds the device that layout commands measure with. A name picks either the recording device or
 * a Qt one, and the Qt path first makes sure an application object exists, handing its ownership
 * to the caller through the session pointer.
 */
#include "cli/layout_device.h"

#include "platform/recording_device.h"

#ifdef TOMEBOX_CLI_QT
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

#include "platform/qt/qt_device.h"
#endif

namespace tb::cli {

std::unique_ptr<platform::Device> MakeQtMeasuringDevice(std::shared_ptr<void>* session) {
#ifdef TOMEBOX_CLI_QT
  // Fonts need an application object; a command-line tool has no display to show on.
  if (!QGuiApplication::instance()) {
    // A platform already set in the environment wins. The fallback has to be in place before the
    // application object is constructed, which reads it.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QGuiApplication keeps referring to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "tomebox-cli";
    static char* argv[] = {name, nullptr};
    *session = std::make_shared<QGuiApplication>(argc, argv);
  }
  QImage image(16, 16, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);  // 96 pixels per inch
  image.setDotsPerMeterY(3780);
  return std::make_unique<platform::QtDevice>(std::move(image));
#else
  (void)session;
  return nullptr;
#endif
}

std::unique_ptr<platform::Device> MakeNamedDevice(const std::string& name, std::shared_ptr<void>* session,
                                                  std::string* error) {
  if (name == "reference") return std::make_unique<platform::RecordingDevice>();
  if (name != "qt") {
    *error = "--device must be reference or qt";
    return nullptr;
  }
  auto device = MakeQtMeasuringDevice(session);
  if (!device) *error = "this build has no Qt device";
  return device;
}

}  // namespace tb::cli
