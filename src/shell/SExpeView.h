#pragma once
// The form inside the runner's strip: a progress bar and a status text.
#include <QWidget>
#include <string>

class QLabel;
class QProgressBar;
class LibResourceString;

class SExpeView final : public QWidget {
    Q_OBJECT
public:
    explicit SExpeView(QWidget* parent = nullptr);

    // Range 0..count; any int, never cut to 16 bits.
    void SetProgressRange(int count);
    // Positions outside the range are held at its ends, as a progress control does.
    void SetProgressPos(int pos);
    // Bytes as the language file or the engine gives them.
    void SetStatusText(const char* text);

    // Applies one progress message: the special codes -1 to -4 (both values
    // equal to the code) set the status text; any other pair (i, n) is "trial i
    // of n done": when i is 0 the range becomes 0..n, then the position i + 1.
    void OnExpeProgress(int first, int second);

    int GetProgressMinimum() const;
    int GetProgressMaximum() const;
    int GetProgressPos() const;
    // The status text as shown (UTF-8).
    std::string GetStatusText() const;

private:
    LibResourceString* m_strings;
    QProgressBar* m_progress;
    QLabel* m_status;
};
