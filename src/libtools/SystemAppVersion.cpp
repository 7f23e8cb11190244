/*
 * Reads a version block from a program file. The whole file is loaded, and the section named
 * SECTION_NAME is found through its ELF section table; that block must open with the MAGIC text
 * and a NUL. NUL-terminated "name=value" entries follow, and FindEntry searches them. Load reads
 * the "Translation" entry as hexadecimal into the language key and only then marks the object
 * valid; until then every named getter gives "".
 */
#include "SystemAppVersion.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "Numbers.h"

namespace {

// Largest program file we read a version block from.
constexpr std::streamoff kMaxFileSize = std::streamoff{1} << 31;

bool ReadFile(const char* fileName, std::string& bytes) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // The stream is opened at its end, so tellg gives the size. An empty file, or one over 2^31
    // bytes, is refused before the buffer is sized.
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFileSize) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(bytes.data(), size));
}

template <typename T>
bool ReadAt(const std::string& file, std::uint64_t offset, T& out) {
    // Written as a subtraction so that offset + sizeof(T) cannot overflow. With 100 bytes, offset
    // 96 and an 8-byte T leave 4 < 8, so the read gives false.
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// The contents of a named section of an ELF file (32 or 64 bits, little or
// big endian as the machine itself; the suite only reads its own programs).
template <typename Ehdr, typename Shdr>
bool FindSection(const std::string& file, const char* name, std::string& out) {
    Ehdr header;
    if (!ReadAt(file, 0, header)) return false;
    // The entry size must match the struct, or stepping by sizeof(Shdr) would read across entries;
    // the index of the name table must name one of the sections.
    if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum) return false;
    auto section = [&](unsigned index, Shdr& sh) {
        return ReadAt(file, header.e_shoff + std::uint64_t{index} * sizeof(Shdr), sh);
    };
    Shdr names;
    if (!section(header.e_shstrndx, names) || names.sh_offset > file.size() ||
        file.size() - names.sh_offset < names.sh_size)
        return false;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Shdr sh;
        if (!section(i, sh) || sh.sh_name >= names.sh_size) return false;
        const char* start = file.data() + names.sh_offset + sh.sh_name;
        size_t room = static_cast<size_t>(names.sh_size - sh.sh_name);
        // A name that runs to the end of the name table without a NUL is skipped, not compared
        // beyond the table.
        if (strnlen(start, room) == room || std::strcmp(start, name) != 0) continue;
        // A matching section that has no bytes in the file, or that lies beyond it, ends the
        // search with false; later sections are not tried.
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > file.size() || file.size() - sh.sh_offset < sh.sh_size)
            return false;
        out.assign(file.data() + sh.sh_offset, static_cast<size_t>(sh.sh_size));
        return true;
    }
    return false;
}

bool ReadVersionSection(const std::string& file, std::string& out) {
    if (file.size() < EI_NIDENT || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return false;
    if (file[EI_CLASS] == ELFCLASS64)
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, SystemAppVersion::SECTION_NAME, out);
    if (file[EI_CLASS] == ELFCLASS32)
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, SystemAppVersion::SECTION_NAME, out);
    return false;
}

// The value of "name=" among the NUL-terminated entries after the magic text.
bool FindEntry(const std::string& block, const char* name, std::string& value) {
    // Starts past the magic text and its NUL. The "=" in the prefix keeps "Product" from matching
    // "ProductName=…". With "A=1\0B=2\0\0", looking up B skips "A=1" and gives "2".
    size_t pos = std::strlen(SystemAppVersion::MAGIC) + 1;
    std::string prefix = std::string(name) + "=";
    while (pos < block.size()) {
        size_t end = block.find('\0', pos);
        if (end == std::string::npos) end = block.size();
        if (end == pos) return false;  // the empty entry ends the block
        if (block.compare(pos, prefix.size(), prefix) == 0) {
            value = block.substr(pos + prefix.size(), end - pos - prefix.size());
            return true;
        }
        pos = end + 1;
    }
    return false;
}

}  // namespace

SystemAppVersion::SystemAppVersion() { Load("/proc/self/exe"); }

SystemAppVersion::SystemAppVersion(const char* fileName) { Load(fileName); }

SystemAppVersion::~SystemAppVersion() = default;

bool SystemAppVersion::Load(const char* fileName) {
    // Everything is cleared first, so a failed Load leaves an invalid object. Its entries stay
    // only when the block was good but had no usable Translation.
    m_languageKey = 0;
    m_valid = false;
    m_data.clear();
    std::memset(m_value, 0, sizeof m_value);
    if (fileName == nullptr || *fileName == '\0') return false;

    std::string file;
    std::string block;
    if (!ReadFile(fileName, file) || !ReadVersionSection(file, block)) return false;
    size_t magicLength = std::strlen(MAGIC);
    if (block.size() <= magicLength || block.compare(0, magicLength, MAGIC) != 0 || block[magicLength] != '\0')
        return false;
    m_data = block;

    std::string translation;
    if (!FindEntry(m_data, "Translation", translation)) return false;
    int key = 0;
    // The entry holds hexadecimal digits without a prefix, so "1A" is scanned as 0x1A, which is
    // 26.
    if (!platform::ScanInt(("0x" + translation).c_str(), &key)) return false;
    // Goes through unsigned, so a negative int keeps its 32-bit pattern instead of being
    // sign-extended into a wider unsigned long.
    m_languageKey = static_cast<unsigned long>(static_cast<unsigned>(key));
    m_valid = true;
    return true;
}

const char* SystemAppVersion::QueryString(const char* name) {
    std::memset(m_value, 0, sizeof m_value);
    std::string value;
    // One fixed buffer is cleared and reused on each call, so the text lasts only until the next
    // call and is cut to the buffer's size less one. It reads m_data whether or not Load marked
    // the object valid.
    if (name != nullptr && FindEntry(m_data, name, value)) std::strncpy(m_value, value.c_str(), sizeof m_value - 1);
    return m_value;
}

std::string SystemAppVersion::Field(const char* name) {
    return m_valid ? std::string(QueryString(name)) : std::string();
}

std::string SystemAppVersion::GetProductName() { return Field("ProductName"); }
std::string SystemAppVersion::GetComments() { return Field("Comments"); }
std::string SystemAppVersion::GetInternalName() { return Field("InternalName"); }
std::string SystemAppVersion::GetOriginalFileName() { return Field("OriginalFileName"); }
std::string SystemAppVersion::GetCompanyName() { return Field("CompanyName"); }
std::string SystemAppVersion::GetFileDescription() { return Field("FileDescription"); }
std::string SystemAppVersion::GetLegalCopyright() { return Field("LegalCopyright"); }
std::string SystemAppVersion::GetSpecialBuild() { return Field("SpecialBuild"); }

std::string SystemAppVersion::GetProductVersion(int parts) {
    std::string text = Field("ProductVersion");
    // Commas become dots first. "1,2,3,4" with parts 2 finds dots at 1 and 3 and gives "1.2"; with
    // parts 4 or more the whole text comes back.
    for (char& c : text) {
        if (c == ',') c = '.';
    }
    if (parts >= 4) return text;
    // Cut before the parts-th dot; a version with fewer numbers stays whole.
    size_t pos = 0;
    for (int i = 0; i < parts; ++i) {
        size_t dot = text.find('.', i == 0 ? 0 : pos + 1);
        if (dot == std::string::npos) return text;
        pos = dot;
    }
    if (parts <= 0) return text;
    return text.substr(0, pos);
}

std::string SystemAppVersion::GetCompilerName() const {
#if defined(__clang__)
    return "Clang " __clang_version__;
#elif defined(__GNUC__)
    return "GCC " __VERSION__;
#else
    return std::string();
#endif
}
