#pragma once
// Value animation of its own object: authored tracks of scale, position, rotation and alpha over
// a duration, played once, looped or ping-pong. Play resumes from where it stands; Pause stops
// there; PlayForward and PlayBackward run towards the end or back towards the start.
#include "engine/core/game_object.hpp"

namespace heelwell::engine {

class Tween : public Component {
 public:
  enum class Loop { Once = 0, Loop = 1, PingPong = 2 };
  enum class Track { Scale = 0, Position = 1, Rotation = 2, Alpha = 3 };
  struct Key {
    Track track = Track::Scale;
    Vec3 from{1, 1, 1};
    Vec3 to{1, 1, 1};  // Alpha uses x
    static void Describe(TypeInfo<Key>& t);
  };

  // How much faster a tween runs while motion is reduced (World::reducedMotion).
  static constexpr float kReducedMotionSpeed = 4;

  std::vector<Key> tracks;
  float duration = 1;
  Loop loop = Loop::Once;
  bool playOnStart = true;
  Event onFinished;  // raised when a Once play reaches its end (either direction)

  static void Describe(TypeInfo<Tween>& t);
  void Play();  // resumes in the current direction
  void Pause();
  void PlayForward();   // towards the end
  void PlayBackward();  // back towards the start
  bool isPlaying() const { return playing_; }
  float position() const { return t_; }  // 0..1 along the tracks
  void SetPosition(float t);

  void Start() override;
  void Update() override;

 private:
  void Apply();
  float t_ = 0;
  float direction_ = 1;
  bool playing_ = false;
};

const EnumDesc& DescribeEnum(Tween::Loop*);
const EnumDesc& DescribeEnum(Tween::Track*);

}  // namespace heelwell::engine
