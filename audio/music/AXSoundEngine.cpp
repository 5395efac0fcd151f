/*
 * Decodes PCM into numbered OpenAL buffers and plays them through a fixed pool of sources handed
 * out by group. A file goes through loadPcmData to loadBufferFromData, which fills a buffer slot;
 * playSound checks that slot, lets pickSource choose a source from the group's rotation, attaches
 * the buffer and starts it. soundSourceForSound uses the same rotation but locks the source to an
 * object until soundSourcePreRelease is called for it. The buffer table and the attachment records
 * are shared with the loader threads under m_bufferLoadMutex. The constructor creates the sources,
 * and m_functioning gates loading and playing.
 */
#include "audio/music/AXSoundEngine.h"

#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>

#include "audio/decoding/AudioDecoder.h"
#include "audio/engine/AudioEngine.h"
#include "audio/engine/AudioEngineImpl.h"
#include "audio/music/AXAsynchBufferLoader.h"
#include "audio/music/AXNotificationCenter.h"
#include "audio/music/AXSoundSource.h"
#include "audio/music/AXUtilities.h"
#include "engine/director/SGDirector.h"

using sg::experimental::AudioDecoder;
using sg::experimental::AudioEngine;
using sg::experimental::AudioEngineImpl;

namespace {
// An engine reads this only in its constructor, so a later change leaves the device as it is until
// another engine is made.
std::atomic<int> s_mixerSampleRate{AXSoundEngine::kDefaultMixerSampleRate};
} // namespace

void AXSoundEngine::setMixerSampleRate(int rate)
{
    s_mixerSampleRate = rate > 0 ? rate : kDefaultMixerSampleRate;
}

int AXSoundEngine::mixerSampleRate()
{
    return s_mixerSampleRate.load();
}

void AXSoundEngine::applyMixerSampleRate()
{
    ALCdevice* device = AudioEngineImpl::device();
    if (!device) {
        return;
    }
    // Looked up once; OpenAL Soft's device reset takes the new output rate.
    static const auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(nullptr, "alcResetDeviceSOFT"));
    // alcResetDeviceSOFT belongs to the ALC_SOFT_HRTF extension, so both the function pointer and
    // the device's support are needed. HRTF itself is not changed here.
    if (!reset || !alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
        return;
    }
    const int rate = mixerSampleRate();
    ALCint current = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &current);
    // A reset reconfigures the whole shared device, so it is skipped when the rate already
    // matches.
    if (current == rate) {
        return;
    }
    std::vector<ALCint> attributes = {ALC_FREQUENCY, rate};
    // A loopback device needs its sample format again.
    alcGetError(device);
    ALCint channels = 0;
    ALCint type = 0;
    alcGetIntegerv(device, ALC_FORMAT_CHANNELS_SOFT, 1, &channels);
    alcGetIntegerv(device, ALC_FORMAT_TYPE_SOFT, 1, &type);
    // An ordinary playback device fails these queries, and then only the frequency is passed on.
    if (alcGetError(device) == ALC_NO_ERROR && channels != 0 && type != 0) {
        attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, channels, ALC_FORMAT_TYPE_SOFT, type});
    }
    // Attribute lists are pairs closed by a zero: an ordinary device at the default rate gets
    // {ALC_FREQUENCY, 44100, 0}.
    attributes.push_back(0);
    reset(device, attributes.data());
    alcGetError(device);
}

// An early return leaves m_functioning false and m_sources empty, so loading and playing refuse
// and the loops over the sources do nothing.
AXSoundEngine::AXSoundEngine()
{
    if (!AudioEngine::ensureInitialized() || !AudioEngineImpl::context()) {
        return; // no device: the engine is not functioning
    }
    applyMixerSampleRate();
    m_context = AudioEngineImpl::context();
    alcMakeContextCurrent(m_context);
    // OpenAL keeps an error until it is read, so one left by other code in the shared context is
    // dropped before the checks below.
    alGetError();
    m_buffers.resize(kInitialBuffers);
    for (Buffer& buffer : m_buffers) {
        makeBuffer(buffer);
    }
    // The context may have fewer than 32 sources to give. The first failure ends the loop, so
    // m_sources has no gaps and its size is the usable number.
    for (int i = 0; i < kMaxSources; ++i) {
        Source source;
        alGenSources(1, &source.name);
        if (alGetError() != AL_NO_ERROR) {
            break; // the rest stay unusable
        }
        alSourcei(source.name, AL_BUFFER, 0);
        m_sources.push_back(source);
    }
    if (m_sources.empty()) {
        return;
    }
    // One group with all the sources makes group 0 usable before anyone divides them differently.
    defineSourceGroups(std::vector<int>{static_cast<int>(m_sources.size())});
    m_functioning = true;
    // Finds out whether alGetSourcef reports a gain just written. Both sides of the comparison are
    // the same float constant, so equality is exact when the value is stored unchanged. The final
    // 1 matches the initial Source::gain.
    alSourcef(m_sources[0].name, AL_GAIN, 0.0f);
    alSourcef(m_sources[0].name, AL_GAIN, 0.7f);
    ALfloat readBack = 0.0f;
    alGetSourcef(m_sources[0].name, AL_GAIN, &readBack);
    m_getGainWorks = readBack == 0.7f;
    alSourcef(m_sources[0].name, AL_GAIN, 1.0f);
    alGetError();
}

AXSoundEngine::~AXSoundEngine()
{
    // Joined before anything else goes, because the loader threads write into m_buffers.
    for (auto& loader : m_loaders) {
        loader->join();
    }
    m_loaders.clear();
    // The caller owns these objects and may keep them longer than the engine, so they are told
    // before their pointers are dropped.
    for (AXSoundSource* source : m_soundSources) {
        source->detach();
    }
    m_soundSources.clear();
    // The audio engine may have ended first, taking the context and everything made in it.
    if (!m_context || m_context != AudioEngineImpl::context()) {
        return;
    }
    // The delete calls act on the current context, so the engine's is made current and the
    // caller's is put back afterwards.
    ALCcontext* current = alcGetCurrentContext();
    alcMakeContextCurrent(m_context);
    // Sources go before buffers: OpenAL refuses to delete a buffer that is still attached to a
    // source.
    for (Source& source : m_sources) {
        alSourceStop(source.name);
        alSourcei(source.name, AL_BUFFER, 0);
        alDeleteSources(1, &source.name);
    }
    for (Buffer& buffer : m_buffers) {
        if (buffer.name != 0) {
            alDeleteBuffers(1, &buffer.name);
        }
    }
    alGetError();
    alcMakeContextCurrent(current);
}

int AXSoundEngine::bufferTotal() const
{
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    return static_cast<int>(m_buffers.size());
}

// The slot is cleared first, so a failed alGenBuffers leaves name 0 and state 2, and
// loadBufferFromData can try again. Any old name must be deleted before the call, since it is
// overwritten here.
void AXSoundEngine::makeBuffer(Buffer& buffer)
{
    buffer = Buffer();
    alGenBuffers(1, &buffer.name);
    buffer.state = alGetError() == AL_NO_ERROR ? 0 : 2;
}

// Reading the error also clears it, so the stored code describes the calls since the last read,
// and returns to AL_NO_ERROR after success.
void AXSoundEngine::checkError()
{
    m_lastErrorCode = alGetError();
}

// A source index is not a slot in a group: with groups of 2 and 3, source 3 is slot 1 of group 1.
// Null means that no group took the source. The pointer holds only until the groups are defined
// again.
AXSoundEngine::Member* AXSoundEngine::memberOf(int sourceIndex)
{
    for (Group& group : m_groups) {
        for (Member& member : group.members) {
            if (member.sourceIndex == sourceIndex) {
                return &member;
            }
        }
    }
    return nullptr;
}

bool AXSoundEngine::sourceLocked(int sourceIndex) const
{
    for (const Group& group : m_groups) {
        for (const Member& member : group.members) {
            if (member.sourceIndex == sourceIndex) {
                return member.locked;
            }
        }
    }
    return false;
}

void AXSoundEngine::defineSourceGroups(const std::vector<int>& sizes)
{
    stopAllSounds();
    // The new groups start enabled, interruptible and with their rotation at the first member,
    // whatever was set before. Sources left over by the sizes belong to no group and cannot be
    // picked.
    m_groups.clear();
    int next = 0;
    for (int size : sizes) {
        Group group;
        // With 32 sources and sizes {20, 20}, the first group gets sources 0 to 19 and the second
        // is cut to min(20, 12) = 12, sources 20 to 31. A negative size gives an empty group,
        // which still takes its number, so group ids match positions in sizes.
        const int count = std::max(0, std::min(size, sourceTotal() - next));
        for (int i = 0; i < count; ++i) {
            Member member;
            member.sourceIndex = next++;
            group.members.push_back(member);
        }
        m_groups.push_back(std::move(group));
    }
    // Sources still held by source objects stay locked in their new groups.
    for (AXSoundSource* source : m_soundSources) {
        if (Member* member = memberOf(source->sourceIndex())) {
            member->locked = true;
        }
    }
}

void AXSoundEngine::defineSourceGroups(const int* sizes, int total)
{
    // A negative total counts as 0 and leaves no groups, after which playSound answers
    // kCannotPlay.
    defineSourceGroups(std::vector<int>(sizes, sizes + std::max(0, total)));
}

void AXSoundEngine::setSourceGroupNonInterruptible(int groupId, bool nonInterruptible)
{
    if (groupId >= 0 && groupId < sourceGroupTotal()) {
        m_groups[static_cast<std::size_t>(groupId)].nonInterruptible = nonInterruptible;
    }
}

void AXSoundEngine::setSourceGroupEnabled(int groupId, bool enabled)
{
    if (groupId >= 0 && groupId < sourceGroupTotal()) {
        m_groups[static_cast<std::size_t>(groupId)].disabled = !enabled;
    }
}

bool AXSoundEngine::sourceGroupEnabled(int groupId) const
{
    // An id out of range counts as disabled, which lets playSound index m_groups after this check
    // alone.
    return groupId >= 0 && groupId < sourceGroupTotal() && !m_groups[static_cast<std::size_t>(groupId)].disabled;
}

bool AXSoundEngine::loadPcmData(const std::string& path, std::vector<std::uint8_t>& data, ALenum& format,
                                int& frequency)
{
    data.clear();
    // The dot counts only after the last slash: "sounds.v2/hit" has no extension, although its
    // folder name holds a dot.
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    std::string extension;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        extension = path.substr(dot + 1);
        // std::tolower is undefined for negative values, hence the unsigned char.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    AudioDecoder decoder;
    if (!decoder.open(path)) {
        return false;
    }
    if (extension.empty() || extension == "wav") {
        const int info = decoder.format();
        const int subtype = info & SF_FORMAT_SUBMASK;
        // The libsndfile format value packs container, sample type and byte order, so each is
        // masked out and compared separately. Another container under a .wav name, or without an
        // extension, is refused here even if the decoder could read it.
        const bool accepted = (info & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
                              (info & SF_FORMAT_ENDMASK) != SF_ENDIAN_BIG &&
                              (subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_U8) &&
                              (decoder.channels() == 1 || decoder.channels() == 2);
        if (!accepted) {
            return false;
        }
    }
    if (decoder.channels() < 1 || decoder.channels() > 2 || decoder.frames() <= 0) {
        return false;
    }
    const int channels = decoder.channels();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(decoder.frames()) * static_cast<std::size_t>(channels));
    const std::int64_t read = decoder.readFrames(samples.data(), decoder.frames());
    if (read <= 0) {
        return false;
    }
    // The decoder may deliver fewer frames than it announced. For 1000 stereo frames 2000 samples
    // are reserved; a read of 900 cuts them to 1800, or 3600 bytes.
    samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(channels));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    data.assign(bytes, bytes + samples.size() * sizeof(std::int16_t));
    // The samples are 16-bit even for an 8-bit file, so the channel count alone chooses the
    // format.
    format = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    frequency = decoder.sampleRate();
    return true;
}

bool AXSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    if (!m_functioning || soundId < 0) {
        return false;
    }
    return loadBufferFromFullPath(soundId, AXUtilities::fullPathFromRelativePath(filePath));
}

bool AXSoundEngine::loadBufferFromFullPath(int soundId, const std::string& fullPath)
{
    if (!m_functioning || soundId < 0) {
        return false;
    }
    std::vector<std::uint8_t> data;
    ALenum format = 0;
    int frequency = 0;
    // Decoding happens before loadBufferFromData takes the lock, so a slow file on a loader thread
    // does not hold up playSound.
    if (!loadPcmData(fullPath, data, format, frequency)) {
        return false;
    }
    return loadBufferFromData(soundId, data.data(), format, static_cast<ALsizei>(data.size()), frequency);
}

bool AXSoundEngine::loadBufferFromData(int soundId, const void* data, ALenum format, ALsizei size, ALsizei frequency)
{
    if (!m_functioning || soundId < 0 || !data || size <= 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    // The table grows by 16 at a time: from 64 slots, soundId 100 takes it to 80, 96 and then 112.
    // resize can move the slots, so the reference below is taken only after the loop.
    while (static_cast<int>(m_buffers.size()) <= soundId) {
        const std::size_t old = m_buffers.size();
        m_buffers.resize(old + kBufferGrowth);
        for (std::size_t i = old; i < m_buffers.size(); ++i) {
            makeBuffer(m_buffers[i]);
        }
    }
    Buffer& buffer = m_buffers[static_cast<std::size_t>(soundId)];
    if (buffer.state == 1) {
        // Detach it from every source first: OpenAL refuses new data for a buffer in use.
        for (Source& source : m_sources) {
            if (source.attachedBuffer == buffer.name) {
                alSourceStop(source.name);
                alSourcei(source.name, AL_BUFFER, 0);
                source.attachedBuffer = 0;
            }
        }
    }
    // Generating a name may have failed when the slot was made, so it is tried again. If it fails
    // once more, alBufferData rejects name 0 and the load returns false.
    if (buffer.name == 0) {
        makeBuffer(buffer);
    }
    alGetError();
    alBufferData(buffer.name, format, data, size, frequency);
    m_lastErrorCode = alGetError();
    // The slot now counts as not loaded and playSound refuses it, but the name is kept for the
    // next attempt.
    if (m_lastErrorCode != AL_NO_ERROR) {
        buffer.state = 2;
        return false;
    }
    buffer.state = 1;
    buffer.format = format;
    buffer.size = size;
    buffer.frequency = frequency;
    return true;
}

// Sources let go of the buffer before it is deleted, since OpenAL keeps a buffer in use. The slot
// then gets a fresh, empty buffer instead of being removed, so other sound ids keep their
// positions. An id in range gives true even if nothing was loaded.
bool AXSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    if (!m_functioning || soundId < 0 || soundId >= static_cast<int>(m_buffers.size())) {
        return false;
    }
    Buffer& buffer = m_buffers[static_cast<std::size_t>(soundId)];
    for (Source& source : m_sources) {
        if (source.attachedBuffer == buffer.name) {
            alSourceStop(source.name);
            alSourcei(source.name, AL_BUFFER, 0);
            source.attachedBuffer = 0;
        }
    }
    alDeleteBuffers(1, &buffer.name);
    makeBuffer(buffer);
    return true;
}

bool AXSoundEngine::bufferLoaded(int soundId) const
{
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    return soundId >= 0 && soundId < static_cast<int>(m_buffers.size()) &&
           m_buffers[static_cast<std::size_t>(soundId)].state == 1;
}

int AXSoundEngine::bufferSizeInBytes(int soundId) const
{
    // bufferLoaded takes the same non-recursive mutex, so calling it with the lock held would
    // deadlock. The table never shrinks, which keeps the index in range between the two locks.
    if (!bufferLoaded(soundId)) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    return static_cast<int>(m_buffers[static_cast<std::size_t>(soundId)].size);
}

int AXSoundEngine::bufferFrequency(int soundId) const
{
    if (!bufferLoaded(soundId)) {
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    return m_buffers[static_cast<std::size_t>(soundId)].frequency;
}

float AXSoundEngine::bufferDurationInSeconds(int soundId) const
{
    if (!bufferLoaded(soundId)) {
        return -1.0f;
    }
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    const Buffer& buffer = m_buffers[static_cast<std::size_t>(soundId)];
    // Channels times bytes per sample, with 1 for 8-bit mono. For example, 176400 bytes of 16-bit
    // stereo at 44100 Hz last 176400 / 44100 / 4 = 1 second.
    int bytesPerFrame = 1;
    switch (buffer.format) {
    case AL_FORMAT_MONO16: bytesPerFrame = 2; break;
    case AL_FORMAT_STEREO8: bytesPerFrame = 2; break;
    case AL_FORMAT_STEREO16: bytesPerFrame = 4; break;
    default: break;
    }
    return static_cast<float>(static_cast<double>(buffer.size) / buffer.frequency / bytesPerFrame);
}

// Searches the group in rotation from startIndex and moves startIndex past the member chosen. With
// 4 members, startIndex 3 and slot 3 locked, slot 0 is taken and startIndex becomes 1. An
// interruptible group gives its first unlocked member even while it plays, so that sound is cut
// off. The result is -1 when no member qualifies; an empty group never enters the loop, so there
// is no modulo by 0.
int AXSoundEngine::pickSource(Group& group)
{
    const int count = static_cast<int>(group.members.size());
    for (int step = 0; step < count; ++step) {
        const int slot = (group.startIndex + step) % count;
        const Member& member = group.members[static_cast<std::size_t>(slot)];
        const int index = member.sourceIndex;
        if (member.locked) {
            continue;
        }
        if (group.nonInterruptible && isPlaying(m_sources[static_cast<std::size_t>(index)].name)) {
            continue;
        }
        group.startIndex = (slot + 1) % count;
        return index;
    }
    return -1;
}

ALuint AXSoundEngine::playSound(int soundId, int groupId, float pitch, float pan, float gain, bool loop)
{
    // bufferLoaded and sourceGroupEnabled also check the ranges, so both ids can be used as
    // indexes below.
    if (!m_enabled || !m_functioning || !bufferLoaded(soundId) || !sourceGroupEnabled(groupId)) {
        return kCannotPlay;
    }
    const int index = pickSource(m_groups[static_cast<std::size_t>(groupId)]);
    if (index < 0) {
        return kNoSource;
    }
    Source& source = m_sources[static_cast<std::size_t>(index)];
    alGetError();
    // An interruptible group can hand out a source that still plays, and OpenAL refuses a new
    // buffer on it until it stops.
    if (isPlaying(source.name)) {
        alSourceStop(source.name);
    }
    {
        // The loaders read the attachments under the load lock.
        std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
        const ALuint bufferName = m_buffers[static_cast<std::size_t>(soundId)].name;
        alSourcei(source.name, AL_BUFFER, static_cast<ALint>(bufferName));
        // Mirrors AL_BUFFER, so that reloading or unloading a buffer can find the sources to stop.
        source.attachedBuffer = bufferName;
    }
    // Stored before applyGain, which reads it from the source.
    source.gain = gain;
    alSourcef(source.name, AL_PITCH, pitch);
    alSourcei(source.name, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    applyGain(source);
    // Pan is the x position. OpenAL positions only mono buffers, so a stereo sound plays unpanned.
    alSource3f(source.name, AL_POSITION, pan, 0.0f, 0.0f);
    alSourcePlay(source.name);
    // Covers all the OpenAL calls since the error was cleared above; if one of them failed, the
    // caller gets no source name.
    m_lastErrorCode = alGetError();
    if (m_lastErrorCode != AL_NO_ERROR) {
        if (!alcGetCurrentContext()) {
            AXNotificationCenter::shared().post(AXNotificationCenter::kBadAlContext);
        }
        return kNoSource;
    }
    return source.name;
}

// A name outside m_sources gives -1, which keeps stopSound, pauseSound and resumeSound away from
// the audio engine's sources in the shared context.
int AXSoundEngine::sourceIndexOf(ALuint sourceId) const
{
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i].name == sourceId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool AXSoundEngine::isPlaying(ALuint sourceId) const
{
    if (sourceIndexOf(sourceId) < 0) {
        return false;
    }
    // Stays stopped if the query fails. A paused source also counts as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void AXSoundEngine::stopSound(ALuint sourceId)
{
    if (sourceIndexOf(sourceId) >= 0) {
        alSourceStop(sourceId);
        checkError();
    }
}

void AXSoundEngine::pauseSound(ALuint sourceId)
{
    if (sourceIndexOf(sourceId) >= 0) {
        alSourcePause(sourceId);
        checkError();
    }
}

void AXSoundEngine::resumeSound(ALuint sourceId)
{
    if (sourceIndexOf(sourceId) < 0) {
        return;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // alSourcePlay restarts a playing source and starts a stopped one from the beginning, so
    // resumeAllSounds relies on this check to continue only what was paused.
    if (state == AL_PAUSED) {
        alSourcePlay(sourceId);
    }
    checkError();
}

// Includes the sources locked by sound source objects, which are in m_sources like the rest.
void AXSoundEngine::stopAllSounds()
{
    for (const Source& source : m_sources) {
        stopSound(source.name);
    }
}

void AXSoundEngine::pauseAllSounds()
{
    for (const Source& source : m_sources) {
        pauseSound(source.name);
    }
}

void AXSoundEngine::resumeAllSounds()
{
    for (const Source& source : m_sources) {
        resumeSound(source.name);
    }
}

// Only the product reaches OpenAL, while Source::gain keeps the requested value: 0.8 at master
// gain 0.5 sets 0.4, and returns to 0.8 when the master goes to 1. Muting loses neither factor.
void AXSoundEngine::applyGain(const Source& source)
{
    alSourcef(source.name, AL_GAIN, m_mute ? 0.0f : source.gain * m_masterGain);
}

void AXSoundEngine::setMasterGain(float gain)
{
    // OpenAL rejects negative gains.
    m_masterGain = std::max(0.0f, gain);
    for (const Source& source : m_sources) {
        applyGain(source);
    }
    checkError();
}

void AXSoundEngine::setMute(bool mute)
{
    m_mute = mute;
    for (const Source& source : m_sources) {
        applyGain(source);
    }
    checkError();
}

// While disabled, playSound refuses, but buffers can still be loaded and soundSourceForSound still
// hands out sources.
void AXSoundEngine::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) {
        stopAllSounds();
    }
}

std::unique_ptr<AXSoundSource> AXSoundEngine::soundSourceForSound(int soundId, int groupId)
{
    if (!m_functioning || groupId < 0 || groupId >= sourceGroupTotal()) {
        return nullptr;
    }
    const int index = pickSource(m_groups[static_cast<std::size_t>(groupId)]);
    if (index < 0) {
        return nullptr;
    }
    // pickSource returned a member of a group, so memberOf finds it. From here on the rotation
    // skips it.
    memberOf(index)->locked = true;
    std::unique_ptr<AXSoundSource> source(new AXSoundSource(this, m_sources[static_cast<std::size_t>(index)].name, index));
    m_soundSources.push_back(source.get());
    // Attaches the buffer through attachBuffer; a sound that is not loaded still gives an object,
    // with no buffer. Pitch, pan, gain and looping stay as the source last had them.
    source->setSoundId(soundId);
    return source;
}

void AXSoundEngine::attachBuffer(int sourceIndex, int soundId)
{
    if (sourceIndex < 0 || sourceIndex >= sourceTotal()) {
        return;
    }
    Source& source = m_sources[static_cast<std::size_t>(sourceIndex)];
    alSourceStop(source.name);
    std::lock_guard<std::mutex> lock(m_bufferLoadMutex);
    // Name 0 detaches the old buffer, so a sound that is not loaded leaves the source empty
    // instead of holding the previous sound.
    ALuint bufferName = 0;
    if (soundId >= 0 && soundId < static_cast<int>(m_buffers.size()) &&
        m_buffers[static_cast<std::size_t>(soundId)].state == 1) {
        bufferName = m_buffers[static_cast<std::size_t>(soundId)].name;
    }
    alSourcei(source.name, AL_BUFFER, static_cast<ALint>(bufferName));
    source.attachedBuffer = bufferName;
    checkError();
}

float AXSoundEngine::sourceGain(int sourceIndex) const
{
    if (sourceIndex < 0 || sourceIndex >= sourceTotal()) {
        return 0.0f;
    }
    // The requested gain, unaffected by master gain and mute.
    return m_sources[static_cast<std::size_t>(sourceIndex)].gain;
}

void AXSoundEngine::setSourceGain(int sourceIndex, float gain)
{
    if (sourceIndex < 0 || sourceIndex >= sourceTotal()) {
        return;
    }
    Source& source = m_sources[static_cast<std::size_t>(sourceIndex)];
    source.gain = std::max(0.0f, gain);
    applyGain(source);
    checkError();
}

// Unlocking does not stop the source; it only lets pickSource choose it again. No member is found
// when the current groups leave the source out.
void AXSoundEngine::soundSourcePreRelease(AXSoundSource* source)
{
    m_soundSources.erase(std::remove(m_soundSources.begin(), m_soundSources.end(), source), m_soundSources.end());
    if (Member* member = memberOf(source->sourceIndex())) {
        member->locked = false;
    }
}

void AXSoundEngine::loadBuffersAsynchronously(const std::vector<AXBufferLoadRequest>& requests)
{
    // Loaders that have ended are joined and dropped.
    for (auto it = m_loaders.begin(); it != m_loaders.end();) {
        if ((*it)->finished()) {
            (*it)->join();
            it = m_loaders.erase(it);
        } else {
            ++it;
        }
    }
    // Paths are resolved in a copy on the main thread, so the loader thread gets full paths and
    // the caller's list stays unchanged.
    std::vector<AXBufferLoadRequest> resolved = requests;
    for (AXBufferLoadRequest& request : resolved) {
        request.filePath = AXUtilities::fullPathFromRelativePath(request.filePath);
    }
    // Reset before the thread starts, or its first steps could be overwritten.
    m_asynchLoadProgress = 0.0f;
    sg::SGScheduler* scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    m_loaders.emplace_back(new AXAsynchBufferLoader(this, std::move(resolved), scheduler));
    m_loaders.back()->start();
}

void AXSoundEngine::addAsynchLoadProgress(float step)
{
    // A failed exchange reloads expected and the sum is taken again, so no step is lost: two
    // loaders adding 0.25 each to 0.5 reach 1 in either order.
    float expected = m_asynchLoadProgress.load();
    while (!m_asynchLoadProgress.compare_exchange_weak(expected, expected + step)) {
    }
}
