// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/wlr_screencopy_grab.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QSocketNotifier>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "capture/hole_mapping.h"
#include "capture/x11_root_place.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace brisklet {

namespace {

using Clock = std::chrono::steady_clock;

// How long a grab waits for the first copy of a new place: the compositor
// copies at the output's next frame, well within a tick.
constexpr int kFirstCopyMs = 250;
// The screen is copied as it changes only while grabs come: not after a
// movie has ended.
constexpr auto kCopyingAfterGrab = std::chrono::milliseconds(500);

// The versions the program speaks: the end of the buffer offers came with
// 3; xdg-output's own done event ends with 3.
constexpr uint32_t kScreencopyVersion = 3;
constexpr uint32_t kXdgOutputVersion = 2;
constexpr uint32_t kOutputVersion = 2;

// wl_shm's formats the program reads, with the byte offsets of blue, green
// and red (they are named from the most significant byte of a
// little-endian word).
struct ShmFormatBytes {
  uint32_t Format;
  int Blue, Green, Red;
};
constexpr ShmFormatBytes kShmFormats[] = {
    {WL_SHM_FORMAT_XRGB8888, 0, 1, 2},
    {WL_SHM_FORMAT_ARGB8888, 0, 1, 2},
    {WL_SHM_FORMAT_XBGR8888, 2, 1, 0},
    {WL_SHM_FORMAT_ABGR8888, 2, 1, 0},
};

const ShmFormatBytes* FindShmFormat(uint32_t format) {
  for (const ShmFormatBytes& f : kShmFormats) {
    if (f.Format == format) return &f;
  }
  return nullptr;
}

}  // namespace

// One output as the compositor describes it: its place and logical size
// in the layout (xdg-output) and the size of its pixels (its mode).
struct ScreencopyOutput {
  WlrScreencopyGrab::State* Owner = nullptr;
  uint32_t Global = 0;
  wl_output* Output = nullptr;
  zxdg_output_v1* Xdg = nullptr;
  int X = 0, Y = 0, Width = 0, Height = 0;
  int PixelWidth = 0, PixelHeight = 0;
  // The compositor's copies of a region did not have the size its scale
  // gives: copy the whole output instead.
  bool WholeOnly = false;

  CastPlace Place() const { return {X, Y, Width, Height, PixelWidth, PixelHeight}; }
  ~ScreencopyOutput() {
    if (Xdg) zxdg_output_v1_destroy(Xdg);
    if (Output) wl_output_release(Output);
  }
};

// A buffer of the program's memory that the compositor copies into.
struct ShmBuffer {
  void* Data = MAP_FAILED;
  size_t Size = 0;
  wl_buffer* Buffer = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  uint32_t Format = 0;
  ~ShmBuffer() {
    if (Buffer) wl_buffer_destroy(Buffer);
    if (Data != MAP_FAILED) munmap(Data, Size);
  }
};

// One copy of a part of an output, asked for and perhaps done.
struct ScreencopyCopy {
  enum class Phase { Offered, Copying, Ready, Failed };
  WlrScreencopyGrab::State* Owner = nullptr;
  zwlr_screencopy_frame_v1* Frame = nullptr;
  uint32_t OutputGlobal = 0;
  int PixelWidth = 0, PixelHeight = 0;  // the output's at the request
  PixelBox Box;                         // the output's pixels asked for
  Phase State = Phase::Offered;
  bool YInvert = false;
  uint32_t Format = 0;
  int Width = 0, Height = 0, Stride = 0;  // of the buffer the compositor offers
  std::unique_ptr<ShmBuffer> Buffer;
  ~ScreencopyCopy() {
    if (Frame) zwlr_screencopy_frame_v1_destroy(Frame);
  }
};

struct WlrScreencopyGrab::State {
  wl_display* Display = nullptr;
  wl_registry* Registry = nullptr;
  wl_shm* Shm = nullptr;
  zwlr_screencopy_manager_v1* Manager = nullptr;
  uint32_t ManagerVersion = 0;
  zxdg_output_manager_v1* XdgManager = nullptr;
  std::vector<std::unique_ptr<ScreencopyOutput>> Outputs;
  std::unique_ptr<ScreencopyCopy> Shown;    // the newest copy done
  std::unique_ptr<ScreencopyCopy> Pending;  // the copy asked for next
  std::unique_ptr<ShmBuffer> Spare;         // a buffer to copy into again
  uint64_t Copies = 0;
  bool Broken = false;
  Clock::time_point LastGrab;
  // Reads the compositor's answers between ticks, so that a copy of each
  // change of the screen is asked for at once.
  std::unique_ptr<QSocketNotifier> Answers;

  ~State() {
    Answers.reset();
    Shown.reset();
    Pending.reset();
    Spare.reset();
    Outputs.clear();
    if (XdgManager) zxdg_output_manager_v1_destroy(XdgManager);
    if (Manager) zwlr_screencopy_manager_v1_destroy(Manager);
    if (Shm) wl_shm_destroy(Shm);
    if (Registry) wl_registry_destroy(Registry);
    if (Display) wl_display_disconnect(Display);
  }
};

namespace {

using State = WlrScreencopyGrab::State;

void OnXdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* output = static_cast<ScreencopyOutput*>(data);
  output->X = x;
  output->Y = y;
}
void OnXdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* output = static_cast<ScreencopyOutput*>(data);
  output->Width = width;
  output->Height = height;
}
void OnXdgDone(void*, zxdg_output_v1*) {}
void OnXdgName(void*, zxdg_output_v1*, const char*) {}
void OnXdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {OnXdgPosition, OnXdgSize, OnXdgDone, OnXdgName,
                                                    OnXdgDescription};

void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {}
void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<ScreencopyOutput*>(data);
  output->PixelWidth = width;
  output->PixelHeight = height;
  output->WholeOnly = false;  // a new size may copy regions well
}
void OnOutputDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, int32_t) {}
void OnOutputName(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnGeometry, OnMode,       OnOutputDone,
                                            OnScale,    OnOutputName, OnOutputName};

void AddOutput(State& s, uint32_t global) {
  auto output = std::make_unique<ScreencopyOutput>();
  output->Owner = &s;
  output->Global = global;
  output->Output = static_cast<wl_output*>(
      wl_registry_bind(s.Registry, global, &wl_output_interface, kOutputVersion));
  wl_output_add_listener(output->Output, &kOutputListener, output.get());
  if (s.XdgManager) {
    output->Xdg = zxdg_output_manager_v1_get_xdg_output(s.XdgManager, output->Output);
    zxdg_output_v1_add_listener(output->Xdg, &kXdgOutputListener, output.get());
  }
  s.Outputs.push_back(std::move(output));
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto& s = *static_cast<State*>(data);
  const auto bind = [&](const wl_interface* type, uint32_t want) {
    return wl_registry_bind(registry, name, type, std::min(version, want));
  };
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    s.Shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
    s.ManagerVersion = std::min(version, kScreencopyVersion);
    s.Manager = static_cast<zwlr_screencopy_manager_v1*>(
        bind(&zwlr_screencopy_manager_v1_interface, kScreencopyVersion));
  } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    s.XdgManager = static_cast<zxdg_output_manager_v1*>(
        bind(&zxdg_output_manager_v1_interface, kXdgOutputVersion));
  } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= kOutputVersion) {
    AddOutput(s, name);
  }
}

void OnGlobalRemove(void* data, wl_registry*, uint32_t name) {
  auto& s = *static_cast<State*>(data);
  for (auto* copy : {&s.Shown, &s.Pending}) {
    if (*copy && (*copy)->OutputGlobal == name) copy->reset();
  }
  std::erase_if(s.Outputs, [&](const auto& output) { return output->Global == name; });
}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// A buffer of the offered size and format: the spare one where it fits.
std::unique_ptr<ShmBuffer> MakeBuffer(State& s, uint32_t format, int width, int height,
                                      int stride) {
  std::unique_ptr<ShmBuffer> buffer = std::move(s.Spare);
  if (buffer && buffer->Width == width && buffer->Height == height && buffer->Stride == stride &&
      buffer->Format == format) {
    return buffer;
  }
  buffer = std::make_unique<ShmBuffer>();
  buffer->Size = static_cast<size_t>(stride) * height;
  const int fd = memfd_create("brisklet-screencopy", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(buffer->Size)) == 0) {
    buffer->Data = mmap(nullptr, buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (buffer->Data != MAP_FAILED) {
    wl_shm_pool* pool = wl_shm_create_pool(s.Shm, fd, static_cast<int32_t>(buffer->Size));
    buffer->Buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    wl_shm_pool_destroy(pool);
  }
  close(fd);
  if (!buffer->Buffer) return nullptr;
  buffer->Width = width;
  buffer->Height = height;
  buffer->Stride = stride;
  buffer->Format = format;
  return buffer;
}

// The compositor has said what buffer it copies into: hand it one.
void StartCopy(ScreencopyCopy& copy) {
  State& s = *copy.Owner;
  if (copy.State != ScreencopyCopy::Phase::Offered) return;
  if (!FindShmFormat(copy.Format) || copy.Width <= 0 || copy.Height <= 0) {
    copy.State = ScreencopyCopy::Phase::Failed;
    return;
  }
  // A region copied at another size than the output's scale gives: its
  // pixels would not be where the program reads them.
  const PixelBox& b = copy.Box;
  if (copy.Width != b.Right - b.Left || copy.Height != b.Bottom - b.Top) {
    for (auto& output : s.Outputs) {
      if (output->Global == copy.OutputGlobal) output->WholeOnly = true;
    }
    copy.State = ScreencopyCopy::Phase::Failed;
    return;
  }
  copy.Buffer = MakeBuffer(s, copy.Format, copy.Width, copy.Height, copy.Stride);
  if (!copy.Buffer) {
    copy.State = ScreencopyCopy::Phase::Failed;
    return;
  }
  // Not copy_with_damage: on sway 1.7 its copies of an output away from
  // the layout's origin lagged behind the screen.
  zwlr_screencopy_frame_v1_copy(copy.Frame, copy.Buffer->Buffer);
  copy.State = ScreencopyCopy::Phase::Copying;
}

void OnBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
              uint32_t height, uint32_t stride) {
  auto& copy = *static_cast<ScreencopyCopy*>(data);
  copy.Format = format;
  copy.Width = static_cast<int>(width);
  copy.Height = static_cast<int>(height);
  copy.Stride = static_cast<int>(stride);
  // Before version 3 this is the only offer; later ones end with buffer_done.
  if (copy.Owner->ManagerVersion < 3) StartCopy(copy);
}
void OnFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<ScreencopyCopy*>(data)->YInvert = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}
void OnReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  auto& copy = *static_cast<ScreencopyCopy*>(data);
  copy.State = ScreencopyCopy::Phase::Ready;
  ++copy.Owner->Copies;
}
void OnFailed(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<ScreencopyCopy*>(data)->State = ScreencopyCopy::Phase::Failed;
}
void OnDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void OnDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void OnBufferDone(void* data, zwlr_screencopy_frame_v1*) {
  StartCopy(*static_cast<ScreencopyCopy*>(data));
}
const zwlr_screencopy_frame_v1_listener kFrameListener = {OnBuffer, OnFlags,  OnReady,     OnFailed,
                                                          OnDamage, OnDmabuf, OnBufferDone};

// Reads and handles what the compositor sent, waiting up to ms for it.
void Pump(State& s, int ms) {
  while (wl_display_prepare_read(s.Display) != 0) wl_display_dispatch_pending(s.Display);
  wl_display_flush(s.Display);
  pollfd wait{wl_display_get_fd(s.Display), POLLIN, 0};
  if (poll(&wait, 1, ms) > 0) {
    wl_display_read_events(s.Display);
  } else {
    wl_display_cancel_read(s.Display);
  }
  wl_display_dispatch_pending(s.Display);
  if (wl_display_get_error(s.Display) != 0) s.Broken = true;
}

// The logical column of a monitor's edge at or before (down) or after
// pixel p, on a column whose pixel edge is whole: step logical columns
// span a whole number of pixels.
int LogicalEdge(int p, int logical, int pixels, bool down) {
  const int step = logical / std::gcd(logical, pixels);
  const int64_t scaled = int64_t{p} * logical;
  int64_t edge = down ? scaled / pixels : (scaled + pixels - 1) / pixels;
  edge = down ? edge / step * step : (edge + step - 1) / step * step;
  return static_cast<int>(std::min<int64_t>(edge, logical));
}

// Asks for a copy of the output's pixels that box needs: a region whose
// edges fall on whole pixels, so that its pixels are the output's own.
std::unique_ptr<ScreencopyCopy> RequestCopy(State& s, const ScreencopyOutput& output,
                                            const PixelBox& box) {
  auto copy = std::make_unique<ScreencopyCopy>();
  copy->Owner = &s;
  copy->OutputGlobal = output.Global;
  copy->PixelWidth = output.PixelWidth;
  copy->PixelHeight = output.PixelHeight;
  if (output.WholeOnly) {
    copy->Box = {0, 0, output.PixelWidth, output.PixelHeight};
    copy->Frame = zwlr_screencopy_manager_v1_capture_output(s.Manager, 0, output.Output);
  } else {
    const int left = LogicalEdge(box.Left, output.Width, output.PixelWidth, true);
    const int right = LogicalEdge(box.Right, output.Width, output.PixelWidth, false);
    const int top = LogicalEdge(box.Top, output.Height, output.PixelHeight, true);
    const int bottom = LogicalEdge(box.Bottom, output.Height, output.PixelHeight, false);
    const auto pixel = [](int edge, int logical, int pixels) {
      return static_cast<int>(int64_t{edge} * pixels / logical);
    };
    copy->Box = {pixel(left, output.Width, output.PixelWidth),
                 pixel(top, output.Height, output.PixelHeight),
                 pixel(right, output.Width, output.PixelWidth),
                 pixel(bottom, output.Height, output.PixelHeight)};
    copy->Frame = zwlr_screencopy_manager_v1_capture_output_region(
        s.Manager, 0, output.Output, left, top, right - left, bottom - top);
  }
  zwlr_screencopy_frame_v1_add_listener(copy->Frame, &kFrameListener, copy.get());
  return copy;
}

// Whether copy shows what box needs of output, done or (for waiting) still
// on its way.
bool Covers(const ScreencopyCopy* copy, const ScreencopyOutput& output, const PixelBox& box) {
  return copy && copy->State != ScreencopyCopy::Phase::Failed &&
         copy->OutputGlobal == output.Global && copy->PixelWidth == output.PixelWidth &&
         copy->PixelHeight == output.PixelHeight && copy->Box.Holds(box);
}

// A done copy becomes the one shown; its predecessor's buffer is kept to
// copy into again.
void TakeFinishedCopy(State& s) {
  if (!s.Pending) return;
  if (s.Pending->State == ScreencopyCopy::Phase::Failed) {
    s.Pending.reset();
  } else if (s.Pending->State == ScreencopyCopy::Phase::Ready) {
    if (s.Shown) s.Spare = std::move(s.Shown->Buffer);
    s.Shown = std::move(s.Pending);
  }
}

const ScreencopyOutput* FindOutput(const State& s, uint32_t global) {
  for (const auto& output : s.Outputs) {
    if (output->Global == global) return output.get();
  }
  return nullptr;
}

// Takes a finished copy and, while grabs come, asks for a copy of the same
// part at the output's next frame.
void KeepCopying(State& s) {
  TakeFinishedCopy(s);
  if (s.Pending || !s.Shown || Clock::now() - s.LastGrab > kCopyingAfterGrab) return;
  const ScreencopyOutput* output = FindOutput(s, s.Shown->OutputGlobal);
  if (!output) return;
  s.Pending = RequestCopy(s, *output, s.Shown->Box);
  wl_display_flush(s.Display);
}

// What the compositor has sent, handled; while grabs come, the next copy
// is asked for.
void ReadAnswers(State& s) {
  Pump(s, 0);
  if (s.Broken) {
    s.Answers->setEnabled(false);  // the grab says so at the next tick
    return;
  }
  KeepCopying(s);
}

// The output holding the layout point, or null.
const ScreencopyOutput* OutputAt(const State& s, QPoint point) {
  for (const auto& output : s.Outputs) {
    if (output->Width > 0 && output->Height > 0 && output->PixelWidth > 0 &&
        output->PixelHeight > 0 && point.x() >= output->X && point.y() >= output->Y &&
        point.x() < output->X + output->Width && point.y() < output->Y + output->Height) {
      return output.get();
    }
  }
  return nullptr;
}

CastFrame FrameOf(const ScreencopyCopy& copy) {
  const ShmFormatBytes& bytes = *FindShmFormat(copy.Format);
  const auto* pixels = static_cast<const uint8_t*>(copy.Buffer->Data);
  int stride = copy.Stride;
  if (copy.YInvert) {
    pixels += static_cast<ptrdiff_t>(copy.Height - 1) * stride;
    stride = -stride;
  }
  return {pixels,      copy.Width, copy.Height,   stride,      bytes.Blue,
          bytes.Green, bytes.Red,  copy.Box.Left, copy.Box.Top};
}

}  // namespace

bool CompositorOffersScreencopy() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool offered = false;
  wl_registry* registry = wl_display_get_registry(display);
  const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
          *static_cast<bool*>(data) = true;
        }
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &listener, &offered);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return offered;
}

bool MakeWlrScreencopyGrab(HoleWindow& window, FrameSourceMade& done) {
  // As for the cast, the compositor's picture shows through transparent pixels only.
  window.UseTransparentHole();
  if (auto grab = WlrScreencopyGrab::Connect(window)) {
    done(std::unique_ptr<FrameSource>(std::move(grab)));
  } else {
    done(Failure{kCannotCaptureScreen});
  }
  return true;
}

std::unique_ptr<WlrScreencopyGrab> WlrScreencopyGrab::Connect(HoleWindow& window) {
  auto state = std::make_unique<State>();
  state->Display = wl_display_connect(nullptr);
  if (!state->Display) return nullptr;
  state->Registry = wl_display_get_registry(state->Display);
  wl_registry_add_listener(state->Registry, &kRegistryListener, state.get());
  // The globals, then the outputs' places and modes.
  if (wl_display_roundtrip(state->Display) < 0) return nullptr;
  if (!state->Shm || !state->Manager || !state->XdgManager) return nullptr;
  for (auto& output : state->Outputs) {
    if (!output->Xdg) {
      output->Xdg = zxdg_output_manager_v1_get_xdg_output(state->XdgManager, output->Output);
      zxdg_output_v1_add_listener(output->Xdg, &kXdgOutputListener, output.get());
    }
  }
  if (wl_display_roundtrip(state->Display) < 0) return nullptr;
  State* s = state.get();
  s->Answers =
      std::make_unique<QSocketNotifier>(wl_display_get_fd(s->Display), QSocketNotifier::Read);
  QObject::connect(s->Answers.get(), &QSocketNotifier::activated,
                   [s] { brisklet::ReadAnswers(*s); });
  return std::unique_ptr<WlrScreencopyGrab>(new WlrScreencopyGrab(window, std::move(state)));
}

WlrScreencopyGrab::WlrScreencopyGrab(HoleWindow& window, std::unique_ptr<State> state)
    : Window(window), Connection(std::move(state)) {}

WlrScreencopyGrab::~WlrScreencopyGrab() = default;

uint64_t WlrScreencopyGrab::Copies() const { return Connection->Copies; }

void WlrScreencopyGrab::ReadAnswers() { brisklet::ReadAnswers(*Connection); }

GrabResult WlrScreencopyGrab::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  const int w = params.W * params.ZoomFactor;
  const int h = params.H * params.ZoomFactor;
  // Above the other windows again, where the compositor lets an X11 window
  // do so.
  Window.Raise();
  if (const auto place = X11RootPosition(Window.X11Window())) {
    Origin = *place + Window.NativeHoleOffset();
  }
  State& s = *Connection;
  s.LastGrab = Clock::now();
  Pump(s, 0);
  if (s.Broken) return GrabResult::Failed;
  TakeFinishedCopy(s);

  std::memset(captureBuffer, 0, static_cast<size_t>(w) * h * 3);
  const ScreencopyOutput* output = OutputAt(s, Origin + QPoint(w / 2, h / 2));
  if (!output) return GrabResult::Picture;  // off every output, as beyond an X11 screen's edge
  const CastPlace place = output->Place();
  const PixelBox box = PixelsRead(MapHole(Origin.x(), Origin.y(), w, h, place));

  if (!Covers(s.Shown.get(), *output, box)) {
    // A new place: wait for a copy of it, asked for at once.
    if (!Covers(s.Pending.get(), *output, box)) s.Pending = RequestCopy(s, *output, box);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kFirstCopyMs);
    while (s.Pending && s.Pending->State != ScreencopyCopy::Phase::Ready &&
           s.Pending->State != ScreencopyCopy::Phase::Failed && !s.Broken &&
           Clock::now() < deadline) {
      Pump(s, 10);
    }
    if (s.Broken) return GrabResult::Failed;
    TakeFinishedCopy(s);
  }
  if (Covers(s.Shown.get(), *output, box)) {
    CopyHole(FrameOf(*s.Shown), place, Origin.x(), Origin.y(), w, h, captureBuffer);
  }
  // The next copy comes with the output's next frame, ready for a later tick.
  KeepCopying(s);
  return GrabResult::Picture;
}

}  // namespace brisklet
