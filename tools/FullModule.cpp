// The full-size module for benchmarks: nine generated 64 x 64 levels of
// rooms on a 4 x 4 grid joined by passages, with daises, pools, pillars,
// doors and a few hundred objects each. A fixed seed per level keeps every
// run identical.
#include "DemoModule.h"

#include "content/Conversations.h"
#include "content/Furniture.h"
#include "content/LevelKit.h"
#include "content/Paint.h"

#include <algorithm>

namespace datagen {

namespace {

// CELL comes to 16, so the room in grid column cx keeps to tiles cx * 16 through cx * 16 + 15.
constexpr int SIZE = 64, CELLS = 4, CELL = SIZE / CELLS;
constexpr int LEVELS = 9;
// Index into rooms_, which is filled row by row: 5 is the second room of the second row.
constexpr int STATUE_ROOM = 5;

// Corner coordinates are inclusive, so the width is x1 - x0 + 1. The height and style are kept
// because ramps and pillars are built from them after the room has been carved.
struct Room {
    int x0, y0, x1, y1, height;
    TileStyle style;
};

// The literal bounds of the draws in placeRoom match the lengths of these three tables. A table
// that grows or shrinks needs its bound changed too.
const i16 WALLS[] = {MAT_STONE, MAT_BRICK, MAT_MOSS, MAT_PANEL, MAT_DARK_STONE};
const i16 FLOORS[] = {MAT_COBBLES, MAT_PLANKS, MAT_DIRT, MAT_MARBLE};
const i16 CEILINGS[] = {MAT_CEILING, MAT_BEAMS};

// Builds one level from one seed. build() fills rooms_ and carves tiles through k_, and the later
// steps read both back to decide where doors, objects and stairs can go. Every random choice draws
// from the single rng_, so adding, removing or reordering a draw changes everything generated
// after it in that level. build() appends to rooms_ and is meant to run once per instance; the
// stair coordinates mean something only after it has run.
class LevelGenerator {
  public:
    LevelGenerator(int index)
        : index_(index), rng_(1000 + index), k_(SIZE, SIZE, {MAT_DIRT, MAT_STONE, MAT_CEILING}) {}

    Level build() {
        // Gives 2, 3, 4, 2, 3, 4 and so on over the levels. Starting at 2 leaves room below for
        // pools, which are dug one step down.
        base_ = 2 + index_ % 3;
        for (int cy = 0; cy < CELLS; ++cy)
            for (int cx = 0; cx < CELLS; ++cx)
                rooms_.push_back(placeRoom(cx, cy));
        // Joining each room to its right and lower neighbours covers every adjacent pair once, 24
        // passages in all. All rooms must exist first, because carve leaves tiles that are already
        // open as they are.
        for (int cy = 0; cy < CELLS; ++cy) {
            for (int cx = 0; cx < CELLS; ++cx) {
                if (cx + 1 < CELLS)
                    connect(room(cx, cy), room(cx + 1, cy));
                if (cy + 1 < CELLS)
                    connect(room(cx, cy), room(cx, cy + 1));
            }
        }
        if (index_ == 0)
            startHall();
        // Shaping comes before doors and furniture because both read the final tile types and
        // heights.
        for (Room& r : rooms_)
            shapeRoom(r);
        // Doors precede furnishing: locks made here queue their key ids, and furnish hands those
        // keys to critters.
        placeDoors();
        for (size_t i = 0; i < rooms_.size(); ++i)
            furnish(rooms_[i], static_cast<int>(i));
        // Stairs come last so that their tiles end up open whatever shapeRoom put there.
        stairs();
        return k_.level();
    }

  private:
    Room& room(int cx, int cy) { return rooms_[static_cast<size_t>(cy) * CELLS + cx]; }

    Room placeRoom(int cx, int cy) {
        // Sides are 6 to 13 tiles. The offset below stops at 15 - w, so at least one tile of rock
        // stays on each side of the cell: with w = 13 the offset is 1 or 2 and the last column is
        // at most 14. Neighbouring rooms are therefore at least two tiles apart.
        int w = rng_.range(6, CELL - 3), h = rng_.range(6, CELL - 3);
        int x0 = cx * CELL + rng_.range(1, CELL - 1 - w), y0 = cy * CELL + rng_.range(1, CELL - 1 - h);
        TileStyle style{FLOORS[rng_.range(0, 3)], WALLS[rng_.range(0, 4)], CEILINGS[rng_.range(0, 1)]};
        Room r{x0, y0, x0 + w - 1, y0 + h - 1, base_, style};
        k_.room(r.x0, r.y0, r.x1, r.y1, r.height, r.style);
        return r;
    }

    void carve(int x, int y) {
        // Only rock is changed, so a passage crossing a room or another passage leaves its floor,
        // height and style intact.
        if (k_.at(x, y).type == TILE_SOLID)
            k_.tile(x, y, TILE_OPEN, base_, passage_);
    }

    // along x at a's middle row, then along y at b's middle column
    void connect(const Room& a, const Room& b) {
        int ax = (a.x0 + a.x1) / 2, ay = (a.y0 + a.y1) / 2;
        int bx = (b.x0 + b.x1) / 2, by = (b.y0 + b.y1) / 2;
        // With centres (8, 7) and (24, 10) this opens row 7 from x = 8 to 24, then column 24 from
        // y = 7 to 10. Taking min and max lets the second room lie on either side of the first,
        // and both runs include the bend.
        for (int x = std::min(ax, bx); x <= std::max(ax, bx); ++x)
            carve(x, ay);
        for (int y = std::min(ay, by); y <= std::max(ay, by); ++y)
            carve(bx, y);
    }

    // The hall is not added to rooms_, so it is neither shaped nor furnished, and passageNext
    // treats its open tiles as passage.
    void startHall() {
        // the engine starts the player at tile (31, 2) of the first level
        k_.room(29, 1, 33, 4, base_, {MAT_MARBLE, MAT_STONE, MAT_CEILING});
        // Column 31 lies in the rock between the second and third columns of rooms, so the digging
        // ends at a passage crossing it, not at a room.
        for (int y = 5; y < SIZE && k_.at(31, y).type == TILE_SOLID; ++y)
            carve(31, y);
        // a friendly watchman two tiles ahead of the player, the first to talk to
        k_.add(dweller(placed(31, 4, 3, 3, heightOnFloor(base_), 4), 1, 0, 30, 3, 0));
    }

    // A critter of the module: every one has a name of its own, chosen in
    // turn without drawing on the level's random numbers.
    ObjectRecord dweller(ObjectRecord at, int pack, int variant, int hp, int attitude, int roomIndex) {
        static const char* const NAMES[] = {"Osric", "Brenna",  "Corwin", "Dagna", "Edric",
                                            "Fenna", "Garrick", "Hilde",  "Ivo",   "Jorunn",
                                            "Kesta", "Lothar",  "Maren",  "Nils"};
        constexpr int NAME_COUNT = sizeof(NAMES) / sizeof(NAMES[0]);
        // The start shifts by five names per level: level index 0 begins with Osric, index 1 with
        // Fenna, index 3 with 15 % 14 = 1, Brenna. After fourteen critters on a level the names
        // start over.
        return makeCritter(std::move(at), pack, variant, hp, attitude,
                           NAMES[(index_ * 5 + critters_++) % NAME_COUNT], FULL_MODULE_CONVERSATION,
                           {static_cast<u16>(roomIndex), 0});
    }

    bool inside(const Room& r, int x, int y) const {
        return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
    }

    void shapeRoom(Room& r) {
        int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
        // cut corners that no passage runs through
        if (rng_.chance(60)) {
            // The two arrays run in parallel: corners[c] gets types[c], whose open side faces into
            // the room.
            const std::pair<int, int> corners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
            const u8 types[4] = {TILE_DIAG_OPEN_PX_PY, TILE_DIAG_OPEN_NX_PY, TILE_DIAG_OPEN_PX_NY,
                                 TILE_DIAG_OPEN_NX_NY};
            for (int c = 0; c < 4; ++c) {
                auto [x, y] = corners[c];
                if (!passageNext(x, y))
                    k_.setType(x, y, types[c]);
            }
        }
        // A result of 3 leaves the room plain, and so does a dais or pool drawn for a room too
        // small to hold it.
        int feature = rng_.range(0, 3);
        // Eight tiles is the least that works: the dais takes offsets 3 and 4, the ramps 2 and 5,
        // and two flat tiles remain along each wall.
        if (w >= 8 && h >= 8 && feature == 0) {
            // a dais one step up with a ramp on each side
            int x0 = r.x0 + 3, y0 = r.y0 + 3, x1 = r.x1 - 3, y1 = r.y1 - 3;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    k_.setHeight(x, y, r.height + 1);
            for (int x = x0; x <= x1; ++x) {
                // The ramps cover only the four sides. The tiles diagonal to the dais corners stay
                // flat at room height.
                k_.tile(x, y0 - 1, TILE_SLOPE_UP_PY, r.height, r.style);
                k_.tile(x, y1 + 1, TILE_SLOPE_UP_NY, r.height, r.style);
            }
            for (int y = y0; y <= y1; ++y) {
                k_.tile(x0 - 1, y, TILE_SLOPE_UP_PX, r.height, r.style);
                k_.tile(x1 + 1, y, TILE_SLOPE_UP_NX, r.height, r.style);
            }
        } else if (w >= 7 && h >= 7 && feature == 1) {
            // a pool of water or lava one step down
            bool lava = rng_.chance(30);
            // The two-tile margin keeps a walkable rim around the pool; the smallest room allowed,
            // 7 wide, gets a pool 3 wide.
            for (int y = r.y0 + 2; y <= r.y1 - 2; ++y)
                for (int x = r.x0 + 2; x <= r.x1 - 2; ++x) {
                    k_.setHeight(x, y, r.height - 1);
                    k_.setFloor(x, y, lava ? MAT_LAVA : MAT_WATER);
                }
        } else if (feature == 2) {
            // solid pillars on a grid
            for (int y = r.y0 + 2; y < r.y1 - 1; y += 3)
                for (int x = r.x0 + 2; x < r.x1 - 1; x += 3)
                    if (!passageNext(x, y))
                        k_.solid(x, y);
        }
    }

    // A passage tile is recognised as one that is not rock and lies in no room. All rooms are
    // checked, not just the one being shaped.
    bool passageNext(int x, int y) const {
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= SIZE || ny >= SIZE)
                continue;
            bool inRoom = false;
            for (const Room& r : rooms_)
                inRoom = inRoom || inside(r, nx, ny);
            if (!inRoom && k_.at(nx, ny).type != TILE_SOLID)
                return true;
        }
        return false;
    }

    // Tiles beyond the map count as rock, so callers may probe past the edge. placeDoors does: a
    // room at x0 = 1 has its ring at x = 0, whose neighbour is x = -1.
    bool open(int x, int y) const {
        return x >= 0 && y >= 0 && x < SIZE && y < SIZE && k_.at(x, y).type != TILE_SOLID;
    }

    // A door in every passage tile just outside a room whose sides are rock.
    void placeDoors() {
        int keyId = 1;
        for (const Room& r : rooms_) {
            // The scan covers the room plus a ring one tile wide; inside() then drops the room
            // itself.
            for (int y = r.y0 - 1; y <= r.y1 + 1; ++y) {
                for (int x = r.x0 - 1; x <= r.x1 + 1; ++x) {
                    if (inside(r, x, y) || !open(x, y) || k_.at(x, y).type != TILE_OPEN)
                        continue;
                    // Exactly one axis may be open. Bends, junctions and dead ends fail both tests
                    // and get no door.
                    bool alongX = open(x - 1, y) && open(x + 1, y) && !open(x, y - 1) && !open(x, y + 1);
                    bool alongY = open(x, y - 1) && open(x, y + 1) && !open(x - 1, y) && !open(x + 1, y);
                    // The random draw stands last, so it is consumed only for tiles that can take
                    // a door.
                    if ((!alongX && !alongY) || !k_.at(x, y).decorations.empty() || !rng_.chance(50))
                        continue;
                    // The frame and the door share this heading so that they line up: 2 or 6
                    // across a passage along x, 0 or 4 along y.
                    i16 heading = alongX ? (rng_.chance(50) ? 2 : 6) : (rng_.chance(50) ? 0 : 4);
                    i16 fine = static_cast<i16>(rng_.range(2, 5));
                    k_.frame(x, y, heading, fine);
                    int h = k_.floorHeightAt(x, y);
                    u8 kind = static_cast<u8>(rng_.range(0, 2));
                    ObjectRecord door = makeDoor(placed(x, y, 3, 3, heightOnFloor(h), heading),
                                                 kind == 2 ? "portcullis" : "door",
                                                 kind == 2   ? "bars_iron.bmp"
                                                 : kind == 1 ? "stone_wall.tga"
                                                             : "door_wood.tga",
                                                 kind, rng_.chance(20) ? 1.0f : 0.0f);
                    // The limit keeps ids within 1 to 249, which fit the u8 casts for both lock
                    // and key.
                    if (rng_.chance(30) && keyId < 250) {
                        door.children.push_back(makeLock(static_cast<u8>(keyId), true));
                        pendingKeys_.push_back(keyId++);
                    }
                    k_.add(std::move(door));
                }
            }
        }
    }

    // Tries up to 50 random tiles and takes the first plain open one, rejecting ramps, cut corners
    // and pillars. Returns {-1, -1} when none is found, so callers must test x before using the
    // spot. Nothing is reserved, and one tile can be handed out repeatedly.
    std::pair<int, int> freeSpot(const Room& r) {
        for (int tries = 0; tries < 50; ++tries) {
            int x = rng_.range(r.x0, r.x1), y = rng_.range(r.y0, r.y1);
            if (k_.at(x, y).type == TILE_OPEN)
                return {x, y};
        }
        return {-1, -1};
    }

    // Each call draws a new position within the tile, so two objects given the same x and y
    // usually stand apart.
    ObjectRecord spot(int x, int y) {
        return placed(x, y, rng_.range(0, 7), rng_.range(0, 7), heightOnFloor(k_.floorHeightAt(x, y)),
                      rng_.range(0, 7));
    }

    ObjectRecord randomItem(ObjectRecord at) {
        switch (rng_.range(0, 5)) {
        case 0:
            return makeItem(std::move(at), 160, "a", "gold coin", "gold coins", "coins.tga",
                            rng_.range(1, 30), rng_.range(0, 79), 7);
        case 1:
            return makeItem(std::move(at), 165, "a", "ruby", "rubies", "gem_ruby.tga", 1, rng_.range(0, 79),
                            6);
        case 2:
            return makeItem(std::move(at), 180, "an", "apple", "apples", "apple.tga", rng_.range(1, 4),
                            rng_.range(0, 79), 2);
        case 3:
            return makeItem(std::move(at), 182, "a", "bottle", "bottles", "bottle.tga", 1, rng_.range(0, 79),
                            3);
        case 4:
            return makeBook(std::move(at), 276, "journal", "book_red.tga",
                            "Pages of a journal, the ink long faded.");
        default:
            return makeItem(std::move(at), 166, "an", "emerald", "emeralds", "gem_emerald.tga", 1,
                            rng_.range(0, 79), 6);
        }
    }

    void furnish(const Room& r, int roomIndex) {
        const int area = (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
        // The smallest room, 6 x 6, gives 36 / 5 = 7 plus 2 to 6, so 9 to 13 attempts. This is an
        // upper limit, since an attempt that finds no free spot is dropped.
        const int count = area / 5 + rng_.range(2, 6);
        for (int i = 0; i < count; ++i) {
            auto [x, y] = freeSpot(r);
            if (x < 0)
                continue;
            switch (rng_.range(0, 11)) {
            case 0:
            case 1:
                k_.add(randomItem(spot(x, y)));
                break;
            case 2:
                k_.add(makeScenery(spot(x, y), "a", "barrel", "barrels", "barrel.tga"));
                break;
            case 3:
                k_.add(makeScenery(spot(x, y), "a", "skull", "skulls", "skull.tga"));
                break;
            case 4: {
                ObjectRecord chest = makeContainer(spot(x, y), 130, "a", "chest", "chests", "chest.tga");
                for (int c = rng_.range(1, 4); c > 0; --c)
                    chest.children.push_back(randomItem(spot(x, y)));
                k_.add(std::move(chest));
                break;
            }
            case 5: {
                // Separate statements fix the order of these draws; as arguments of a single call
                // the language would leave their order open.
                int pack = rng_.range(1, 2);
                ObjectRecord at = spot(x, y);
                const int variant = pack == 1 ? rng_.range(0, 1) : 0;
                const int hp = rng_.range(8, 40);
                const int attitude = rng_.range(0, 3);
                ObjectRecord c = dweller(std::move(at), pack, variant, hp, attitude, roomIndex);
                for (int n = rng_.range(0, 2); n > 0; --n)
                    c.children.push_back(randomItem(spot(x, y)));
                // Each critter takes at most one waiting key, the latest queued first. The list
                // spans the whole level, so the matching door may belong to a different room.
                if (!pendingKeys_.empty()) {
                    c.children.push_back(makeKey(spot(x, y), static_cast<u8>(pendingKeys_.back()), "iron key",
                                                 "key_iron.tga"));
                    pendingKeys_.pop_back();
                }
                k_.add(std::move(c));
                break;
            }
            case 6:
                k_.add(makeColumn(spot(x, y), materialPicture(r.style.wall), "pillar"));
                break;
            case 7:
                k_.add(makeAnimated(spot(x, y), "brazier",
                                    {"torch_0.tga", "torch_1.tga", "torch_2.tga", "torch_3.tga"}));
                break;
            case 8: {
                // one of the four furniture models, by place
                const char* kinds[4] = {"chair", "table", "bench", "cupboard"};
                // Uses no random draw: tile (18, 21) gives 39 % 4 = 3, a cupboard.
                const std::string kind = kinds[(x + y) % 4];
                k_.add(makeFurniture(spot(x, y), kind, "chair.tga", kind + ".m5"));
                break;
            }
            case 9: {
                // a move trigger and the text it fires
                u32 link = nextLink_++;
                // Trigger and trap are separate objects tied together only by the shared link
                // number.
                k_.add(makeTrigger(spot(x, y), TRIGGER_MOVE, link));
                k_.add(makeTrap(spot(x, y), link, TRAP_TEXT, {},
                                "Your steps echo in room " + std::to_string(roomIndex + 1) + "."));
                break;
            }
            case 10:
                k_.add(
                    makeGravestone(spot(x, y), "A name worn away.", "", static_cast<i16>(rng_.range(0, 3))));
                break;
            default:
                k_.add(makeItem(spot(x, y), 161, "a", "silver coin", "silver coins", "coins.tga",
                                rng_.range(1, 9), 0, 7));
                break;
            }
        }
        // one statue a level, the module's large skinned model
        if (roomIndex == STATUE_ROOM) {
            auto [x, y] = freeSpot(r);
            if (x >= 0)
                k_.add(makeFurniture(spot(x, y), "statue", "chair.tga", "statue.m5"));
        }
        // wall fittings on the room's north wall where rock is behind it
        for (int x = r.x0 + 1; x < r.x1; x += 3) {
            // Skips cut corners and other tiles that are not plain floor, and places where a
            // passage leaves through the wall.
            if (k_.at(x, r.y0).type != TILE_OPEN || open(x, r.y0 - 1))
                continue;
            int h = k_.floorHeightAt(x, r.y0);
            switch (rng_.range(0, 3)) {
            case 0:
                k_.add(makePlaque(onWall(x, r.y0, 4, h, 8), "plaque.tga", "Room ",
                                  std::to_string(roomIndex + 1)));
                break;
            case 1:
                k_.add(makeAnimated(placed(x, r.y0, 3, 1, heightOnFloor(h) + 12, 4), "torch",
                                    {"torch_0.tga", "torch_1.tga", "torch_2.tga", "torch_3.tga"}));
                break;
            case 2:
                k_.add(makeWallPicture(placed(x, r.y0, 3, 0, heightOnFloor(h) + 10, 4), "painting",
                                       "painting.bmp"));
                break;
            default: {
                u32 link = nextLink_++;
                ObjectRecord lever =
                    makeSwitch(onWall(x, r.y0, 4, h, 8), "lever", {"lever_up.tga", "lever_down.tga"});
                // The trigger travels as a child of the lever, while the trap is added to the
                // level itself and is matched through the link.
                lever.children.push_back(makeTrigger(placed(x, r.y0, 3, 0, 0), TRIGGER_USE, link));
                k_.add(std::move(lever));
                k_.add(makeTrap(placed(x, r.y0, 3, 2, heightOnFloor(h)), link, TRAP_TEXT, {},
                                "Somewhere a chain rattles."));
                break;
            }
            }
        }
    }

    // Stair spots: the up-trigger two tiles west of the first room's centre,
    // the down-trigger at the last room's centre. Travellers arrive two tiles
    // away from the trigger that would send them back.
    void stairs() {
        auto pad = [this](const Room& r, int dx) {
            // A shift of -2 stays inside even the narrowest room: columns 3 to 8 have their centre
            // at 5, and 5 - 2 = 3 is the first column.
            int x = (r.x0 + r.x1) / 2 + dx, y = (r.y0 + r.y1) / 2;
            k_.setType(x, y, TILE_OPEN);
            return std::pair{x, y};
        };
        // The first and last rooms are opposite corners of the grid, so crossing a level means
        // crossing the map.
        upTrigger = pad(rooms_.front(), -2);
        upArrival = pad(rooms_.front(), 0);
        downTrigger = pad(rooms_.back(), 0);
        downArrival = pad(rooms_.back(), -2);
    }

  public:
    std::pair<int, int> upTrigger, upArrival, downTrigger, downArrival;

  private:
    int index_;
    Rng rng_;
    LevelKit k_;
    int base_ = 2;
    TileStyle passage_{MAT_COBBLES, MAT_STONE, MAT_CEILING};
    // Row by row, as room(), STATUE_ROOM and the stairs expect.
    std::vector<Room> rooms_;
    // Ids of locks whose keys have not yet been given to a critter.
    std::vector<int> pendingKeys_;
    // Counting up from 100 keeps these links clear of 90 and 91, which fullLevels uses for the
    // stairs.
    u32 nextLink_ = 100;
    int critters_ = 0;
};

// The trigger and teleport trap share a tile of the departure level and its floor height. The trap
// carries the destination as level number, x and y.
void addStair(Level& level, std::pair<int, int> at, u32 link, int toLevel, std::pair<int, int> to) {
    auto [x, y] = at;
    int h = level.at(x, y).floorHeight;
    level.objects.push_back(makeTrigger(placed(x, y, 3, 3, heightOnFloor(h)), TRIGGER_MOVE, link));
    level.objects.push_back(
        makeTrap(placed(x, y, 4, 3, heightOnFloor(h)), link, TRAP_TELEPORT,
                 {static_cast<i16>(toLevel), static_cast<i16>(to.first), static_cast<i16>(to.second)}));
}

} // namespace

std::vector<Level> fullLevels() {
    std::vector<Level> levels;
    // The generators outlive the first loop because their stair coordinates are needed once all
    // levels exist: a stair down leads to a spot in a level built later.
    std::vector<LevelGenerator> generators;
    for (int i = 0; i < LEVELS; ++i) {
        generators.emplace_back(i);
        levels.push_back(generators.back().build());
    }
    // teleport levels count from 1
    for (int i = 0; i < LEVELS; ++i) {
        // Index i is level number i + 1, so the next level is i + 2: from index 0 the stair leads
        // to level 2. The last level gets no stair down.
        if (i + 1 < LEVELS)
            addStair(levels[i], generators[i].downTrigger, 90, i + 2, generators[i + 1].upArrival);
        // The previous level, index i - 1, has number i. Arriving at its downArrival puts the
        // traveller beside its down-trigger, not on it.
        if (i > 0)
            addStair(levels[i], generators[i].upTrigger, 91, i, generators[i - 1].downArrival);
    }
    return levels;
}

GeneratedModule writeFullModule(const std::string& path) {
    ModuleFolder folder(path);
    writeCommonAssets(folder);
    writeFullSizeFurniture(folder);
    // Supplies the conversations that dweller refers to through FULL_MODULE_CONVERSATION.
    writeConversations(folder, fullModuleConversations());
    return writeLevels(folder, fullLevels(), "full_level");
}

} // namespace datagen
