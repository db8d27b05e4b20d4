/*
 * Registers the marker component under the name that content uses.
 */
#include "game/procedures/first_aid_bandage.hpp"

namespace heelwell::game {

namespace {
const engine::Registrar<FirstAidBandage> kRegister("FirstAidBandage");
}  // namespace

}  // namespace heelwell::game
