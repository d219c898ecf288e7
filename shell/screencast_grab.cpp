/*
 * Fills the picture under the frame window from the compositor's screen cast. Open asks the portal
 * for a session first, then gives its PipeWire remote and stream nodes to the cast, so a grab
 * exists only when both were had. Grab finds the hole on the screen and copies from each stream's
 * newest frame the part it covers; NewestPixel reads one point the same way. Both map screen
 * points through PlaceOf and MapHole.
 */
#include "shell/screencast_grab.h"

#include <QApplication>
#include <cstring>

#include "shell/Frame.h"
#include "shell/pipewire_cast.h"
#include "shell/portal_session.h"
#include "shell/x11_window.h"

namespace brisklet {

std::unique_ptr<ScreenCastGrab> ScreenCastGrab::Open(TFrameForm& frame, QString& problem) {
  // The window the user clicked New in owns the portal's chooser.
  QString parent;
  if (QWidget* window = QApplication::activeWindow()) {
    parent = QStringLiteral("x11:%1").arg(window->winId(), 0, 16);
  }
  auto session = PortalSession::Open(parent, problem);
  if (!session) return nullptr;
  std::vector<uint32_t> nodes;
  for (const CastStream& s : session->Streams()) nodes.push_back(s.Node);
  std::string why;
  // The fd leaves the session here, so the session's destructor no longer closes it. If the cast
  // fails, the session still goes on return and closes itself at the portal.
  auto cast = PipeWireCast::Open(session->TakePipeWireFd(), nodes, why);
  if (!cast) {
    problem = QStringLiteral("Cannot capture the screen: %1").arg(QString::fromStdString(why));
    return nullptr;
  }
  return std::unique_ptr<ScreenCastGrab>(
      new ScreenCastGrab(frame, std::move(session), std::move(cast)));
}

ScreenCastGrab::ScreenCastGrab(TFrameForm& frame, std::unique_ptr<PortalSession> session,
                               std::unique_ptr<PipeWireCast> cast)
    : Frame(frame), Session(std::move(session)), Cast(std::move(cast)) {}

// The streams stop before the session that made them.
ScreenCastGrab::~ScreenCastGrab() { Cast.reset(); }

// The pixel size comes from the frame at hand: a place 1920 wide with a frame 3840 wide keeps
// Width 1920 and gets PixelWidth 3840.
CastPlace ScreenCastGrab::PlaceOf(size_t stream, int frameWidth, int frameHeight) const {
  CastPlace place = Session->Streams()[stream].Place;
  if (place.Width <= 0 || place.Height <= 0) {  // a portal that gives no size: scale 1
    place.Width = frameWidth;
    place.Height = frameHeight;
  }
  place.PixelWidth = frameWidth;
  place.PixelHeight = frameHeight;
  return place;
}

GrabResult ScreenCastGrab::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  const int w = params.W * params.ZoomFactor;
  const int h = params.H * params.ZoomFactor;
  // Above the other windows again, where the compositor lets an X11 window
  // do so.
  Frame.raise();
  // Where no position can be read, Origin keeps its earlier value.
  if (const auto place = X11RootPosition(Frame)) {
    Origin = *place + Frame.NativeHoleRect().topLeft();
  }
  if (Cast->Failed() || Session->Closed()) return GrabResult::Failed;

  // Whatever no stream covers stays black, and the grab still counts as a picture.
  std::memset(captureBuffer, 0, static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < Cast->StreamCount(); ++i) {
    // The lambda captures nothing, so all it needs travels through the context pointer to this
    // job, which lives for one turn of the loop only.
    struct Job {
      const ScreenCastGrab* Self;
      size_t Stream;
      QPoint Origin;
      int W, H;
      uint8_t* Out;
    } job{this, i, Origin, w, h, captureBuffer};
    Cast->ReadNewest(
        i,
        [](const CastFrame& frame, void* context) {
          const Job& j = *static_cast<const Job*>(context);
          const CastPlace place = j.Self->PlaceOf(j.Stream, frame.Width, frame.Height);
          const HoleSpan span = MapHole(j.Origin.x(), j.Origin.y(), j.W, j.H, place);
          if (span.Empty()) return;
          for (int y = span.Top; y < span.Bottom; ++y) {
            const uint8_t* row = frame.Pixels + static_cast<size_t>(span.Rows[y]) * frame.Stride;
            // Output rows are packed, three bytes a pixel: with W 320, row 2 and Left 10 start at
            // byte (2 * 320 + 10) * 3 = 1950. Source rows are Stride bytes apart.
            uint8_t* out = j.Out + (static_cast<size_t>(y) * j.W + span.Left) * 3;
            for (int x = span.Left; x < span.Right; ++x, out += 3) {
              const uint8_t* p = row + span.Columns[x] * 4;
              out[0] = p[frame.Blue];
              out[1] = p[frame.Green];
              out[2] = p[frame.Red];
            }
          }
        },
        &job);
  }
  return GrabResult::Picture;
}

// The first stream that covers the point ends the search; when none does, bgr is left untouched.
bool ScreenCastGrab::NewestPixel(QPoint point, uint8_t bgr[3]) const {
  bool found = false;
  for (size_t i = 0; i < Cast->StreamCount() && !found; ++i) {
    struct Job {
      const ScreenCastGrab* Self;
      size_t Stream;
      QPoint Point;
      uint8_t* Bgr;
      bool* Found;
    } job{this, i, point, bgr, &found};
    Cast->ReadNewest(
        i,
        [](const CastFrame& frame, void* context) {
          const Job& j = *static_cast<const Job*>(context);
          const CastPlace place = j.Self->PlaceOf(j.Stream, frame.Width, frame.Height);
          // A hole of one pixel, so only entry 0 of Rows and Columns is read.
          const HoleSpan span = MapHole(j.Point.x(), j.Point.y(), 1, 1, place);
          if (span.Empty()) return;
          const uint8_t* p =
              frame.Pixels + static_cast<size_t>(span.Rows[0]) * frame.Stride + span.Columns[0] * 4;
          j.Bgr[0] = p[frame.Blue];
          j.Bgr[1] = p[frame.Green];
          j.Bgr[2] = p[frame.Red];
          *j.Found = true;
        },
        &job);
  }
  return found;
}

}  // namespace brisklet
