#pragma once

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

    SGFrameFence() = default;

    // Looks the fence entry points up for the current context (null resolver: EGL's lookup) and
    // forgets any fence of an earlier context.
    void load(ProcResolver resolver);
    // Call right after the frame was presented, with the context current.
    void frameSubmitted();
    // Deletes the pending fence; the context must still be current.
    void release();
    // Forgets the pending fence without deleting it: its context is gone.
    void forget();

    enum class Kind { None, GLSync, EGLSync, Finish };
    // What frameSubmitted() waits with; None before load().
    Kind kind() const { return m_kind; }

    SGFrameFence(const SGFrameFence&) = delete;
    SGFrameFence& operator=(const SGFrameFence&) = delete;

private:
    void deleteFence(void* fence);

    Kind m_kind = Kind::None;
    // The fence behind the last presented frame; null when there is none.
    void* m_pending = nullptr;
    void* m_display = nullptr;
    void* m_create = nullptr;
    void* m_wait = nullptr;
    void* m_delete = nullptr;
};

}  // namespace sg
