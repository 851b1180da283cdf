#pragma once
// TScopeExit runs a function when the scope that holds it ends, by a return or by an
// exception: the one way this code base undoes a temporary state ("finally").
//
//   PushBusyCursor();
//   const TScopeExit popCursor([this] { PopBusyCursor(); });

#include <utility>

namespace vexa {

template <typename F>
class TScopeExit {
public:
  explicit TScopeExit(F Func) : FFunc(std::move(Func)) {}
  ~TScopeExit() { FFunc(); }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;

private:
  F FFunc;
};

}  // namespace vexa
