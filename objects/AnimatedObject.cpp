#include "objects/AnimatedObject.h"

#include "world/LevelMeter.h"

#include "core/Matrix.h"
#include "core/Stream.h"
#include "graphics/TextureHandle.h"
#include "world/ViewPoint.h"
#include "world/World.h"

AnimatedObject::AnimatedObject() {
    type = OBJECT_ANIMATED;
}

AnimatedObject::~AnimatedObject() {
    delete animation;
}

void AnimatedObject::loadClassPart(InStream& stream) {
    const int n = static_cast<i16>(stream.readShort());
    if (n < 1)
        return;
    delete animation;
    animation = new AnimatedTexture();
    animation->setFps(FRAMES_PER_SECOND);
    for (int i = 0; i < n; ++i) {
        // A count larger than the record can hold ends with the data.
        if (stream.isAtEnd() || LevelMeter::loadingSpent())
            break;
        const std::string frame = stream.readString();
        // A handle, its name and its place in the list are the level's.
        LevelMeter::chargeLoading(sizeof(TextureHandle) + frame.size() + 2 * sizeof(void*));
        animation->addFrame(new TextureHandle(frame, false));
    }
}

void AnimatedObject::render() {
    Vector3 eye;
    if (!currentViewPosition(&eye))
        return;
    Matrix m;
    m.makeOrientation(worldPosition() + Vector3(0.0f, 50.0f, 0.0f), eye);
    drawFacingQuad(m, animation ? animation->currentFrame() : nullptr, quad);
}
