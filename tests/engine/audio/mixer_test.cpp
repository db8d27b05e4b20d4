/*
 * Checks what the Mixer lets the game hear and what it records. Commands such as Play, Stop and
 * the volume setters are given first, then frames are mixed, by a NullAudioDevice or by calling
 * Mix directly, and the interleaved stereo output is compared with sums worked out by hand. The
 * trace gives the second view: a voice's start and stop, with the frame and the reason. Later
 * cases split the output into blocks, send commands from a second thread and play clips whose
 * samples are made only when needed.
 */
#include "engine/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "audio_test_clips.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/util/log.hpp"

namespace heelwell::engine {
namespace {

using testing::At;
using testing::ConstantClip;
using testing::RampClip;
using Kind = MixerEvent::Kind;
using Reason = MixerEvent::Reason;

// Couples a mixer to a headless device. The device is declared after the mixer, so it is destroyed
// first, while the mixer it was started with still exists.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { device.Start(mixer); }
  // Returns a copy, so a test may advance again and still hold the earlier output.
  std::vector<float> Advance(int frames) {
    const auto out = device.Advance(frames);
    return {out.begin(), out.end()};
  }
  // Picks one voice's events out of the shared trace in the order they were recorded; a finished
  // voice has two, its start and its stop.
  std::vector<MixerEvent> EventsOf(VoiceId voice) const {
    std::vector<MixerEvent> events;
    for (const MixerEvent& event : mixer.Trace())
      if (event.voice == voice) events.push_back(event);
    return events;
  }

  Mixer mixer;
  NullAudioDevice device;
};

TEST_F(MixerTest, OneShotsOnOneSourceOverlapAndEachEndsOnItsOwn) {
  const auto shortClip = ConstantClip("tap", 0.1f, 100);
  const auto longClip = ConstantClip("pop", 0.25f, 300);
  const VoiceId first = mixer.Play(shortClip.get(), 1.0f, false, 7);
  const VoiceId second = mixer.Play(longClip.get(), 1.0f, false, 7);
  const VoiceId third = mixer.Play(shortClip.get(), 1.0f, false, 7);  // the same clip twice

  const auto out = Advance(400);
  // All three voices sound at first: 0.1 + 0.25 + 0.1. After frame 99 both taps are over and only
  // the 0.25 of the longer clip is left, up to frame 299.
  EXPECT_FLOAT_EQ(At(out, 0, 0), 0.45f);
  EXPECT_FLOAT_EQ(At(out, 99, 1), 0.45f);
  EXPECT_FLOAT_EQ(At(out, 100, 0), 0.25f);
  EXPECT_FLOAT_EQ(At(out, 299, 1), 0.25f);
  EXPECT_FLOAT_EQ(At(out, 300, 0), 0.0f);

  for (auto [voice, clip, endFrame] :
       {std::tuple{first, "tap", 100}, std::tuple{second, "pop", 300},
        std::tuple{third, "tap", 100}}) {
    const auto events = EventsOf(voice);
    ASSERT_EQ(events.size(), 2u) << clip;
    EXPECT_EQ(events[0].kind, Kind::Started);
    EXPECT_EQ(events[0].clip, clip);
    EXPECT_EQ(events[0].source, 7u);
    EXPECT_EQ(events[1].kind, Kind::Stopped);
    EXPECT_EQ(events[1].reason, Reason::Ended);
    // The stop is dated with the first frame on which the voice is no longer heard: a clip of 100
    // frames started at frame 0 stops at frame 100.
    EXPECT_EQ(events[1].frame, static_cast<uint64_t>(endFrame));
    EXPECT_FALSE(mixer.IsPlaying(voice));
  }
}

TEST_F(MixerTest, StopSourceSilencesItsOwnClipAndOneShotsButNoOtherSource) {
  const auto music = ConstantClip("music", 0.1f, 50);
  const auto effect = ConstantClip("drill", 0.2f, 10000);
  const auto other = ConstantClip("alert", 0.05f, 10000);
  const VoiceId loop = mixer.Play(music.get(), 1.0f, true, 1);
  const VoiceId shotA = mixer.Play(effect.get(), 1.0f, false, 1);
  const VoiceId shotB = mixer.Play(effect.get(), 1.0f, false, 1);
  const VoiceId elsewhere = mixer.Play(other.get(), 1.0f, false, 2);
  // 0.1 + 0.2 + 0.2 + 0.05. The music is only 50 frames long, so at frame 63 it is already in its
  // second pass.
  EXPECT_FLOAT_EQ(At(Advance(64), 63), 0.55f);

  mixer.StopSource(1);
  // The game sees it at once, before the audio thread has run.
  EXPECT_FALSE(mixer.IsSourcePlaying(1));
  EXPECT_FALSE(mixer.IsPlaying(loop));
  EXPECT_TRUE(mixer.IsPlaying(elsewhere));

  // From the very next frame only the other source's 0.05 is left, with no tail of the stopped
  // voices.
  const auto out = Advance(256);
  for (int frame = 0; frame < 256; ++frame) ASSERT_FLOAT_EQ(At(out, frame), 0.05f) << frame;
  for (VoiceId voice : {loop, shotA, shotB}) {
    const auto events = EventsOf(voice);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].reason, Reason::SourceStopped);
    // The stop takes effect where the next mix begins, after the 64 frames already heard.
    EXPECT_EQ(events[1].frame, 64u);
  }
  EXPECT_EQ(EventsOf(elsewhere).size(), 1u);
}

TEST_F(MixerTest, StopEndsOneVoiceOnly) {
  const auto clip = ConstantClip("shower", 0.1f, 10000);
  const VoiceId kept = mixer.Play(clip.get(), 1.0f, false, 3);
  const VoiceId stopped = mixer.Play(clip.get(), 1.0f, false, 3);
  Advance(10);
  mixer.Stop(stopped);
  mixer.Stop(stopped);  // twice is harmless
  EXPECT_FLOAT_EQ(At(Advance(10), 0), 0.1f);
  EXPECT_TRUE(mixer.IsPlaying(kept));
  // Still two events, a start and one stop: the second Stop adds nothing to the trace.
  ASSERT_EQ(EventsOf(stopped).size(), 2u);
  EXPECT_EQ(EventsOf(stopped)[1].reason, Reason::Stopped);
}

TEST_F(MixerTest, VoiceVolumeChangesThatVoiceOnly) {
  const auto clip = ConstantClip("shower", 0.1f, 10000);
  const VoiceId quieter = mixer.Play(clip.get(), 1.0f, false, 3);
  mixer.Play(clip.get(), 1.0f, false, 3);
  Advance(10);
  // Both voices share clip and source, so only the voice id can tell them apart: 0.1 × 0.5 + 0.1 =
  // 0.15 once the glide is over.
  mixer.SetVoiceVolume(quieter, 0.5f);
  EXPECT_FLOAT_EQ(At(Advance(Mixer::kGlideFrames + 1), Mixer::kGlideFrames), 0.15f);
}

// The level heard once any volume glide has settled: master × source × voice.
TEST_F(MixerTest, MasterSourceAndVoiceVolumesMultiply) {
  struct Case {
    float master, source, voice, heard;
  };
  // The clip's level is 0.5, so the fourth case is 0.5 × 0.5 × 0.5 × 0.8 = 0.1. A volume above 1
  // counts as 1, and a negative one or one that is not a number counts as 0.
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 0.5f},  {0.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f},
      {0.5f, 0.5f, 0.8f, 0.1f},  {1.0f, 0.2f, 1.0f, 0.1f}, {2.0f, 1.0f, 1.0f, 0.5f},
      {-1.0f, 1.0f, 1.0f, 0.0f}, {NAN, 1.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Mixer local;
    NullAudioDevice localDevice;
    localDevice.Start(local);
    // Longer than the stretch measured, so the last sample read is never silent merely because the
    // clip has ended.
    const auto clip = ConstantClip("c", 0.5f, 2 * Mixer::kGlideFrames + 100);
    // The volumes are set before Play, so the sound has nothing to glide from and its first sample
    // is already at the final level.
    local.SetMasterVolume(c.master);
    local.SetSourceVolume(4, c.source);
    local.Play(clip.get(), c.voice, false, 4);
    const auto out = localDevice.Advance(Mixer::kGlideFrames + 10);
    const float last = At(out, Mixer::kGlideFrames + 9);
    EXPECT_NEAR(last, c.heard, 1e-6f) << c.master << " " << c.source << " " << c.voice;
    EXPECT_FLOAT_EQ(At(out, 0), last) << "a new sound starts at its volume";
  }
}

TEST_F(MixerTest, GroupGainsScaleOnlyTheirOwnSourcesOnTopOfTheMaster) {
  // Source 1 is the music, source 2 an effect (sources are effects unless put in the music group).
  struct Case {
    float master, music, effects, heardMusic, heardEffect;
  };
  // Music plays at 0.4 and the effect at 0.2. In the fourth case each is multiplied by 0.5 for the
  // master and 0.5 for its group, giving 0.1 and 0.05. Gains are limited to 0 to 1 like volumes: 2
  // counts as 1, while -1 and not-a-number silence their own group and leave the other alone.
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 0.4f, 0.2f}, {1.0f, 0.25f, 1.0f, 0.1f, 0.2f},
      {1.0f, 1.0f, 0.5f, 0.4f, 0.1f}, {0.5f, 0.5f, 0.5f, 0.1f, 0.05f},
      {0.0f, 1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, -1.0f, 0.4f, 0.0f},
      {1.0f, NAN, 1.0f, 0.0f, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.master << " " << c.music << " " << c.effects);
    Mixer local;
    NullAudioDevice localDevice;
    localDevice.Start(local);
    const auto music = ConstantClip("music", 0.4f, 2 * Mixer::kGlideFrames + 100);
    const auto tap = ConstantClip("tap", 0.2f, 2 * Mixer::kGlideFrames + 100);
    local.SetSourceGroup(1, SoundGroup::Music);
    local.SetMasterVolume(c.master);
    local.SetGroupGain(SoundGroup::Music, c.music);
    local.SetGroupGain(SoundGroup::Effects, c.effects);
    const VoiceId musicVoice = local.Play(music.get(), 1.0f, true, 1);
    const auto musicOut = localDevice.Advance(Mixer::kGlideFrames + 10);
    EXPECT_NEAR(At(musicOut, Mixer::kGlideFrames + 9), c.heardMusic, 1e-6f);
    EXPECT_FLOAT_EQ(At(musicOut, 0), At(musicOut, Mixer::kGlideFrames + 9))
        << "a new sound starts at its group's volume";
    // The music has to be gone before the effect is measured, or the two would be summed. Source 2
    // is never given a group, so this also tests the default.
    local.Stop(musicVoice);
    local.Play(tap.get(), 1.0f, false, 2);
    const auto tapOut = localDevice.Advance(Mixer::kGlideFrames + 10);
    EXPECT_NEAR(At(tapOut, Mixer::kGlideFrames + 9), c.heardEffect, 1e-6f);
  }
}

TEST_F(MixerTest, ASourceMovedIntoTheMusicGroupTakesItsPlayingVoicesAlongAndGlides) {
  const auto music = ConstantClip("music", 0.5f, 100000);
  // Has no effect on source 3 yet, which is still among the effects and is heard at the full 0.5.
  mixer.SetGroupGain(SoundGroup::Music, 0.2f);
  mixer.Play(music.get(), 1.0f, true, 3);
  Advance(Mixer::kGlideFrames);
  EXPECT_EQ(mixer.SourceGroup(3), SoundGroup::Effects);
  mixer.SetSourceGroup(3, SoundGroup::Music);
  EXPECT_EQ(mixer.SourceGroup(3), SoundGroup::Music);
  // In the music group the level falls from 0.5 to 0.5 × 0.2 = 0.1, though the voice was started
  // before the move.
  const auto out = Advance(2 * Mixer::kGlideFrames);
  EXPECT_GT(At(out, 0), 0.1f) << "no jump: the change glides";
  EXPECT_NEAR(At(out, 2 * Mixer::kGlideFrames - 1), 0.1f, 1e-6f);

  mixer.SetGroupGain(SoundGroup::Music, 1.0f);
  const auto louder = Advance(2 * Mixer::kGlideFrames);
  EXPECT_LT(At(louder, 0), 0.5f) << "a group's new gain glides too";
  EXPECT_NEAR(At(louder, 2 * Mixer::kGlideFrames - 1), 0.5f, 1e-6f);

  mixer.ForgetSource(3);
  EXPECT_EQ(mixer.SourceGroup(3), SoundGroup::Effects) << "a forgotten source's group goes with it";
}

TEST_F(MixerTest, MasterVolumeZeroSilencesEverySourceMusicIncluded) {
  const auto music = ConstantClip("music", 0.3f, 1000);
  const auto tap = ConstantClip("buttonTap", 0.4f, 200);
  mixer.SetMasterVolume(0.0f);
  mixer.Play(music.get(), 1.0f, true, 1);
  mixer.Play(tap.get(), 1.0f, false, 2);
  const auto out = Advance(4000);
  // Exact zeros from the first frame on: the master was turned down before Play, so there is no
  // glide to hear.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
  // Muted voices still move forward: the 200-frame tap has ended within the 4000 frames, and only
  // the looping music is left.
  EXPECT_EQ(mixer.PlayingVoiceCount(), 1) << "the music plays on, unheard";
}

TEST_F(MixerTest, VolumeChangesGlideInsteadOfJumping) {
  const auto music = ConstantClip("music", 0.5f, 100000);
  mixer.Play(music.get(), 1.0f, true, 1);
  Advance(100);
  mixer.SetMasterVolume(0.0f);
  const auto out = Advance(Mixer::kGlideFrames + 50);
  // The fall from 0.5 to 0 is spread evenly over kGlideFrames, so each frame must be lower than
  // the one before by about 0.5 / kGlideFrames; the one per cent of slack is for rounding. The
  // first frame after the change is already lower.
  float previous = 0.5f;
  for (int frame = 0; frame < Mixer::kGlideFrames; ++frame) {
    const float sample = At(out, frame);
    ASSERT_LT(sample, previous) << frame;
    ASSERT_LT(previous - sample, 0.5f / Mixer::kGlideFrames * 1.01f) << frame;
    previous = sample;
  }
  // Starts at the glide's last frame, which must be exactly 0 and not a small remainder.
  for (int frame = Mixer::kGlideFrames - 1; frame < Mixer::kGlideFrames + 50; ++frame)
    ASSERT_EQ(At(out, frame), 0.0f) << frame;
}

TEST_F(MixerTest, LoopingVoiceRepeatsUntilStopped) {
  const auto clip = RampClip("drill", 0.01f, 7);
  const VoiceId voice = mixer.Play(clip.get(), 1.0f, true, 1);
  // Twenty whole passes and three samples more. Frame 6 holds 0.07 and frame 7 is back at 0.01, so
  // a sample lost or doubled at the seam would shift the rest.
  const auto out = Advance(7 * 20 + 3);
  for (int frame = 0; frame < 7 * 20 + 3; ++frame)
    ASSERT_FLOAT_EQ(At(out, frame, 1), 0.01f * static_cast<float>(frame % 7 + 1)) << frame;
  EXPECT_TRUE(mixer.IsPlaying(voice));
  // Starting over is not recorded: a looping voice has its start event and nothing else until it
  // is stopped.
  EXPECT_EQ(EventsOf(voice).size(), 1u);
  mixer.Stop(voice);
  const auto after = Advance(10);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));
}

TEST_F(MixerTest, ClippingProtectionKeepsEveryMixInsideFullScale) {
  struct Case {
    int voices;
    float value;
  };
  for (const Case c : {Case{1, 0.5f}, Case{1, 0.8f}, Case{2, 0.5f}, Case{8, 0.9f}, Case{8, -0.9f},
                       Case{64, 1.0f}}) {
    Mixer local;
    NullAudioDevice localDevice;
    localDevice.Start(local);
    const auto clip = ConstantClip("c", c.value, 64);
    for (int i = 0; i < c.voices; ++i) local.Play(clip.get(), 1.0f, false, 1);
    // The plain sum the voices would reach without protection, such as 8 × 0.9 = 7.2, far beyond
    // full scale.
    const float sum = c.value * static_cast<float>(c.voices);
    const float out = At(localDevice.Advance(64), 10);
    EXPECT_LE(std::fabs(out), 1.0f) << sum;
    if (std::fabs(sum) <= Mixer::kSoftClipKnee) {
      // Up to the knee the output has to equal the sum exactly; beyond it the output is pressed
      // down, but stays above the knee and keeps its sign.
      EXPECT_EQ(out, sum) << "quiet mixes pass untouched";
    } else {
      EXPECT_GT(std::fabs(out), Mixer::kSoftClipKnee) << sum;
      EXPECT_LT(std::fabs(out), std::fabs(sum)) << sum;
      EXPECT_EQ(std::signbit(out), std::signbit(sum)) << "never wraps round";
    }
  }
}

TEST_F(MixerTest, SoftClipGrowsWithTheInputSoLoudMixesStayOrdered) {
  const auto clip = ConstantClip("c", 0.1f, 64);
  float previous = 0.0f;
  for (int voices = 1; voices <= 30; ++voices) {
    // A new mixer for each count, so the sum is just the number of voices times 0.1, from 0.1 up
    // to 3.
    Mixer local;
    NullAudioDevice localDevice;
    localDevice.Start(local);
    for (int i = 0; i < voices; ++i) local.Play(clip.get(), 1.0f, false, 1);
    const float out = At(localDevice.Advance(8), 0);
    // Equal neighbours are allowed, since close to full scale two sums may round to the same
    // output.
    EXPECT_GE(out, previous) << voices;
    EXPECT_LE(out, 1.0f);
    previous = out;
  }
}

TEST_F(MixerTest, StereoClipsKeepTheirSidesAndMonoClipsFeedBoth) {
  // Two interleaved frames: left 0.1 and right -0.2, then left 0.3 and right -0.4. The mono clip
  // adds 0.05 to both sides, which gives 0.15 and -0.15, then 0.35 and -0.35.
  AudioClip stereo("music", 2, {0.1f, -0.2f, 0.3f, -0.4f});
  const auto mono = ConstantClip("tap", 0.05f, 2);
  mixer.Play(&stereo, 1.0f, false, 1);
  mixer.Play(mono.get(), 1.0f, false, 2);
  const auto out = Advance(3);
  EXPECT_FLOAT_EQ(At(out, 0, 0), 0.15f);
  EXPECT_FLOAT_EQ(At(out, 0, 1), -0.15f);
  EXPECT_FLOAT_EQ(At(out, 1, 0), 0.35f);
  EXPECT_FLOAT_EQ(At(out, 1, 1), -0.35f);
  EXPECT_EQ(At(out, 2, 0), 0.0f);
}

TEST_F(MixerTest, PlayingIsTrueFromPlayUntilTheClipHasBeenHeardToItsEnd) {
  const auto clip = ConstantClip("pop", 0.1f, 1000);
  const VoiceId voice = mixer.Play(clip.get(), 1.0f, false, 1);
  EXPECT_TRUE(mixer.IsPlaying(voice));
  EXPECT_TRUE(mixer.IsSourcePlaying(1));
  Advance(999);
  // One frame is still to come, so the voice counts as playing; mixing the thousandth frame ends
  // it, with no further call needed.
  EXPECT_TRUE(mixer.IsPlaying(voice));
  Advance(1);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_FALSE(mixer.IsSourcePlaying(1));
}

TEST_F(MixerTest, NothingToPlayGivesNoVoice) {
  AudioClip empty("empty", 1, {});
  EXPECT_EQ(mixer.Play(nullptr, 1.0f, false, 1), kNoVoice);
  // Asked to loop on purpose: a clip without frames has nothing to repeat, so it gets no voice,
  // and the trace stays empty.
  EXPECT_EQ(mixer.Play(&empty, 1.0f, true, 1), kNoVoice);
  EXPECT_FALSE(mixer.IsSourcePlaying(1));
  Advance(10);
  EXPECT_TRUE(mixer.Trace().empty());
}

TEST_F(MixerTest, ANewSoundBeyondTheVoiceLimitReplacesTheOldestOneShot) {
  const auto music = ConstantClip("music", 0.0f, 100);
  const auto tap = ConstantClip("tap", 0.0f, 10000);
  const VoiceId loop = mixer.Play(music.get(), 1.0f, true, 1);
  std::vector<VoiceId> shots;
  // With the music this is one voice more than the limit. The music is the oldest of them, but it
  // loops, so the first tap has to make room.
  for (int i = 0; i < Mixer::kMaxVoices; ++i)
    shots.push_back(mixer.Play(tap.get(), 1.0f, false, 2));
  // Far less than a tap's 10000 frames, so a tap that has stopped was replaced and did not run
  // out.
  Advance(10);
  EXPECT_TRUE(mixer.IsPlaying(loop)) << "the music is never the one to go";
  EXPECT_FALSE(mixer.IsPlaying(shots[0]));
  EXPECT_TRUE(mixer.IsPlaying(shots[1]));
  EXPECT_EQ(mixer.PlayingVoiceCount(), Mixer::kMaxVoices);
  ASSERT_EQ(EventsOf(shots[0]).size(), 2u);
  EXPECT_EQ(EventsOf(shots[0])[1].reason, Reason::Stolen);
}

// Sound cards hand out blocks of any size; what is heard must not depend on it.
TEST(MixerBlocksTest, OutputDoesNotDependOnHowItIsSplitIntoBlocks) {
  const auto music = RampClip("music", 0.001f, 333);
  const auto pop = ConstantClip("pop", 0.3f, 777);
  auto run = [&](int block) {
    Mixer mixer;
    // Room for 3000 stereo frames, two floats each, which is why the write position below moves by
    // twice the frame number.
    std::vector<float> out(2 * 3000);
    // Mixes the frames from `from` up to but not including `to`; the last block is cut short where
    // the size does not divide the range. With blocks of 37 the first thousand frames are 27 full
    // blocks and one of a single frame.
    auto mix = [&](int from, int to) {
      for (int at = from; at < to; at += block)
        mixer.Mix(out.data() + 2 * at, std::min(block, to - at));
    };
    mixer.Play(music.get(), 0.9f, true, 1);
    mixer.Play(pop.get(), 1.0f, false, 2);
    // Stops at frame 1000 for each block size, so the volume changes below land on the same frame
    // in each run.
    mix(0, 1000);
    mixer.SetSourceVolume(1, 0.3f);  // a glide that spans blocks
    mixer.SetMasterVolume(0.7f);
    mix(1000, 3000);
    return out;
  };
  const auto whole = run(3000);
  // Compared exactly, so even a rounding difference in a glide that crosses block borders would
  // fail.
  for (int block : {1, 37, 256, 512, 1024}) EXPECT_EQ(run(block), whole) << block;
}

// The game's thread plays and stops sounds while the audio thread mixes; every voice must come out
// with one start and one stop, and nothing may be left sounding.
TEST(MixerThreadsTest, CommandsFromAnotherThreadWhileMixing) {
  constexpr int kPlays = 3000;
  // Room in the trace for four events per play, where two are expected, so no event is pushed out
  // before it is checked.
  Mixer mixer(4 * kPlays);
  const auto shortClip = ConstantClip("tap", 0.01f, 300);
  const auto longClip = ConstantClip("drill", 0.01f, 5000);
  std::atomic<bool> done{false};
  std::thread game([&] {
    std::vector<VoiceId> voices;
    for (int i = 0; i < kPlays; ++i) {
      const auto source = static_cast<SourceId>(1 + i % 5);
      const bool loop = i % 7 == 0;
      voices.push_back(mixer.Play(i % 2 ? shortClip.get() : longClip.get(), 0.5f, loop, source));
      mixer.SetSourceVolume(source, static_cast<float>(i % 10) / 10.0f);
      // Goes for a voice from the middle of the list, which may have ended or been stopped long
      // ago; stopping it again must do no harm.
      if (i % 3 == 0) mixer.Stop(voices[static_cast<size_t>(i / 2)]);
      if (i % 97 == 0) mixer.StopSource(source);
      if (i % 11 == 0) mixer.SetMasterVolume(static_cast<float>(i % 4) / 3.0f);
      (void)mixer.IsPlaying(voices.back());
    }
    // Covers the five sources used above. Without it the looping voices would play on and never
    // get their stop event. `done` is set only afterwards.
    for (SourceId source = 1; source <= 5; ++source) mixer.StopSource(source);
    done = true;
  });
  std::vector<float> block(2 * 64);
  while (!done) mixer.Mix(block.data(), 64);
  game.join();
  // The mixing loop may have left before it saw the last commands, so one more mix after the join
  // carries them out.
  mixer.Mix(block.data(), 64);

  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float s) { return s == 0.0f; }));
  EXPECT_EQ(mixer.PlayingVoiceCount(), 0);
  std::map<VoiceId, std::vector<Kind>> byVoice;
  for (const MixerEvent& event : mixer.Trace()) byVoice[event.voice].push_back(event.kind);
  // One entry per play: even a voice started and stopped between two mixes must appear in the
  // trace.
  EXPECT_EQ(byVoice.size(), static_cast<size_t>(kPlays));
  for (const auto& [voice, kinds] : byVoice)
    ASSERT_EQ(kinds, (std::vector<Kind>{Kind::Started, Kind::Stopped})) << voice;
}

TEST(MixerTraceTest, KeepsTheLatestEventsWhenFull) {
  Mixer mixer(4);
  const auto clip = ConstantClip("tap", 0.1f, 1);
  std::vector<float> out(2 * 8);
  for (int i = 0; i < 3; ++i) mixer.Play(clip.get(), 1.0f, false, 1);
  mixer.Mix(out.data(), 8);  // 3 starts, 3 ends
  const auto trace = mixer.Trace();
  // Six events went into room for four, so the first two starts are gone. What is left is the
  // start of voice 3 and the three stops, oldest first.
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[0].kind, Kind::Started);
  EXPECT_EQ(trace[0].voice, 3u);
  EXPECT_EQ(trace[3].kind, Kind::Stopped);
  mixer.ClearTrace();
  EXPECT_TRUE(mixer.Trace().empty());
}

// A clip made later (AudioClip's maker) is held at its start until it is made when the mixer
// cannot wait (a sound card's thread), and made on the spot when it can (headless): either way it
// is heard from its first sample, and its voice plays from Play on.
TEST(MixerClipsMadeLaterTest, AVoiceWaitsForItsClipOrMakesItWhenTheMixerWaits) {
  const std::vector<float> ramp = {0.1f, 0.2f, 0.3f, 0.4f};
  for (const bool waits : {false, true}) {
    SCOPED_TRACE(waits ? "the mixer waits" : "the mixer does not wait");
    std::atomic<int> made{0};
    // The clip is given its length of four frames together with a function for the samples, so
    // Play can accept it before they exist.
    const AudioClip clip("later", 1, 4, [&] {
      ++made;
      return ramp;
    });
    Mixer mixer;
    mixer.SetWaitsForClips(waits);
    const VoiceId voice = mixer.Play(&clip, 1.0f, false, 1);
    ASSERT_NE(voice, kNoVoice) << "its length is known before it is made";
    std::vector<float> out(8);
    mixer.Mix(out.data(), 4);
    if (!waits) {
      EXPECT_EQ(made, 0) << "the mixing thread never makes a clip";
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
      EXPECT_TRUE(mixer.IsPlaying(voice)) << "held, not dropped";
      // Takes the part of the worker here: once the samples exist, the next mix begins with the
      // first of them, because the silent frames used up nothing of the voice.
      clip.MakeSamples();
      mixer.Mix(out.data(), 4);
    }
    EXPECT_EQ(made, 1);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(At(out, i), ramp[static_cast<size_t>(i)]) << i;
    mixer.Mix(out.data(), 1);
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "ended after its four frames were heard";
  }
}

// What a maker gives that is not a sound: logged, and the clip stays silent at its length so
// that a voice of it still starts and ends; a maker called off leaves the clip unmade.
TEST(MixerClipsMadeLaterTest, AMakerThatFailsGivesASilentClip) {
  struct Case {
    const char* what;
    AudioClip::SampleMaker make;
    const char* logged;
  };
  // Each maker fails in its own way for a clip of four mono samples: it throws, gives three
  // samples, or gives four of which one is not a number.
  const Case cases[] = {
      {"a silent sound", []() -> std::vector<float> { throw std::runtime_error("pop is silent"); },
       "pop is silent"},
      {"too few samples", [] { return std::vector<float>(3, 0.5f); }, "made 3 samples"},
      {"a sample not finite",
       [] {
         return std::vector<float>{0.1f, NAN, 0.1f, 0.1f};
       },
       "expected 4 finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    const AudioClip clip("later", 1, 4, c.make);
    clip.MakeSamples();
    // A failed clip still becomes ready, with its full four samples of silence; the good values
    // around the bad one are not kept.
    EXPECT_TRUE(clip.Ready());
    ASSERT_EQ(clip.Samples().size(), 4u);
    EXPECT_TRUE(std::all_of(clip.Samples().begin(), clip.Samples().end(),
                            [](float s) { return s == 0.0f; }));
    EXPECT_EQ(log.CountContaining(c.logged, LogLevel::Error), 1);
  }
  // Unlike the runtime_error above this type does not derive from std::exception. It passes
  // through MakeSamples to the caller and is not taken for a failed sound.
  struct CalledOff {};
  int tries = 0;
  const AudioClip clip("later", 1, 2, [&]() -> std::vector<float> {
    if (++tries == 1) throw CalledOff{};
    return {0.5f, 0.5f};
  });
  EXPECT_THROW(clip.MakeSamples(), CalledOff);
  EXPECT_FALSE(clip.Ready());
  // Asking for the samples runs the maker a second time, and this time it returns them.
  EXPECT_FLOAT_EQ(clip.Samples()[1], 0.5f) << "made on the next need";
}

// Two threads needing one clip at once make it once.
TEST(MixerClipsMadeLaterTest, AClipIsMadeOnceWhoeverNeedsItFirst) {
  // Atomic because the maker may run on either thread.
  std::atomic<int> made{0};
  const AudioClip clip("later", 2, 50000, [&] {
    ++made;
    return std::vector<float>(100000, 0.25f);
  });
  std::thread other([&] { clip.MakeSamples(); });
  // Races with the other thread for the same clip. Whichever comes second must wait for the
  // finished samples and neither make them again nor read them half done.
  const float first = clip.Samples()[0];
  other.join();
  EXPECT_EQ(made, 1);
  EXPECT_FLOAT_EQ(first, 0.25f);
}

TEST(NullAudioDeviceTest, IsSilentUntilStartedAndKeepsOnlyTheLastAdvance) {
  Mixer mixer;
  NullAudioDevice device;
  const auto clip = ConstantClip("music", 0.2f, 100000);
  mixer.Play(clip.get(), 1.0f, true, 1);
  const auto before = device.Advance(100);
  EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float s) { return s == 0.0f; }));
  // An Advance before Start gives silence without touching the mixer, so the music has not moved
  // on unheard.
  EXPECT_EQ(mixer.FramesMixed(), 0u);
  device.Start(mixer);
  EXPECT_EQ(device.Advance(1500).size(), 3000u);
  EXPECT_EQ(device.Advance(10).size(), 20u);
  // Ten stereo frames are 20 floats, so index 19 is the right channel of the last frame.
  EXPECT_FLOAT_EQ(device.Output()[19], 0.2f);
  // 1500 + 10: the 100 frames asked for before Start are not counted.
  EXPECT_EQ(mixer.FramesMixed(), 1510u);
  device.Stop();
  EXPECT_FALSE(device.Running());
}

}  // namespace
}  // namespace heelwell::engine
