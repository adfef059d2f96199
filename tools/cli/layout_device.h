#pragma once
// The devices the layout commands measure with (`--device`).

#include <memory>
#include <string>

#include "platform/device.h"

namespace tb::cli {

// Null when this build has no Qt. `session` keeps the Qt application the fonts need; it must
// outlive the device and be released before the program ends.
std::unique_ptr<platform::Device> MakeQtMeasuringDevice(std::shared_ptr<void>* session);

// The device `--device NAME` names: "reference" (the recording device, which measures every
// face the same on every machine) or "qt". Null with the message for the user in *error for
// another name, or for "qt" in a build without Qt.
std::unique_ptr<platform::Device> MakeNamedDevice(const std::string& name, std::shared_ptr<void>* session,
                                                  std::string* error);

}  // namespace tb::cli
