// Decoding of RIFF/WAVE sound images into the one sample format the sound outputs play: signed 16-bit
// samples, mono or stereo, at the file's own rate.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

// Raised for an image that is not a playable wave: not RIFF/WAVE, a header no decoder reads, a sample
// format that no decoder knows, more than eight channels, or a sound beyond the bounds below.
PELLORAN_EXCEPTION(EInvalidWave, Exception)

// A decoded sound: 16-bit signed little-endian samples, channels interleaved. A file of more than two
// channels is mixed down to stereo.
struct TWaveSound {
  static constexpr uint16_t BitsPerSample = 16;
  uint16_t Channels = 0;  // 1 or 2
  uint32_t SamplesPerSec = 0;
  std::vector<uint8_t> Data;

  [[nodiscard]] uint32_t BlockAlign() const { return Channels * (BitsPerSample / 8u); }
  [[nodiscard]] uint64_t FrameCount() const { return BlockAlign() ? Data.size() / BlockAlign() : 0; }
  // Playing time, rounded up to whole milliseconds.
  [[nodiscard]] std::chrono::milliseconds Duration() const;
};

// Decodes a complete wave image of Size bytes: PCM of 8 to 32 bits, 32- and 64-bit float, µ-law, A-law,
// IMA and MS ADPCM and whatever else the wave decoder reads, plain or extensible, 1 to 8 channels, any
// rate up to 768 kHz. Raises EInvalidWave for anything it cannot play.
[[nodiscard]] TWaveSound ReadWave(const void* Image, size_t Size);

// The extent of a wave image in memory as its RIFF header gives it (header included), or 0 when the
// first twelve bytes are not a RIFF/WAVE header.
[[nodiscard]] size_t WaveImageSize(const void* Image);

// The largest wave file or image that is read; a larger one is refused unread.
inline constexpr uint64_t MaxWaveFileSize = uint64_t{1} << 30;
// The most bytes a decoded sound holds; a sound that would decode to more is refused.
inline constexpr uint64_t MaxWaveSoundSize = uint64_t{1} << 30;

// Reads a wave file; raises EInvalidWave for bad content and EFOpenError when it cannot be read.
[[nodiscard]] TWaveSound LoadWaveFile(const std::string& FileName);
