#pragma once

// The plug-in's factory, the one symbol a host looks up. Returns the driver's reference for the
// audio-server plug-in type (the same one on every call), or null for any other type.

#include "plugin/kit/kit.h"

extern "C" void* QuorVirtualMicEntryPoint(void* allocator, const quor::kit::Uuid* requestedType);
