// Linux form of the binding: the library is "CubeProgrammer/libCubeProgrammer_API.so" beside the
// executable, loaded once by absolute path and kept for the whole run. The dynamic loader does not
// look in a library's own folder for what it needs, so the libraries that it names and that lie
// beside it are loaded first, by absolute path; the loader then finds them already present.

#include "cubeprogrammer_dynload_platform.h"
#include "cubeprogrammer_dynload_win.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

void *s_lib = nullptr;
uint32_t s_loadError = 0;

constexpr int exePathBytes = 4096;
constexpr const char *libraryFolderName = "/CubeProgrammer";
constexpr const char *libraryFile = "/libCubeProgrammer_API.so";
// Reported when the file exists but the loader gives no code of its own: not a loadable object.
constexpr uint32_t notLoadable = ENOEXEC;
// A library naming more than this is not what we expect; stop reading it.
constexpr size_t maxNeeded = 256;

template <typename T> bool readAt(std::ifstream &file, uint64_t offset, T *out, size_t count = 1)
{
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char *>(out), static_cast<std::streamsize>(sizeof(T) * count));
    return static_cast<size_t>(file.gcount()) == sizeof(T) * count;
}

// The DT_NEEDED names of a 64-bit ELF object of this machine's byte order; empty when the file
// is anything else or malformed (the loader itself then reports what is wrong).
std::vector<std::string> neededLibraries(const std::string &path)
{
    std::vector<std::string> names;
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header;
    if (!file || !readAt(file, 0, &header))
        return names;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shnum == 0 || header.e_shnum > 4096)
        return names;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(file, header.e_shoff, sections.data(), sections.size()))
        return names;
    for (const Elf64_Shdr &section : sections) {
        if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size())
            continue;
        const Elf64_Shdr &strings = sections[section.sh_link];
        if (strings.sh_size == 0 || strings.sh_size > (1u << 24) || section.sh_size > (1u << 20))
            return names;
        std::vector<char> table(strings.sh_size);
        std::vector<Elf64_Dyn> entries(section.sh_size / sizeof(Elf64_Dyn));
        if (!readAt(file, strings.sh_offset, table.data(), table.size()) ||
            !readAt(file, section.sh_offset, entries.data(), entries.size()))
            return names;
        table.back() = '\0';
        for (const Elf64_Dyn &entry : entries) {
            if (entry.d_tag == DT_NULL || names.size() >= maxNeeded)
                break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < table.size())
                names.emplace_back(table.data() + entry.d_un.d_val);
        }
        break;
    }
    return names;
}

// Loads, deepest first, every library that `path` needs and that lies in `folder`. The handles are
// kept for the run, as the library's own is.
void preloadFolderDependencies(const std::string &path, const std::string &folder,
                               std::set<std::string> &visited)
{
    for (const std::string &name : neededLibraries(path)) {
        if (name.find('/') != std::string::npos)
            continue;
        const std::string candidate = folder + "/" + name;
        if (!visited.insert(candidate).second || access(candidate.c_str(), F_OK) != 0)
            continue;
        preloadFolderDependencies(candidate, folder, visited);
        dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
}

} // namespace

namespace cubeprogrammer_dynload {

void *loadLib()
{
    if (s_lib)
        return s_lib;

    char exePath[exePathBytes] = {};
    const ssize_t length = readlink("/proc/self/exe", exePath, sizeof(exePath) - 1);
    if (length <= 0)
        return nullptr;

    std::string folder(exePath, static_cast<size_t>(length));
    folder = folder.substr(0, folder.find_last_of('/'));
    const std::string libraryFolder = folder + libraryFolderName;
    const std::string path = libraryFolder + libraryFile;

    uint32_t code = 0;
    std::string text;
    if (access(path.c_str(), R_OK) != 0) {
        code = static_cast<uint32_t>(errno);
        text = std::strerror(errno);
    } else {
        std::set<std::string> visited{path};
        preloadFolderDependencies(path, libraryFolder, visited);
        dlerror();
        errno = 0;
        s_lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (s_lib)
            return s_lib;
        code = errno != 0 ? static_cast<uint32_t>(errno) : notLoadable;
        const char *loaderText = dlerror();
        text = loaderText ? loaderText : "";
    }

    s_loadError = code;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    // Linux paths are bytes; they are written as they are.
    std::fprintf(stderr, "[cubeprogrammer_dynload] dlopen failed\n");
    std::fprintf(stderr, "  path : %s\n", path.c_str());
    std::fprintf(stderr, "  error: %lu - %s\n", static_cast<unsigned long>(code), text.c_str());
    std::fflush(stderr);
    return nullptr;
}

void *lookupExport(void *module, const char *name)
{
    return dlsym(module, name);
}

} // namespace cubeprogrammer_dynload

extern "C" uint32_t cubeprogrammer_dynload_last_error()
{
    return s_loadError;
}
