#pragma once
// Sets (or unsets) an environment variable for the life of the object and puts it back as it was.
#include <cstdlib>
#include <optional>
#include <string>

namespace heelwell::testing {

class ScopedVariable {
 public:
  // `value` null: the variable is unset.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace heelwell::testing
