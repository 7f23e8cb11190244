#pragma once
// The comment lines (";") of a script as it was read, each with the line it
// stood before, and their return into the bytes of a save. The editor's save
// builds the file anew from its model, which holds no comment: these put the
// user's notes back where they were.
#include <functional>
#include <string>
#include <vector>

class ScriptComments {
public:
    void Clear() { m_comments.clear(); }
    bool IsEmpty() const { return m_comments.empty(); }
    // Takes the comments of a script's bytes, in place of those held.
    // Comments above the first section belong to the top of the file; those
    // after the file's last key or head, to its end.
    void Read(const std::string& content);
    // The name under which the save wrote a key of the script as read (the
    // same one, or the name the save gave it), "" when the key is gone.
    using SavedKeyOf = std::function<std::string(const std::string& section, const std::string& key)>;
    // The saved bytes with each comment before the head or key it stood
    // before; one whose key is gone goes to the end of its section, one whose
    // section is gone to the end of the file. Each comment line ends with
    // CR LF.
    std::string Place(const std::string& content, const SavedKeyOf& savedKeyOf) const;

private:
    // The line a comment stood before: the top of the file, a section's
    // head, a key, or the end of the file.
    struct Comment {
        enum class At { Top, Head, Key, End };
        At at = At::End;
        std::string section;
        std::string key;
        std::vector<std::string> lines;
    };
    std::vector<Comment> m_comments;
};
