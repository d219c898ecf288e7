// SPDX-License-Identifier: GPL-3.0-or-later
// What a movie may be written to, for the command line and the window alike.
#pragma once

#include <string>

#include "util/result.h"

namespace brisklet {

// Refuses an existing folder or pipe (or socket) as the movie: a movie goes to
// a file, where a failed write can be cut back to its last whole record and
// no write waits for a reader that may never come. A name that is not there
// yet, or any other kind of file, passes. Looks at the name only: opens nothing.
Result<> CheckOutputIsAFile(const std::string& output);

// The same for the movie opened as output, by its handle: a name swapped for a
// pipe after CheckOutputIsAFile is refused with the same message before
// anything is written into it.
Result<> CheckOpenedOutputIsAFile(int handle, const std::string& output);

}  // namespace brisklet
