/*
 * Emulates Win32 threads, events, mutexes, waits and critical sections for one process, with file
 * locks extending named mutexes across processes. Threads, events and mutexes share a single lock,
 * WaitMutex: a change that can release a waiter is made under it and followed by Notify, and
 * WaitForMultipleObjects tests its objects through a predicate run under the same lock. A wait
 * therefore sees and takes object states as one step. Names map to weak references, so a name
 * lives only as long as its object. Critical sections stay outside this scheme and rest on a
 * recursive mutex of their own.
 */
#include "ce_sync.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/ce_clock.h"
#include "base/ce_debug.h"
#include "base/ce_module.h"
#include "base/ce_text.h"
#include "ce_path.h"

namespace ce::kernel {
namespace {

using ce::clock::WaitMutex;

// One wait in progress; PulseEvent releases the waits it finds here.
struct WaitCtx {
    // One flag per position in the handle array. A flag stays set until the wait ends, so in a
    // wait for all objects an early pulse still counts when the last object becomes ready.
    std::vector<bool> pulsed;
    bool all = false;
};

class Thread : public Object {
public:
    bool Waitable() const override { return true; }
    bool Signalled() const override { return done; }
    // All under WaitMutex.
    bool done = false;
    // Looked at only before the start routine runs; it is a flag, not a nesting count.
    bool suspended = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD tid = 0;
    int priority = THREAD_PRIORITY_NORMAL;
};

// Null in threads that CreateThread did not start, so users must test it. The raw pointer stays
// valid because the running thread holds a shared_ptr to its own object.
thread_local Thread* t_self = nullptr;

class Event : public Object {
public:
    Event(bool manual, bool state) : manual(manual), state(state) {}
    bool Waitable() const override { return true; }
    bool Signalled() const override { return state; }
    // An auto-reset event is consumed by the wait that takes it, so one SetEvent releases one
    // wait; a manual one stays signalled until it is reset.
    void Acquire() override {
        if (!manual) state = false;
    }
    bool manual;
    bool state;
    // Waits registered on this event with their handle index, in order of arrival. The pointers
    // lead to the waiters' stacks, so entries may be used only under WaitMutex.
    std::vector<std::pair<WaitCtx*, size_t>> waiters;
};

class Mutex : public Object {
public:
    bool Waitable() const override { return true; }
    // Asking can have an effect: for a name held elsewhere it tries to take the file lock, which
    // is why lockFd is mutable. The owner itself also sees the mutex as signalled, so it can wait
    // again without blocking; count then goes from 1 to 2 and two releases are needed.
    bool Signalled() const override {
        if (lockFd < 0 && foreign && !TryTakeName()) return false;
        return owner == 0 || owner == GetCurrentThreadId();
    }
    void Acquire() override {
        owner = GetCurrentThreadId();
        ++count;
    }
    void Closed() override;
    // A name held by another process: the name becomes ours once it is free.
    bool TryTakeName() const;
    DWORD owner = 0;
    DWORD count = 0;
    std::u16string name;
    bool foreign = false;
    mutable int lockFd = -1;
    std::string lockPath;
};

struct Names {
    std::map<std::u16string, std::weak_ptr<Object>> events, mutexes;
};
// Allocated once and never destroyed, so detached threads still running while the process exits
// can go on using it. Callers hold WaitMutex.
Names& N() {
    static Names* n = new Names;
    return *n;
}

// Must not block, since callers hold WaitMutex; hence LOCK_NB. The lock belongs to the open
// descriptor and is kept in lockFd until Closed, not until ReleaseMutex: the process keeps the
// name while its threads pass ownership among themselves. A lock file that cannot be opened gives
// the same answer as one locked elsewhere.
bool Mutex::TryTakeName() const {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    lockFd = fd;
    return true;
}

void Mutex::Closed() {
    // Takes WaitMutex itself, so the caller must not already hold it.
    std::lock_guard<std::mutex> l(WaitMutex());
    if (lockFd >= 0) {
        close(lockFd);  // releases the flock
        lockFd = -1;
    }
    owner = 0;
    count = 0;
    ce::clock::Notify();
}

// The 64-bit sum cannot wrap for a 32-bit ms, and INFINITE becomes the largest value. With ms 0
// the deadline is the present moment.
uint64_t Deadline(DWORD ms) { return ms == INFINITE ? UINT64_MAX : ce::clock::NowMs() + ms; }

// The lock file of a name: one per device root and name, so that two device
// trees on one machine (parallel test runs) do not see each other.
std::string LockPathFor(const std::u16string& name) {
    // The hash covers the root and the unaltered name, while the readable part is only a hint:
    // "a/b" and "a_b" both read "a_b" but hash differently, as do long names that agree in their
    // first 40 characters.
    std::string key = ce::DeviceRoot() + "\n" + ce::ToUtf8(name);
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    std::string safe;
    for (char16_t c : name)
        safe += (c < 128 && (isalnum(c) || c == '_' || c == '-')) ? static_cast<char>(c) : '_';
    if (safe.size() > 40) safe.resize(40);
    // Sixteen hex digits for 64 bits, plus the terminating null.
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return RuntimeFolder() + "/mutex-" + safe + "-" + hex + ".lock";
}

}  // namespace

std::string RuntimeFolder() {
    const char* x = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (x && *x && stat(x, &st) == 0 && S_ISDIR(st.st_mode) && access(x, W_OK) == 0) {
        std::string d = std::string(x) + "/ce-platform";
        mkdir(d.c_str(), 0700);
        return d;
    }
    // A shared /tmp: the folder must be ours alone, not one someone else made.
    std::string d = "/tmp/ce-platform-" + std::to_string(getuid());
    // The result is ignored because the folder usually exists already; the test below decides.
    // lstat does not follow a symbolic link, so a link fails S_ISDIR. The mode must give nothing
    // to group or others: 0700 & 077 is 0 and passes, 0755 & 077 is 055 and does not.
    mkdir(d.c_str(), 0700);
    if (lstat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 077)) return d;
    ce::DebugLog("%s is not a private folder; named mutexes live below the device root", d.c_str());
    std::string own = ce::DeviceRoot() + "/.ce";
    mkdir(own.c_str(), 0755);
    return own;
}

}  // namespace ce::kernel

using namespace ce::kernel;
using ce::clock::WaitMutex;

// ---- threads ---------------------------------------------------------------

namespace {
// Marks the thread finished on both ways out, a return from the start routine and the unwinding of
// ExitThread. Its destructor locks WaitMutex, so no lock of that mutex may still be held in the
// thread when it runs.
struct ThreadEnd {
    std::shared_ptr<Thread> t;
    ~ThreadEnd() {
        std::lock_guard<std::mutex> l(WaitMutex());
        t->done = true;
        ce::clock::Notify();
    }
};
}  // namespace

extern "C" HANDLE CreateThread(LPSECURITY_ATTRIBUTES, DWORD, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                               LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<Thread>();
    t->suspended = (flags & CREATE_SUSPENDED) != 0;
    DWORD tid = 0;
    bool started = false;
    try {
        // tid and started live on the creator's stack. The new thread writes them only before the
        // creator sees started, and must not touch them afterwards, since CreateThread may have
        // returned.
        std::thread th([t, start, param, &tid, &started] {
            ThreadEnd end{t};
            t_self = t.get();
            {
                std::unique_lock<std::mutex> l(WaitMutex());
                t->tid = GetCurrentThreadId();
                tid = t->tid;
                // Set before the wait on suspended, so creating a suspended thread returns at once
                // with a valid id while start has not yet run.
                started = true;
                ce::clock::Notify();
                ce::clock::WaitUntil(l, UINT64_MAX, [&] { return !t->suspended; });
            }
            DWORD code = start(param);
            // Declared after end and so destroyed before it; the mutex is free again when
            // ThreadEnd locks it.
            std::lock_guard<std::mutex> l(WaitMutex());
            t->exitCode = code;
        });
        th.detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> l(WaitMutex());
        ce::clock::WaitUntil(l, UINT64_MAX, [&] { return started; });
    }
    if (threadId) *threadId = tid;
    return NewHandle(t);
}

extern "C" DWORD ResumeThread(HANDLE h) {
    auto t = LookupAs<Thread>(h);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0xFFFFFFFFu;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    // Returns the former suspend count, which is only ever 0 or 1 here, however often the thread
    // is resumed.
    DWORD was = t->suspended ? 1 : 0;
    t->suspended = false;
    ce::clock::Notify();
    return was;
}

extern "C" void ExitThread(DWORD code) {
    // The lock ends with this block, before the unwinding begins, because ThreadEnd needs it. In a
    // thread not started by CreateThread the code is dropped.
    if (t_self) {
        std::lock_guard<std::mutex> l(WaitMutex());
        t_self->exitCode = code;
    }
    // Unwinds the thread's stack; the trampoline's guard marks it finished.
    pthread_exit(nullptr);
}

extern "C" BOOL GetExitCodeThread(HANDLE h, LPDWORD code) {
    auto t = LookupAs<Thread>(h);
    if (!t || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // An exit code already stored by ExitThread stays hidden until ThreadEnd has set done.
    std::lock_guard<std::mutex> l(WaitMutex());
    *code = t->done ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

extern "C" BOOL SetThreadPriority(HANDLE h, int priority) {
    // Accepted and remembered; the host scheduler is left alone.
    if (h == GetCurrentThread()) {
        if (t_self) t_self->priority = priority;
        return TRUE;
    }
    auto t = LookupAs<Thread>(h);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    t->priority = priority;
    return TRUE;
}

extern "C" int GetThreadPriority(HANDLE h) {
    if (h == GetCurrentThread()) return t_self ? t_self->priority : THREAD_PRIORITY_NORMAL;
    auto t = LookupAs<Thread>(h);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    return t->priority;
}

extern "C" BOOL TerminateThread(HANDLE h, DWORD code) {
    ce::DebugLog("TerminateThread(%p, %u) refused: threads end by returning", h, code);
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

// A fixed marker, the same in every thread; the priority functions compare against it and then use
// t_self instead of a lookup.
extern "C" HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }
extern "C" HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// ---- events ----------------------------------------------------------------

extern "C" HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    std::lock_guard<std::mutex> l(WaitMutex());
    if (name && *name) {
        // The slot is read and filled under one hold of WaitMutex, so two threads creating the
        // same name get the same event. An existing event keeps its own kind and state;
        // manualReset and initialState are then ignored.
        auto& slot = N().events[name];
        if (auto existing = slot.lock()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return NewHandle(existing);
        }
        auto e = std::make_shared<Event>(manualReset != 0, initialState != 0);
        slot = e;
        SetLastError(ERROR_SUCCESS);
        return NewHandle(e);
    }
    SetLastError(ERROR_SUCCESS);
    return NewHandle(std::make_shared<Event>(manualReset != 0, initialState != 0));
}

namespace {
// op is 0 to set, 1 to reset and 2 to pulse.
bool EventOp(HANDLE h, int op) {
    auto e = LookupAs<Event>(h);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    if (op == 0) {
        e->state = true;
    } else if (op == 1) {
        e->state = false;
    } else {
        // Releases the threads waiting now (one for an auto-reset event) and
        // leaves the event non-signalled.
        for (auto& [ctx, idx] : e->waiters) {
            // The pulse is recorded in the waiter because state is already false when that thread
            // wakes and looks. For an auto-reset event the earliest registered wait gets it; with
            // no waiters the pulse is lost.
            ctx->pulsed[idx] = true;
            if (!e->manual) break;
        }
        e->state = false;
    }
    ce::clock::Notify();
    return true;
}
}  // namespace

extern "C" BOOL SetEvent(HANDLE h) { return EventOp(h, 0); }
extern "C" BOOL ResetEvent(HANDLE h) { return EventOp(h, 1); }
extern "C" BOOL PulseEvent(HANDLE h) { return EventOp(h, 2); }

// ---- mutexes ---------------------------------------------------------------

extern "C" HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    std::lock_guard<std::mutex> l(WaitMutex());
    auto m = std::make_shared<Mutex>();
    DWORD err = ERROR_SUCCESS;
    if (name && *name) {
        auto& slot = N().mutexes[name];
        if (auto existing = slot.lock()) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return NewHandle(existing);
        }
        m->name = name;
        m->lockPath = LockPathFor(m->name);
        if (!m->TryTakeName()) {
            // Another process holds it: the handle stands for that mutex.
            m->foreign = true;
            err = ERROR_ALREADY_EXISTS;
            initialOwner = FALSE;
        }
        // Stored even when foreign, so later opens in this process share the one object and its
        // single attempt at the file lock.
        slot = m;
    }
    if (initialOwner) m->Acquire();
    HANDLE h = NewHandle(m);
    // Set last, so that nothing NewHandle does to the error code can hide ERROR_ALREADY_EXISTS.
    SetLastError(err);
    return h;
}

extern "C" BOOL ReleaseMutex(HANDLE h) {
    auto m = LookupAs<Mutex>(h);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(WaitMutex());
    if (m->owner != GetCurrentThreadId() || m->count == 0) {
        SetLastError(288);  // ERROR_NOT_OWNER
        return FALSE;
    }
    // Only the release that matches the first acquire frees the mutex; owner 0 means free.
    if (--m->count == 0) m->owner = 0;
    ce::clock::Notify();
    return TRUE;
}

// ---- waits -----------------------------------------------------------------

extern "C" DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive through the wait, even if another thread closes the
    // handles meanwhile.
    std::vector<std::shared_ptr<Object>> objs(count);
    for (DWORD i = 0; i < count; ++i) {
        objs[i] = Lookup(handles[i]);
        if (!objs[i] || !objs[i]->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    WaitCtx ctx;
    ctx.pulsed.assign(count, false);
    ctx.all = waitAll != 0;
    DWORD result = WAIT_TIMEOUT;
    std::unique_lock<std::mutex> lock(WaitMutex());
    // Registered under the same lock the predicate runs under, so no pulse can fall between
    // registering and the first test.
    for (DWORD i = 0; i < count; ++i)
        if (auto* e = dynamic_cast<Event*>(objs[i].get())) e->waiters.emplace_back(&ctx, i);
    // Runs under WaitMutex and consumes what it reports, so a true answer must end the wait. If it
    // never answers true, result stays WAIT_TIMEOUT.
    auto ready = [&]() -> bool {
        if (!ctx.all) {
            // The lowest ready index wins and only that object is taken: with the second and third
            // of three signalled, the answer is WAIT_OBJECT_0 + 1 and the third is left untouched.
            for (DWORD i = 0; i < count; ++i) {
                if (ctx.pulsed[i]) {
                    result = WAIT_OBJECT_0 + i;
                    return true;
                }
                if (objs[i]->Signalled()) {
                    objs[i]->Acquire();
                    result = WAIT_OBJECT_0 + i;
                    return true;
                }
            }
            return false;
        }
        // Tests every object before taking any, so a wait for all never holds part of its set.
        // Pulsed entries are not acquired, as the pulse has already reset their event.
        for (DWORD i = 0; i < count; ++i)
            if (!ctx.pulsed[i] && !objs[i]->Signalled()) return false;
        for (DWORD i = 0; i < count; ++i)
            if (!ctx.pulsed[i]) objs[i]->Acquire();
        result = WAIT_OBJECT_0;
        return true;
    };
    ce::clock::WaitUntil(lock, Deadline(ms), ready);
    // ctx is about to go out of scope, so its entries must leave the events before the lock is
    // released. Each pass removes one entry, which also clears an event listed twice.
    for (DWORD i = 0; i < count; ++i)
        if (auto* e = dynamic_cast<Event*>(objs[i].get())) {
            auto& w = e->waiters;
            for (auto it = w.begin(); it != w.end(); ++it)
                if (it->first == &ctx) {
                    w.erase(it);
                    break;
                }
        }
    return result;
}

extern "C" DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForMultipleObjects(1, &h, FALSE, ms); }

// ---- critical sections -----------------------------------------------------

extern "C" void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
    cs->impl = new std::recursive_mutex;
    cs->OwnerThread = 0;
    cs->LockCount = 0;
}

extern "C" void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

extern "C" void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    static_cast<std::recursive_mutex*>(cs->impl)->lock();
    // Written only while the mutex is held. LockCount is the nesting depth: entering twice makes
    // it 2.
    cs->OwnerThread = GetCurrentThreadId();
    ++cs->LockCount;
}

extern "C" BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
    if (!static_cast<std::recursive_mutex*>(cs->impl)->try_lock()) return FALSE;
    cs->OwnerThread = GetCurrentThreadId();
    ++cs->LockCount;
    return TRUE;
}

extern "C" void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
    // Unlocking a recursive_mutex that the thread does not own is undefined behaviour, so such a
    // call is logged and dropped.
    if (cs->LockCount == 0 || cs->OwnerThread != GetCurrentThreadId()) {
        ce::DebugLog("LeaveCriticalSection by a thread that does not hold it");
        return;
    }
    // The fields are updated before the unlock; afterwards another thread may already be writing
    // its own values.
    if (--cs->LockCount == 0) cs->OwnerThread = 0;
    static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}
