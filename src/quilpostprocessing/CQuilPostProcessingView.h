#pragma once
// The joiner's form: the list of chosen response files, in the order they were
// chosen (the box never sorts them).
#include <QWidget>

class CQuilPostProcessingDoc;
class QListWidget;

class CQuilPostProcessingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int IDD = 101;
    static constexpr int IDC_LIST_FILES = 1002;

    explicit CQuilPostProcessingView(CQuilPostProcessingDoc* document, QWidget* parent = nullptr);

    // Shows the document's list again.
    void RefreshList();
    int GetListCount() const;

    QSize sizeHint() const override;

signals:
    // The number of listed files changed (the Concatenate command follows it).
    void listChanged(int count);

private:
    CQuilPostProcessingDoc* m_document;
    QListWidget* m_listFiles;
};
