#pragma once

// The channel a sound is made on: 0 interface sounds, music and the jump; 1 game-world sounds, paused,
// resumed and stopped with the game scene; 2 the character's death. Bulk operations given 0 act on
// every channel.
enum KXSoundChannel {
    kKXSoundChannelInterface = 0,
    kKXSoundChannelGame = 1,
    kKXSoundChannelDeath = 2,
};
