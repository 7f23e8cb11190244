#pragma once
// Reading a file of the experiment's pages (a page, a style sheet, a
// picture) on the experiment thread, where nothing may block it or fill its
// memory.
#include <cstddef>
#include <optional>
#include <string>

class PageFileRule;

// A page file's bytes, read only when the file is one of the experiment's
// folders (judged on the path it resolves to) and a regular file of at most
// maxBytes: a FIFO, a device or a link to one never blocks the experiment
// thread nor fills its memory. None for any other file, or one that cannot
// be read whole at once.
std::optional<std::string> ReadPageFile(const PageFileRule& rule, const std::string& path, std::size_t maxBytes);
