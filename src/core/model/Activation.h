#pragma once
// Making a screen model and a comm device active in the project.
#include "core/Result.h"
#include "core/libraries/Records.h"
#include "core/model/Project.h"

#include <string_view>

namespace grix {

// Fills project.screen from a screen.lib record. A damaged record is refused
// and leaves the project untouched.
Status activateScreenModel(CProject &project, std::string_view record);
void activateScreenModel(CProject &project, const ScreenModel &model);

// Fills the variable table from a device.lib record and derives the first
// variables. The caller stores the device name and the integrated flag.
Status activateCommDevice(CProject &project, std::string_view record);
void activateCommDevice(CProject &project, const CommDevice &device);

// One pass over the table in order: the first byte, bit, read/write byte and
// read/write bit variables with their ordinals among their own kind. Stops once
// both read/write variables are found; a member whose condition never occurs
// keeps its previous value.
void chooseFirstVariables(CProject &project);

// Window pixels of a dot count at a scale: single precision, truncated.
inline int dotsToPixels(int dots, float scale) { return static_cast<int>(static_cast<float>(dots) * scale); }
inline float scaleForPixelRatio(int pixelRatio) { return pixelRatio == 0 ? 2.25f : 1.0f; }

} // namespace grix
