#pragma once
// Which files the pages of the web-page runner may load or read: the files
// under the experiment's folders (the script's and the stimuli folder), and
// nothing else of the machine. A page is a lab's own, but it may have been
// copied from the web: whatever it asks for (a frame, an image, a fetch, a
// style sheet), a file outside those folders is refused.
//
// The decision is taken on the path the address resolves to: escapes
// decoded, symlinks followed, so that no spelling of an address, and no link
// inside a folder, reaches a file elsewhere. An address with "." or ".."
// segments, or with a tab or a line end, is refused: the pages' own
// addresses have none, and each is a way to make two readers disagree. An
// address whose path could be read in two ways (an escaped NUL or slash, a
// broken escape) is never a file of the folders, nor is a file of another
// host or a relative file address.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PageFileRule {
public:
    PageFileRule() = default;
    explicit PageFileRule(const std::vector<std::string>& folders) { SetFolders(folders); }

    // The folders whose files pages may load. Each is kept resolved; a folder
    // that is empty or cannot be resolved gives nothing. None: no file at all.
    void SetFolders(const std::vector<std::string>& folders);
    // The folders as kept: resolved, each ending with "/".
    const std::vector<std::string>& GetFolders() const { return m_folders; }

    // Whether the address names a file ("file:" in any case), whatever its form.
    static bool IsFileAddress(std::string_view address);
    // The path a file address names on this machine: "file://", an empty host
    // or "localhost" (in any case), then an absolute path whose escapes are
    // decoded; a query or a fragment is not part of it. None for any other
    // address, and for a path that holds an escaped NUL or slash, a raw NUL
    // or a broken escape.
    static std::optional<std::string> LocalPath(std::string_view address);
    // The path part of an address with its %-escapes decoded, as the browser
    // reads it: the one decoding of both the rule and the runner's reading of
    // a page's own addresses. None for a broken escape, or an escaped NUL or
    // slash, which the browser and the system may read in two ways.
    static std::optional<std::string> Unescaped(std::string_view path);
    // The path resolved: "." and ".." applied as written (as the browser
    // does), then symlinks followed (the part that does not exist taken as
    // written). None for a relative path or one that cannot be resolved.
    static std::optional<std::string> Resolve(const std::string& path);

    // A path under one of the folders, once resolved.
    bool AllowsPath(const std::string& path) const;
    // A path with no "." or ".." segment and no tab, CR or LF.
    static bool IsCanonicalPath(std::string_view path);
    // A file address of this machine whose path is under one of the folders,
    // written as the browser reads it: no tab, CR or LF, no "." or ".."
    // segment, raw or escaped.
    bool Allows(std::string_view address) const;

private:
    std::vector<std::string> m_folders;
};
