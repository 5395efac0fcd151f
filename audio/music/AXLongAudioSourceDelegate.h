#pragma once

class AXLongAudioSource;

// Told by a long audio source when its file played out or a new file was loaded; both optional.
class AXLongAudioSourceDelegate {
public:
    virtual ~AXLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(AXLongAudioSource* source) { (void)source; }
    virtual void cdAudioSourceFileDidChange(AXLongAudioSource* source) { (void)source; }
};
