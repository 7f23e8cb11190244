#pragma once
// The find and replace box of the script list: modeless, owned by the view,
// in a find-only form (template 1540) or a find-and-replace form (1541). Its
// buttons report the command to its owner, which does the search.
#include <QDialog>

class QLineEdit;

class FindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    // Commands it reports.
    static constexpr int FIND_NEXT = 1;
    static constexpr int REPLACE = 1024;
    static constexpr int REPLACE_ALL = 1025;

    FindReplaceDlg(bool withReplace, const QString& findText, const QString& replaceText, QWidget* owner);
    ~FindReplaceDlg() override;

    QString GetFindString() const;
    QString GetReplaceString() const;
    bool IsReplaceForm() const { return m_withReplace; }

signals:
    void command(int id);
    // The box is closing (Cancel, Escape or its window closed).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool m_withReplace = false;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    bool m_closed = false;
};
