#pragma once
// Shared libraries the game opens by name when it first needs them, rather than links, so that a
// start which needs none of them does not load their chains. Each is opened once and kept for the
// life of the process (what it made, and the handlers it registered, may outlive any caller), and
// its functions are resolved by name.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/util/log.hpp"

namespace heelwell::engine {

// An opened library, never closed.
class SharedLibrary {
 public:
  // Opens `soname` (or a path); an empty one, with the reason in `error`, when it cannot.
  static SharedLibrary Open(const std::string& soname, std::string& error);

  explicit operator bool() const { return handle_ != nullptr; }
  // Looks `name` up into `function`; the first name not found is kept in `missing`.
  template <typename Function>
  void Resolve(const char* name, Function& function, std::string& missing) const {
    // A pointer to function from dlsym is how POSIX hands functions out.
    function = reinterpret_cast<Function>(Symbol(name));
    if (!function && missing.empty()) missing = name;
  }

 private:
  void* Symbol(const char* name) const;
  void* handle_ = nullptr;
};

// What `make` made of each library of one kind, by soname: `make` opens the library and resolves
// its functions, or says why it cannot, and runs on the first call for a soname only; every later
// call for it returns the same, or fails the same way without trying again. A failure is logged
// once as "<what>: <reason>; <consequence>" (not at all without a consequence: the caller says
// it). Null, with the reason in `error`, for a library that could not be made. Thread-safe.
template <class Library>
const Library* OpenOnce(const std::string& soname, std::string* error,
                        std::unique_ptr<Library> (*make)(const std::string& soname,
                                                         std::string& error),
                        const char* what, const char* consequence = nullptr) {
  struct Made {
    std::unique_ptr<Library> library;  // null when it could not be made
    std::string error;
  };
  static std::mutex mutex;
  // Kept to the very end of the process, past the static destructors, as the libraries are.
  static auto* made = new std::map<std::string, Made, std::less<>>;
  std::lock_guard lock(mutex);
  auto found = made->find(soname);
  if (found == made->end()) {
    Made result;
    result.library = make(soname, result.error);
    found = made->emplace(soname, std::move(result)).first;
    if (!found->second.library && consequence)
      Log::Error(Str(what, ": ", found->second.error, "; ", consequence));
  }
  if (!found->second.library && error) *error = found->second.error;
  return found->second.library.get();
}

}  // namespace heelwell::engine
