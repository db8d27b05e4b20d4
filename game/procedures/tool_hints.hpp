#pragma once
// The hint pulse and tutorial arrows that six procedures share: while the tool lies waiting its
// picture pulses (an authored Tween on the picture's object) and the arrows are hidden; while the
// player holds it the arrows are shown and the picture stands still at its recorded scale.
//
// A carrier keeps the three fields under their own names, in its own declared order, and gets
// the three operations by deriving from ToolHints<Itself>:
//
//   class SprayScript : public engine::Component, public ToolHints<SprayScript> {
//     friend class ToolHints<SprayScript>;  // the operations read the carrier's fields
//    public:
//     engine::Ref<engine::GameObject> toolToAnimate;           // the picture with the pulse
//     std::vector<engine::Ref<engine::GameObject>> tutorialArrows;
//     void Awake() override { if (toolToAnimate.WasSet()) RecordToolScale(); }
//     static void Describe(engine::TypeInfo<SprayScript>& t) {
//       t.Field("toolToAnimate", &SprayScript::toolToAnimate)
//        .Field("tutorialArrows", &SprayScript::tutorialArrows)
//        .Method("EnableTutorials", &SprayScript::EnableTutorials)     // for the Dragger's
//        .Method("DisableTutorials", &SprayScript::DisableTutorials);  // two authored events
//     }
//    private:
//     engine::Vec3 toolScaleOriginal{1, 1, 1};
//   };
//
// The carrier then calls EnableTutorials(), DisableTutorials() and TweenAnimationStat(bool) as
// its own (TweenAnimationStat is not callable from outside the carrier).
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"

namespace heelwell::game {

namespace tool_hints {
// Activates or deactivates the arrows in order; empty and destroyed entries are skipped.
void SetArrowsActive(const std::vector<engine::Ref<engine::GameObject>>& arrows, bool active);
// Plays the picture's tween, or pauses it and puts the picture back at `scale`.
void SetPulse(const engine::Ref<engine::GameObject>& picture, engine::Vec3 scale, bool play);
// The picture's local scale now ({1, 1, 1} when it is empty).
engine::Vec3 ScaleOf(const engine::Ref<engine::GameObject>& picture);
}  // namespace tool_hints

template <class Carrier>
class ToolHints {
 public:
  // Shows the arrows and stops the pulse at the recorded scale, in this same frame.
  void EnableTutorials() {
    tool_hints::SetArrowsActive(Self().tutorialArrows, true);
    Self().TweenAnimationStat(false);
  }
  // Hides the arrows and starts the pulse (it resumes where it stood).
  void DisableTutorials() {
    tool_hints::SetArrowsActive(Self().tutorialArrows, false);
    Self().TweenAnimationStat(true);
  }

 protected:
  // Switches the hint pulse on (true) or off (false, back at toolScaleOriginal).
  void TweenAnimationStat(bool stat) {
    tool_hints::SetPulse(Self().toolToAnimate, Self().toolScaleOriginal, stat);
  }
  // Records the scale the pulse is stopped at: toolToAnimate's local scale now.
  void RecordToolScale() { Self().toolScaleOriginal = tool_hints::ScaleOf(Self().toolToAnimate); }

 private:
  Carrier& Self() { return static_cast<Carrier&>(*this); }
};

}  // namespace heelwell::game
