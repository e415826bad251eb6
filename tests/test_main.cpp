#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include <gtest/gtest.h>

// A crash anywhere in the test program, the plug-in included, ends it at
// once with a line that says so, instead of waiting in a crash dialog.
static LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    fprintf(stderr, "\nCRASH: exception 0x%08lX at address %p\n", info->ExceptionRecord->ExceptionCode,
            info->ExceptionRecord->ExceptionAddress);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 99);
    return EXCEPTION_EXECUTE_HANDLER;
}

// GoogleTest on Windows starts a watcher thread the first time the program
// uses one of its thread-local values (SCOPED_TRACE, a failed assertion).
// A program that ends while that thread is still being set up dies inside
// Wine on its way out (SIGSEGV after the last test passed). So the thread
// is started before the first test, and the program waits until the loader
// has run it: it calls this program's TLS callback in every new thread once
// the thread is ready to run code.
static volatile LONG s_threadsRunning = 0;

static void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&s_threadsRunning);
}

#if defined(_MSC_VER)
#pragma comment(linker, "/INCLUDE:__tls_used")
#pragma comment(linker, "/INCLUDE:_s_threadCallback")
#pragma section(".CRT$XLF", long, read)
extern "C" __declspec(allocate(".CRT$XLF")) const PIMAGE_TLS_CALLBACK s_threadCallback = OnThreadEvent;
#else
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK s_threadCallback = OnThreadEvent;
#endif

static void StartGoogleTestsWatcherThread()
{
    {
        testing::ScopedTrace first(__FILE__, __LINE__, "starts the watcher thread");
    }
    for (int waited = 0; s_threadsRunning == 0 && waited < 10000; ++waited)
        Sleep(1);
}

int main(int argc, char** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(ReportCrash);
    // Plain LF line ends, so that test names listed through Wine carry no
    // carriage return.
    _setmode(_fileno(stdout), _O_BINARY);
    testing::InitGoogleTest(&argc, argv);
    StartGoogleTestsWatcherThread();
    return RUN_ALL_TESTS();
}
