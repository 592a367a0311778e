#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kalvendo::test {

// Runs body in a forked child and returns its exit code, 102 when an exception
// left it, or 128 + the signal that ended it. The child is killed after timeoutSeconds, so a hang
// is a failure. With unprivileged, the child drops root's rights first (as root, permissions never
// refuse anything).
int runInChild(const std::function<int()>& body, bool unprivileged = false,
               unsigned timeoutSeconds = 60);

// Limits the address space of the calling process to what it uses now plus
// extraBytes, so that a runaway allocation fails instead of filling the machine.
// False under the sanitizers, whose shadow memory such a limit breaks.
bool limitMemoryGrowth(std::size_t extraBytes);

// The other end of a named pipe, held for a few seconds by a thread of its own: a
// writer that sends bytes as soon as someone opens the pipe for reading, or a
// reader that takes whatever is written. Code that waits for the other end then
// goes on, instead of hanging the test.
class FifoPartner {
  public:
    enum Role { Writer, Reader };
    FifoPartner(std::string path, Role role, std::string bytes = "partner's bytes\n");
    ~FifoPartner();
    FifoPartner(const FifoPartner&) = delete;
    FifoPartner& operator=(const FifoPartner&) = delete;

  private:
    void write();
    void read();

    std::string path_;
    std::string bytes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Makes a named pipe; the path.
std::string makeFifo(const std::string& path);

} // namespace kalvendo::test
