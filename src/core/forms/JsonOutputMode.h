#pragma once
// Whether this run writes a JSON result instead of showing windows, as the
// control helpers need to know. The JSON-output flag itself belongs to the
// automation layer, above this one: start-up installs its test here, e.g.
//   SetJsonOutputModeTest([] { return IsJsonOutputMode(); });
// Until then (and in tests that install nothing) the mode is off.
#include <functional>

using JsonOutputModeTest = std::function<bool()>;
JsonOutputModeTest SetJsonOutputModeTest(JsonOutputModeTest test);  // returns the previous one
bool InJsonOutputMode();
