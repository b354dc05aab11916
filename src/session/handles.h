// Owners of the handles that the session layer hands out.
#pragma once

#include "fotoquel/session/screen.h"
#include "fotoquel/session/session_source.h"
#include "foundation/cpp_helpers/handles.h"

namespace fotoquel {

using OwnedScreen = Owned<ORBA_SCREEN, orba_destroyScreen>;
using OwnedSession = Owned<ORBA_SESSION, orba_destroySession>;
using OwnedSessionSource = Owned<QXSESSIONSOURCE, qxsessionsource_destroy>;

}  // namespace fotoquel
