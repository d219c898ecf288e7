// SPDX-License-Identifier: GPL-3.0-or-later
// One timer tick: a grab in, and while recording is latched, half a frame
// record out. Two ticks make a pair; both halves of a pair's record follow the
// latch taken at its first tick and share one rectangle. The writer holds the
// first half and writes the whole record at the pair's second tick.
#include "encoder/encoder.h"
#include "encoder/stages.h"

namespace brisklet {

namespace {

// The request, not the latch, is counted; frames that the file can no longer
// take are not.
void CountTick(EncoderState& s) {
  ++s.TickCount;
  if (s.RecordRequested && s.Writer.Fault == MovieStatus::Ok) ++s.RecordedTickCount;
}

// A pair's first tick latches the request and starts four clean bitmaps.
void StartPairAtFirstTick(EncoderState& s) {
  s.Phase = 1 - s.Phase;
  if (s.Phase != 0) return;
  s.RecordLatched = s.RecordRequested;
  ++s.PairCount;
  ClearSubframeBuffers(s);
}

// Found at the pair's first tick; the first pair after New or Record sends
// the whole picture, at both ticks.
void SettleChangeRect(EncoderState& s, int32_t compressionLevel) {
  if (s.Phase == 0) FindChangeRect(s, compressionLevel);
  if (s.PairCount == 1) s.ChangeRect = Rect{0, 0, s.Params.W, s.Params.H};
}

// The record opens with its rectangle: left, top, width, height.
MovieStatus WriteRectPrefix(EncoderState& s) {
  if (s.Phase != 0) return MovieStatus::Ok;
  const Rect& r = s.ChangeRect;
  const uint8_t prefix[4] = {static_cast<uint8_t>(r.Left), static_cast<uint8_t>(r.Top),
                             static_cast<uint8_t>(r.Width), static_cast<uint8_t>(r.Height)};
  return WriteCounted(s.Writer, s.RecordLatched, prefix, sizeof prefix);
}

// ShownPlane takes the grab inside the rectangle, also while paused, so that
// it follows the screen.
void CopyChangeRectToShown(EncoderState& s) {
  const Rect& r = s.ChangeRect;
  for (int32_t i = r.Top; i < r.Top + r.Height; ++i)
    for (int32_t j = r.Left; j < r.Left + r.Width; ++j) s.ShownPlane[i][j] = s.CurrentPlane[i][j];
}

// Subframes 1 and 2 at the first tick of a pair, 3 and 4 at the second,
// which sends the whole record to the file.
MovieStatus WriteTickSubframes(EncoderState& s) {
  const int32_t n = (s.ChangeRect.Width / 8) * s.ChangeRect.Height;
  const int first = s.Phase == 0 ? 0 : 2;
  MovieStatus status = WriteCounted(s.Writer, s.RecordLatched, s.Subframe[first], n);
  if (status == MovieStatus::Ok)
    status = WriteCounted(s.Writer, s.RecordLatched, s.Subframe[first + 1], n);
  if (status != MovieStatus::Ok || s.Phase == 0 || !s.RecordLatched) return status;
  status = EndRecord(s.Writer);
  if (status == MovieStatus::Ok) s.FileTickCount = s.RecordedTickCount;
  return status;
}

// After a failed write the file ends on its last whole record, and the status
// line counts what it holds.
void CountWhatTheFileKeeps(EncoderState& s) { s.RecordedTickCount = s.FileTickCount; }

void ShowStatusEverySixteenthTick(EncoderState& s, Presentation& view) {
  if (s.TickCount % 16 != 0) return;
  char text[kStatusTextSize];
  FormatStatusText(s, text);
  view.ShowStatus(text);
}

MovieStatus Worse(MovieStatus a, MovieStatus b) { return a != MovieStatus::Ok ? a : b; }

TickStatus ToTickStatus(MovieStatus status) {
  switch (status) {
    case MovieStatus::Ok:
      return TickStatus::Ok;
    case MovieStatus::MovieFull:
      return TickStatus::MovieFull;
    case MovieStatus::CannotCreateFile:
    case MovieStatus::CannotWriteFile:
      break;
  }
  return TickStatus::CannotWriteFile;
}

}  // namespace

TickStatus FrameTick(EncoderState& s, int32_t compressionLevel, FrameSource& source,
                     Presentation& view) {
  // The grab comes first: a tick without a picture did not happen.
  switch (source.Grab(s.Params, s.CaptureBuffer)) {
    case GrabResult::Picture:
      break;
    case GrabResult::End:
      return TickStatus::InputEnded;
    case GrabResult::Failed:
      return TickStatus::CannotGrab;
    case GrabResult::NotShown:
      return TickStatus::NoPicture;
  }
  CountTick(s);
  StartPairAtFirstTick(s);
  // Luminance of the grab, counted in the histogram, which is cleared here.
  SampleLuminance(s);
  // Normalised to the adaptive white level and the bars' settings.
  EstimateWhiteLevel(s);
  ApplyExposure(s);
  SettleChangeRect(s, compressionLevel);
  MovieStatus status = WriteRectPrefix(s);
  CopyChangeRectToShown(s);
  // Eight gray levels for the whole picture (and the preview), and this
  // tick's two bitmaps of the rectangle.
  DitherPicture(s);
  SetSubframeBits(s);
  status = Worse(status, WriteTickSubframes(s));
  if (status != MovieStatus::Ok) CountWhatTheFileKeeps(s);
  // The preview at every tick, the status line at every 16th.
  view.DrawPreview(s);
  ShowStatusEverySixteenthTick(s, view);
  return ToTickStatus(status);
}

}  // namespace brisklet
