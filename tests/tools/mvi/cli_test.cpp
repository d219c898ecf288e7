// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi as a user runs it: what each command prints, its exit status,
// the files render writes, and that no saved fuzz input can upset it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "moviefile/movie_reader.h"
#include "moviefile/movie_writer.h"
#include "tests/tools/mvi/mvi_test_support.h"

namespace brisklet {
namespace {

using namespace test;

// Runs the brisklet-mvi program in a scratch folder and compares its exit status, both output
// streams and the files it leaves with what is expected. The fixture puts a five-record movie into
// the folder before each test; tests then add damaged, growing or piped movies and start the tool,
// mostly through a shell command line. Table-driven suites derive from the same fixture, so a case
// holds just its arguments and expected text. Byte offsets in the expected messages follow from
// the 16-byte header and the record sizes, so a change to the fixture movie moves many of them at
// once. Golden files are rewritten instead of compared when an update is asked for.
const std::string kTool = BRISKLET_MVI;
const std::filesystem::path kData = std::filesystem::path(TEST_DATA) / "mvi";

// Base of the suites below. GoogleTest makes a new object for each test, so no test sees the files
// of another.
class MviCli : public testing::Test {
 protected:
  // Written from the builder rather than copied from the golden file, so the other tests do not
  // depend on the checked-in bytes.
  void SetUp() override { WriteBytes(dir / "bands.mvi", BandsMovie().Bytes); }
  // Both strings become part of a shell command: callers use redirections and quotes in args, and
  // a prefix has to bring its own trailing space. The command runs in dir, so the movie can be
  // named without a path, and messages that repeat the name stay the same on each machine.
  ToolRun Tool(const std::string& args, const std::string& prefix = "") {
    return RunCommand(prefix + kTool + " " + args, dir);
  }
  // Must stay declared before dir: members are initialised in order of declaration, and dir is
  // taken from this one.
  ScratchFolder folder;
  const std::filesystem::path dir = folder.Path();
};

// Ties the checked-in movie to the builder: if BandsMovie() changes, this fails until the golden
// file is updated too.
TEST_F(MviCli, FixtureFileIsTheBuildersMovie) {
  if (UpdatingGoldenFiles()) {
    WriteBytes(kData / "bands-64x40.mvi", BandsMovie().Bytes);
    // An updating run is reported as skipped, not passed, since it compared nothing.
    GTEST_SKIP() << "golden file updated";
  }
  EXPECT_EQ(ReadBytes(kData / "bands-64x40.mvi"), BandsMovie().Bytes);
}

TEST_F(MviCli, InfoTellsSizeTimingRectanglesAndBytes) {
  const ToolRun r = Tool("info bands.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The figures hang together: 5 records of 126 ms make 0.630 s. The mean area 1068.8 times 5 is
  // 5344 pixels, at one bit a pixel 668 bytes a subframe, so 4 * 668 + 5 prefixes of 4 bytes + the
  // 16-byte header give 2708 bytes.
  EXPECT_EQ(r.Out,
            "file:          bands.mvi\n"
            "picture:       64 x 40 pixels\n"
            "frame delay:   18 (a tick of 63 ms, one record per 126 ms)\n"
            "records:       5\n"
            "play time:     0.630 s\n"
            "whole picture: 2 records\n"
            "smallest:      8 x 2 at 56, 38\n"
            "largest:       64 x 40 at 0, 0\n"
            "mean:          35.2 x 18.4 (1068.8 pixels)\n"
            "bytes:         2708\n"
            "last record:   whole\n");
  EXPECT_EQ(r.Err, "");
}

TEST_F(MviCli, InfoJsonIsOneObject) {
  const ToolRun r = Tool("info --json bands.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The whole text is compared, so the order of the keys, the three decimals of the means and the
  // final newline are fixed as well. An intact movie still has the key for the cut place, as null.
  EXPECT_EQ(r.Out,
            "{\"file\": \"bands.mvi\", \"width\": 64, \"height\": 40, \"frame_delay_code\": 18, "
            "\"tick_ms\": 63, \"record_ms\": 126, \"records\": 5, \"play_time_ms\": 630, "
            "\"whole_picture_records\": 2, "
            "\"smallest_rect\": {\"left\": 56, \"top\": 38, \"width\": 8, \"height\": 2}, "
            "\"largest_rect\": {\"left\": 0, \"top\": 0, \"width\": 64, \"height\": 40}, "
            "\"mean_rect\": {\"width\": 35.200, \"height\": 18.400, \"area\": 1068.800}, "
            "\"bytes\": 2708, \"last_record_cut\": false, \"ends_inside_a_record_at\": null, "
            "\"being_written\": false}\n");
}

TEST_F(MviCli, InfoOfAnEmptyMovieAndACutOne) {
  // A movie of no records is just its header. It is good, but has no rectangle to measure, hence
  // null instead of a rectangle of zeros.
  WriteBytes(dir / "empty.mvi", MovieBytes(96, 72).Bytes);
  ToolRun r = Tool("info --json empty.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("\"records\": 0, \"play_time_ms\": 0"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"smallest_rect\": null"), std::string::npos) << r.Out;
  // The last argument ends the added record after its subframe 2. Such a record still counts, so
  // five become six, unlike one that ends at some other byte.
  WriteBytes(dir / "cut.mvi", BandsMovie().Level(0, 0, 64, 40, 2, 2).Bytes);
  r = Tool("info cut.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("records:       6\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("last record:   cut after subframe 2\n"), std::string::npos) << r.Out;
  // With "-" the movie comes from standard input, and "-" is also what is reported as its name.
  r = Tool("info --json - < cut.mvi");
  EXPECT_NE(r.Out.find("{\"file\": \"-\""), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("\"last_record_cut\": true"), std::string::npos) << r.Out;
}

// One movie and the verdict check must give on it. Name becomes part of the test's name, so
// GoogleTest needs it unique and made of letters and digits.
struct CheckCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  int Status;
  // Null is a stronger demand than an empty string would be: an empty string is found in any
  // output, while null requires that nothing was printed.
  const char* Out;  // a part of the standard output, or null for none at all
  const char* Err;  // a part of the standard error, or null for none at all
};

// Takes the bytes by value, so the shared movie it is called with keeps its own. The index is not
// checked; at has to be below the size.
std::vector<uint8_t> WithByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// The whole 64 by 40 picture takes 4 + 4 * 320 = 1284 bytes, so a second
// record starts at byte 1300.
class MviCheck : public MviCli, public testing::WithParamInterface<CheckCase> {};

// Each case is written under the same name, movie.mvi, so that the expected texts can be shared
// out between the table and the file name added below.
TEST_P(MviCheck, PrintsTheFirstFaultWithItsPlace) {
  const CheckCase& c = GetParam();
  WriteBytes(dir / "movie.mvi", c.Bytes);
  const ToolRun r = Tool("check movie.mvi");
  EXPECT_EQ(r.Status, c.Status) << r.Out << r.Err;
  if (c.Out == nullptr) {
    EXPECT_EQ(r.Out, "");
  } else {
    EXPECT_NE(r.Out.find(c.Out), std::string::npos) << r.Out;
  }
  if (c.Err == nullptr) {
    EXPECT_EQ(r.Err, "");
  } else {
    // The file name is put directly before the expected text, so this also checks that the place,
    // or the word "warning", follows the name with nothing between them.
    EXPECT_NE(r.Err.find(std::string("movie.mvi: ") + c.Err), std::string::npos) << r.Err;
  }
}

// Shared by many tests, so it is const: a test that wants a longer movie copies it with
// MovieBytes(kBands) and appends to the copy.
const MovieBytes kBands = BandsMovie();
// One whole-picture record, which makes the first record valid and lets the cases put their fault
// into the second one.
const MovieBytes kWhole = MovieBytes(64, 40).Whole(3);

// A fault is placed at the byte that shows it. The record prefix is left, top, width, height, so
// for a record at 1300 a bad top is reported at 1301 and a left plus width that is too large at
// 1302. In RecordCut, 10 bytes are left where an 8 x 2 record has 4 + 4 * 2 = 12, or 4 + 2 * 2 = 8
// when cut after subframe 2; 10 is neither, so it is a fault and not the warning of CutLastRecord.
INSTANTIATE_TEST_SUITE_P(
    Cases, MviCheck,
    testing::Values(
        CheckCase{"Good", kBands.Bytes, 0, "movie.mvi: good movie, 64 x 40, 5 records\n", nullptr},
        CheckCase{"HeaderOnly", MovieBytes(96, 72).Bytes, 0, "good movie, 96 x 72, 0 records",
                  nullptr},
        CheckCase{"CutLastRecord", MovieBytes(kBands).Level(0, 0, 64, 40, 2, 2).Bytes, 0,
                  "good movie, 64 x 40, 6 records",
                  "warning: at byte 2708 (record 5): the last record ends after its subframe 2"},
        CheckCase{"OtherKindOfFile",
                  {'G', 'I', 'F', '8', '9', 'a', 0, 0},
                  1,
                  nullptr,
                  "at byte 0 (header): the file does not start with \"BRK\" (byte 0 is 0x47, "
                  "not 'B')"},
        CheckCase{"HeaderCut",
                  std::vector<uint8_t>(kBands.Bytes.begin(), kBands.Bytes.begin() + 10), 1, nullptr,
                  "at byte 0 (header): the file ends inside the 16-byte header (the file has 10 "
                  "bytes)"},
        CheckCase{"ImpossibleWidth", WithByte(kBands.Bytes, 4, 41), 1, nullptr,
                  "at byte 4 (header): the picture width is not 40 to 96 in steps of 8 (byte 4 "
                  "is 41)"},
        CheckCase{"ImpossibleHeight", WithByte(kBands.Bytes, 5, 200), 1, nullptr,
                  "at byte 5 (header): the picture height is not 40 to 80 in steps of 4 (byte 5 "
                  "is 200)"},
        CheckCase{"FixedByte", WithByte(kBands.Bytes, 9, 15), 1, nullptr,
                  "at byte 9 (header): a fixed header byte has the wrong value (byte 9 is 15, not "
                  "16)"},
        CheckCase{"FrameDelay", WithByte(kBands.Bytes, 6, 9), 1, nullptr,
                  "at byte 6 (header): the frame delay code is not 18 (byte 6 is 9)"},
        CheckCase{"RectangleOutside", MovieBytes(kWhole).Raw({56, 0, 16, 2}).Bytes, 1, nullptr,
                  "at byte 1302 (record 1): the rectangle reaches past the picture (left 56 + "
                  "width 16 > 64)"},
        CheckCase{"RectangleBelow", MovieBytes(kWhole).Raw({0, 40, 8, 2}).Bytes, 1, nullptr,
                  "at byte 1301 (record 1): the rectangle reaches past the picture (top 40, "
                  "picture height 40)"},
        CheckCase{"OddTop", MovieBytes(kWhole).Raw({0, 3, 8, 2}).Bytes, 1, nullptr,
                  "at byte 1301 (record 1): the rectangle's top edge is not even (top 3)"},
        CheckCase{"RecordCut", MovieBytes(kWhole).Raw({0, 0, 8, 2, 1, 2, 3, 4, 5, 6}).Bytes, 1,
                  nullptr,
                  "at byte 1300 (record 1): the file ends inside a record, not after its "
                  "subframe 2 (a 8 x 2 record takes 12 bytes (8 when cut after subframe 2), 10 "
                  "are left)"},
        CheckCase{"PrefixCut", MovieBytes(kWhole).Raw({0, 0}).Bytes, 1, nullptr,
                  "at byte 1300 (record 1): the file ends inside a rectangle prefix (2 bytes "
                  "left of the 4)"},
        CheckCase{"FirstRecordSmall", MovieBytes(64, 40).Level(56, 38, 8, 2, 0).Bytes, 1, nullptr,
                  "at byte 16 (record 0): the first record is not the whole picture (8 x 2 at "
                  "56, 38 in a 64 x 40 picture)"}),
    [](const testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.Name); });

TEST_F(MviCli, CheckNamesFilesItCannotRead) {
  ToolRun r = Tool("check missing.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("missing.mvi: cannot read: No such file or directory"), std::string::npos)
      << r.Err;
  // A folder can exist under a movie's name, and it gets its own message instead of the system's
  // text for a failed read.
  std::filesystem::create_directories(dir / "folder.mvi");
  r = Tool("check folder.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("folder.mvi: cannot read: it is a folder"), std::string::npos) << r.Err;
}

TEST_F(MviCli, CheckRefusesAHugeFileAtOnce) {
  WriteBytes(dir / "huge.mvi", kBands.Bytes);
  // Grows the file to 4294967297 bytes, one more than 4 GiB, without writing them; where the file
  // system has sparse files this takes hardly any disk space. The added part reads as zeros.
  std::filesystem::resize_file(dir / "huge.mvi", (uintmax_t{1} << 32) + 1);
  // The records go wrong right after byte 2708, where the zeros begin. That the size is reported
  // instead shows that it is looked at before the records are walked.
  const ToolRun r = Tool("check huge.mvi");
  // Removed before the checks, so that the huge file is gone whatever they find.
  std::filesystem::remove(dir / "huge.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("huge.mvi: at byte 4294967296 (header): the file is larger than any movie "
                       "(4 GiB) (4294967297 bytes)"),
            std::string::npos)
      << r.Err;
}

TEST_F(MviCli, RenderWritesOnePngARecord) {
  const ToolRun r = Tool("render --png pictures bands.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  for (int i = 0; i < 5; ++i) {
    RgbPicture picture;
    // Appending one digit to four zeros gives the five-digit number just for records 0 to 9, which
    // is enough for the five here.
    const auto name = dir / "pictures" / ("record-0000" + std::to_string(i) + ".png");
    ASSERT_TRUE(ReadPng(name, picture)) << name;
    // 64 * 4 = 256 wide and, below, 40 * 4 = 160 high.
    EXPECT_EQ(picture.Width, 256);  // the default scale is 4
    EXPECT_EQ(picture.Height, 160);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "pictures" / "record-00005.png"));
  // Record 4 is level 4 all over: 170 at an even pixel, 128 at an odd one.
  RgbPicture last;
  ASSERT_TRUE(ReadPng(dir / "pictures" / "record-00004.png", last));
  // At scale 4 a movie pixel covers 4 x 4 picture pixels, so (4, 0) is movie pixel (1, 0) and (4,
  // 4) is pixel (1, 1). Even and odd go by the sum of the two: 1 is odd and gives 128, 2 is even
  // and gives 170.
  EXPECT_EQ(last.At(0, 0)[0], 170);
  EXPECT_EQ(last.At(4, 0)[0], 128);
  EXPECT_EQ(last.At(4, 4)[0], 170);
}

TEST_F(MviCli, RenderSubframesWithOutline) {
  const ToolRun r = Tool("render --png p --subframes --outline --scale 1 bands.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  RgbPicture picture;
  ASSERT_TRUE(ReadPng(dir / "p" / "record-00001.png", picture));
  // The four subframes stand side by side in one picture, with a gap one pixel wide between
  // neighbours: 4 * 64 + 3 = 259.
  EXPECT_EQ(picture.Width, 4 * 64 + 3);
  EXPECT_EQ(picture.Height, 40);
  // Record 1 is the 8 by 2 corner at 56, 38: outlined in every panel.
  for (int panel = 0; panel < 4; ++panel) {
    // A panel and its gap take 65 pixels, so in panel 1 the rectangle's left edge is at 65 + 56 =
    // 121. Scale 1 keeps the movie's coordinates usable as they are.
    const uint8_t* p = picture.At(panel * 65 + 56, 38);
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 255);
  }
  // x = 64 is the first column after panel 0, which ends at 63.
  EXPECT_EQ(picture.At(64, 0)[0], 96);  // the gap
}

// The GIF's bytes are golden: giflib writes the same bytes for the same frames.
TEST_F(MviCli, RenderGifMatchesItsGoldenFile) {
  // The umask is set in the shell that starts the tool, so the permission check below does not
  // depend on the umask the tests were started with.
  const ToolRun r = RunCommand(
      "umask 022 && " + kTool + " render --gif bands.gif --scale 2 --outline bands.mvi", dir);
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Readable by all, as the umask allows, like any other file the tool writes.
  const auto perms = std::filesystem::status(dir / "bands.gif").permissions();
  EXPECT_NE(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
  // Placed after the status and permission checks, so that a run that updates the golden file
  // still makes those.
  if (UpdatingGoldenFiles()) {
    WriteBytes(kData / "bands-64x40.gif", ReadBytes(dir / "bands.gif"));
    GTEST_SKIP() << "golden file updated";
  }
  EXPECT_EQ(ReadBytes(dir / "bands.gif"), ReadBytes(kData / "bands-64x40.gif"));
}

TEST_F(MviCli, RenderRefusesBadMoviesAndBadFolders) {
  WriteBytes(dir / "bad.mvi", WithByte(kBands.Bytes, 0, 'X'));
  // Both outputs are asked for at once, to see that a fault in the header stops render before a
  // GIF appears.
  ToolRun r = Tool("render --png out --gif out.gif bad.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("bad.mvi: at byte 0 (header)"), std::string::npos) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.gif"));
  // check calls a movie without records good, but there is nothing to draw from it, so render must
  // fail by itself and say why.
  WriteBytes(dir / "empty.mvi", MovieBytes(40, 40).Bytes);
  r = Tool("render --gif out.gif empty.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("no records"), std::string::npos) << r.Err;
  // A plain file where the folder for the pictures should go: it cannot be used as a folder, and
  // the message has to name it.
  WriteBytes(dir / "a-file", {1});
  r = Tool("render --png a-file bands.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("a-file"), std::string::npos) << r.Err;
}

// Outputs that cannot be written, or must not be: one line naming the file,
// status 1, and whatever was there before is still there.
struct OutputCase {
  const char* Name;
  const char* Command;  // TOOL is the program; run in the test's folder, which holds
                        // bands.mvi, old.gif and pipe
  const char* Says;
};

class MviOutput : public MviCli, public testing::WithParamInterface<OutputCase> {};

// Starts from an old GIF and the movie, runs a command that must fail, then checks that both still
// have their bytes. The status alone would not show a file that was emptied before the failure.
TEST_P(MviOutput, FailsWithoutLosingAnything) {
  WriteBytes(dir / "old.gif", {'o', 'l', 'd'});
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string command = GetParam().Command;
  // Replaces the first "TOOL", four characters long. Each command has to contain it: without it
  // find() gives npos and replace() throws.
  command.replace(command.find("TOOL"), 4, kTool);
  const ToolRun r = RunCommand(command, dir);
  EXPECT_EQ(r.Status, 1) << r.Err;
  // rfind with position 0 can match at the very start and nowhere else, so this asks whether the
  // text begins with the program's name.
  EXPECT_EQ(r.Err.rfind("brisklet-mvi: ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find(GetParam().Says), std::string::npos) << r.Err;
  // One newline in all means one line of message, so a failure must not be reported a second time
  // further up in the program.
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_EQ(ReadBytes(dir / "bands.mvi"), BandsMovie().Bytes);
  EXPECT_EQ(ReadText(dir / "old.gif"), "old");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Temporary files are known by the output's name with a dot and more after it. old.gif itself
    // does not match, as nothing follows its name.
    EXPECT_EQ(entry.path().filename().string().rfind("old.gif.", 0), std::string::npos)
        << "a temporary file is left: " << entry.path();
  }
}

// The limits set by ulimit pass from the shell to the tool, and scale 32 makes pictures of 2048 x
// 1280 so that they exceed them. A write past the limit also raises SIGXFSZ, which ends a program
// by default; the expected message needs the write to fail with an error instead. When the movie
// comes by "<" the tool is not told its name, so comparing names could not find that the GIF is
// the same file. The braces keep /dev/full as the tool's output even if the whole command is
// redirected.
INSTANTIATE_TEST_SUITE_P(
    Cases, MviOutput,
    testing::Values(
        OutputCase{"GifOverTheMovie", "TOOL render --gif bands.mvi bands.mvi",
                   "bands.mvi is the movie; the GIF needs a file of its own"},
        OutputCase{"GifOverTheMovieFromStandardInput", "TOOL render --gif bands.mvi - < bands.mvi",
                   "bands.mvi is the movie"},
        OutputCase{"GifPastTheFileSizeLimit",
                   "ulimit -f 4 && TOOL render --scale 32 --gif old.gif bands.mvi",
                   "old.gif: File too large"},
        OutputCase{"PngPastTheFileSizeLimit",
                   "ulimit -f 1 && TOOL render --scale 32 --png . bands.mvi",
                   "record-00000.png: File too large"},
        OutputCase{"GifToAFullDevice", "TOOL render --gif /dev/full bands.mvi",
                   "/dev/full: No space left on device"},
        OutputCase{"GifToAFolder", "TOOL render --gif . bands.mvi", ".: it is a folder"},
        OutputCase{"PngFolderUnderAFile", "TOOL render --png old.gif/p bands.mvi", "old.gif/p"},
        OutputCase{"StandardOutputFull", "{ TOOL info bands.mvi > /dev/full; }",
                   "cannot write to standard output"}),
    [](const testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.Name); });

struct ReplacedCase {
  const char* Name;
  const char* Args;    // run in the test's folder, which holds bands.mvi
  const char* Output;  // the file the command replaces
};

class MviReplacedOutput : public MviCli, public testing::WithParamInterface<ReplacedCase> {};

// A picture written over an older one keeps that file's mode.
TEST_P(MviReplacedOutput, KeepsTheOldFilesMode) {
  const auto output = dir / GetParam().Output;
  // 0600 is narrower than what a usual umask of 022 gives a new file, and 0664 is wider, so
  // neither simply creating the file nor creating it with the old mode under that umask would pass
  // all three.
  for (const mode_t mode : {0600, 0640, 0664}) {
    // Written again in each round, so that the comparison with "old" below proves this round's
    // command replaced the file.
    WriteText(output, "old");
    ASSERT_EQ(::chmod(output.c_str(), mode), 0);
    const ToolRun r = Tool(GetParam().Args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(ReadText(output), "old");
    struct stat info;
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    // The mask drops the file type from st_mode and keeps the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
  }
}

// For Png the folder is the test's own, and one of the five pictures stands for the others.
INSTANTIATE_TEST_SUITE_P(
    Cases, MviReplacedOutput,
    testing::Values(ReplacedCase{"Gif", "render --gif out.gif bands.mvi", "out.gif"},
                    ReplacedCase{"Png", "render --png . bands.mvi", "record-00002.png"},
                    ReplacedCase{"Thumbnail", "thumbnail bands.mvi out.png", "out.png"}),
    [](const testing::TestParamInfo<ReplacedCase>& p) { return std::string(p.param.Name); });

// A name of 250 bytes and more is legal; the temporary file beside it is cut
// to fit, between two characters, and is gone when the picture is in place.
TEST_F(MviCli, WritesPicturesOfLongNames) {
  // Both names are 255 bytes, the usual limit for one name on Linux: 251 + 4, and 247 + 2 * 2 + 4.
  // Nothing can be added to them, so a temporary name has to drop some bytes. The second ends in
  // two-byte characters, where a cut at a fixed byte could leave half of one.
  const std::string names[] = {std::string(251, 'g') + ".gif",
                               std::string(247, 'g') + "\xc3\xa9\xc3\xa9.gif"};
  for (const std::string& name : names) {
    for (int round = 0; round < 2; ++round) {  // new, then replaced
      const ToolRun r = Tool("render --gif '" + name + "' bands.mvi");
      EXPECT_EQ(r.Status, 0) << r.Err;
      GifFrames gif;
      EXPECT_TRUE(ReadGif(dir / name, gif));
    }
    // The finished GIF is taken away, so that what is left at the end is either known or a
    // forgotten temporary file.
    std::filesystem::remove(dir / name);
  }
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    left.insert(e.path().filename().string());
  }
  // A shortened temporary name cannot be looked for by the output's full name, so the whole folder
  // is compared. The two text files hold the output of the commands run here.
  EXPECT_EQ(left, (std::set<std::string>{"bands.mvi", "stdout.txt", "stderr.txt"}));
}

// A terminal on standard input is refused, as it would wait for typing.
TEST_F(MviCli, TerminalOnStandardInputIsRefused) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // script runs the command on a terminal of its own, which makes the tool's standard input a
  // terminal even where the tests have none. The tool's error text goes to that terminal too and
  // comes back through script's standard output, which is why Out is searched and not Err.
  ToolRun r = RunCommand("script -qec '" + kTool + " info -' /dev/null < /dev/null", dir);
  EXPECT_NE(r.Status, 0);
  EXPECT_NE(r.Out.find("standard input is a terminal"), std::string::npos) << r.Out;
}

// Without a window system play says so in one line instead of aborting.
TEST_F(MviCli, PlayWithoutADisplay) {
  // QT_QPA_PLATFORM is removed as well, since it can choose a Qt platform such as offscreen that
  // needs no display.
  ToolRun r = Tool("play bands.mvi", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "brisklet-mvi: play needs a display, and neither DISPLAY nor WAYLAND_DISPLAY "
            "is set\n");
  // Now DISPLAY is set, so the first test for a display passes and opening the window is what
  // fails. The reason after the colon is left open; just the beginning and the single line are
  // fixed.
  r = Tool("play bands.mvi", "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=/nonexistent:0 ");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err.rfind("brisklet-mvi: play cannot open a window: ", 0), 0u) << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
}

// A file that ends inside a record: info, render and play show the records
// before it and warn with the byte where the cut record starts; check still
// calls it a fault. The fixture's five records end at byte 2708.
struct CutInsideCase {
  const char* Name;
  const char* Command;  // run on cut.mvi
  int Status;
  const char* Out;  // a part of standard output, or null
  // Unlike Out this must not be null: it is searched for without a test, as each of these commands
  // has something to say about the cut.
  const char* Err;  // a part of standard error
};

class MviCutInside : public MviCli, public testing::WithParamInterface<CutInsideCase> {};

TEST_P(MviCutInside, ShowsTheGoodRecordsAndWarns) {
  const CutInsideCase& c = GetParam();
  // Seven bytes follow the good records: a prefix for a whole 64 x 40 picture and three bytes of
  // its first subframe.
  WriteBytes(dir / "cut.mvi", MovieBytes(kBands).Raw({0, 0, 64, 40, 1, 2, 3}).Bytes);
  // The offscreen platform lets play run without a display; the other commands are given it too.
  const ToolRun r = Tool(c.Command, "QT_QPA_PLATFORM=offscreen ");
  // Has to come before the status check, or a build without play would fail here instead of being
  // skipped.
  if (r.Err.find("play is not built") != std::string::npos) GTEST_SKIP() << r.Err;
  EXPECT_EQ(r.Status, c.Status) << r.Err;
  if (c.Out != nullptr) {
    EXPECT_NE(r.Out.find(c.Out), std::string::npos) << r.Out;
  }
  EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
  // What to look for on disk is read from the command itself, so a new case with --png must use
  // the folder p, and one with --gif the file cut.gif.
  if (std::string(c.Command).find("--png") != std::string::npos) {
    EXPECT_TRUE(std::filesystem::exists(dir / "p" / "record-00004.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "p" / "record-00005.png"));
  }
  if (std::string(c.Command).find("--gif") != std::string::npos) {
    GifFrames frames;
    ASSERT_TRUE(ReadGif(dir / "cut.gif", frames));
    // The cut record must not add a frame, not even one holding the part that was read.
    EXPECT_EQ(frames.Frames.size(), 5u);
  }
}

// The numbers: 4 + 4 * 320 = 1284 for the whole record, 4 + 2 * 320 = 644 up to the end of
// subframe 2, and 4 + 3 = 7 bytes present.
constexpr const char* kCutWarning =
    "cut.mvi: warning: at byte 2708 (record 5): the file ends inside a record, not after its "
    "subframe 2 (a 64 x 40 record takes 1284 bytes (644 when cut after subframe 2), 7 are "
    "left); the 5 records before it are shown";

// The same file gives status 0 with a warning from the commands that show it and status 1 from
// check. InfoFromAPipe spells its text out because the name in front is "-" there. Play is given
// --quit-after, as the test waits for the program to end.
INSTANTIATE_TEST_SUITE_P(
    Cases, MviCutInside,
    testing::Values(
        CutInsideCase{"Info", "info cut.mvi", 0,
                      "records:       5\n"
                      "play time:     0.630 s\n",
                      kCutWarning},
        CutInsideCase{"InfoTellsWhere", "info cut.mvi", 0,
                      "then:          the file ends inside a record at byte 2708\n", kCutWarning},
        CutInsideCase{"InfoJson", "info --json cut.mvi", 0, "\"ends_inside_a_record_at\": 2708",
                      kCutWarning},
        CutInsideCase{"InfoFromAPipe", "info - < cut.mvi", 0, "records:       5\n",
                      "-: warning: at byte 2708 (record 5): the file ends inside a record"},
        CutInsideCase{"RenderPng", "render --png p cut.mvi", 0, nullptr, kCutWarning},
        CutInsideCase{"RenderGif", "render --gif cut.gif cut.mvi", 0, nullptr, kCutWarning},
        CutInsideCase{"Play", "play --quit-after 50 cut.mvi", 0, nullptr, kCutWarning},
        CutInsideCase{"CheckStillFails", "check cut.mvi", 1, nullptr,
                      "cut.mvi: at byte 2708 (record 5): the file ends inside a record"}),
    [](const testing::TestParamInfo<CutInsideCase>& p) { return std::string(p.param.Name); });

// render shows the records as it reads them: at a fault past them it stops,
// the pictures of the records before stay, and the GIF is not written.
TEST_F(MviCli, RenderStopsAtAFault) {
  // A prefix is enough here, as the rectangle is refused before its pixels matter: 56 + 16 = 72 is
  // more than 64. The width is the third byte of the record, hence 2708 + 2 = 2710 below.
  WriteBytes(dir / "bad.mvi", MovieBytes(kBands).Raw({56, 0, 16, 2}).Bytes);
  WriteBytes(dir / "old.gif", {'o', 'l', 'd'});
  const ToolRun r = Tool("render --png p --gif old.gif bad.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("bad.mvi: at byte 2710 (record 5): the rectangle reaches past the picture"),
            std::string::npos)
      << r.Err;
  EXPECT_TRUE(std::filesystem::exists(dir / "p" / "record-00004.png"));
  // The two outputs differ: each PNG is finished by itself and stays, while a GIF is one file for
  // the whole movie, so the old one has to survive.
  EXPECT_EQ(ReadText(dir / "old.gif"), "old");
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().rfind("old.gif.", 0), std::string::npos)
        << "a temporary file is left: " << entry.path();
  }
}

// The writer holds a lock on the movie while it records: the tools say the
// movie is being written instead of calling its unfinished end a fault.
TEST_F(MviCli, AMovieBeingWrittenIsSaidToBeSo) {
  const std::string path = (dir / "recording.mvi").string();
  MovieWriter writer;
  ASSERT_EQ(CreateMovieFile(writer, path.c_str()), MovieStatus::Ok);
  // The same size and delay code as the fixture, so that the records copied below fit and end at
  // byte 2708 again.
  ASSERT_EQ(WriteMovieHeader(writer, 64, 40, 18), MovieStatus::Ok);
  // The five records of the fixture, each written whole as the writer does.
  MovieContents bands;
  bands.Bytes = kBands.Bytes;
  ASSERT_TRUE(ParseMovie(bands).ok());
  for (const FrameRecordView& record : bands.Records) {
    // The four bytes before subframe 0 are the record's rectangle prefix, so prefix and subframes
    // are written in one piece. This relies on the record's pointers reaching into the movie's
    // continuous bytes, which bands keeps alive during the loop.
    const uint8_t* start = record.Subframe[0] - 4;
    // 4 + 4 * 320 = 1284 bytes for a whole picture, 4 + 4 * 2 = 12 for the 8 x 2 corner.
    ASSERT_EQ(WriteCounted(writer, true, start, 4 + 4 * record.SubframeBytes), MovieStatus::Ok);
    EndRecord(writer);
  }
  // Then the first bytes of a sixth, as a file may hold while it grows.
  const int more = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // A second descriptor puts the bytes behind the writer's back, so the writer itself never has a
  // part of a record. O_APPEND makes them land at the end.
  ASSERT_GE(more, 0);
  const uint8_t sixth[6] = {0, 0, 64, 40, 7, 7};
  ASSERT_EQ(::write(more, sixth, sizeof sixth), 6);
  ::close(more);
  // The second descriptor is closed by now while the writer is still open. The answers below need
  // a lock that outlasts this: a classic POSIX fcntl lock would be dropped as soon as its process
  // closes any descriptor of the file.
  ToolRun r = Tool("check recording.mvi");
  // No fault was found, yet the status is 1: check cannot call a movie good before it has seen its
  // end. info and render show what is there and end with 0.
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "recording.mvi: the movie is still being written, so it is not checked to its end (5 "
            "records so far, no fault in them)\n");
  r = Tool("info recording.mvi");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("records:       5\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("state:         still being written\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("recording.mvi: warning: the movie is still being written"),
            std::string::npos)
      << r.Err;
  r = Tool("info --json recording.mvi");
  EXPECT_NE(r.Out.find("\"being_written\": true"), std::string::npos) << r.Out;
  r = Tool("render --png p recording.mvi");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(std::filesystem::exists(dir / "p" / "record-00004.png"));

  // Once the writer has let go, the same bytes are a movie cut inside a record.
  CloseMovieFile(writer);
  // Same bytes, other verdict: without the lock the six bytes at 2708 count as a damaged end, no
  // longer as growth.
  r = Tool("check recording.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("recording.mvi: at byte 2708 (record 5): the file ends inside a record"),
            std::string::npos)
      << r.Err;
}

// Stopped by a signal, render removes the GIF it had begun, keeps the old
// one, and ends with 128 + the signal. The movie comes through a pipe that
// stays open after its first record, so render is surely in the middle.
class MviRenderStopped : public MviCli, public testing::WithParamInterface<int> {};

TEST_P(MviRenderStopped, RemovesItsTemporaryFile) {
  const int signal = GetParam();
  WriteBytes(dir / "out.gif", {'o', 'l', 'd'});
  const auto fifo = dir / "movie.pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, which on Linux does not wait for another side. It also keeps a
  // writing end open, so render meets no end of file and waits for more. O_CLOEXEC keeps the
  // descriptor out of render itself.
  const int feed = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(feed, 0);
  // The header and the whole first record, 1300 bytes. They fit into a pipe's usual buffer, so the
  // write returns although nobody reads yet.
  const std::vector<uint8_t> first(kBands.Bytes.begin(), kBands.Bytes.begin() + 16 + 1284);
  ASSERT_EQ(::write(feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));

  // Made before the fork, so that the child has nothing to do but start the tool. Full paths are
  // needed, as this child is not moved into the test's folder.
  const std::string gif = (dir / "out.gif").string(), movie = fifo.string();
  // Started directly and not through a shell, so that pid is render itself and the signal below
  // reaches it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(kTool.c_str(), kTool.c_str(), "render", "--gif", gif.c_str(), movie.c_str(), nullptr);
    ::_exit(127);
  }
  // The temporary file is the sign that render is at work, and later its absence is what is
  // tested.
  auto temporary = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename().string().rfind("out.gif.", 0) == 0) return true;
    }
    return false;
  };
  // Only a guard against waiting for ever on a render that never begins.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int status = 0;
  bool ended = false;
  // Waits for the temporary file, the end of the child or the time limit. waitpid sets ended
  // within the condition, so a child that ended early, with 127 if it could not be started, is
  // collected here and must not be waited for again.
  while (!temporary() && !(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::yield();
  }
  // Time is up and render still runs without a GIF: end it and collect it, so that no process
  // outlives the test.
  if (!ended && !temporary()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  if (ended || !temporary()) {
    ::close(feed);
    // FAIL returns from the test, so the pipe has to be closed before it.
    FAIL() << "render did not begin the GIF while the movie was coming";
  }
  ::kill(pid, signal);
  // The pipe is closed after this wait, not before: closing it first would give render an end of
  // file, and it could end for that reason instead of the signal.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(feed);
  // A program that does not handle the signal is ended by it and has no exit status. Here render
  // must clean up and exit by itself, with 128 + 2 = 130 for SIGINT and 128 + 15 = 143 for
  // SIGTERM.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
  EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  EXPECT_FALSE(temporary()) << "the temporary GIF is left";
  EXPECT_EQ(ReadText(dir / "out.gif"), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, MviRenderStopped, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& p) {
                           // The parameter is a bare number, so the test's name is made here. A
                           // third signal would need its own branch, or it would be called
                           // SIGTERM.
                           return std::string(p.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// JSON text is Unicode, a file name is bytes: bytes that are not good UTF-8
// become U+FFFD, and good UTF-8 stays as it is.
struct JsonNameCase {
  const char* Name;
  const char* File;
  // The complete JSON string with its quotes, as it must stand in the output.
  const char* Json;
};

class MviJsonName : public MviCli, public testing::WithParamInterface<JsonNameCase> {};

TEST_P(MviJsonName, IsValidJson) {
  std::filesystem::copy_file(dir / "bands.mvi", dir / GetParam().File);
  // Single quotes hand the bytes to the tool unchanged, including a double quote and a tab; a
  // case's name therefore cannot contain a single quote itself.
  const ToolRun r = Tool(std::string("info --json '") + GetParam().File + "'");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind(std::string("{\"file\": ") + GetParam().Json + ", ", 0), 0u) << r.Out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MviJsonName,
    testing::Values(JsonNameCase{"Latin1", "caf\xe9.mvi", "\"caf\\ufffd.mvi\""},
                    JsonNameCase{"Utf8", "caf\xc3\xa9.mvi", "\"caf\xc3\xa9.mvi\""},
                    JsonNameCase{"CutUtf8", "caf\xc3.mvi", "\"caf\\ufffd.mvi\""},
                    JsonNameCase{"OverlongSlash", "a\xc0\xaf.mvi", "\"a\\ufffd\\ufffd.mvi\""},
                    JsonNameCase{"Surrogate", "a\xed\xa0\x80.mvi",
                                 "\"a\\ufffd\\ufffd\\ufffd.mvi\""},
                    JsonNameCase{"FourBytes", "a\xf0\x9f\x8e\xac.mvi", "\"a\xf0\x9f\x8e\xac.mvi\""},
                    JsonNameCase{"QuoteAndTab", "a\"\t.mvi", "\"a\\\"\\u0009.mvi\""}),
    [](const testing::TestParamInfo<JsonNameCase>& p) { return std::string(p.param.Name); });

// info and check walk the records holding one piece of the file: 1.5 GB of
// movie through a pipe, with the program's data capped at 256 MB. Sanitizer
// builds need far more address space of their own and skip this.
#if !defined(__SANITIZE_ADDRESS__)
class MviLargePipe : public MviCli, public testing::WithParamInterface<const char*> {};

TEST_P(MviLargePipe, TakesBoundedMemory) {
  // ulimit -d counts in KiB: 262144 of them are 256 MB. exec puts the tool in the shell's place.
  // The output goes to files because popen in "w" mode gives the test the tool's input alone.
  const std::string command = std::string("ulimit -d 262144 && exec ") + kTool + " " + GetParam() +
                              " - >'" + (dir / "out.txt").string() + "' 2>'" +
                              (dir / "err.txt").string() + "'";
  FILE* pipe = ::popen(command.c_str(), "w");
  ASSERT_NE(pipe, nullptr);
  const MovieBytes one = MovieBytes(96, 80).Whole(3);
  std::vector<uint8_t> block;
  // The first 16 bytes are left out, as a movie has one header, sent once below. A record of 96 x
  // 80 is 4 + 4 * 960 = 3844 bytes, so a block of 272 is about 1 MB.
  for (int i = 0; i < 272; ++i) block.insert(block.end(), one.Bytes.begin() + 16, one.Bytes.end());
  const int blocks = 1435;  // 1435 * 272 * 3844 bytes: 1.5 GB
  bool sent = std::fwrite(one.Bytes.data(), 1, 16, pipe) == 16;
  // Stops at the first short write instead of pushing the rest at a tool that no longer reads.
  for (int i = 0; i < blocks && sent; ++i) {
    sent = std::fwrite(block.data(), 1, block.size(), pipe) == block.size();
  }
  // Closes the pipe, which is how the tool learns that the movie has ended, and waits for it. The
  // output files are complete only after this.
  const int raw = ::pclose(pipe);
  EXPECT_TRUE(sent);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadText(dir / "err.txt");
  // 272 * 1435 = 390320 records, a number the tool can print only if it has counted through the
  // whole stream.
  const std::string records = std::to_string(272 * blocks);
  EXPECT_NE(ReadText(dir / "out.txt").find(records), std::string::npos)
      << ReadText(dir / "out.txt");
}

INSTANTIATE_TEST_SUITE_P(Commands, MviLargePipe, testing::Values("info --json", "check"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           // A test's name may not hold the space and dashes of "info --json", so
                           // the first letter chooses one. Another command needs a branch of its
                           // own here.
                           return std::string(p.param[0] == 'i' ? "Info" : "Check");
                         });
#endif

struct UsageCase {
  const char* Name;
  const char* Args;
  int Status;
  const char* Says;  // in standard error for status 2, standard output for 0
};

class MviUsage : public MviCli, public testing::WithParamInterface<UsageCase> {};

// Status 2 is for a command line that cannot be understood, apart from the 1 of a movie or an
// output that fails.
TEST_P(MviUsage, TellsWhatIsWrongWithTheCommandLine) {
  const ToolRun r = Tool(GetParam().Args);
  EXPECT_EQ(r.Status, GetParam().Status) << r.Out << r.Err;
  // Help and version were asked for and belong on standard output; complaints go to standard
  // error.
  const std::string& text = GetParam().Status == 0 ? r.Out : r.Err;
  EXPECT_NE(text.find(GetParam().Says), std::string::npos) << text;
  if (GetParam().Status == 2) {
    // The usage text must come along with the complaint, not instead of it.
    EXPECT_NE(r.Err.find("usage: brisklet-mvi info"), std::string::npos);
  }
}

// The scale cases stand just outside the range at both ends: 1 and 32 are used with success by
// other tests here, 0 and 33 are refused. An option given twice is an error too, rather than the
// last one winning.
INSTANTIATE_TEST_SUITE_P(
    Cases, MviUsage,
    testing::Values(
        UsageCase{"NoCommand", "", 2, "a command is needed"},
        UsageCase{"UnknownCommand", "convert bands.mvi", 2, "unknown command 'convert'"},
        UsageCase{"NoFile", "info", 2, "info needs a FILE"},
        UsageCase{"TwoFiles", "check bands.mvi bands.mvi", 2, "one FILE only"},
        UsageCase{"OptionOfAnotherCommand", "info --gif x.gif bands.mvi", 2,
                  "unknown option '--gif' for info"},
        UsageCase{"RenderWithoutOutput", "render bands.mvi", 2, "render needs --png or --gif"},
        UsageCase{"ScaleZero", "render --scale 0 --png p bands.mvi", 2, "--scale needs"},
        UsageCase{"ScaleTooLarge", "render --scale 33 --png p bands.mvi", 2, "--scale needs"},
        UsageCase{"WeightsBoth0", "play --weights 0:0 bands.mvi", 2, "--weights needs"},
        UsageCase{"PngWithoutFolder", "render bands.mvi --png", 2, "--png needs a folder"},
        UsageCase{"ScaleTwice", "render --scale 2 --png p --scale 3 bands.mvi", 2,
                  "--scale is given twice"},
        UsageCase{"JsonTwice", "info --json --json bands.mvi", 2, "--json is given twice"},
        UsageCase{"Help", "--help", 0, "Commands:"},
        UsageCase{"HelpOfACommand", "render --help", 0, "--weights A:B"},
        UsageCase{"Version", "--version", 0, "brisklet-mvi 1.0.0"}),
    [](const testing::TestParamInfo<UsageCase>& p) { return std::string(p.param.Name); });

TEST_F(MviCli, PlayOfABadMovieFailsBeforeAnyWindow) {
  WriteBytes(dir / "bad.mvi", WithByte(kBands.Bytes, 4, 0));
  // Run with whatever display the machine has. On one without any, the message about the header
  // can still be expected, because the movie has to be read before a display is looked for.
  const ToolRun r = Tool("play bad.mvi");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("bad.mvi: at byte 4 (header)"), std::string::npos) << r.Err;
}

// Whatever the bytes, check and info end with a verdict, never a crash.
TEST_F(MviCli, EverySavedFuzzInputGetsAVerdict) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TEST_DATA) / "reader-corpus")) {
    // The folder's README is not an input.
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    // The tool runs in the scratch folder, so the path to the corpus has to be a full one, and the
    // quotes keep odd characters in its names from the shell.
    const std::string file = "'" + entry.path().string() + "'";
    const ToolRun check = Tool("check " + file);
    // A crash, or a usage error with status 2, falls outside these two values.
    EXPECT_TRUE(check.Status == 0 || check.Status == 1) << entry.path() << check.Err;
    // A verdict needs words as well as a status: on standard output for a good movie, on standard
    // error for a bad one.
    EXPECT_FALSE((check.Status == 0 ? check.Out : check.Err).empty()) << entry.path();
    const ToolRun info = Tool("info --json " + file);
    EXPECT_TRUE(info.Status == 0 || info.Status == 1) << entry.path() << info.Err;
    // Holds in this direction alone. What check accepts info must accept, but info may also accept
    // a file that check refuses, such as one that ends inside a record.
    if (check.Status == 0) {
      EXPECT_EQ(info.Status, 0) << entry.path() << info.Err;
    }
  }
}

}  // namespace
}  // namespace brisklet
