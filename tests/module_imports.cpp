#include "module_imports.h"

#include <stdint.h>
#include <string.h>

// The import address table's entry for the function, found through the
// names of the module's import descriptors. The module is one the loader
// mapped: its headers are trusted.
static void** FindSlot(HMODULE module, const char* function)
{
    if (module == nullptr)
        return nullptr;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS32* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return nullptr;
    const IMAGE_IMPORT_DESCRIPTOR* imports =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; imports->Name != 0; ++imports) {
        if (imports->OriginalFirstThunk == 0)
            continue; // no names kept beside the addresses
        const IMAGE_THUNK_DATA32* names = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + imports->OriginalFirstThunk);
        IMAGE_THUNK_DATA32* addresses = reinterpret_cast<IMAGE_THUNK_DATA32*>(const_cast<uint8_t*>(base) + imports->FirstThunk);
        for (size_t i = 0; names[i].u1.AddressOfData != 0; ++i) {
            if (IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME* name =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(name->Name), function) == 0)
                return reinterpret_cast<void**>(&addresses[i].u1.Function);
        }
    }
    return nullptr;
}

// The entry's address, a 32-bit field, as a pointer. Copied, not cast: the
// field is a DWORD.
static void* Load(void** slot)
{
    void* address = nullptr;
    memcpy(&address, slot, sizeof address);
    return address;
}

// Writes the entry, which the loader may have left read-only.
static void Store(void** slot, void* address)
{
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof address, PAGE_READWRITE, &protection))
        return;
    memcpy(slot, &address, sizeof address);
    VirtualProtect(slot, sizeof address, protection, &protection);
}

ReplacedImport::ReplacedImport(HMODULE module, const char* function, void* replacement)
    : m_slot(FindSlot(module, function))
{
    if (m_slot == nullptr)
        return;
    m_original = Load(m_slot);
    Store(m_slot, replacement);
    if (Load(m_slot) != replacement)
        m_slot = nullptr; // could not be written: nothing to put back
}

ReplacedImport::~ReplacedImport()
{
    if (m_slot != nullptr)
        Store(m_slot, m_original);
}
