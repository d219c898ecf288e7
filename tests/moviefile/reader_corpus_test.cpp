// SPDX-License-Identifier: GPL-3.0-or-later
// Every saved fuzz input goes through the fuzz target's entry again, so a
// fault the fuzzer once found stays found; the hand-made edge inputs must
// also get their own verdicts, from the parse in memory and from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/movie_reader_fuzz.h"
#include "moviefile/movie_reader.h"
#include "tests/support/saved_inputs.h"

namespace brisklet {
namespace {

// Replays a folder of saved movie files through the reader and pins down the answer for each. The
// first test takes the files CorpusFiles lists, runs the fuzz entry on their bytes, parses them
// again and compares fault and offset with the file's row in kVerdicts; then it checks that the
// rows still have their files. The second takes only the edge files, reads them by path and from
// memory, and also checks how many records came out and whether the last was cut. An edge file
// therefore has a row in both tables, and the two must agree.
std::vector<std::filesystem::path> CorpusFiles() {
  return test::SavedInputs(BRISKLET_READER_CORPUS);
}

// What the reader makes of each saved input, as libspng lists the files it
// must refuse: the fault and its byte offset, or None for a movie it takes.
// A new saved input fails the test until it has its row here.
struct Verdict {
  // The bare file name without its folder. VerdictOf compares it by content, so the rows may stand
  // in any order.
  const char* File;
  ReadError Error;
  // For a bad byte this is the position of that byte; for a cut record or prefix it is where the
  // record starts, however far the data went on. Rows with None hold 0, because the test puts 0 in
  // place of the offset of a parse that succeeded.
  int64_t Offset;
};

// The offsets can be checked by hand. Records begin at byte 16, after the header, and open with
// left, top, width and height, one byte each. A bad top in the first record is thus at 17, a bad
// width at 18 and a bad height at 19, and BadRectWidth at 1314 belongs to a record that starts at
// 1312. In the header the width is at 4, the height at 5 and the frame delay at 6.
constexpr Verdict kVerdicts[] = {
    {"0115b5231c9a47437c210d59ce229ea697ff91e7", ReadError::None, 0},
    {"043738b90d7c1291a6331587a6415eea724bda1c", ReadError::BadRectWidth, 1314},
    {"0601fa3868be8381fa21c2d412e5e5dd6f5c6993", ReadError::BadRectTop, 2705},
    {"06769a8ec31c9a44e3068560db27cb1c43226b1f", ReadError::BadHeaderByte, 7},
    {"0aca7ce76a9473f9337750fc2756fed179b09106", ReadError::RectPrefixCut, 1516},
    {"0bbb9dabc3fb749f5f81e853bb42e0f1c23b11f8", ReadError::None, 0},
    {"0dad95873bef84082c3b735fa47f2432e0eb3ab7", ReadError::RecordCut, 16},
    {"0f11b74f011bb278046055dca6bb89d93a907d10", ReadError::RectPrefixCut, 1588},
    {"10bc1e30a472d9a6da3927848fe030cc91b8f5d7", ReadError::None, 0},
    {"1542f7a31ebe62e704e297b397e458786011eb3c", ReadError::None, 0},
    {"15b917ba6ba47af505c115fe444f3ff4397ee7b9", ReadError::RectPrefixCut, 1864},
    {"1786a6ee20ab454d8097168c4b6421f2914376c5", ReadError::RecordCut, 16},
    {"179d7dee5d381318c8befcbb441e4462343ad724", ReadError::None, 0},
    {"1938e474bba91e1c30233f198f5c0b49253d0696", ReadError::None, 0},
    {"1a0faf6c5943e4cbde1f9afc1847d05f754face1", ReadError::None, 0},
    {"1a5bbe477814d0a072f1b8e78bcb6797f69d94ec", ReadError::None, 0},
    {"1bf729f4e2fabd2e38989ccc5c067fbd67d30f35", ReadError::None, 0},
    {"1d9d407f99c58721d002b9a4a0ea093055b83648", ReadError::BadRectTop, 17},
    {"20a5433c93ac0707174d4e7822e89d9a1f956fdf", ReadError::RecordCut, 2740},
    {"21d1fa8812687771b3658a27a61443620bbe584d", ReadError::BadRectLeft, 700},
    {"270d097ff2ace2a4ef3dcf678d26f5c2e0c21b7c", ReadError::BadRectWidth, 18},
    {"28661bef773f6800e51c29e5520188066eb75e9f", ReadError::BadSignature, 1},
    {"28eb1acb51c164be3dbf0543a90f63e54a2af9f2", ReadError::None, 0},
    {"29b245194c178831e006ff8a3c452594c78dab35", ReadError::None, 0},
    {"2a0866785c5f660c8db2b45a1e937e64f2a7519f", ReadError::None, 0},
    {"2af58075d67bf6e690eac35ed1db68b9fec33ffb", ReadError::None, 0},
    {"2c91a8bd7d04e6ad37afbbd1767423a08ada8dd3", ReadError::None, 0},
    {"2dde9cd16714a93ac7302f55b2453ccf0ae12313", ReadError::None, 0},
    {"2f0c6bf3abac9296c349096d4782edbd01e0409d", ReadError::BadRectTop, 2633},
    {"30004b764d6e3523db9609c6cf19f29ed5d2b88c", ReadError::BadRectLeft, 2920},
    {"30f189b91da6e2627fae1b8f9397556166d08ca2", ReadError::BadRectHeight, 19},
    {"372a01127c190b56cb9d5c2ea483d6a2962049cc", ReadError::RectPrefixCut, 1424},
    {"385dceda398de029086cc4562edcba6f63738a65", ReadError::None, 0},
    {"3c15db02c5998542fecbffd8ea57a0829e7c33a6", ReadError::RectPrefixCut, 3868},
    {"3c952ee125a34fea68ee5772af2d44ac6688e061", ReadError::None, 0},
    {"3cd5e8a86bd95c79ee37414309d49f134f7e9f68", ReadError::None, 0},
    {"4131f6a9fc1ec285a470ba94b2d1cbb424532760", ReadError::BadRectWidth, 4106},
    {"487191fed374be278736168b9f3f10398dad2653", ReadError::None, 0},
    {"49eafd16da199c5b4544d015645de503122b0083", ReadError::RectPrefixCut, 164},
    {"4ea7b53268c338f6481d69bd25c91f3ef789f1ed", ReadError::None, 0},
    {"4f5f0e0cc679344899213b744d9e4a24280a705d", ReadError::None, 0},
    {"4f6ed3eca606d8666456c850fe2893d6f72c639e", ReadError::None, 0},
    {"528f1a94df552255569658c4da7f79ce08e61b8f", ReadError::RectPrefixCut, 1300},
    {"5430c8bd683ae67e7149212866de8ad3b28599b1", ReadError::BadHeaderByte, 9},
    {"55b11b289d1c83bffa7cc7369648376cb07ba04d", ReadError::BadHeight, 5},
    {"57eea3d1f23c5fbbb005391d862e7e957349efdc", ReadError::None, 0},
    {"59ddb9138973d0964e1f3d477c0914193c983725", ReadError::RectPrefixCut, 5908},
    {"5c1ad185e51fd3f079db04ee0ca7ff18cbd793c3", ReadError::RecordCut, 1336},
    {"5eef680864a08e44dc9331a63a911f47bb7f52d3", ReadError::BadRectLeft, 2596},
    {"63aa163cf7061ddc01196c127d13c75016d46e9b", ReadError::RecordCut, 5604},
    {"659ab9fcf85e9c287c44eab8dc6da8d712c55def", ReadError::None, 0},
    {"665bb704b8027199eb3311b4d590bc2f742232b3", ReadError::None, 0},
    {"67f62e059391290e79963b84626edfd1cca66921", ReadError::None, 0},
    {"6822eafd82ef8c73cc1d51240711eb543faf4145", ReadError::None, 0},
    {"6d6711c8b36b3a95076794bd1659c30a6586efb5", ReadError::None, 0},
    {"6ee5309f5fd584987b59ce4d9025713c9fa4676c", ReadError::BadHeaderByte, 8},
    {"6f1ef8e46045a4f3fd5fd52b7e6a6687669fc6b9", ReadError::BadRectLeft, 4028},
    {"7175750e6857693efbd3b5b25d1e3ac0f63aeff8", ReadError::BadWidth, 4},
    {"723504b48f6c3da9610885315450fce60b24e2e4", ReadError::None, 0},
    {"730653edcc1ef212264039f67b0c0483a217a114", ReadError::None, 0},
    {"77a55e8dd56f4428497116b91d4c0c3ba932425c", ReadError::BadSignature, 0},
    {"784aba2c385383218d18fe05ef1fbda1187aad65", ReadError::RecordCut, 4360},
    {"78fe1408452b0d98f020fb215ded8f33ded2d9d5", ReadError::None, 0},
    {"817660b2343a49ce0af70b2024748d36aaee01a4", ReadError::RectOutside, 19},
    {"82e3a5be07d4c06c786ee5aceebc2acf77e75a2f", ReadError::BadRectLeft, 6196},
    {"83646e57d751e9e813f5143afbddee41bb458cb2", ReadError::None, 0},
    {"88488d3497c4f04930626d2a51ede16658e71971", ReadError::None, 0},
    {"8b64b3f8e15bbc240c81df65cfcbfa5ea6a2835b", ReadError::RectPrefixCut, 128},
    {"8c8da78cb26ed50923fad58b40bb9976b56ab598", ReadError::None, 0},
    {"918a7db5a27c824e9fec26f70406875bd8f5d161", ReadError::None, 0},
    {"98cf6f3deae630a8093d684fe5b4d91b746a396a", ReadError::BadRectWidth, 126},
    {"99d2e6a9cd01e54c2e0c95cc783fcc6f9a476407", ReadError::None, 0},
    {"9be916db4d68777abca133a8ca9fae759745647f", ReadError::BadRectLeft, 2668},
    {"9f6f0de0f5d613c872a89a823b146f77b782039b", ReadError::RectOutside, 16},
    {"a011249a928a273f35f4b7b30ed724ea7acd2174", ReadError::None, 0},
    {"a5faadf4190473f9e772172df82339ffc689af21", ReadError::BadWidth, 4},
    {"a969515cb2982f4ad099ba7c529e5630a1b1f97f", ReadError::None, 0},
    {"ab45a6617af4884293423f72b6ca01b3e15536e0", ReadError::RectPrefixCut, 1300},
    {"ac7cdf56a8ca6ab110e5279e9eed0e796cd0b1ce", ReadError::None, 0},
    {"ae4f281df5a5d0ff3cad6371f76d5c29b6d953ec", ReadError::HeaderCut, 0},
    {"ae80a8e6c12bdc8c24faeab34fa85502c0c1d892", ReadError::BadSignature, 2},
    {"ae86b28a9156192e4038107af6c6e120d76ddd86", ReadError::None, 0},
    {"b1311a387639be128b679a018ab87108ba4f0b10", ReadError::BadRectWidth, 486},
    {"b14b07a15afd227c4b9d2418690548feceaf1336", ReadError::None, 0},
    {"b65a0c2a8f24b7c60b1ac49240f13b87dcbb0141", ReadError::RectPrefixCut, 3868},
    {"b91d6d3715dec4ca1adc3998b916357041561658", ReadError::None, 0},
    {"ba3d79ec5ae8cb2e5cdf5e014a8132aa906273ce", ReadError::BadRectHeight, 19},
    {"bac03278f9e116306f25367d4119c9958da37d6d", ReadError::BadHeight, 5},
    {"bb12ab07ecf4283135d39d2e77ce63539aeef01e", ReadError::None, 0},
    {"bc0902df6c844b828a056aa63f7144b78a075f4c", ReadError::None, 0},
    {"be3ed5ea41d8b3fe85ce9648edb5f2c5a8cdd1af", ReadError::BadRectLeft, 2596},
    {"bf875010ce40cc23b6e03a620bb9f5859d222a16", ReadError::None, 0},
    {"c1368664bbc7856d7bd765e835b8641d8e594335", ReadError::BadFrameDelay, 6},
    {"c2b8da6984eecc35c3c18092d7508e688d213bde", ReadError::BadHeaderByte, 3},
    {"c5edd054e3dcdcd6ff604e58c7faee2cba880078", ReadError::None, 0},
    {"c642a9203036b3c20b74e6f0661ea9605a705e11", ReadError::RecordCut, 16},
    {"c84c1a0a9bea7f760415358061261647957f6659", ReadError::None, 0},
    {"c979f9a2cf98a74eef113d1af281fa4e45428db9", ReadError::None, 0},
    {"cd67d860ded267f4aea13767d1487d11619bc0c4", ReadError::None, 0},
    {"ce065a6b458073ba63e42108ba071d8757b9cac5", ReadError::None, 0},
    {"cefe741e5fd038cd9962dc90de820ea0be4b2700", ReadError::BadRectWidth, 126},
    {"cf3a0adc6c714e9ee2c446df30e4fc1c668783fb", ReadError::RectPrefixCut, 2620},
    {"d07413ce018b7d2e284a5994c027c18187317664", ReadError::RectPrefixCut, 240},
    {"d11a7c2e2d9ab00aab95cad983d67f14ec406e36", ReadError::BadRectWidth, 90},
    {"d14636be703cfcd58cdf233dbfc8c98f510f4b40", ReadError::None, 0},
    {"d6f80ae9e0000bba1ee812cd541d8dd1c867fa3b", ReadError::RectOutside, 18},
    {"da34300abc6fc2891cb767565d753a0346f8e21d", ReadError::BadRectWidth, 66},
    {"da8bbc41b531be67e9fdf37fae24eb4bf39354aa", ReadError::BadRectLeft, 1300},
    {"db8d11cb825e3d4e3e0ea4a193fc0356e9f6e7b6", ReadError::BadRectLeft, 1496},
    {"dc18c7fce323ebafa95999921b1577e4bc52968a", ReadError::BadRectWidth, 378},
    {"dff2889e93e9a1a29ffbaec5aada0f7a1c2b3513", ReadError::BadSignature, 2},
    {"e0fce643c2fe284de14ec5b799e7bb2ee80807d4", ReadError::RectOutside, 17},
    {"e9ee40a54db3f3a2a69d75de880545d91a970022", ReadError::None, 0},
    {"e9ee418cb59fdf80b272c89d89a876f59bf0d583", ReadError::BadRectLeft, 4360},
    {"eb373e2b928bf79838fa8acffbf412ad5eb47197", ReadError::BadWidth, 4},
    {"ebd278d303a76d2a5ffffb14fd9b94a4437ec436", ReadError::BadHeight, 5},
    {"edge-cut-after-subframe-2", ReadError::None, 0},
    {"edge-cut-inside-a-prefix", ReadError::RectPrefixCut, 1424},
    {"edge-cut-inside-the-header", ReadError::HeaderCut, 0},
    {"edge-cut-one-byte-past-subframe-2", ReadError::RecordCut, 1424},
    {"edge-cut-one-byte-short-of-subframe-2", ReadError::RecordCut, 1424},
    {"edge-cut-one-byte-short-of-the-end", ReadError::RecordCut, 1424},
    {"edge-ends-on-a-whole-record", ReadError::None, 0},
    {"ee51bcd6491a5865d44a40b373950d3ff00ec4c9", ReadError::None, 0},
    {"f275973c0cfa6309de64a6209ccc1021193c6a26", ReadError::None, 0},
    {"f762e6b5d3a9a3bc7abd922a9059e3379525f13c", ReadError::BadRectLeft, 1912},
    {"fba951136ef7ba53677b94d4435977c3d5451d19", ReadError::None, 0},
    {"ff0b39798aceede2b5cf0da86240f5cb97ab88bc", ReadError::BadRectWidth, 18},
};

// The enumerators' own names, for the row a new input needs.
constexpr const char* kErrorNames[] = {
    "None",           "CannotOpen",          "TooLarge",    "HeaderCut",
    "BadSignature",   "BadHeaderByte",       "BadWidth",    "BadHeight",
    "BadFrameDelay",  "RectPrefixCut",       "BadRectLeft", "BadRectTop",
    "BadRectWidth",   "BadRectHeight",       "RectOutside", "RecordCut",
    "TooManyRecords", "FirstRecordNotWhole", "NoMemory"};
// The names are looked up by the enumerator's number, so they must stand in the order of
// ReadError. This holds only the count: an enumerator added before NoMemory stops the build until
// it has its name, but two names in the wrong order would still compile.
static_assert(std::size(kErrorNames) == static_cast<size_t>(ReadError::NoMemory) + 1);

// Goes through the rows from the top and returns a pointer into the constant table, so it stays
// valid for the whole run. A name without a row gives nullptr, which the caller must test before
// it uses the result.
const Verdict* VerdictOf(const std::string& file) {
  for (const Verdict& v : kVerdicts)
    if (file == v.File) return &v;
  return nullptr;
}

// One test for the whole set, so that it runs as one process.
TEST(ReaderCorpus, EverySavedInputKeepsItsWordAndVerdict) {
  const std::vector<std::filesystem::path> files = CorpusFiles();
  // With no files the loop below would check nothing and still pass, for instance when the corpus
  // path is wrong.
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& path : files) {
    const std::vector<uint8_t> bytes = test::FileBytes(path);
    const std::string file = path.filename().string();
    // The entry answers nullptr when all is well and otherwise a text that says which rule was
    // broken, which goes into the failure message.
    const char* broken = FuzzMovieReader(bytes.data(), bytes.size());
    EXPECT_EQ(broken, nullptr) << file << ": " << (broken != nullptr ? broken : "");

    MovieContents movie;
    movie.Bytes = bytes;
    // The fuzz entry reports only broken rules, not which fault the reader found, so the same
    // bytes are parsed once more here to get the error and its offset.
    const ReadResult r = ParseMovie(movie);
    // Sets the offset to 0 on success, so that it matches the 0 in the None rows whatever the
    // result carries there.
    const int64_t offset = r.ok() ? 0 : r.Offset;
    const Verdict* verdict = VerdictOf(file);
    if (verdict == nullptr) {
      // Prints a row that can be pasted into kVerdicts as it stands, such as {"name",
      // ReadError::RecordCut, 16}. The failure does not end the test, so one run lists the rows of
      // all the new inputs.
      ADD_FAILURE() << "no verdict for a saved input; after a look at it, add\n    {\"" << file
                    << "\", ReadError::" << kErrorNames[static_cast<int>(r.Error)] << ", " << offset
                    << "},";
      // There is no row to compare with, and the checks below would go through a null pointer.
      continue;
    }
    // These are EXPECT and not ASSERT, so that one changed verdict does not hide those of the
    // files after it.
    EXPECT_EQ(r.Error, verdict->Error) << file << ": " << to_string(r.Error);
    EXPECT_EQ(offset, verdict->Offset) << file;
  }
  // A row whose file has gone is a verdict nobody checks any more.
  for (const Verdict& v : kVerdicts) {
    // The loop above finds files without a row; this one finds rows without a file. Together they
    // keep the folder and the table in step, so a file that is renamed or removed needs its row
    // changed as well.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(BRISKLET_READER_CORPUS) / v.File))
        << v.File;
  }
}

// The fixture movie bands-64x40.mvi cut near the places where the rules
// change; its record 4, the whole 64 by 40 picture, starts at byte 1424.
struct EdgeCase {
  // Joined to the corpus folder to open the file, and also the source of the test's name, so it
  // must differ from row to row.
  const char* File;
  ReadError Error;
  // Compared only when the read fails; the 0 in the rows with None is a filler.
  int64_t Offset;  // of the fault
  // Also checked after a fault: the reader must keep the records it finished before it. A fault in
  // record 4 leaves records 0 to 3, which makes 4.
  size_t Records;  // read, before the fault if there is one
  // Not looked at when Records is 0, since there is no last record then.
  bool LastCut;    // the last record read ends after subframe 2
};

// Has no state of its own; it only hands each test its EdgeCase.
class ReaderEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(ReaderEdge, GetsItsVerdict) {
  const EdgeCase& c = GetParam();
  const std::string path = std::string(BRISKLET_READER_CORPUS) + "/" + c.File;
  MovieContents fromFile;
  // The first way in: the reader opens the file and loads the bytes itself. The second, below,
  // gives ParseMovie bytes loaded by the test, and both must come to the same result.
  const ReadResult read = ReadMovieFile(path, fromFile);
  MovieContents inMemory;
  std::ifstream in(path, std::ios::binary);
  // The stream buffer iterators take the bytes as they are, where formatted reading with >> would
  // skip those that look like white space.
  inMemory.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const ReadResult parsed = ParseMovie(inMemory);
  // Runs the same checks on both results. The movies go in by pointer, so their contents are not
  // copied into the list.
  for (const auto& [r, movie] : {std::pair{read, &fromFile}, std::pair{parsed, &inMemory}}) {
    EXPECT_EQ(r.Error, c.Error) << to_string(r.Error);
    if (!r.ok()) {
      EXPECT_EQ(r.Offset, c.Offset);
    }
    // Stops the test on a wrong count, because the last record would then be a different one and
    // its Cut flag would say nothing.
    ASSERT_EQ(movie->Records.size(), c.Records);
    if (!movie->Records.empty()) {
      EXPECT_EQ(movie->Records.back().Cut, c.LastCut);
    }
  }
}

// Record 4 may end early only at the right place. Cut right after subframe 2 it counts as a fifth
// record, marked as cut; one byte less or one byte more and it is refused, and so is a file one
// byte short of the full record. All three refusals give 1424, the start of the record, and not
// the place where the data ran out.
INSTANTIATE_TEST_SUITE_P(
    Edges, ReaderEdge,
    testing::Values(
        EdgeCase{"edge-ends-on-a-whole-record", ReadError::None, 0, 4, false},
        EdgeCase{"edge-cut-after-subframe-2", ReadError::None, 0, 5, true},
        EdgeCase{"edge-cut-one-byte-short-of-subframe-2", ReadError::RecordCut, 1424, 4, false},
        EdgeCase{"edge-cut-one-byte-past-subframe-2", ReadError::RecordCut, 1424, 4, false},
        EdgeCase{"edge-cut-one-byte-short-of-the-end", ReadError::RecordCut, 1424, 4, false},
        EdgeCase{"edge-cut-inside-a-prefix", ReadError::RectPrefixCut, 1424, 4, false},
        EdgeCase{"edge-cut-inside-the-header", ReadError::HeaderCut, 0, 0, false}),
    [](const testing::TestParamInfo<EdgeCase>& p) {
      std::string name = p.param.File;
      // GoogleTest takes only letters, digits and underscores in the name of a parameterized test,
      // so edge-cut-inside-a-prefix becomes edge_cut_inside_a_prefix.
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace brisklet
