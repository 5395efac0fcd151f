#pragma once

#include <cstdint>
#include <memory>

#include "audio/decoding/AudioDecoder.h"
#include "tests/audio/ReadGate.h"

namespace audiotest {

// A decoder whose reads pass through a gate the test keeps: held up, counted, or finding the end of
// the file early. Owned by the thread that reads through it (the player's); the gate outlives it.
class HeldDecoder : public sg::experimental::AudioDecoder {
public:
    explicit HeldDecoder(std::shared_ptr<ReadGate> gate) : m_gate(std::move(gate)) {}
    ~HeldDecoder() override { m_gate->leave(); }

    std::int64_t readFrames(std::int16_t* out, std::int64_t count) override
    {
        return m_gate->enter() ? AudioDecoder::readFrames(out, count) : 0;
    }

private:
    const std::shared_ptr<ReadGate> m_gate;
};

} // namespace audiotest
