#pragma once

#include <functional>

class QObject;

namespace ostrim {

// A step that must run before the process ends without the toolkit's shutdown (a pending
// save flushed, the single-instance socket removed). It goes with its owner.
void addExitStep(QObject* owner, std::function<void()> step);

// Runs the exit steps, then ends the process at once with exit code 0: no teardown of the
// toolkit or the media engine, whose shutdown can hang.
void hardExit();

// The desktop session's end (SIGTERM, and SIGHUP from a closing terminal) ends the process
// as a quit does: `quit` runs once, from the event loop of `context`'s thread. Without
// these signals (Windows) nothing is installed.
void quitOnTerminationSignals(QObject* context, std::function<void()> quit);

// Tests end nothing: they record the exit code instead (the steps still run). Empty
// restores the real exit.
void setExitFunctionForTests(std::function<void(int code)> exit);

} // namespace ostrim
