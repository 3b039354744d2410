/*
 * Counts the bytes a level takes while it is made current, against its own limit and the module's
 * allowance together. A Charging scope names the meter in charge; HeldBytes takes from
 * UseMeter::current() and gives back to the same meter later. Each restart draws a new serial, and
 * LeftOutNames and ResolvedNames compare serials to tell whether what they remember belongs to the
 * present activation.
 */
#include "models/UseMeter.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/ModuleAllowance.h"
#include "core/Stream.h"

UseMeter* UseMeter::charging = nullptr;
// Starts at 1, so a serial of 0 matches no activation.
u64 UseMeter::nextSerial = 1;

bool UseMeter::charge(u64 bytes, const char* what, const std::string& name) {
    ModuleAllowance& allowance = ModuleAllowance::instance();
    // The order matters: the allowance is charged only once the meter is known to have room, and
    // if the allowance refuses, charged is not yet touched.
    if (bytes > left() || !allowance.charge(bytes)) {
        ++refused;
        if (!warned) {
            warned = true;
            logLine("WARNING: %s '%s' would make the level hold more than it may when made current (%llu MB "
                    "left of it, %llu MB of the module's allowance); it is left out, and so is whatever else "
                    "does not fit",
                    what, name.c_str(), static_cast<unsigned long long>(left() >> 20),
                    static_cast<unsigned long long>(allowance.left() >> 20));
        }
        return false;
    }
    charged += bytes;
    return true;
}

void UseMeter::release(u64 bytes) {
    // Stops at 0, because an unsigned wrap would make left() report no room.
    charged = bytes < charged ? charged - bytes : 0;
    ModuleAllowance::instance().release(bytes);
}

// charged is kept, so bytes still held count against the new limit: with 30 held and a limit of
// 100, 70 are left.
void UseMeter::restart(u64 newLimit) {
    limit = newLimit;
    warned = false;
    activation = nextSerial++;
}

UseMeter::Charging::Charging(UseMeter* meter) : previous(charging) {
    charging = meter;
}

UseMeter::Charging::~Charging() {
    charging = previous;
}

UseMeter& UseMeter::current() {
    if (charging)
        return *charging;
    // Never destroyed: holders may outlive the static destructors.
    static UseMeter* outside = new UseMeter();
    return *outside;
}

bool HeldBytes::take(u64 more, const char* what, const std::string& name) {
    // While something is held, further bytes go to the same meter, since one pointer must serve
    // for giving all of it back. That meter has to outlive the holding.
    UseMeter& to = bytes > 0 && meter ? *meter : UseMeter::current();
    if (!to.charge(more, what, name))
        return false;
    meter = &to;
    bytes += more;
    return true;
}

void HeldBytes::giveBack(u64 part) {
    if (part > bytes)
        part = bytes;
    if (part > 0 && meter)
        meter->release(part);
    bytes -= part;
}

bool LeftOutNames::leftOutNow(const std::string& key) {
    u64 serial = 0;
    return serials.find(key, serial) && serial == UseMeter::current().serial();
}

void LeftOutNames::leaveOut(const std::string& key) {
    // Removed first so that the new serial replaces the one of an earlier activation.
    serials.remove(key);
    serials.insert(key, UseMeter::current().serial());
}

std::string ResolvedNames::resolve(const std::string& name) {
    if (!UseMeter::activating()) {
        ++lookups;
        return resolveInputPath(name);
    }
    const u64 now = UseMeter::current().serial();
    // A changed serial discards the whole table, as paths may have changed between activations.
    if (!paths || serial != now) {
        delete paths;
        paths = new HashTable<std::string, std::string>();
        serial = now;
        bytes = 0;
    }
    std::string found;
    if (paths->find(name, found))
        return found;
    ++lookups;
    found = resolveInputPath(name);
    const u64 cost = name.size() + found.size() + 64;
    // Past the bound the result is returned but not kept. A 20-character name with a 44-character
    // path counts 128 bytes, so 65536 such names fit.
    if (bytes + cost <= MAX_BYTES) {
        paths->insert(name, found);
        bytes += cost;
    }
    return found;
}

std::string unopenedKey(const std::string& name) {
    return (globalConfig ? globalConfig->basePath : std::string()) + "|" + name;
}
