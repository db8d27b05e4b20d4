#pragma once
// The standard coroutine names. The WebAssembly toolchain's library has them only under
// std::experimental; they are brought into std there, so the engine is written once.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
