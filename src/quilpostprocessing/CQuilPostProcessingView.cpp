/*
 * Shows the document's file list in a multi-select list box that keeps insertion order.
 * RefreshList rebuilds the box from the ZandrelPostProcess list and emits the count, which the
 * application uses to enable Concatenate.
 */
#include "CQuilPostProcessingView.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "CQuilPostProcessingDoc.h"
#include "TextCodec.h"

CQuilPostProcessingView::CQuilPostProcessingView(CQuilPostProcessingDoc* document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    setObjectName(QString("d%1").arg(IDD));
    m_listFiles = new QListWidget(this);
    m_listFiles->setObjectName(QString("c%1").arg(IDC_LIST_FILES));
    m_listFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listFiles->setSortingEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_listFiles);
    // The first fill runs in the constructor, so its count is emitted before the application
    // connects listChanged.
    RefreshList();
}

void CQuilPostProcessingView::RefreshList() {
    m_listFiles->clear();
    ZandrelPostProcess& list = m_document->GetPostProcess();
    for (int i = 0; i < list.GetCount(); ++i)
        m_listFiles->insertItem(i, QString::fromStdString(platform::DecodeForDisplay(list.GetFile(i))));
    emit listChanged(m_listFiles->count());
}

int CQuilPostProcessingView::GetListCount() const { return m_listFiles->count(); }

// The form of 400 x 315 dialog units.
QSize CQuilPostProcessingView::sizeHint() const { return QSize(600, 512); }
