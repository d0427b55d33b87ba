#include "platform/media/WaveFile.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/rtl/Streams.h"

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw EInvalidWave("Invalid wave data: " + why);
}

bool IsRiffWave(const uint8_t* p) {
  return std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVE", 4) == 0;
}

// A wave image in memory, read through the same stream interface as a file.
class TImageStream final : public TStream {
 public:
  TImageStream(const uint8_t* Image, size_t Size) : FImage(Image), FSize(static_cast<int64_t>(Size)) {}

  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t n = std::clamp<int64_t>(FSize - FPosition, 0, std::max<int64_t>(Count, 0));
    if (n > 0) std::memcpy(Buffer, FImage + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t target = SeekTarget(FPosition, Offset, Origin);
    if (target < 0) return -1;
    FPosition = target;
    return FPosition;
  }
  [[nodiscard]] int64_t Size() override { return FSize; }

 private:
  const uint8_t* FImage;
  int64_t FSize;
  int64_t FPosition = 0;
};

// The decoder reads its input through these, so files and images in memory decode alike.
TStream& StreamOf(void* Input) {
  return *static_cast<TStream*>(Input);
}
SF_VIRTUAL_IO StreamIO() {
  SF_VIRTUAL_IO io{};
  io.get_filelen = [](void* s) -> sf_count_t { return StreamOf(s).Size(); };
  io.seek = [](sf_count_t Offset, int Whence, void* s) -> sf_count_t {
    const TSeekOrigin origin =
        Whence == SEEK_SET ? soFromBeginning : (Whence == SEEK_CUR ? soFromCurrent : soFromEnd);
    return StreamOf(s).Seek(Offset, origin);
  };
  io.read = [](void* Buffer, sf_count_t Count, void* s) -> sf_count_t {
    return std::max<int64_t>(StreamOf(s).Read(Buffer, Count), 0);
  };
  io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
  io.tell = [](void* s) -> sf_count_t { return StreamOf(s).Position(); };
  return io;
}

struct TCloseSound {
  void operator()(SNDFILE* File) const { sf_close(File); }
};
using TSoundFile = std::unique_ptr<SNDFILE, TCloseSound>;

// How much of each channel goes to the left and to the right output.
struct TWeight {
  float Left, Right;
};

// The speakers of a wave file that names none, in the order the format assigns them.
constexpr std::array<int, 8> kDefaultSpeakers = {SF_CHANNEL_MAP_FRONT_LEFT,
                                                 SF_CHANNEL_MAP_FRONT_RIGHT,
                                                 SF_CHANNEL_MAP_FRONT_CENTER,
                                                 SF_CHANNEL_MAP_LFE,
                                                 SF_CHANNEL_MAP_REAR_LEFT,
                                                 SF_CHANNEL_MAP_REAR_RIGHT,
                                                 SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
                                                 SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER};

TWeight WeightOf(int Speaker) {
  switch (Speaker) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
      return {1, 0};
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
      return {0, 1};
    default:  // centres, the bass channel and anything without a side
      return {0.70710678f, 0.70710678f};
  }
}

// The mix of more than two channels into stereo: each speaker to its side, a centre to both, scaled
// so that the same signal on every channel comes out as it went in (and so never clips).
std::vector<TWeight> StereoMix(SNDFILE* File, int Channels) {
  std::vector<int> speakers(static_cast<size_t>(Channels));
  if (!sf_command(File, SFC_GET_CHANNEL_MAP_INFO, speakers.data(),
                  static_cast<int>(speakers.size() * sizeof(int))))
    std::copy_n(kDefaultSpeakers.begin(), Channels, speakers.begin());
  std::vector<TWeight> weights;
  float left = 0, right = 0;
  for (const int speaker : speakers) {
    weights.push_back(WeightOf(speaker));
    left += weights.back().Left;
    right += weights.back().Right;
  }
  const float scale = 1 / std::max(left, right);
  for (TWeight& w : weights)
    w = {w.Left * scale, w.Right * scale};
  return weights;
}

// A sample of the decoder's range (-1 to 1) as a 16-bit sample, clipped; a sample that is no number is
// silence.
int16_t ToSample(float Value) {
  if (std::isnan(Value)) return 0;
  const float scaled = std::clamp(Value * 32768.f, -32768.f, 32767.f);
  return static_cast<int16_t>(scaled + (scaled < 0 ? -0.5f : 0.5f));  // rounded half away from zero
}

// Turns N frames of Channels samples into 16-bit frames of one or two channels, mixing more down to
// two.
void Convert(const float* From, size_t N, int Channels, const std::vector<TWeight>& Mix, int16_t* To) {
  if (Mix.empty()) {
    std::transform(From, From + N * static_cast<size_t>(Channels), To, ToSample);
    return;
  }
  for (size_t f = 0; f < N; ++f, From += Channels) {
    float left = 0, right = 0;
    for (size_t c = 0; c < Mix.size(); ++c) {
      left += From[c] * Mix[c].Left;
      right += From[c] * Mix[c].Right;
    }
    *To++ = ToSample(left);
    *To++ = ToSample(right);
  }
}

// Decodes the frames of an open sound block by block. Refuses a sound that would hold more than
// MaxWaveSoundSize bytes.
void DecodeSamples(SNDFILE* File, int Channels, TWaveSound& Sound) {
  static_assert(std::endian::native == std::endian::little, "samples are kept little-endian");
  constexpr size_t kFrames = 4096;
  std::vector<float> block(kFrames * static_cast<size_t>(Channels));
  std::vector<int16_t> samples(kFrames * Sound.Channels);
  const std::vector<TWeight> mix = Channels > 2 ? StereoMix(File, Channels) : std::vector<TWeight>{};
  sf_count_t n;
  while ((n = sf_readf_float(File, block.data(), kFrames)) > 0) {
    const size_t bytes = static_cast<size_t>(n) * Sound.BlockAlign();
    if (Sound.Data.size() + bytes > MaxWaveSoundSize) Refuse("sound too long");
    Convert(block.data(), static_cast<size_t>(n), Channels, mix, samples.data());
    const auto* from = reinterpret_cast<const uint8_t*>(samples.data());
    Sound.Data.insert(Sound.Data.end(), from, from + bytes);
  }
  if (sf_error(File) != SF_ERR_NO_ERROR) Refuse(sf_strerror(File));
}

TWaveSound Decode(TStream& Input) {
  const int64_t size = Input.Size();
  if (size < 0 || static_cast<uint64_t>(size) > MaxWaveFileSize) Refuse("file too large");
  uint8_t header[12];
  if (size < 12 || Input.Read(header, 12) != 12 || !IsRiffWave(header)) Refuse("not a RIFF/WAVE image");
  Input.SetPosition(0);
  SF_VIRTUAL_IO io = StreamIO();
  SF_INFO info{};
  const TSoundFile file(sf_open_virtual(&io, SFM_READ, &info, &Input));
  if (!file) Refuse(sf_strerror(nullptr));
  if (info.channels < 1 || info.channels > 8) Refuse("unsupported channel count");
  if (info.samplerate < 1 || info.samplerate > 768000) Refuse("unsupported sample rate");
  TWaveSound sound;
  sound.Channels = static_cast<uint16_t>(std::min(info.channels, 2));
  sound.SamplesPerSec = static_cast<uint32_t>(info.samplerate);
  const uint64_t frames = static_cast<uint64_t>(std::max<sf_count_t>(info.frames, 0));
  if (frames > MaxWaveSoundSize / sound.BlockAlign()) Refuse("sound too long");
  // The header's frame count is a claim until the samples are read: take no more room ahead than the
  // input's size makes likely.
  sound.Data.reserve(std::min(frames * sound.BlockAlign(), static_cast<uint64_t>(size) * 4));
  DecodeSamples(file.get(), info.channels, sound);
  return sound;
}

}  // namespace

std::chrono::milliseconds TWaveSound::Duration() const {
  if (SamplesPerSec == 0) return std::chrono::milliseconds(0);
  return std::chrono::milliseconds((FrameCount() * 1000 + SamplesPerSec - 1) / SamplesPerSec);
}

size_t WaveImageSize(const void* Image) {
  const auto* p = static_cast<const uint8_t*>(Image);
  if (!p || !IsRiffWave(p)) return 0;
  return size_t{p[4]} + (size_t{p[5]} << 8) + (size_t{p[6]} << 16) + (size_t{p[7]} << 24) + 8;
}

TWaveSound ReadWave(const void* Image, size_t Size) {
  if (!Image) Refuse("not a RIFF/WAVE image");
  TImageStream input(static_cast<const uint8_t*>(Image), Size);
  return Decode(input);
}

TWaveSound LoadWaveFile(const std::string& FileName) {
  // A regular file only, opened without waiting: a FIFO or device is refused like a missing file.
  TFileStream input(FileName, fmOpenRead);
  if (input.Size() < 0) throw EFOpenError("Datei " + FileName + " kann nicht geöffnet werden");
  return Decode(input);
}
