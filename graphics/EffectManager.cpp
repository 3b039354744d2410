/*
 * Keeps heap-allocated effects in a name table and deletes them together with their entries; the
 * frame and activation hooks here do nothing.
 */
#include "graphics/EffectManager.h"

Effect::~Effect() = default;

EffectManager::EffectManager() : effects(101) {}

EffectManager::~EffectManager() {
    // During destruction this call runs the base version, never an override, so a derived manager
    // with extra cleanup must do it in its own destructor.
    destroyAllEffects();
}

void EffectManager::beginFrame() {}
void EffectManager::endFrame() {}

void EffectManager::destroyAllEffects() {
    HashTable<std::string, Effect*>::Iterator it = effects.iterate();
    while (it.isValid()) {
        std::string name = it.key();
        Effect* effect = it.value();
        // Step on before the entry goes, so the walk never touches a freed node.
        it.next();
        delete effect;
        effects.remove(name);
    }
}

Effect* EffectManager::getEffect(const std::string& name) {
    Effect* effect = nullptr;
    effects.find(name, effect);
    return effect;
}

DX9FFEffectManager::DX9FFEffectManager() {
    name = "DX9 Fixed-Function";
}

DX9FFEffectManager* DX9FFEffectManager::instance() {
    static DX9FFEffectManager* manager = new DX9FFEffectManager();
    return manager;
}

void DX9FFEffectManager::activate() {}
