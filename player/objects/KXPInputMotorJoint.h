#pragma once

#include <memory>

class KXModelLinker;
class b2RevoluteJoint;

// A revolute joint that motor buttons drive (not owned) and the linker model it was built from; the
// linker's "Speed" is what one held motor code adds to the motor speed.
struct KXPInputMotorJoint {
    b2RevoluteJoint* joint = nullptr;
    std::shared_ptr<KXModelLinker> linker;
};
