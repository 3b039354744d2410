// A billboard whose picture is an animation of named frames at 4 frames a
// second, its clock started when the object is loaded.
#pragma once

#include "objects/ZOLTObject.h"

class AnimatedTexture;

class AnimatedObject : public ZOLTObject {
  public:
    static constexpr int FRAMES_PER_SECOND = 4;

    AnimatedObject();
    ~AnimatedObject();
    AnimatedObject(const AnimatedObject&) = delete;
    AnimatedObject& operator=(const AnimatedObject&) = delete;

    // A record naming no frame leaves the object without an animation.
    void loadClassPart(InStream& stream) override;
    // The base billboard with the animation's current frame; untextured
    // without an animation (the record's own texture is never drawn).
    void render() override;

    AnimatedTexture* animation = nullptr; // owned
};
