#include "support/TemporaryHome.h"

// Every test binary runs in a temporary home. Runs before main, so HOME and XDG_CONFIG_HOME point at a
// temporary folder before anything reads them.
[[maybe_unused]] static const bool homeIsTemporary = (quorvane::test::useTemporaryHome(), true);
