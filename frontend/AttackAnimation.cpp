/*
 * Reads the rows of a weapon attack file into two parallel image lists, then draws single rows
 * from the first. The charge, strike and ready calls only work out a row number; drawRow checks
 * it, so drawing from an empty set does nothing.
 */
#include "frontend/AttackAnimation.h"

#include <climits>
#include <cmath>

#include "core/Log.h"
#include "core/MathUtils.h"
#include "core/Stream.h"
#include "overlay/ScreenImage.h"

AttackAnimation::~AttackAnimation() {
    for (ScreenImage* image : images)
        delete image;
    for (ScreenImage* image : secondImages)
        delete image;
}

void AttackAnimation::load(const std::string& fileName, float originX, float originY) {
    FileInStream* in = new FileInStream(fileName);
    if (!in->isValid())
        logLine("ERROR - could not open file '%s'", fileName.c_str());
    else
        read(*in, originX, originY);
    delete in;
}

void AttackAnimation::read(InStream& in, float originX, float originY) {
    for (int row = 0; row < ATTACK_ROW_COUNT; ++row) {
        const std::string image = in.readString();
        const float x1 = originX + in.readFloat();
        const float y1 = originY - in.readFloat();
        const float x2 = originX + in.readFloat();
        const float y2 = originY - in.readFloat();
        // Tested only after all four floats are read, so the stream stands at the next row. The
        // null entries keep list index equal to row number.
        if (image.empty()) {
            images.add(nullptr);
            secondImages.add(nullptr);
            continue;
        }
        images.add(new ScreenImage(image, saturatingToInt(x1), saturatingToInt(y1), ""));
        secondImages.add(new ScreenImage(image, saturatingToInt(x2), saturatingToInt(y2), ""));
    }
}

void AttackAnimation::drawRow(int row) {
    if (row < 0 || row >= images.count || !images[row])
        return;
    images[row]->draw();
}

void AttackAnimation::drawChargeFrame(int frame, int type) {
    drawRow(frame + 9 * type);
}

void AttackAnimation::drawStrikeFrame(int frame, int type) {
    // Type 1, frame 2 gives 2 + 9 + 4 = row 15. Frames run 0 to 4; 5 would land on the next type's
    // first charge row.
    drawRow(frame + 9 * type + 4);
}

void AttackAnimation::drawReadyFrame() {
    drawRow(ATTACK_READY_ROW);
}
