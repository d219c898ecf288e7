// SPDX-License-Identifier: GPL-3.0-or-later
// A step's result passed on to a caller that holds its value as a base
// class: the value itself, not a copy, or the failure's words unchanged.
#include "util/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brisklet {
namespace {

struct Input {
  virtual ~Input() = default;
};
struct FileInput final : Input {};

Result<std::unique_ptr<FileInput>> OpenFile(bool works) {
  if (!works) return Failure{"cannot open movie.raw: No such file or directory"};
  return std::make_unique<FileInput>();
}

Result<std::unique_ptr<Input>> OpenInput(bool works) { return OpenFile(works); }

TEST(Result, PassesAMoveOnlyValueOnAsItsBase) {
  Result<std::unique_ptr<FileInput>> file = OpenFile(true);
  ASSERT_TRUE(file) << file.Error();
  const FileInput* opened = file->get();
  const Result<std::unique_ptr<Input>> input = std::move(file);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->get(), opened);
  EXPECT_EQ(input.Error(), "");
}

TEST(Result, PassesAFailureOnWithItsWords) {
  const Result<std::unique_ptr<Input>> input = OpenInput(false);
  EXPECT_FALSE(input);
  EXPECT_EQ(input.Error(), "cannot open movie.raw: No such file or directory");
}

}  // namespace
}  // namespace brisklet
