/*
 * Paints the sprites of the goblins and trolls from simple shapes and bundles them into animation
 * packs. A look supplies the colours, bulk and build; the build selects the frame size and the
 * painter, and the pack builder runs through eight views of two steps and then three dying stages.
 * Frame images, frame records and sequence numbers must stay in step, since the sequences refer to
 * frames by index. The painters work from back to front, so the order of the drawing calls decides
 * what covers what. A fixed table of kinds links each pack and variant to its look, names and head
 * picture.
 */
#include "content/Critters.h"

#include "content/Paint.h"
#include "content/Textures.h"

#include <stdexcept>

namespace datagen {

namespace {

// Sizes are in pixels with y growing downwards, so a larger foot lies lower in the frame.
struct FrameSize {
    int w, h;
    float foot; // the soles end at foot + 1
};

// In both sizes one clear row is left under the soles: they end at 63 of 64 for the goblin and at
// 79 of 80 for the troll.
FrameSize frameOf(CritterBuild build) {
    return build == CritterBuild::Troll ? FrameSize{48, 80, 78.0f} : FrameSize{32, 64, 62.0f};
}

// The engine stands a critter's hotspot 25 units above its position, at 5.2
// units a frame pixel: about 5 pixels above the soles, so the feet touch the
// floor rather than hover over it.
float hotspotY(const FrameSize& f) {
    // Gives 58 for the goblin and 74 for the troll; 25 / 5.2 is about 4.8, hence the 5.
    return f.foot + 1.0f - 5.0f;
}

// Alpha 0 marks a pixel as unpainted. The troll's mottling and the first dying stage both test for
// it.
const Rgba CLEAR{0, 0, 0, 0};
// How far the face is turned towards the right of the image, by view: 0 shows the back, 2 the
// right profile, 4 the front and 6 the left profile. Multiplying an offset by it mirrors a shape
// for the opposite view.
const float SIDE_OF[8] = {0.0f, 0.7f, 1.0f, 0.7f, 0.0f, -0.7f, -1.0f, -0.7f};

// Expects a view from 0 to 7; only the table lookup masks it, while front and profile compare the
// number as given. A step other than 0 lifts the body and head by one pixel and leaves the soles
// where they are.
Image paintGoblinView(const CritterLook& look, int view, int step) {
    const FrameSize frame = frameOf(CritterBuild::Goblin);
    const int W = frame.w, H = frame.h;
    const float FOOT = frame.foot;
    const float side = SIDE_OF[view & 7];
    const bool front = view >= 3 && view <= 5;
    const bool profile = view == 2 || view == 6;
    const float bob = step ? 1.0f : 0.0f;
    // The belt and, outside profile, the arms are placed from this half width, so they follow the
    // bulk. At bulk 1.5 the arms would reach the frame's edge: 12 + 1.5 + 2.5 = 16 pixels from the
    // middle.
    const float bodyHalf = (profile ? 5.0f : 8.0f) * look.bulk;
    Image img(W, H, CLEAR);

    // legs: in profile one in front of the other, swapping with the step
    Rgba leg = look.trousers;
    // Step 1 widens the distance between the leg centres from 3 to 6 pixels. The darker leg is
    // painted first, so the nearer one covers it where they overlap.
    if (profile) {
        float stride = step ? 3.0f : 1.5f;
        fillRect(img, 16 - stride - 2, 44, 16 - stride + 2, FOOT, shade(leg, 0.8f));
        fillRect(img, 16 + stride - 2, 44, 16 + stride + 2, FOOT, leg);
    } else {
        fillRect(img, 10.5f, 44, 15, FOOT - (step ? 1 : 0), leg);
        fillRect(img, 17, 44, 21.5f, FOOT - (step ? 0 : 1), shade(leg, 0.9f));
    }
    // In profile a single boot shape serves both legs and shifts towards the side faced: from 14
    // to 24 in view 2.
    fillRect(img, profile ? 12 + side * 2 : 9.5f, FOOT - 2, profile ? 21 + side * 3 : 15.5f, FOOT + 1,
             rgb(50, 36, 26));
    if (!profile)
        fillRect(img, 16.5f, FOOT - 2, 22.5f, FOOT + 1, rgb(50, 36, 26));

    // body and arms
    fillEllipse(img, 16, 36 - bob, bodyHalf, 11, look.tunic);
    fillRect(img, 16 - bodyHalf * 0.8f, 42 - bob, 16 + bodyHalf * 0.8f, 46 - bob,
             shade(look.tunic, 0.7f)); // belt
    if (!profile) {
        fillEllipse(img, 16 - bodyHalf - 1.5f, 38 - bob, 2.5f, 8, shade(look.skin, 0.9f));
        fillEllipse(img, 16 + bodyHalf + 1.5f, 38 - bob, 2.5f, 8, shade(look.skin, 0.9f));
    } else {
        fillEllipse(img, 16 + side * 1.5f, 38 - bob, 2.5f, 8, shade(look.skin, 0.85f));
    }

    // head
    const float hx = 16 + side * 1.5f, hy = 17 - bob;
    // The ears are painted before the head, whose ellipse then hides their roots.
    if (!profile) {
        // ears; the far ear hides in three-quarter views
        if (side <= 0.1f)
            fillPolygon(img, {{hx + 5, hy - 1}, {hx + 12, hy - 5}, {hx + 6, hy + 3}}, look.skin);
        // At side 0 both conditions hold and both ears show. In view 1, with side 0.7, only this
        // one is drawn, on the side the face turns away from.
        if (side >= -0.1f)
            fillPolygon(img, {{hx - 5, hy - 1}, {hx - 12, hy - 5}, {hx - 6, hy + 3}}, look.skin);
    } else {
        // In profile the one ear points backwards, against the direction of the face.
        fillPolygon(img, {{hx - side * 3, hy - 1}, {hx - side * 10, hy - 5}, {hx - side * 3, hy + 3}},
                    look.skin);
    }
    fillEllipse(img, hx, hy, 7, 8, look.skin);
    // Views 3 to 5 show a face, moved a little further than the head so that it seems to turn; 2
    // and 6 show one eye and the nose; 0, 1 and 7 get only the darker back of the head.
    if (front) {
        float ex = side * 2.5f;
        for (float d : {-3.0f, 3.0f}) {
            fillEllipse(img, hx + ex + d, hy - 1, 1.8f, 1.5f, rgb(250, 240, 140));
            fillRect(img, hx + ex + d - 0.5f, hy - 2, hx + ex + d + 0.5f, hy, rgb(20, 10, 10));
        }
        fillRect(img, hx + ex - 3, hy + 4, hx + ex + 3, hy + 5, rgb(70, 20, 20));
    } else if (profile) {
        fillEllipse(img, hx + side * 3.5f, hy - 1, 1.5f, 1.5f, rgb(250, 240, 140));
        fillPolygon(img, {{hx + side * 6, hy - 1}, {hx + side * 10, hy + 2}, {hx + side * 6, hy + 3}},
                    shade(look.skin, 0.85f));
    } else {
        fillEllipse(img, hx, hy - 3, 6, 4, shade(look.skin, 0.7f)); // back of the head
    }
    return img;
}

// A troll: big and hunched, the small head low between heavy shoulders and
// thrust forward, arms hanging to the knees, tusks up from an underbite, a
// hide strap over one shoulder and a loincloth; bare, mottled skin.
Image paintTrollView(const CritterLook& look, int view, int step) {
    // The same meaning of view and step as for the goblin, but measured from the middle of the
    // wider frame, cx = 24.
    const FrameSize f = frameOf(CritterBuild::Troll);
    const float side = SIDE_OF[view & 7];
    const bool front = view >= 3 && view <= 5;
    const bool profile = view == 2 || view == 6;
    const float bob = step ? 1.0f : 0.0f;
    const float cx = static_cast<float>(f.w) / 2.0f, foot = f.foot;
    const Rgba skin = look.skin, dark = shade(skin, 0.72f), tusk = rgb(232, 226, 200);
    Image img(f.w, f.h, CLEAR);

    // legs and feet: in profile one in front of the other, swapping with the step
    if (profile) {
        const float stride = step ? 4.0f : 2.0f;
        fillRect(img, cx - stride - 4.5f, 56, cx - stride + 4.5f, foot - 1, shade(skin, 0.78f));
        fillRect(img, cx + stride - 4.5f, 56, cx + stride + 4.5f, foot - 1, shade(skin, 0.9f));
        for (float at : {cx - stride, cx + stride})
            fillEllipse(img, at + side * 2.5f, foot - 1.5f, 7, 2.5f, shade(skin, 0.6f));
    } else {
        fillRect(img, cx - 12, 56, cx - 3, foot - (step ? 2 : 1), shade(skin, 0.88f));
        fillRect(img, cx + 3, 56, cx + 12, foot - (step ? 1 : 2), shade(skin, 0.8f));
        // The feet reach down to foot + 1, the sole line that hotspotY counts on.
        fillEllipse(img, cx - 8, foot - 1.5f, 6.5f, 2.5f, shade(skin, 0.6f));
        fillEllipse(img, cx + 8, foot - 1.5f, 6.5f, 2.5f, shade(skin, 0.6f));
    }

    // the body, bent forward: in profile the back rounds away from the face
    const float bodyX = profile ? cx - side * 3.0f : cx;
    // The bulk scales this ellipse alone. Shoulders, arms and loincloth sit at fixed distances
    // from cx, so a very different bulk needs them adjusted as well.
    fillEllipse(img, bodyX, 41 - bob, (profile ? 11.0f : 15.0f) * look.bulk, 16, skin);
    if (front)
        fillEllipse(img, cx + side * 2.0f, 47 - bob, 10, 8, shade(skin, 1.12f)); // the belly
    else if (!profile)
        fillEllipse(img, cx, 33 - bob, 13, 9, shade(skin, 0.85f)); // the hump of the back
    else
        fillEllipse(img, bodyX - side * 4.0f, 33 - bob, 8, 9, shade(skin, 0.85f));
    // the loincloth
    if (profile)
        fillRect(img, cx - 9, 52 - bob, cx + 9, 63 - bob, look.trousers);
    else
        fillPolygon(img,
                    {{cx - 13, 52 - bob},
                     {cx + 13, 52 - bob},
                     {cx + 11, 63},
                     {cx + 3, 66},
                     {cx - 3, 66},
                     {cx - 11, 63}},
                    look.trousers);
    // the strap, from the left shoulder across the chest or the back
    if (!profile)
        strokeLine(img, cx - 12, 29 - bob, cx + 11, 53 - bob, 4, look.tunic);
    else
        strokeLine(img, bodyX - 2, 27 - bob, bodyX + 2, 55 - bob, 4, look.tunic);

    // arms to the knees, outlined against the body, swaying a little with the step
    auto arm = [&](float x0, float y0, float x1, float y1, float light) {
        // The wide dark line under the narrower light one leaves an outline of (9 - 6.5) / 2 =
        // 1.25 pixels on each side, which sets the arm off from a body of the same skin.
        strokeLine(img, x0, y0, x1, y1, 9, shade(skin, 0.6f));
        strokeLine(img, x0, y0, x1, y1, 6.5f, shade(skin, light));
        fillEllipse(img, x1, y1 + 2, 5, 4.5f, shade(skin, 0.78f)); // the hand
    };
    if (profile) {
        arm(cx + side * 2, 33 - bob, cx + side * (8 + bob), 60, 0.92f);
    } else {
        for (float s : {-1.0f, 1.0f}) {
            // The step raises the shoulder end by a pixel and moves the hand one pixel outwards,
            // while the hand's height stays at 60.
            arm(cx + s * 16, 33 - bob, cx + s * (19 + bob), 60, s < 0 ? 0.95f : 0.85f);
            // Painted after the arm so that the shoulder covers its upper end.
            fillEllipse(img, cx + s * 14, 31 - bob, 7, 6, skin); // shoulder
        }
    }

    // warty, mottled hide
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            // This runs after the body, strap and loincloth, which are speckled too, but before
            // the head, which stays plain. The hash takes only the pixel's position and a
            // constant, so the pattern does not depend on view or step.
            const Rgba p = img.at(x, y);
            if (p.a > 0 && hashUnit(x, y, 77) > 0.9f)
                img.set(x, y, shade(p, 0.82f));
        }

    // the head, set low and forward
    const float hx = profile ? cx + side * 8.0f : cx + side * 2.5f, hy = profile ? 28 - bob : 25 - bob;
    // In profile the head sits 8 pixels ahead of the middle and 3 lower than in the other views,
    // which gives the stoop.
    if (profile) {
        fillEllipse(img, hx - side * 3.5f, hy, 2, 2.5f, dark); // ear
        fillEllipse(img, hx, hy, 7, 7.5f, skin);
        fillEllipse(img, hx + side * 3, hy + 4.5f, 5.5f, 3.5f, shade(skin, 0.9f)); // jaw
        fillEllipse(img, hx + side * 3, hy - 3.5f, 5, 2, dark);                    // brow
        fillEllipse(img, hx + side * 6.5f, hy + 1, 2.5f, 2.2f, dark);              // nose
        fillEllipse(img, hx + side * 3.5f, hy - 1.5f, 1.3f, 1.2f, rgb(230, 80, 30));
        fillPolygon(img, {{hx + side * 5, hy + 5}, {hx + side * 6.5f, hy + 5}, {hx + side * 6, hy + 1}},
                    tusk);
    } else {
        if (side <= 0.1f)
            fillEllipse(img, hx + 8, hy, 2, 2.5f, dark);
        if (side >= -0.1f)
            fillEllipse(img, hx - 8, hy, 2, 2.5f, dark);
        fillEllipse(img, hx, hy, 8, 8, skin);
        if (front) {
            const float ex = side * 2.0f;
            fillEllipse(img, hx + ex, hy - 3, 8.5f, 2.8f, dark); // brow ridge
            for (float d : {-3.0f, 3.0f})
                fillEllipse(img, hx + ex + d, hy - 1, 1.4f, 1.2f, rgb(230, 80, 30));
            fillEllipse(img, hx + ex, hy + 5, 7.5f, 3.5f, shade(skin, 0.9f)); // underbite
            fillEllipse(img, hx + ex, hy + 2, 2.5f, 2.2f, dark);              // nose
            fillRect(img, hx + ex - 4, hy + 5, hx + ex + 4, hy + 6, rgb(60, 24, 20));
            // The tusks come last in the face, since they rise from below the mouth line and must
            // lie over the jaw.
            for (float d : {-4.0f, 4.0f})
                fillPolygon(img,
                            {{hx + ex + d - 1, hy + 6}, {hx + ex + d + 1, hy + 6}, {hx + ex + d, hy + 1.5f}},
                            tusk);
        } else {
            fillEllipse(img, hx, hy - 1, 7, 6, shade(skin, 0.8f)); // back of the head
        }
    }
    fillEllipse(img, hx - (profile ? side * 1.5f : 0.0f), hy - 7, 4, 2, rgb(50, 40, 30)); // a tuft of hair
    return img;
}

} // namespace

Image paintCritterView(const CritterLook& look, int view, int step) {
    // The image has the size frameOf gives for the look's build, so callers can use that size for
    // the frame record.
    return look.build == CritterBuild::Troll ? paintTrollView(look, view, step)
                                             : paintGoblinView(look, view, step);
}

Image paintCritterDying(const CritterLook& look, int stage) {
    const FrameSize f = frameOf(look.build);
    // The lying shapes are laid out for a frame 32 pixels wide; k stretches them, 1 for the goblin
    // and 1.5 for the troll.
    const float k = static_cast<float>(f.w) / 32.0f, foot = f.foot;
    Image img(f.w, f.h, CLEAR);
    if (stage == 0) {
        // knees give way
        Image standing = paintCritterView(look, 4, 0);
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                // Copies the standing front view 6 pixels lower: the top 6 rows stay clear and the
                // lowest 6 rows of the standing figure fall outside the frame, so it seems to
                // sink.
                int sy = y - 6;
                if (sy >= 0)
                    img.set(x, y, standing.at(x, sy));
            }
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                if (img.at(x, y).a)
                    img.set(x, y, shade(img.at(x, y), 0.85f));
        return img;
    }
    // slumped, then lying
    const Rgba body = look.build == CritterBuild::Troll ? look.skin : look.tunic;
    // A body centred h above foot with radius h rests on the foot line. The goblin's spans 42 to
    // 62 when slumped and 52 to 62 when lying; any stage other than 0 and 1 is painted as lying.
    const float h = (stage == 1 ? 10.0f : 5.0f) * k;
    fillEllipse(img, 16 * k, foot - h, 13 * k, h, shade(body, 0.8f));
    fillEllipse(img, (stage == 1 ? 10 : 5) * k, foot - h * 1.4f, 6 * k, 5 * k, shade(look.skin, 0.8f));
    fillRect(img, 20 * k, foot - 3 * k, 31 * k, foot, shade(look.trousers, 0.8f));
    return img;
}

CritterPackImages buildCritterPack(const std::string& name, const CritterLook& look) {
    const FrameSize size = frameOf(look.build);
    // One record serves all frames of the pack, dying ones included, because each image has the
    // same size and keeps the same foot line.
    const AnimFrame frame{static_cast<float>(size.w), static_cast<float>(size.h), size.w / 2.0f,
                          hotspotY(size)};
    CritterPackImages out;
    out.pack.name = name;
    for (int view = 0; view < 8; ++view) {
        for (int step = 0; step < 2; ++step) {
            // Image and record are appended together so that one index fits both lists.
            out.frames.push_back(paintCritterView(look, view, step));
            out.pack.frames.push_back(frame);
        }
        // Relies on two frames per view appended from an empty list: view 5 owns frames 10 and 11.
        // Adding a step means changing this arithmetic.
        std::vector<i32> idle{view * 2, view * 2 + 1};
        out.pack.sequences[ANIM_SEQ_IDLE + view] = idle;
        // The second group of sequences reuses the idle frames, so no further images are painted
        // for it.
        out.pack.sequences[ANIM_SEQ_SECOND + view] = idle;
    }
    std::vector<i32> dying;
    for (int stage = 0; stage < 3; ++stage) {
        // The index is taken before the image is appended, which gives 16, 17 and 18 after the
        // sixteen standing frames. There is one dying sequence for all views.
        dying.push_back(static_cast<i32>(out.frames.size()));
        out.frames.push_back(paintCritterDying(look, stage));
        out.pack.frames.push_back(frame);
    }
    out.pack.sequences[ANIM_SEQ_DYING] = dying;
    return out;
}

Image paintCritterHead(const CritterKind& kind) {
    // Only the build and the skin colour affect the head; the clothes play no part.
    return kind.look.build == CritterBuild::Troll ? paintTrollHead(kind.look.skin)
                                                  : paintGoblinHead(kind.look.skin);
}

const std::vector<CritterKind>& critterKinds() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. Each pair of pack and variant, the first two numbers, must be unique because
    // critterKind returns the first match. The look is filled by position: the troll's row spells
    // out 1.0f to reach the build after it, while the goblins leave both to their defaults.
    static const std::vector<CritterKind> kinds = {
        {1,
         0,
         64,
         "goblin",
         "goblins",
         {rgb(110, 150, 70), rgb(120, 80, 44), rgb(70, 60, 50)},
         "head_goblin.tga"},
        {1,
         1,
         64,
         "goblin",
         "goblins",
         {rgb(130, 140, 150), rgb(150, 40, 40), rgb(50, 50, 60)},
         "head_goblin_grey.tga"},
        {2,
         0,
         70,
         "troll",
         "trolls",
         {rgb(120, 110, 90), rgb(92, 64, 40), rgb(70, 80, 50), 1.0f, CritterBuild::Troll},
         "head_troll.tga"},
    };
    return kinds;
}

const CritterKind& critterKind(int pack, int variant) {
    for (const CritterKind& k : critterKinds())
        if (k.pack == pack && k.variant == variant)
            return k;
    // An unknown pair, such as pack 2 with variant 1, throws instead of falling back to some other
    // kind.
    throw std::invalid_argument("no critter of pack " + std::to_string(pack) + " variant " +
                                std::to_string(variant));
}

} // namespace datagen
