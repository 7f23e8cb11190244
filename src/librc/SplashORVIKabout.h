#pragma once
// The suite's splash window: a window without caption that shows a picture,
// the program's name with its product version, and its copyright line, read
// from the version block of the program file. It does not block: the program
// goes on while it is shown, and it closes by itself after eight seconds or at
// the first left click, wherever that click lands in the program.
#include <QDialog>
#include <QString>

class QLabel;

class SplashORVIKabout : public QDialog {
    Q_OBJECT

public:
    static constexpr int TEMPLATE_ID = 17011;
    static constexpr int TIMER_ID = 1999;

    // documentString is the program's document-template text: the name shown
    // is its part before the first line break ("SQuilConfig\n\n..." gives
    // "SQuilConfig"). The version block is that of the program file named
    // after the application, beside the running program.
    explicit SplashORVIKabout(const char* documentString, QWidget* parent = nullptr);
    ~SplashORVIKabout() override;

    // Makes the window (not shown yet), starts its timer and takes the mouse.
    bool Create(int templateId = TEMPLATE_ID, QWidget* parent = nullptr);

    const QString& GetVersionLine() const { return m_versionLine; }
    const QString& GetCopyrightLine() const { return m_copyrightLine; }
    // True while the window is up (made and not yet closed).
    bool IsShown() const { return m_created && isVisible(); }

    // How long the window stays (8000 ms); tests shorten it. Applies to the
    // windows made afterwards.
    static void SetDisplayTimeForTests(int milliseconds);
    static int GetDisplayTime();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FillVersionTexts(const std::string& name);
    void DoDataExchange();
    void CloseSplash();
    void CaptureMouse();
    void ReleaseMouse();

    QString m_versionLine;
    QString m_copyrightLine;
    int m_versionFieldCount = 4;
    int m_timerId = 0;
    bool m_created = false;
    bool m_capturing = false;
    QLabel* m_copyrightLabel = nullptr;
};
