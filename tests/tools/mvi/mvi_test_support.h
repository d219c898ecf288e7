// SPDX-License-Identifier: GPL-3.0-or-later
// What the brisklet-mvi tests share: a scratch folder, running a program and
// catching its output, reading back the pictures it writes, and the standard
// fixture movie.
#pragma once

#include <gif_lib.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/moviefile/movie_bytes.h"
#include "tests/moviefile/temp_folder.h"

namespace brisklet::test {

// A folder of the test's own, removed with what is in it when the test ends.
class ScratchFolder : public TempFolder {
 public:
  ScratchFolder() : TempFolder("brisklet-mvi-test-") {}
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Golden files are rewritten instead of compared when this is set; such a
// test then skips, since it has checked nothing.
inline bool UpdatingGoldenFiles() { return std::getenv("BRISKLET_UPDATE_GOLDEN") != nullptr; }

struct ToolRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Runs a shell command line in dir, catching standard output and error.
inline ToolRun RunCommand(const std::string& command, const std::filesystem::path& dir) {
  const auto out = dir / "stdout.txt", err = dir / "stderr.txt";
  const std::string line = "cd '" + dir.string() + "' && " + command + " >'" + out.string() +
                           "' 2>'" + err.string() + "'";
  const int raw = std::system(line.c_str());
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}

struct RgbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;  // red, green, blue
  const uint8_t* At(int x, int y) const { return Pixels.data() + 3 * (size_t(y) * Width + x); }
};

inline bool ReadPng(const std::filesystem::path& path, RgbPicture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.Width = int(image.width);
  picture.Height = int(image.height);
  picture.Pixels.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr) != 0;
}

// An animated GIF as a viewer shows it: each frame painted over the last.
struct GifFrames {
  std::vector<RgbPicture> Frames;
  std::vector<int> Delays;  // hundredths of a second
  bool Loops = false;       // carries the NETSCAPE2.0 loop block
};

inline bool ReadGif(const std::filesystem::path& path, GifFrames& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return false;
  if (DGifSlurp(gif) != GIF_OK || gif->SColorMap == nullptr) {
    DGifCloseFile(gif, &error);
    return false;
  }
  RgbPicture canvas{gif->SWidth, gif->SHeight,
                    std::vector<uint8_t>(size_t(3) * gif->SWidth * gif->SHeight)};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    for (int e = 0; e < frame.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = frame.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
        out.Loops = true;
      }
    }
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    out.Delays.push_back(gcb.DelayTime);
    const GifImageDesc& d = frame.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const GifColorType c = gif->SColorMap->Colors[frame.RasterBits[size_t(y) * d.Width + x]];
        uint8_t* p = canvas.Pixels.data() + 3 * (size_t(d.Top + y) * canvas.Width + d.Left + x);
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
      }
    }
    out.Frames.push_back(canvas);
  }
  DGifCloseFile(gif, &error);
  return true;
}

// The standard fixture, tests/data/mvi/bands-64x40.mvi: eight bands of the
// gray levels 0 to 7, then a small black corner, a white block, a level-3
// block and a whole picture of level 4.
inline MovieBytes BandsMovie() {
  MovieBytes m(64, 40);
  m.Record(0, 0, 64, 40, BandsFill());
  m.Level(56, 38, 8, 2, 0);
  m.Level(16, 8, 24, 6, 7);
  m.Level(0, 0, 16, 4, 3);
  m.Whole(4);
  return m;
}

// The shade of each gray level at an even (column + row) and an odd pixel,
// as the subframe table gives them: the time-weighted share of light
// subframes, subframes 1 and 3 weighing 2, subframes 2 and 4 weighing 1.
constexpr int kLevelShade2To1[8][2] = {{0, 0},     {43, 43},   {85, 85},   {128, 85},
                                       {170, 128}, {170, 170}, {213, 213}, {255, 255}};
// The same with all four subframes equal.
constexpr int kLevelShade1To1[8][2] = {{0, 0},     {64, 64},   {128, 64},  {128, 64},
                                       {191, 128}, {128, 191}, {191, 191}, {255, 255}};

}  // namespace brisklet::test
