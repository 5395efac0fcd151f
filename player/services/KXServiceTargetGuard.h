#pragma once

namespace sg {
class SGObject;
}

// A member of an object that hands itself to the ad controller as a reward target or to the
// services as an alert target: when the object goes, the guard makes both forget it, so a late
// reward or answer never reaches it.
class KXServiceTargetGuard {
public:
    explicit KXServiceTargetGuard(const sg::SGObject* owner) : m_owner(owner) {}
    ~KXServiceTargetGuard();
    KXServiceTargetGuard(const KXServiceTargetGuard&) = delete;
    KXServiceTargetGuard& operator=(const KXServiceTargetGuard&) = delete;

private:
    const sg::SGObject* m_owner;
};
