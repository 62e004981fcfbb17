/*
 * Keeps one stop flag pointer per thread; nested scopes save the outer pointer and put it back
 * when they end.
 */
#include "codecs/load_stop.h"

namespace tovra {

namespace {

thread_local const std::atomic<bool>* current_stop = nullptr;

}  // namespace

LoadStopScope::LoadStopScope(const std::atomic<bool>* stop) : previous_(current_stop) {
  current_stop = stop;
}

LoadStopScope::~LoadStopScope() {
  current_stop = previous_;
}

bool load_stopped() {
  return current_stop && current_stop->load(std::memory_order_relaxed);
}

}  // namespace tovra
