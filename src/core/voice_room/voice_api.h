#pragma once

// The voice and sound interfaces live in a shared library of their own, which the client and
// the media library (opened on first use, see media_stack.h) both link: their types then exist
// once in the process, whichever side made an object.

#include <QtGlobal>

#if defined(ostrim_voice_api_EXPORTS)
#define OSTRIM_VOICE_API Q_DECL_EXPORT
#else
#define OSTRIM_VOICE_API Q_DECL_IMPORT
#endif
