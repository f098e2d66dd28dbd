// Files that fight back, for the tests of the settings and password files:
// one that the user may not read (even when the tests run as root) and a
// FIFO that nobody writes to.
#pragma once

#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mv::test {

// Runs what follows as an ordinary user while it lives, when the tests run
// as root: root reads a file of mode 000 all the same.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() == 0) m_switched = ::seteuid(kNobody) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (m_switched && ::seteuid(0) != 0) std::terminate();
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool m_switched = false;
};

// Runs body, which is handed a FIFO that nobody writes to. A body that
// blocks on the FIFO is let go after a few seconds by a writer that opens
// and closes it; returns whether body finished without that help, so a
// test that would hang fails instead.
inline bool FinishesWithoutAWriter(const std::filesystem::path& fifo, const std::function<void()>& body)
{
    if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool rescued = false;
    std::thread rescuer([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) return;
        while (!done) {
            lock.unlock();
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // succeeds only with a reader waiting
            if (fd >= 0) {
                ::close(fd);
                rescued = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            lock.lock();
        }
    });
    body();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    rescuer.join();
    return !rescued;
}

} // namespace mv::test
