#pragma once
// Organs and settings in words: named fields with readable values (UTF-8),
// shared by the diff and the report.
#include "core/compiler/Compiler.h"
#include "core/model/BitmapList.h"
#include "core/model/Project.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grix {

using Property = std::pair<std::string, std::string>; // name, value (UTF-8)

// Every field of an organ record by name, in record order: position, text
// attributes, addresses as the device names them, texts, limits, styles.
std::vector<Property> organProperties(const CProject &project, std::string_view record);
// Project-wide fields: models, link, key styles, the project settings, the
// ration and the alarm list (the panel passphrase shows only whether one is
// set). Used to compare two projects.
std::vector<Property> settingsProperties(const CProject &project);

// The sizes of the bitmaps the organs of picture `number` (1-based) use,
// from the style libraries (dots left empty). Without styles, or for a style
// past its library, the list lacks the name and the bitmap measures 16 x 16.
BitmapList pictureBitmapSizes(const CProject &project, int number, const StyleData *styles);

// A UTF-8 text between quotes that cannot end early: quotes, backslashes and
// line breaks inside are escaped.
std::string quotedText(std::string_view utf8);

// Short forms for tables.
std::string organSizeText(const CProject &project, std::string_view record, const BitmapList &bitmaps); // "48×16"
std::string organAddressText(const CProject &project, std::string_view record); // "D100 (写)" ...
std::string organFormatText(std::string_view record);                           // data display digits, graph scales ...
std::string organTextSummary(std::string_view record);                          // texts, lamp styles (UTF-8)
// An info or alarm text for reading (UTF-8): a bitmap tag reads as its style
// name, "[U0001]", as in the organ list.
std::string readableInfoText(std::string_view gbkText);

} // namespace grix
