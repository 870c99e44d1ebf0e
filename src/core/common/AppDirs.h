#pragma once

#include <QString>

namespace sarnivo {

// Where the programs keep what is theirs rather than the user's settings
// (those stay in Config.ini in the working directory). Each is the XDG base
// folder of its kind with "sarnivo" below it, read from the environment at
// each call so that tests can point it elsewhere:
// - state: what a run leaves for the next (engines at rest), $XDG_STATE_HOME,
//   else ~/.local/state;
// - cache: what may be thrown away at any time (share answers),
//   $XDG_CACHE_HOME, else ~/.cache;
// - data: what the user would miss (search history), $XDG_DATA_HOME, else
//   ~/.local/share.
// A variable that is unset, empty or not an absolute path counts as unset.
// The folders are not created here; empty when there is no home folder
// either.
QString StateFolder();
QString CacheFolder();
QString DataFolder();

} // namespace sarnivo
