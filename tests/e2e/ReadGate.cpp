// Preloaded into the program under test (LD_PRELOAD) to make a search that
// runs for as long as the test wishes, on any machine: the first read of
// the file GLOSSIK_GATE_FILE that reaches past GLOSSIK_GATE_OFFSET bytes
// waits until the test has opened and closed the FIFO GLOSSIK_GATE_FIFO.
// Every other read, and every read once the gate is open, passes at once.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

// Looked up on first use: another library's constructor may read first.
template <typename Fn> Fn Next(Fn& fn, const char* name)
{
    if (!fn)
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    return fn;
}
ReadFn gRead;
PreadFn gPread;
PreadFn gPread64;
struct stat gFile;
off_t gOffset;
const char* gFifo;
std::atomic<bool> gOpen{true};
std::mutex gWaiting;

__attribute__((constructor)) void Start()
{
    const char* file = std::getenv("GLOSSIK_GATE_FILE");
    const char* offset = std::getenv("GLOSSIK_GATE_OFFSET");
    gFifo = std::getenv("GLOSSIK_GATE_FIFO");
    if (file && offset && gFifo && ::stat(file, &gFile) == 0) {
        gOffset = static_cast<off_t>(std::strtoll(offset, nullptr, 10));
        gOpen = false;
    }
}

void WaitAtGate(int fd, off_t end)
{
    if (gOpen.load() || end <= gOffset)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != gFile.st_dev || st.st_ino != gFile.st_ino)
        return;
    const std::lock_guard lock(gWaiting);
    if (gOpen.load())
        return;
    // Opening waits for the test to open its end; its close ends the FIFO.
    const int fifo = ::open(gFifo, O_RDONLY | O_CLOEXEC);
    char byte;
    while (fifo >= 0 && Next(gRead, "read")(fifo, &byte, 1) > 0) {
    }
    if (fifo >= 0)
        ::close(fifo);
    gOpen = true;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    if (!gOpen.load()) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= 0)
            WaitAtGate(fd, at + static_cast<off_t>(count));
    }
    return Next(gRead, "read")(fd, buffer, count);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    WaitAtGate(fd, offset + static_cast<off_t>(count));
    return Next(gPread, "pread")(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    WaitAtGate(fd, offset + static_cast<off_t>(count));
    return Next(gPread64, "pread64")(fd, buffer, count, offset);
}
