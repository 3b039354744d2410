// A game object for the world tests: records what the map calls on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "objects/ZOLTObject.h"

namespace worldtest {

// Objects given the same journal write into one list, so a test can check the order of calls
// across them. Journal and label are kept as pointers and must outlive the object.
class RecordingObject : public ZOLTObject {
  public:
    explicit RecordingObject(int objectType, std::vector<std::string>* journal = nullptr,
                             const char* label = "")
        : journal_(journal), label_(label) {
        type = objectType;
    }
    void trigger(u32 link, bool force) override {
        note("trigger " + std::to_string(link) + (force ? " forced" : ""));
        if (onTrigger)
            onTrigger();
    }
    void update() override {
        // Counted before the callback runs, so a callback can tell the first update by updates ==
        // 1.
        ++updates;
        note("update");
        if (onUpdate)
            onUpdate();
    }
    void collide(CollisionPacket& packet) override { note("collide"); }
    void pick(PickQuery& query) override { note("pick"); }
    void render() override { note("render"); }
    void initGraphics(Map* map) override { note("init"); }
    void releaseGraphics(Map* map) override { note("release"); }

    int updates = 0;
    std::function<void()> onTrigger;
    std::function<void()> onUpdate;

  private:
    void note(const std::string& what) {
        // With label "a", a trigger of link 77 is stored as "a trigger 77"; without a journal
        // nothing is kept.
        if (journal_)
            journal_->push_back(std::string(label_) + " " + what);
    }
    std::vector<std::string>* journal_;
    const char* label_;
};

} // namespace worldtest
