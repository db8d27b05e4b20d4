// heelwell: the foot-care doctor game.
#include <string>
#include <vector>

#include "app/startup/launch.hpp"

int main(int argc, char** argv) {
  using namespace heelwell::app;
  return Launch(PlanLaunch(std::vector<std::string>(argv + 1, argv + argc)));
}
