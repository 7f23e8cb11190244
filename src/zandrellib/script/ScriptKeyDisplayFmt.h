#pragma once
// INSTRUCTION_FORMAT, FINAL_MESSAGE_FORMAT, TEXT_FORMAT and IMAGE_FORMAT: how
// texts and pictures are shown, kept in typed fields.
//   INSTRUCTION_FORMAT=<intro.txt><FONT Arial><SIZE 20><BKCOLOR 0x000000><TXTCOLOR 0xffffff><POSITION HCenter|VCenter>
// Colours are 0xRRGGBB in the file and colour words 0x00BBGGRR in memory.
#include <string>

#include "DisplayFormat.h"
#include "ScriptKeyBase.h"

class ScriptKeyDisplayFmt : public ScriptKeyBase {
public:
    ScriptKeyDisplayFmt();
    ScriptKeyDisplayFmt(const ScriptKeyDisplayFmt& other);
    ScriptKeyDisplayFmt& operator=(const ScriptKeyDisplayFmt& other);
    ~ScriptKeyDisplayFmt() override;

    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    // Key name of the kind; "" for no kind.
    std::string GetKeyName() const;

    // 1 read, 0 absent, -1 no parameter or a rejected parameter.
    int ReadKey(const char* file, const char* section, int level, int kind);
    // Writes the key with its colours in file order (kind 8 drops FONT, SIZE
    // and TXTCOLOR). Converts the parameters in place: compose before writing
    // again.
    bool WriteKey(const char* file, const char* section, int kind);

    // Setters recompose the parameters.
    void SetFile(const char* file);
    void SetFont(const char* font);
    void SetSize(int size);
    void SetBkColor(COLORREF color);
    void SetTxtColor(COLORREF color);
    void SetPosition(int flags);
    void SetSource(int source) { m_source = source; }

    // Each writes out only when the field is set, and says whether it is.
    bool GetFile(std::string& out) const;
    bool GetFont(std::string& out) const;
    bool GetSize(int& out) const;
    bool GetBkColor(COLORREF& out) const;
    bool GetTxtColor(COLORREF& out) const;
    bool GetPosition(int& out) const;
    bool GetSource(int& out) const;
    int IsBkColorUnset() const { return m_bkUnset; }
    int IsTxtColorUnset() const { return m_txtUnset; }

    void Clear() override;
    bool ParseParams();
    // Parameters rebuilt from the fields. A colour that was never set is not
    // composed, so saving a format never invents one.
    void ComposeParams();

    static int ParsePosition(const char* text);
    static std::string FormatPosition(int flags);
    static COLORREF ParseColor(const char* text);

private:
    std::string m_file;
    std::string m_font;
    int m_size = 0;
    COLORREF m_bkColor = 0;
    int m_bkUnset = 1;
    COLORREF m_txtColor = 0;
    int m_txtUnset = 1;
    int m_position = 0;
    int m_source = SOURCE_NONE;
    int m_kind = 0;
};
