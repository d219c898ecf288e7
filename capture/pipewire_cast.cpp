// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/pipewire_cast.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace brisklet {

namespace {

// The layouts of four bytes a pixel that compositors send, with the byte
// offsets of blue, green and red in each.
struct FormatBytes {
  spa_video_format Format;
  int Blue, Green, Red;
};
// The names give the bytes in memory order: in xRGB byte 0 is unused, red is byte 1, green 2 and
// blue 3, hence {3, 2, 1}. The first row is also the format EnumFormat prefers.
constexpr FormatBytes kFormats[] = {
    {SPA_VIDEO_FORMAT_BGRx, 0, 1, 2}, {SPA_VIDEO_FORMAT_BGRA, 0, 1, 2},
    {SPA_VIDEO_FORMAT_RGBx, 2, 1, 0}, {SPA_VIDEO_FORMAT_RGBA, 2, 1, 0},
    {SPA_VIDEO_FORMAT_xRGB, 3, 2, 1}, {SPA_VIDEO_FORMAT_ARGB, 3, 2, 1},
    {SPA_VIDEO_FORMAT_xBGR, 1, 2, 3}, {SPA_VIDEO_FORMAT_ABGR, 1, 2, 3},
};

// The largest monitor a frame may come from.
constexpr uint32_t kMaxSide = 16384;

}  // namespace

// What the callbacks know of one stream. PipeWire keeps the slot's address as callback data, so
// each slot lives on the heap and stays put while Slots grows.
struct CastSlot {
  PipeWireCast::State* Owner = nullptr;
  uint32_t Node = 0;
  pw_stream* Stream = nullptr;
  // Linked into the stream's own list of listeners, so it must live as long as Stream does.
  spa_hook Listener{};
  // The negotiated format; PipeWire's thread only.
  int Width = 0, Height = 0;
  FormatBytes Bytes{SPA_VIDEO_FORMAT_BGRx, 0, 1, 2};
  mutable std::mutex Mutex;  // guards Held and Front
  // The newest buffer, kept from the stream until a newer one comes: a
  // grab reads just the hole's pixels from it, and nothing else of the
  // frame is ever copied.
  pw_buffer* Held = nullptr;
  // Points into Held's memory. The two are set together and cleared together, so Pixels is null
  // exactly when no buffer is held.
  CastFrame Front;
  // Counted on PipeWire's thread and read from others without the mutex.
  std::atomic<uint64_t> Frames{0};
};

// Everything the connection owns. Slots is filled by Open under the loop's lock and does not
// change afterwards, which is why it can be read later without that lock.
struct PipeWireCast::State {
  pw_thread_loop* Loop = nullptr;
  pw_context* Context = nullptr;
  pw_core* Core = nullptr;
  pw_registry* Registry = nullptr;
  spa_hook CoreListener{}, RegistryListener{};
  std::vector<std::unique_ptr<CastSlot>> Slots;
  // Set by the callbacks and not cleared again: a cast that broke stays broken.
  std::atomic<bool> Broken{false};

  // Also cleans up after an Open that failed halfway, so each pointer may still be null. The
  // loop's lock keeps callbacks out while streams, registry and core go, in that order, because
  // the first two live on the core's connection.
  ~State() {
    if (Loop) pw_thread_loop_lock(Loop);
    for (auto& slot : Slots) {
      // The slots themselves go after this body, as members, so a callback made during the
      // destruction still finds its slot.
      if (slot->Stream) pw_stream_destroy(slot->Stream);
    }
    if (Registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(Registry));
    if (Core) pw_core_disconnect(Core);
    if (Loop) {
      // Unlocked first, because stopping waits for the thread to end and the thread needs the lock
      // for that. The context uses the loop, so it goes before the loop does.
      pw_thread_loop_unlock(Loop);
      pw_thread_loop_stop(Loop);
    }
    if (Context) pw_context_destroy(Context);
    if (Loop) pw_thread_loop_destroy(Loop);
  }
};

namespace {

void OnCoreError(void* data, uint32_t id, int, int, const char*) {
  // An error of the connection itself: the cast is gone.
  if (id == PW_ID_CORE) static_cast<PipeWireCast::State*>(data)->Broken = true;
}

// The registry reports each object that leaves the server, so the id is compared with the nodes
// being cast.
void OnGlobalRemove(void* data, uint32_t id) {
  auto* state = static_cast<PipeWireCast::State*>(data);
  for (auto& slot : state->Slots) {
    if (slot->Node == id) state->Broken = true;  // the compositor ended the stream
  }
}

void OnStateChanged(void* data, pw_stream_state, pw_stream_state now, const char*) {
  auto* slot = static_cast<CastSlot*>(data);
  if (now == PW_STREAM_STATE_ERROR || now == PW_STREAM_STATE_UNCONNECTED) {
    slot->Owner->Broken = true;
  }
}

// Called for each parameter of the stream; a null one withdraws the format. Once a format is
// settled, this notes its size and byte order for FrameIn and answers with the kinds of buffer
// wanted. No mutex is needed, as readers see the size only through the copy in Front.
void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
  auto* slot = static_cast<CastSlot*>(data);
  if (id != SPA_PARAM_Format || param == nullptr) return;
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  slot->Bytes.Format = info.format;
  PixelLayout(info.format, slot->Bytes.Blue, slot->Bytes.Green, slot->Bytes.Red);
  slot->Width = static_cast<int>(info.size.width);
  slot->Height = static_cast<int>(info.size.height);

  // Frames in memory the program can read: no dma-buf, which would need the GPU.
  uint8_t buffer[256];
  spa_pod_builder b{};
  spa_pod_builder_init(&b, buffer, sizeof buffer);
  spa_pod_frame frame{};
  spa_pod_builder_push_object(&b, &frame, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
  spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
  // A mask with one bit for each kind of memory: MemPtr is 1 and MemFd is 2, which gives 2 | 4 =
  // 6.
  spa_pod_builder_int(&b, (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr));
  const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &frame));
  pw_stream_update_params(slot->Stream, &buffers, 1);
}

// The whole frame in buffer, or a frame without pixels where it holds none
// the program can read.
CastFrame FrameIn(const CastSlot& slot, const pw_buffer& newest) {
  const spa_buffer* buffer = newest.buffer;
  const int w = slot.Width, h = slot.Height;
  if (buffer->n_datas == 0 || w <= 0 || h <= 0) return {};
  const spa_data& d = buffer->datas[0];
  // Without a positive stride the rows are taken as packed: a width of 1920 gives 7680 bytes.
  const int stride = d.chunk->stride > 0 ? d.chunk->stride : w * 4;
  const size_t offset = d.chunk->offset;
  // The last row counts only its pixels, not its padding: 100 by 3 pixels at stride 512 need 2 *
  // 512 + 400 = 1424 bytes, not 1536.
  const size_t needed = offset + static_cast<size_t>(stride) * (h - 1) + static_cast<size_t>(w) * 4;
  const bool usable = d.data != nullptr && d.chunk->size > 0 && needed <= d.maxsize &&
                      !(d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
  if (!usable) return {};
  return {static_cast<const uint8_t*>(d.data) + offset,
          w,
          h,
          stride,
          slot.Bytes.Blue,
          slot.Bytes.Green,
          slot.Bytes.Red};
}

// Keeps the newest buffer the stream holds in place of the one held so
// far; older buffers go back unread.
void OnProcess(void* data) {
  auto* slot = static_cast<CastSlot*>(data);
  pw_buffer* newest = nullptr;
  // With A, B and C waiting, A and B are queued back in turn and C is left as newest.
  while (pw_buffer* next = pw_stream_dequeue_buffer(slot->Stream)) {
    if (newest) pw_stream_queue_buffer(slot->Stream, newest);
    newest = next;
  }
  if (!newest) return;
  const CastFrame frame = FrameIn(*slot, *newest);
  if (frame.Pixels == nullptr) {
    // The buffer held so far stays, so grabs go on reading the last usable picture.
    pw_stream_queue_buffer(slot->Stream, newest);
    return;
  }
  pw_buffer* released = nullptr;
  {
    std::lock_guard<std::mutex> lock(slot->Mutex);
    // ReadNewest keeps this mutex while it reads, so after the swap nobody reads the old buffer,
    // and it can go back to the stream outside the lock.
    released = slot->Held;
    slot->Held = newest;
    slot->Front = frame;
  }
  // Counts the frames kept, not those passed over. It rises after Front is set, so whoever sees
  // the new count can already read that frame or a later one.
  ++slot->Frames;
  if (released) pw_stream_queue_buffer(slot->Stream, released);
}

// A buffer the stream takes back (at a new format, or at its end) is
// no longer read.
void OnRemoveBuffer(void* data, pw_buffer* buffer) {
  auto* slot = static_cast<CastSlot*>(data);
  // Waits for a read in progress to end before the memory goes. With Held cleared, OnProcess will
  // not queue the removed buffer back, and ReadNewest returns false until the next usable frame.
  std::lock_guard<std::mutex> lock(slot->Mutex);
  if (slot->Held != buffer) return;
  slot->Held = nullptr;
  slot->Front = {};
}

// The listener keeps a pointer to this table, so it has to outlive the connection. Callbacks not
// set here stay null and are skipped.
const pw_core_events kCoreEvents = [] {
  pw_core_events events{};
  events.version = PW_VERSION_CORE_EVENTS;
  events.error = OnCoreError;
  return events;
}();

const pw_registry_events kRegistryEvents = [] {
  pw_registry_events events{};
  events.version = PW_VERSION_REGISTRY_EVENTS;
  events.global_remove = OnGlobalRemove;
  return events;
}();

const pw_stream_events kStreamEvents = [] {
  pw_stream_events events{};
  events.version = PW_VERSION_STREAM_EVENTS;
  events.state_changed = OnStateChanged;
  events.param_changed = OnParamChanged;
  events.remove_buffer = OnRemoveBuffer;
  events.process = OnProcess;
  return events;
}();

// The formats the program reads, at any size and frame rate.
const spa_pod* EnumFormat(spa_pod_builder& b) {
  // The result lies in the builder's memory, so the caller's buffer must last until the format has
  // been used.
  spa_pod_frame object{}, choice{};
  spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
  spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
  spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
  spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
  spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
  spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
  // An Enum choice holds its default first and then the alternatives, so this format is written
  // twice, here and in the loop.
  spa_pod_builder_id(&b, kFormats[0].Format);  // the preferred one
  for (const FormatBytes& f : kFormats) spa_pod_builder_id(&b, f.Format);
  spa_pod_builder_pop(&b, &choice);
  spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
  spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
  // A Range choice takes the default, the least and the greatest, in that order.
  spa_pod_builder_rectangle(&b, 1280, 1024);
  spa_pod_builder_rectangle(&b, 1, 1);
  spa_pod_builder_rectangle(&b, kMaxSide, kMaxSide);
  spa_pod_builder_pop(&b, &choice);
  spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
  spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
  spa_pod_builder_fraction(&b, 30, 1);
  // A rate of 0/1 stands for a variable one, as with a stream that sends frames only on change.
  spa_pod_builder_fraction(&b, 0, 1);
  spa_pod_builder_fraction(&b, 1000, 1);
  spa_pod_builder_pop(&b, &choice);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

}  // namespace

// For a format not in the table the three offsets are left as they were.
bool PixelLayout(uint32_t format, int& blue, int& green, int& red) {
  for (const FormatBytes& f : kFormats) {
    if (f.Format == format) {
      blue = f.Blue;
      green = f.Green;
      red = f.Red;
      return true;
    }
  }
  return false;
}

PipeWireCast::PipeWireCast(std::unique_ptr<State> state) : Connection(std::move(state)) {}
// Defined here, where State is complete, as the unique_ptr needs; the teardown itself is in
// ~State.
PipeWireCast::~PipeWireCast() = default;

Result<std::unique_ptr<PipeWireCast>> PipeWireCast::Open(int fd,
                                                         const std::vector<uint32_t>& nodes) {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
  auto state = std::make_unique<State>();
  state->Loop = pw_thread_loop_new("brisklet-cast", nullptr);
  if (state->Loop)
    state->Context = pw_context_new(pw_thread_loop_get_loop(state->Loop), nullptr, 0);
  // Nothing has taken fd over yet, so it is closed here; ~State frees whatever was made.
  if (!state->Context || pw_thread_loop_start(state->Loop) < 0) {
    close(fd);
    return Failure{"PipeWire did not start"};
  }
  // The thread runs from here on, so the connection and its streams are set up under the loop's
  // lock, and no callback sees them half made.
  pw_thread_loop_lock(state->Loop);
  state->Core = pw_context_connect_fd(state->Context, fd, nullptr, 0);  // owns fd from here
  bool ok = state->Core != nullptr;
  if (ok) {
    pw_core_add_listener(state->Core, &state->CoreListener, &kCoreEvents, state.get());
    state->Registry = pw_core_get_registry(state->Core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(state->Registry, &state->RegistryListener, &kRegistryEvents,
                             state.get());
  }
  for (size_t i = 0; ok && i < nodes.size(); ++i) {
    auto slot = std::make_unique<CastSlot>();
    slot->Owner = state.get();
    slot->Node = nodes[i];
    slot->Stream =
        pw_stream_new(state->Core, "brisklet",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    ok = slot->Stream != nullptr;
    if (ok) {
      pw_stream_add_listener(slot->Stream, &slot->Listener, &kStreamEvents, slot.get());
      uint8_t buffer[1024];
      spa_pod_builder b{};
      spa_pod_builder_init(&b, buffer, sizeof buffer);
      const spa_pod* format = EnumFormat(b);
      // MAP_BUFFERS has the stream map MemFd buffers; without it FrameIn would find no data
      // pointer. As RT_PROCESS is not asked for, OnProcess runs on the loop's thread like the
      // other callbacks.
      ok = pw_stream_connect(slot->Stream, PW_DIRECTION_INPUT, slot->Node,
                             static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                          PW_STREAM_FLAG_MAP_BUFFERS),
                             &format, 1) == 0;
    }
    // Kept even when connecting failed, so that ~State destroys its stream.
    state->Slots.push_back(std::move(slot));
  }
  pw_thread_loop_unlock(state->Loop);
  if (!ok) return Failure{"cannot connect to the screen cast's PipeWire stream"};
  // Returns before any frame has come; the formats are settled later on the loop's thread, and
  // trouble from then on shows in Failed.
  return std::unique_ptr<PipeWireCast>(new PipeWireCast(std::move(state)));
}

size_t PipeWireCast::StreamCount() const { return Connection->Slots.size(); }

// i must be below StreamCount(). OnProcess waits while read runs, so read should be brief; it must
// not call ReadNewest for the same stream, whose mutex is already held, nor keep the pixel
// pointer.
bool PipeWireCast::ReadNewest(size_t i, ReadFrame read, void* context) const {
  const CastSlot& slot = *Connection->Slots[i];
  std::lock_guard<std::mutex> lock(slot.Mutex);
  if (slot.Front.Pixels == nullptr) return false;
  read(slot.Front, context);
  return true;
}

uint64_t PipeWireCast::Frames(size_t i) const { return Connection->Slots[i]->Frames.load(); }

bool PipeWireCast::Failed() const { return Connection->Broken.load(); }

}  // namespace brisklet
