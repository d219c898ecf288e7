// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop a test program's tests run on (desktop_test_main.cpp starts
// it before them and ends it after them).
#pragma once

#include <memory>
#include <string>

#include "headless_session.h"

namespace brisklet::test {

// Starts the desktop as the test's environment asks; null, with the reason
// in problem, if it did not come up. Each desktop test program has its own.
std::unique_ptr<HeadlessSession> StartTestDesktop(std::string& problem);

}  // namespace brisklet::test
