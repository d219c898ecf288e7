// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/open_input.h"

#include <sys/stat.h>

#include <utility>

#include "convert/input_file.h"
#include "convert/raw_input.h"
#include "convert/video_input.h"

namespace brisklet {

// Opens what a conversion reads its pictures from. Raw settings lead straight to RawFrameInput;
// otherwise the settings are copied into VideoInputOptions for OpenVideoInput. A named pipe is
// opened here first and passed on as a "pipe:" path with its descriptor number, and the local
// HandleCloser holds that descriptor until the video input takes it over.
Result<std::unique_ptr<FrameInput>> OpenFrameInput(const ConvertSettings& settings,
                                                   const StopQuery& stopAsked) {
  const MovieParams& p = settings.Params;
  if (settings.Raw) return RawFrameInput::Open(settings.Input, CaptureBytes(p));
  QuietenLibavMessages();
  VideoInputOptions video;
  video.Path = settings.Input == "-" ? "pipe:0" : settings.Input;
  HandleCloser pipe;
  struct stat info;
  if (settings.Input != "-" && ::stat(settings.Input.c_str(), &info) == 0 &&
      S_ISFIFO(info.st_mode)) {
    // FFmpeg would wait in open() and in read() for a writer that may never
    // come or may go quiet, and hear no Stop meanwhile.
    const Result<int> opened = OpenPipeWithoutBlocking(settings.Input, stopAsked);
    if (!opened) return Failure{opened.Error()};
    pipe.Handle = *opened;
    video.Path = "pipe:" + std::to_string(pipe.Handle);
  }
  video.Name = settings.Input == "-" ? "standard input" : settings.Input;
  video.Width = p.W * p.ZoomFactor;
  video.Height = p.H * p.ZoomFactor;
  video.Fit = settings.Fit;
  video.StartMicroseconds = settings.StartMicroseconds;
  video.DurationMicroseconds = settings.DurationMicroseconds;
  video.StopAsked = stopAsked;
  Result<std::unique_ptr<VideoFrameInput>> input = OpenVideoInput(video);
  // The handle moves only once the video input exists. The exchange leaves -1 in pipe, so the
  // descriptor has one owner; after a failed opening it stays with pipe.
  if (input && pipe.Handle >= 0) (*input)->KeepOpen(std::exchange(pipe.Handle, -1));
  return input;
}

}  // namespace brisklet
