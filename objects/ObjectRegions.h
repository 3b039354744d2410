// Where game objects live: one after another in regions taken from the
// system and never given back. A level holds hundreds of objects of a few
// hundred bytes each; a region takes a few thousand. The room of a deleted
// object (a level left out by its load, or torn down by a test or tool) is
// kept for the next object of its size. A build that checks memory
// runs the same code, with a gap between two objects and the rooms not in
// use marked unusable (core/Compiler.h).
#pragma once

#include <cstddef>

namespace ObjectRegions {

// Room for an object of bytes, aligned for any field.
void* take(size_t bytes);
// Room take gave for an object of bytes.
void give(void* p, size_t bytes);

} // namespace ObjectRegions
