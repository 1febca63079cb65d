#pragma once

#include "host/PluginHost.h"

#include <memory>

// The bundle this build made, loaded through the project's own host. A load
// that fails is a failure of the calling test, with the host's reason; the
// caller then gets null.
std::unique_ptr<PluginHost> loadBundle();
