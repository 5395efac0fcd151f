#pragma once

namespace kxtest {

// The first X display number from `from` on that no server holds: neither its socket under
// /tmp/.X11-unix nor its lock file /tmp/.X<n>-lock exists. Free when asked; another process may
// take it later.
int freeXDisplay(int from);

} // namespace kxtest
