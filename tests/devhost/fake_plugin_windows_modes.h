// The ways the stand-in Windows libraries differ; FAKE_MODE picks one. Also
// read by the resource compiler, so plain definitions only.
#pragma once

#define FAKE_EFFECT 1           // a well-formed effect, entry "FakeEntry"
#define FAKE_NO_REGISTRATION 2  // its list under id 16001, not 16000
#define FAKE_NOT_AN_EFFECT 3    // kind "eFLT"
#define FAKE_NO_ENTRY_NAMED 4   // no "wx86" property
#define FAKE_ENTRY_MISSING 5    // "wx86" names a function it lacks
#define FAKE_BAD_VERSION 6      // property list version 2
#define FAKE_INIT_FAILS 7       // well formed, but refuses to load

#ifndef RC_INVOKED
// Set to "1" when a library's code first runs in a process.
static const char kFakeAttachedVariable[] = "DEVHOST_FAKE_ATTACHED";
// FakeEntry returns the command code plus this.
enum { kFakeEntryAnswer = 4200 };
#endif
