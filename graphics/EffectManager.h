// Effect managers: named providers of drawing effects looked up by name. The
// driver tells the installed manager when a frame begins and ends. The only
// manager is the fixed-function one, which holds no effects.
#pragma once

#include <string>

#include "core/HashTable.h"

class Effect {
  public:
    virtual ~Effect();
};

class EffectManager {
  public:
    EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;
    virtual ~EffectManager();
    virtual void beginFrame();
    virtual void endFrame();
    virtual void activate() = 0;
    // Deletes every effect; the table is empty afterwards.
    virtual void destroyAllEffects();

    // Null when the manager has no such effect.
    Effect* getEffect(const std::string& name);

    std::string name;
    HashTable<std::string, Effect*> effects; // owned
};

// Managers for the Direct3D 9 driver.
class DX9EffectManager : public EffectManager {};

class DX9FFEffectManager : public DX9EffectManager {
  public:
    // The one instance, made on the first call and never deleted.
    static DX9FFEffectManager* instance();
    void activate() override;

  private:
    DX9FFEffectManager();
};
