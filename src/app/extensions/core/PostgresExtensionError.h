#pragma once

// The extension failure is app/engine/ExtensionFailure.h now. This header stays empty only until the last
// tests that include it (tests/app/assist) include that one instead.
