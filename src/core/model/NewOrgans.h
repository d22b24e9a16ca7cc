#pragma once
// What a new organ starts with where it is placed: the type's default size,
// raised for graphs to the smallest size their size fields accept, and the
// placeholder text of an info organ cut to what fits between the click and
// the right edge of the canvas.
#include "core/model/Organs.h"

#include <string>

namespace grix {

struct ActiveScreen;

struct DotSize {
    int width = 0;
    int height = 0;
};

// The size in dots of a new organ of `type` on `screen`.
DotSize newOrganDots(OrganType type, const ActiveScreen &screen);

// The narrowest a new info organ may be made by cutting its placeholder:
// one double-byte character of the default character width.
int narrowestNewText(const ActiveScreen &screen);

// Fits a new organ's record (as makeOrganRecord made it, at its x) to the
// canvas: graphs get newOrganDots, info texts keep the characters of their
// placeholder that fit before the right edge (at least one).
void fitNewOrgan(std::string &record, const ActiveScreen &screen);

} // namespace grix
