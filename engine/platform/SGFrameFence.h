#pragma once

#include <memory>

namespace sg {

// Bounds the frames the GL driver holds queued. A driver that draws on its own threads keeps every
// submitted frame's vertex data and binned work until it has drawn it; a caller that submits faster
// than that grows its memory without bound. After each present, frameSubmitted() puts a fence
// behind the frame and waits until the frame before it is done, so at most one frame is queued
// while the next is being built. Fences are GL ES 3 sync objects when the context offers them, else
// EGL fence syncs on the current EGL display; with neither, the wait is a glFinish. A wait gives up
// after a second rather than hanging on a lost fence. One context, its thread only.
class SGFrameFence {
public:
    using ProcResolver = void* (*)(const char* name);

    enum class Kind { None, GLSync, EGLSync, Finish };

    // The driver calls the fence is made of: load() installs the current context's; a test may put
    // a recording one in their place.
    class Driver {
    public:
        virtual ~Driver() = default;
        virtual Kind kind() const = 0;
        // A fence behind every command sent so far; null when none can be made.
        virtual void* create() = 0;
        // Sends the commands on their way and waits, at most a second, until the fence is signalled.
        virtual void wait(void* fence) = 0;
        virtual void destroy(void* fence) = 0;
        // Waits until every command sent so far is done (glFinish).
        virtual void finish() = 0;
    };

    SGFrameFence();
    ~SGFrameFence();

    // Looks the fence entry points up for the current context (null resolver: EGL's lookup) and
    // forgets any fence of an earlier context. Keeps the finishing choice.
    void load(ProcResolver resolver);
    // Puts the driver in place of the loaded one, forgetting any fence of the one before.
    void setDriver(std::unique_ptr<Driver> driver);
    // With true, frameSubmitted() first waits until the whole frame is drawn (a finish), so that no
    // thread of the driver still works on it when its fence is made and the one before is waited for
    // and deleted. Off by default.
    void setFinishEachFrame(bool finish);
    bool finishesEachFrame() const { return m_finishEachFrame; }

    // Call right after the frame was presented, with the context current.
    void frameSubmitted();
    // Deletes the pending fence; the context must still be current.
    void release();
    // Forgets the pending fence without deleting it: its context is gone.
    void forget();

    // What frameSubmitted() waits with; None before load().
    Kind kind() const;

    SGFrameFence(const SGFrameFence&) = delete;
    SGFrameFence& operator=(const SGFrameFence&) = delete;

private:
    // Null before load(): frameSubmitted() then does nothing.
    std::unique_ptr<Driver> m_driver;
    // The fence behind the last presented frame; null when there is none.
    void* m_pending = nullptr;
    bool m_finishEachFrame = false;
};

}  // namespace sg
