// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/screencast_grab.h"

#include <cstring>

#include "capture/pipewire_cast.h"
#include "capture/portal_session.h"
#include "capture/screen_layout.h"
#include "capture/x11_root_place.h"

namespace brisklet {

bool MakeScreenCastGrab(HoleWindow& window, FrameSourceMade& done) {
  // The compositor sees through the hole only where its pixels are
  // transparent; a cut-out window is black in its picture.
  window.UseTransparentHole();
  ScreenCastGrab::Open(window,
                       [done = std::move(done)](Result<std::unique_ptr<ScreenCastGrab>> grab) {
                         if (grab) {
                           done(std::unique_ptr<FrameSource>(std::move(*grab)));
                         } else {
                           done(Failure{grab.Error()});
                         }
                       });
  return true;
}

void ScreenCastGrab::Open(HoleWindow& window, Opened done) {
  PortalSession::Open(
      window.ChooserParent(), window.Owner(),
      [&window, done = std::move(done)](Result<std::unique_ptr<PortalSession>> session) {
        if (!session) {
          done(Failure{session.Error()});
          return;
        }
        std::vector<uint32_t> nodes;
        for (const CastStream& s : (*session)->Streams()) nodes.push_back(s.Node);
        Result<std::unique_ptr<PipeWireCast>> cast =
            PipeWireCast::Open((*session)->TakePipeWireFd(), nodes);
        if (!cast) {
          done(Failure{"Cannot capture the screen: " + cast.Error()});
          return;
        }
        done(std::unique_ptr<ScreenCastGrab>(
            new ScreenCastGrab(window, std::move(*session), std::move(*cast))));
      });
}

ScreenCastGrab::ScreenCastGrab(HoleWindow& window, std::unique_ptr<PortalSession> session,
                               std::unique_ptr<PipeWireCast> cast)
    : Window(window), Session(std::move(session)), Cast(std::move(cast)) {}

// The streams stop before the session that made them.
ScreenCastGrab::~ScreenCastGrab() { Cast.reset(); }

namespace {

// A stream's place with its frame's size; where the portal gives no size
// in the layout, the frame's size at scale 1.
CastPlace Sized(CastPlace place, const CastFrame& frame) {
  if (place.Width <= 0 || place.Height <= 0) {
    place.Width = frame.Width;
    place.Height = frame.Height;
  }
  place.PixelWidth = frame.Width;
  place.PixelHeight = frame.Height;
  return place;
}

}  // namespace

GrabResult ScreenCastGrab::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  const int w = params.W * params.ZoomFactor;
  const int h = params.H * params.ZoomFactor;
  // Above the other windows again, where the compositor lets an X11 window
  // do so.
  Window.Raise();
  if (const auto place = X11RootPosition(Window.X11Window())) {
    Origin = *place + Window.NativeHoleOffset();
  }
  if (Cast->Failed() || Session->Closed()) return GrabResult::Failed;

  std::memset(captureBuffer, 0, static_cast<size_t>(w) * h * 3);
  // The layout as the frame window knows it, asked afresh: the user may
  // have changed it.
  const std::vector<MonitorPlace> monitors = RandRMonitors();
  std::vector<CastPlace> places;
  for (const CastStream& s : Session->Streams()) places.push_back(s.Place);
  const auto monitor = MonitorAt(monitors, Origin + QPoint(w / 2, h / 2));
  if (!monitor) return GrabResult::Picture;  // off every monitor, as beyond an X11 screen's edge
  const auto stream = StreamShowing(places, monitors, *monitor);
  if (!stream) return GrabResult::NotShown;
  struct Job {
    CastPlace Place;
    QPoint Origin;
    int W, H;
    uint8_t* Out;
  } job{
      {monitor->X, monitor->Y, monitor->Width, monitor->Height, 0, 0}, Origin, w, h, captureBuffer};
  Cast->ReadNewest(
      *stream,
      [](const CastFrame& frame, void* context) {
        // The frame's size over the monitor's logical size is its scale.
        const Job& j = *static_cast<const Job*>(context);
        CopyHole(frame, j.Place, j.Origin.x(), j.Origin.y(), j.W, j.H, j.Out);
      },
      &job);
  return GrabResult::Picture;
}

uint64_t ScreenCastGrab::FramesReceived() const {
  uint64_t frames = 0;
  for (size_t i = 0; i < Cast->StreamCount(); ++i) frames += Cast->Frames(i);
  return frames;
}

bool ScreenCastGrab::NewestPixel(QPoint point, uint8_t bgr[3]) const {
  bool found = false;
  for (size_t i = 0; i < Cast->StreamCount() && !found; ++i) {
    struct Job {
      CastPlace Place;
      QPoint Point;
      uint8_t* Bgr;
      bool* Found;
    } job{Session->Streams()[i].Place, point, bgr, &found};
    Cast->ReadNewest(
        i,
        [](const CastFrame& frame, void* context) {
          const Job& j = *static_cast<const Job*>(context);
          const CastPlace place = Sized(j.Place, frame);
          *j.Found = !MapHole(j.Point.x(), j.Point.y(), 1, 1, place).Empty();
          if (*j.Found) CopyHole(frame, place, j.Point.x(), j.Point.y(), 1, 1, j.Bgr);
        },
        &job);
  }
  return found;
}

}  // namespace brisklet
