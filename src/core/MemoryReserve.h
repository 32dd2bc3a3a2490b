#pragma once
// Room kept for ending a run that runs out of memory: writing its result
// document needs some memory of its own. Under an address-space limit the
// limit is lowered by the reserve and raised again when it is needed, so the
// room is there whoever used the memory up (a C library as well); without a
// limit a block is held and freed.

// Takes the reserve; once per process, for command-line runs.
void KeepMemoryReserve();
// Gives it back; safe to call again, and from a signal handler.
void ReleaseMemoryReserve();
// True when an address-space limit is set and the process is within reach
// of it: a crash then is the out-of-memory it most likely is. Allocates
// nothing, so it answers right at the limit and from a signal handler.
bool AddressSpaceNearlyExhausted();
// True when the exception being handled (inside a catch block or a
// terminate handler) is std::bad_alloc.
bool HandlingOutOfMemory();
