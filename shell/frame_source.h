// The one place that picks how the frame window's hole is grabbed.
#pragma once

#include <QString>
#include <memory>

#include "encoder/encoder_state.h"

class TFrameForm;

namespace brisklet {

// The window system the program runs on, as Qt names it ("xcb" for X11 and
// XWayland). Tests may point this elsewhere.
extern QString (*WindowSystemName)();

// The X11 grab on X11; Qt's own screen grab anywhere else.
std::unique_ptr<FrameSource> MakeFrameSource(TFrameForm& frame);

}  // namespace brisklet
