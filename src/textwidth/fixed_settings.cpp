/*
 * Puts settings chosen by code where environment detection would put them; setting a tab span also
 * empties the width memo.
 */
#include "textwidth/fixed_settings.h"

#include "textwidth/detail/modes.h"
#include "textwidth/detail/tab_span.h"

namespace textwidth {

void UseModes(bool wideAmbiguous, bool narrowBoxDrawing) { detail::SetModes({wideAmbiguous, narrowBoxDrawing}); }

void UseTabSpan(int span) {
  detail::ResetTabSpan([span] { return span; });
}

}  // namespace textwidth
