/*
 * Read gathers each run of ";" lines from a script and tags it with what came next: the top of the
 * file, a section head, a key, or the end. Place later writes those runs into freshly saved bytes,
 * each before the matching line. The two share only m_comments, so Read must run on the old text
 * before Place runs on the new one. Place finds sections and keys regardless of case, and asks the
 * caller, through savedKeyOf, under which name each key was saved.
 */
#include "ScriptComments.h"

#include <utility>

#include "AsciiCase.h"
#include "IniLine.h"

void ScriptComments::Read(const std::string& content) {
    m_comments.clear();
    Comment pending;
    std::string section;
    bool inSection = false;
    bool first = true;
    for (const platform::IniLine& line : platform::SplitIniLines(content)) {
        const bool firstLine = first;
        first = false;
        if (line.kind == platform::IniLine::Kind::Comment) {
            pending.lines.emplace_back(line.Body(firstLine));
            continue;
        }
        if (line.kind == platform::IniLine::Kind::Section) {
            section = line.name;
            if (!pending.lines.empty()) {
                // Notes above the first section belong to the file.
                pending.at = inSection ? Comment::At::Head : Comment::At::Top;
                pending.section = section;
                m_comments.push_back(std::move(pending));
                pending = Comment();
            }
            inSection = true;
            continue;
        }
        // A key before any section never takes the run; the run stays pending and goes to the top
        // when the next section head comes. Lines of other kinds, such as blank ones, also leave
        // the run open, so a comment, then a blank line, then a key still attaches the comment to
        // that key.
        if (line.kind == platform::IniLine::Kind::Key && inSection && !pending.lines.empty()) {
            pending.at = Comment::At::Key;
            pending.section = section;
            pending.key = line.name;
            m_comments.push_back(std::move(pending));
            pending = Comment();
        }
    }
    if (!pending.lines.empty()) {
        // In a text with no section head, trailing comments are marked Top rather than End.
        pending.at = inSection ? Comment::At::End : Comment::At::Top;
        m_comments.push_back(std::move(pending));
    }
}

std::string ScriptComments::Place(const std::string& content, const SavedKeyOf& savedKeyOf) const {
    if (m_comments.empty()) return content;
    std::vector<platform::IniLine> lines = platform::SplitIniLines(content);
    // Where each comment goes: before line i, or at the end (lines.size()).
    std::vector<std::size_t> before(m_comments.size(), lines.size());
    // Index of the first section head with this name, in any case, or lines.size() when there is
    // none, which sends a Head comment to the end of the file.
    auto headOf = [&](const std::string& name) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == platform::IniLine::Kind::Section && platform::EqualsNoCase(lines[i].name, name))
                return i;
        return lines.size();
    };
    // Index of the next section head after the named one, or lines.size(). A comment whose key is
    // gone therefore lands just before the following section.
    auto endOf = [&](const std::string& name) {
        std::size_t i = headOf(name);
        if (i == lines.size()) return i;
        for (++i; i < lines.size() && lines[i].kind != platform::IniLine::Kind::Section; ++i) {
        }
        return i;
    };
    for (std::size_t c = 0; c < m_comments.size(); ++c) {
        const Comment& comment = m_comments[c];
        switch (comment.at) {
            case Comment::At::Top:
                before[c] = 0;
                break;
            case Comment::At::Head:
                before[c] = headOf(comment.section);
                break;
            case Comment::At::Key: {
                const std::string key = savedKeyOf(comment.section, comment.key);
                const std::size_t head = headOf(comment.section);
                std::size_t at = endOf(comment.section);
                for (std::size_t i = head; !key.empty() && i < at; ++i)
                    if (lines[i].kind == platform::IniLine::Kind::Key && platform::EqualsNoCase(lines[i].name, key)) {
                        at = i;
                        break;
                    }
                before[c] = at;
                break;
            }
            case Comment::At::End:
                break;
        }
    }
    std::string out;
    out.reserve(content.size());
    // A comment written after a last line without its end would join it.
    if (!lines.empty() && (lines.back().eol.empty() || lines.back().eol.back() != '\n')) lines.back().eol = "\r\n";
    // Comments with the same position come out in the order Read found them. Every line gets CR
    // LF, whatever ending it had before.
    auto emit = [&](std::size_t position) {
        for (std::size_t c = 0; c < m_comments.size(); ++c)
            if (before[c] == position)
                for (const std::string& text : m_comments[c].lines) out.append(text).append("\r\n");
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        emit(i);
        out.append(lines[i].text).append(lines[i].eol);
    }
    emit(lines.size());
    return out;
}
