// The sound device behind the playback window: 8-bit mono PCM played
// synchronously. The setting CE_AUDIO chooses the backend: "alsa" (default;
// falls back to "null" with one warning when no card opens), "null", or
// "log:FILE", which appends one line per open, buffer, pause, restart and
// volume change so that tests can check what was heard.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talk::wavedev {

enum Result { kOk = 0, kBadDeviceId = 2, kAllocated = 4, kNoMemory = 7, kBadFormat = 32, kError = 1 };

int DeviceCount();
// Opens the device for 8-bit mono at `rate` samples a second.
int Open(unsigned rate, bool withCallback);
// Plays the bytes and returns when they have been played (or on error).
int Play(const uint8_t* data, size_t count);
void Pause();
void Restart();
void Reset();
void Close();
bool IsOpen();
int SetVolume(uint32_t value);

}  // namespace talk::wavedev
