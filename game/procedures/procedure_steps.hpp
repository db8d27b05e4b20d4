#pragma once
// Small steps that the tool procedures share: finding the tool's detector, reporting a finished
// task, switching and destroying authored objects, and the content checks they have in common.
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"

namespace heelwell::game {

class GameSoundsManager;
class TriggerScript;

namespace procedure {

// Countdowns and fades are sums of float frame times: 120 steps of 1/60 s at half an alpha unit
// a second leave a few millionths above zero instead of zero. A step counts as done when it is
// within this slack of its goal, far below one step of an 8-bit colour or a perceptible fraction
// of a second, so a target treated for exactly its time is done in that frame, not one later.
inline constexpr float kDoneSlack = 1e-4f;

// The first trigger detector on `owner` or among its active descendants.
TriggerScript* FindDetector(const engine::GameObject& owner);
// The registered sound-effect player, or null in a scene without one.
GameSoundsManager* Sounds();
// GameManager.TaskCompeleted(go) on the live level controller; nothing without one.
void ReportTask(engine::GameObject* go);
void SetActive(const engine::Ref<engine::GameObject>& object, bool active);
void SetAllActive(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active);
// Destroys every entry that still exists, in order (the engine removes them at the end of the
// frame).
void DestroyAll(const std::vector<engine::Ref<engine::GameObject>>& objects);
// Removes `target` from `list`; a target that is not listed changes nothing.
void RemoveFrom(std::vector<engine::Ref<engine::GameObject>>& list,
                const engine::GameObject* target);
bool Contains(const std::vector<engine::Ref<engine::GameObject>>& list,
              const engine::GameObject* target);
// Plays the SoundScript on `owner`, if it carries one.
void PlayToolSound(const engine::GameObject& owner);

// ---- content checks ----
// A tool procedure reads its detector from its own object or an active descendant.
void CheckDetector(const engine::Component& c, engine::CheckContext& ctx);
// The picture that pulses: set, and carrying the Tween of the hint pulse.
void CheckPulse(const engine::Ref<engine::GameObject>& toolToAnimate, bool required,
                engine::CheckContext& ctx);
// Lists whose every entry the procedure uses: no empty entries.
void CheckNoEmptyEntries(const std::vector<engine::Ref<engine::GameObject>>& list,
                         const std::string& field, engine::CheckContext& ctx);
// Every object in the tree under `root` (itself included) that bears `tag`.
void CollectTagged(const engine::GameObject& root, const std::string& tag,
                   std::vector<const engine::GameObject*>& out);
// The name shown for an authored object in a finding.
std::string NameOf(const engine::GameObject& go);

}  // namespace procedure
}  // namespace heelwell::game
