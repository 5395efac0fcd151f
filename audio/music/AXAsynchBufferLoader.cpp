/*
 * Runs one batch of buffer loads on a worker thread: start launches main, which reports to the
 * engine as it goes, and join waits for it. The worker uses the engine and scheduler pointers, so
 * both must outlive it.
 */
#include "audio/music/AXAsynchBufferLoader.h"

#include "audio/music/AXNotificationCenter.h"
#include "audio/music/AXSoundEngine.h"
#include "engine/scheduling/SGScheduler.h"

AXAsynchBufferLoader::AXAsynchBufferLoader(AXSoundEngine* engine, std::vector<AXBufferLoadRequest> requests,
                                           sg::SGScheduler* scheduler)
    : m_engine(engine), m_requests(std::move(requests)), m_scheduler(scheduler)
{
}

AXAsynchBufferLoader::~AXAsynchBufferLoader()
{
    join();
}

void AXAsynchBufferLoader::start()
{
    // m_finished stops a loader that has run and been joined from running again.
    if (!m_thread.joinable() && !m_finished.load()) {
        m_thread = std::thread([this] { main(); });
    }
}

void AXAsynchBufferLoader::join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void AXAsynchBufferLoader::main()
{
    // Four requests give steps of 0.25; an empty list must not divide by zero.
    const float step = m_requests.empty() ? 1.0f : 1.0f / static_cast<float>(m_requests.size());
    for (const AXBufferLoadRequest& request : m_requests) {
        m_engine->loadBufferFromFullPath(request.soundId, request.filePath);
        m_engine->addAsynchLoadProgress(step);
    }
    // Rounded steps may not add up to exactly 1.
    m_engine->setAsynchLoadProgress(1.0f);
    if (m_scheduler) {
        m_scheduler->postToMainThread(
            [] { AXNotificationCenter::shared().post(AXNotificationCenter::kAsynchLoadComplete); });
    }
    // Set last: once finished() is true, the completion notice has already been handed to the
    // scheduler.
    m_finished = true;
}
