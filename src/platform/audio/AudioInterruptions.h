// AudioInterruptions: where the outputs report that the desktop asked them
// to fall silent (a call, another application taking over) and that they
// may sound again. The audio session listens here.
#pragma once

#include <functional>

namespace AudioInterruptions {
enum class Kind { Began, Ended };
// Any thread; the sink is called on the reporting thread.
void report(Kind kind);
// None: reports are dropped.
void setSink(std::function<void(Kind)> sink);
}
