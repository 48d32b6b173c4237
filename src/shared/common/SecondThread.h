#pragma once

#include <future>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace tavo {

// Starts `work` on a thread of its own, for a caller that does the other half of a job
// meanwhile. No future (valid() false) when the machine has no second core to run it on or
// no thread can be had: the caller then does that part itself.
template <class Work> std::future<std::invoke_result_t<Work>> onSecondThread(Work &&work)
{
    if (std::thread::hardware_concurrency() < 2)
        return {};
    try {
        return std::async(std::launch::async, std::forward<Work>(work));
    } catch (const std::system_error &) {
        return {};
    }
}

} // namespace tavo
