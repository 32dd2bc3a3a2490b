#include "core/forms/JsonOutputMode.h"

#include <utility>

namespace {
JsonOutputModeTest& Test() {
  static JsonOutputModeTest test;
  return test;
}
}  // namespace

JsonOutputModeTest SetJsonOutputModeTest(JsonOutputModeTest test) {
  return std::exchange(Test(), std::move(test));
}

bool InJsonOutputMode() { return Test() && Test()(); }
