#pragma once
// A thread that works beside its caller from its first moment. The kernel places a new
// thread by the load its processors carried lately, and a caller that has only just
// started to work looks idle: the new thread then waits on the caller's processor until
// the caller sleeps, or shares it with the caller (each at half speed) until the next
// balancing moves one of them, milliseconds later, while other processors are idle.
// StartSideThread starts the thread on any other processor the program may use, and the
// thread then takes back every processor the program may use.

#include <functional>
#include <thread>

std::thread StartSideThread(std::function<void()> Work);
