#include "StringTableDocument.h"

#include "DlgNewCountry.h"
#include "Folders.h"

StringTableDocument::StringTableDocument(QObject* parent) : DocumentBase(parent) {
    m_doc.SetNewCountryDialog([](NEW_COUNTRY& country) {
        DlgNewCountry dialog(&country);
        return dialog.exec() == QDialog::Accepted;
    });
}

FileChooserRequest StringTableDocument::OpenRequest() const {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Open;
    request.folder = platform::ProgramFolder();
    request.fileName = "PackageString.*";
    request.filter = "File Language (PackageString.*)";
    request.defaultExtension = '*';
    return request;
}
