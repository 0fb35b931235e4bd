#pragma once
// Width modes and tab span set by code instead of found in the process: for the tests and fuzz
// targets of modules that measure text, so that they can try every setting without textwidth's
// private headers. The program itself never calls these.
namespace textwidth {

// As InitModesFromEnvironment would set them; may be called again at any time.
void UseModes(bool wideAmbiguous, bool narrowBoxDrawing);

// Fixes TabSpan at `span` (1 to 32) instead of determining it on first need.
void UseTabSpan(int span);

}  // namespace textwidth
