// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/gif_writer.h"

#include <algorithm>

namespace brisklet {

namespace {

// giflib wants a power of two from 2 to 256 colours.
constexpr int kGifColours = 32;
static_assert(kPaletteSize <= kGifColours);

Failure GifProblem(const GifMovie& gif, int code) {
  if (!gif.Problem.empty()) return Failure{gif.Problem};
  const char* why = GifErrorString(code);
  return Failure{gif.Path + ": " + (why != nullptr ? why : "GIF write failed")};
}

constexpr size_t kWriteSize = size_t{64} << 10;

// Writes what giflib has handed over so far.
bool WritePending(GifMovie& gif) {
  if (gif.Problem.empty() && !gif.Pending.empty()) {
    const Result<> written = gif.Output.Write(gif.Pending.data(), gif.Pending.size());
    if (!written) gif.Problem = written.Error();
  }
  gif.Pending.clear();
  return gif.Problem.empty();
}

// giflib's output function: the bytes go to Pending, and to the file once
// there are enough of them. Returning less than count makes giflib fail.
int PutGifBytes(GifFileType* file, const GifByteType* bytes, int count) {
  GifMovie& gif = *static_cast<GifMovie*>(file->UserData);
  if (!gif.Problem.empty()) return 0;
  gif.Pending.insert(gif.Pending.end(), bytes, bytes + count);
  if (gif.Pending.size() >= kWriteSize && !WritePending(gif)) return 0;
  return count;
}

struct Box {
  int Left = 0, Top = 0, Width = 1, Height = 1;
};

// The smallest box holding every pixel that differs from the last frame; a
// frame that changes nothing still needs one pixel.
Box ChangedBox(const IndexedImage& before, const IndexedImage& now) {
  if (before.Width != now.Width || before.Height != now.Height) {
    return Box{0, 0, now.Width, now.Height};
  }
  int x0 = now.Width, y0 = now.Height, x1 = -1, y1 = -1;
  for (int y = 0; y < now.Height; ++y) {
    for (int x = 0; x < now.Width; ++x) {
      const size_t i = static_cast<size_t>(y) * now.Width + x;
      if (before.Pixels[i] != now.Pixels[i]) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  }
  if (x1 < 0) return Box{};
  return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

int GifRecordDelay(int64_t record, int recordMs) {
  auto endCs = [&](int64_t k) { return (k * recordMs + 5) / 10; };
  return static_cast<int>(endCs(record + 1) - endCs(record));
}

void GifFileCloser::operator()(GifFileType* gif) const {
  int error = 0;
  EGifCloseFile(gif, &error);
}

Result<> OpenGifMovie(GifMovie& gif, const std::string& path, int width, int height,
                      const Palette& palette) {
  gif.File.reset();  // an earlier GIF closes into its own file
  gif = GifMovie{};
  gif.Path = path;
  // Opened here rather than by giflib, which makes its files readable by
  // their owner only; this way the umask decides, as for any other output.
  if (Result<> opened = gif.Output.Open(path); !opened) return opened;
  int error = 0;
  gif.File.reset(EGifOpen(&gif, PutGifBytes, &error));
  if (!gif.File) return GifProblem(gif, error);
  EGifSetGifVersion(gif.File.get(), true);

  GifColorType colours[kGifColours] = {};
  for (int i = 0; i < kPaletteSize; ++i) colours[i] = {palette[i].R, palette[i].G, palette[i].B};
  ColorMapObject* map = GifMakeMapObject(kGifColours, colours);
  if (map == nullptr) return Failure{gif.Path + ": out of memory"};
  const int put = EGifPutScreenDesc(gif.File.get(), width, height, 8, 0, map);
  GifFreeMapObject(map);
  if (put == GIF_ERROR) return GifProblem(gif, gif.File->Error);

  // The NETSCAPE2.0 block makes viewers loop the movie for ever.
  static const GifByteType kLoopName[] = "NETSCAPE2.0";
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif.File.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif.File.get(), 11, kLoopName) == GIF_ERROR ||
      EGifPutExtensionBlock(gif.File.get(), 3, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif.File.get()) == GIF_ERROR) {
    return GifProblem(gif, gif.File->Error);
  }
  return {};
}

Result<> AddGifFrame(GifMovie& gif, const IndexedImage& frame, int delayCentiseconds) {
  GifFileType* file = gif.File.get();
  if (file == nullptr) return Failure{gif.Path + ": not open"};
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // each frame paints over the last
  control.UserInputFlag = false;
  control.DelayTime = delayCentiseconds;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  const Box box =
      gif.Frames == 0 ? Box{0, 0, frame.Width, frame.Height} : ChangedBox(gif.Previous, frame);
  if (EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
          GIF_ERROR ||
      EGifPutImageDesc(file, box.Left, box.Top, box.Width, box.Height, false, nullptr) ==
          GIF_ERROR) {
    return GifProblem(gif, file->Error);
  }
  std::vector<GifPixelType> row(static_cast<size_t>(box.Width));
  for (int y = box.Top; y < box.Top + box.Height; ++y) {
    const uint8_t* from = frame.Pixels.data() + static_cast<size_t>(y) * frame.Width + box.Left;
    std::copy(from, from + box.Width, row.begin());
    if (EGifPutLine(file, row.data(), box.Width) == GIF_ERROR) return GifProblem(gif, file->Error);
  }
  gif.Previous = frame;
  ++gif.Frames;
  return {};
}

Result<> CloseGifMovie(GifMovie& gif) {
  GifFileType* file = gif.File.release();
  if (file == nullptr) return Failure{gif.Path + ": not open"};
  int error = 0;
  if (EGifCloseFile(file, &error) == GIF_ERROR) return GifProblem(gif, error);
  if (!WritePending(gif)) return Failure{gif.Problem};
  return gif.Output.Finish();
}

}  // namespace brisklet
