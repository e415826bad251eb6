// An empty temporary directory made the current directory for one test, and
// small helpers for the settings files in it.
#ifndef TARVIMOTOR_SCRATCH_DIR_H
#define TARVIMOTOR_SCRATCH_DIR_H

#include <set>
#include <string>

class ScratchDir {
public:
    ScratchDir();  // creates it and makes it current
    ~ScratchDir(); // goes back and removes it with its contents
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
    std::string m_previous;
};

// Makes another empty directory (removed by the caller's ScratchDir, as it
// lies inside it).
std::string MakeSubdir(const ScratchDir& dir, const std::string& name);

bool FileExists(const std::string& path);
// Every name in the folder, to see that nothing was left behind.
std::set<std::string> Names(const std::string& folder);
void WriteBytes(const std::string& path, const std::string& bytes);
// ASCII text as the bytes of a UTF-16 file, little end first, with its mark.
std::string Utf16LeFile(const std::string& ascii);
// The whole file; "<unreadable>" when it cannot be opened. The wide form
// for names the ANSI code page cannot write.
std::string ReadBytes(const std::string& path);
std::string ReadBytesW(const std::wstring& path);

// One value through the platform's profile functions; "<none>" when the key
// is missing.
std::string IniValue(const std::string& file, const char* section, const char* key);

#endif
