// One timer tick: a grab in, and while recording is latched, half a frame
// record out. Two ticks make a pair; both halves of a pair's record follow the
// latch taken at its first tick and share one rectangle.
#include "encoder/encoder.h"
#include "encoder/stages.h"

namespace brisklet {

namespace {

void CopyChangeRectToShown(EncoderState& s) {
  const Rect& r = s.ChangeRect;
  for (int32_t i = r.Top; i < r.Top + r.Height; ++i)
    for (int32_t j = r.Left; j < r.Left + r.Width; ++j) s.ShownPlane[i][j] = s.CurrentPlane[i][j];
}

MovieStatus WriteRectPrefix(EncoderState& s) {
  const Rect& r = s.ChangeRect;
  const uint8_t prefix[4] = {static_cast<uint8_t>(r.Left), static_cast<uint8_t>(r.Top),
                             static_cast<uint8_t>(r.Width), static_cast<uint8_t>(r.Height)};
  return WriteCounted(s.Writer, s.RecordLatched, prefix, sizeof prefix);
}

// Subframes 1 and 2 at the first tick of a pair, 3 and 4 at the second.
MovieStatus WriteTickSubframes(EncoderState& s) {
  const int32_t n = (s.ChangeRect.Width / 8) * s.ChangeRect.Height;
  const int first = s.Phase == 0 ? 0 : 2;
  MovieStatus status = WriteCounted(s.Writer, s.RecordLatched, s.Subframe[first], n);
  if (status == MovieStatus::Ok)
    status = WriteCounted(s.Writer, s.RecordLatched, s.Subframe[first + 1], n);
  if (status == MovieStatus::Ok && s.Phase == 1 && s.RecordLatched) EndRecord(s.Writer);
  return status;
}

MovieStatus Worse(MovieStatus a, MovieStatus b) { return a != MovieStatus::Ok ? a : b; }

}  // namespace

TickStatus FrameTick(EncoderState& s, int32_t compressionLevel, FrameSource& source,
                     Presentation& view) {
  // 2. Before anything is counted: a tick without a picture did not happen.
  switch (source.Grab(s.Params, s.CaptureBuffer)) {
    case GrabResult::Picture:
      break;
    case GrabResult::End:
      return TickStatus::InputEnded;
    case GrabResult::Failed:
      return TickStatus::CannotGrab;
  }
  MovieStatus status = MovieStatus::Ok;
  // 1. The request, not the latch, is counted.
  ++s.TickCount;
  if (s.RecordRequested) ++s.RecordedTickCount;
  // 3, 4. A pair's first tick latches the request and starts four clean bitmaps.
  s.Phase = 1 - s.Phase;
  if (s.Phase == 0) {
    s.RecordLatched = s.RecordRequested;
    ++s.PairCount;
    ClearSubframeBuffers(s);
  }
  // 5, 6. The histogram is cleared and filled here.
  SampleLuminance(s);
  EstimateWhiteLevel(s);
  ApplyExposure(s);
  // 7, 8. The first pair after New or Record sends the whole picture, at both ticks.
  if (s.Phase == 0) FindChangeRect(s, compressionLevel);
  if (s.PairCount == 1) s.ChangeRect = Rect{0, 0, s.Params.W, s.Params.H};
  // 9.
  if (s.Phase == 0) status = Worse(status, WriteRectPrefix(s));
  // 10. Also while paused, so ShownPlane follows the screen.
  CopyChangeRectToShown(s);
  // 11.
  DitherPicture(s);
  SetSubframeBits(s);
  // 12.
  status = Worse(status, WriteTickSubframes(s));
  // 13, 14.
  view.DrawPreview(s);
  if (s.TickCount % 16 == 0) {
    char text[kStatusTextSize];
    FormatStatusText(s, text);
    view.ShowStatus(text);
  }
  return status == MovieStatus::Ok ? TickStatus::Ok : TickStatus::CannotWriteFile;
}

}  // namespace brisklet
