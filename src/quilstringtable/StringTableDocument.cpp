/*
 * Builds the Open chooser's request: the program folder, names matching "PackageString.*" with any
 * extension, so language files are what the chooser offers.
 */
#include "StringTableDocument.h"

#include "Folders.h"

StringTableDocument::StringTableDocument(QObject* parent) : DocumentBase(parent) {}

FileChooserRequest StringTableDocument::OpenRequest() const {
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::Open;
    request.folder = platform::ProgramFolder();
    request.fileName = "PackageString.*";
    request.filter = "File Language (PackageString.*)";
    request.defaultExtension = '*';
    return request;
}
