#pragma once
// The device `layout --device qt` measures with: a Qt image device with the machine's fonts.

#include <memory>

#include "platform/device.h"

namespace tb::cli {

// Null when this build has no Qt.
std::unique_ptr<platform::Device> MakeQtMeasuringDevice();

}  // namespace tb::cli
