// Puts a function of the test's own in the place of one that a loaded
// module imports, so that a test sees (or changes) what the plug-in asks of
// the platform or the C runtime: every call the module makes through its
// import table goes to the replacement until it is put back.
#ifndef TARVIMOTOR_MODULE_IMPORTS_H
#define TARVIMOTOR_MODULE_IMPORTS_H

#include <windows.h>

class ReplacedImport {
public:
    // The function imported by name (from whichever DLL) that the module
    // calls; Replaced() is false when it imports none of that name.
    ReplacedImport(HMODULE module, const char* function, void* replacement);
    ~ReplacedImport(); // puts the original back
    ReplacedImport(const ReplacedImport&) = delete;
    ReplacedImport& operator=(const ReplacedImport&) = delete;

    bool Replaced() const { return m_slot != nullptr; }
    // The address the module called before, for a replacement that passes
    // calls on.
    void* Original() const { return m_original; }

private:
    void** m_slot = nullptr;
    void* m_original = nullptr;
};

// Typed access to the original: Original<decltype(&CreateFileW)>(import).
template <typename F>
F Original(const ReplacedImport& import)
{
    return reinterpret_cast<F>(import.Original());
}

#endif
