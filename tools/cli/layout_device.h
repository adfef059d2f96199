#pragma once
// The device `layout --device qt` measures with: a Qt image device with the machine's fonts.

#include <memory>

#include "platform/device.h"

namespace tb::cli {

// Null when this build has no Qt. `session` keeps the Qt application the fonts need; it must
// outlive the device and be released before the program ends.
std::unique_ptr<platform::Device> MakeQtMeasuringDevice(std::shared_ptr<void>* session);

}  // namespace tb::cli
