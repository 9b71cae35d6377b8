#pragma once

namespace platform {

// Makes the lookups of host names and of the user's home directory use only
// what the C library linked into the program has of its own; PrepareProcess
// calls it. Where the program uses the system's C library it changes nothing:
// that library loads the system's lookup modules, made for it.
void UseOwnNameServices();

}  // namespace platform
